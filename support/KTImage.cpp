#include "support/KTImage.h"

#include <png.h>

#include <cstring>

#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

namespace {

constexpr std::uint64_t kEmptyLength = 1;  // an empty picture: length 1 and one filler byte

bool SizeAllowed(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= 0x7FFFFFFF / 4 && height <= 0x7FFFFFFF &&
           width * height <= KTImage::kMaxPixelBytes / 4;
}

}  // namespace

bool KTImage::Create(int width, int height) {
    Destroy();
    if (width <= 0 || height <= 0 ||
        !SizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return false;
    m_bits.assign(static_cast<std::size_t>(width) * height * 4, 0);
    m_width = width;
    m_height = height;
    return true;
}

void KTImage::Destroy() {
    m_width = m_height = 0;
    m_bits.clear();
    m_bits.shrink_to_fit();
}

HRESULT KTImage::LoadPng(const BYTE* data, std::size_t size) {
    Destroy();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return E_FAIL;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return E_FAIL;
    }
    // 8-bit BGRA keeps alpha straight, as the file holds it.
    image.format = PNG_FORMAT_BGRA;
    if (!SizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return E_FAIL;
    }
    std::vector<BYTE> bits(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bits.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return E_FAIL;
    }
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
    m_bits = std::move(bits);
    return S_OK;
}

std::vector<BYTE> KTImage::SavePng() const {
    if (IsNull()) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_width);
    image.height = static_cast<png_uint_32>(m_height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, m_bits.data(), GetPitch(), nullptr)) return {};
    std::vector<BYTE> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, m_bits.data(), GetPitch(), nullptr)) return {};
    out.resize(size);
    return out;
}

HRESULT KTImage::Load(const std::wstring& path) {
    Destroy();
    plat::DiskFile file;
    if (!file.Open(path, plat::DiskFile::modeRead | plat::DiskFile::typeBinary)) return E_FAIL;
    const std::uint64_t length = file.GetLength();
    if (length > KTImage::kMaxPixelBytes) return E_FAIL;
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return E_FAIL;
    file.Close();
    const HRESULT hr = LoadPng(bytes.data(), bytes.size());
    if (hr != S_OK) return hr;

    const int dot = plat::ReverseFind(path, L'.');
    if (dot >= 0 && plat::EqualsNoCase(std::wstring_view(path).substr(static_cast<std::size_t>(dot) + 1), L"png")) {
        for (std::size_t i = 0; i + 3 < m_bits.size(); i += 4) {
            const unsigned alpha = m_bits[i + 3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) m_bits[i + c] = static_cast<BYTE>((m_bits[i + c] * alpha + 127) / 255);
        }
    }
    return S_OK;
}

void KTImage::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // Encoded in memory: no shared temporary file, so parallel instances cannot collide.
        const std::vector<BYTE> png = SavePng();
        if (png.empty() && !IsNull())
            throw plat::ArchiveException(plat::ArchiveException::genericException, ar.GetFile()->GetFilePath());
        if (png.empty()) {
            ar << kEmptyLength << static_cast<BYTE>(0);
        } else {
            ar << static_cast<std::uint64_t>(png.size());
            ar.Write(png.data(), png.size());
        }
        return;
    }
    std::uint64_t length = 0;
    ar >> length;
    const std::vector<BYTE> png = ar.ReadBytes(length);  // endOfFile before allocating when too long
    if (length == kEmptyLength) return;                  // no picture stored: keep what the image holds
    // Bytes that do not decode leave the image empty, as a failed load of the file would.
    LoadPng(png.data(), png.size());
}

#include "support/KTImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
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

enum class PictureKind { kUnknown, kPng, kBmp, kJpeg, kGif };

PictureKind KindOf(const BYTE* data, std::size_t size) {
    auto starts = [&](const char* magic, std::size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureKind::kPng;
    if (starts("BM", 2)) return PictureKind::kBmp;
    if (starts("\xFF\xD8\xFF", 3)) return PictureKind::kJpeg;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureKind::kGif;
    return PictureKind::kUnknown;
}

std::uint32_t Le16(const BYTE* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const BYTE* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}
std::uint32_t Be16(const BYTE* p) {
    return (p[0] << 8) | p[1];
}

// The picture's size as its header states it, read before any decoder allocates for it.
bool HeaderSize(PictureKind kind, const BYTE* data, std::size_t size, std::uint64_t& width, std::uint64_t& height) {
    switch (kind) {
        case PictureKind::kBmp: {
            if (size < 26) return false;
            const std::uint32_t header = Le32(data + 14);
            if (header == 12) {  // the old core header: 16-bit sizes
                width = Le16(data + 18);
                height = Le16(data + 20);
                return true;
            }
            if (header < 16) return false;
            const auto w = static_cast<std::int32_t>(Le32(data + 18));
            const auto h = static_cast<std::int32_t>(Le32(data + 22));
            width = w < 0 ? 0 : static_cast<std::uint64_t>(w);
            height = h < 0 ? -static_cast<std::int64_t>(h) : h;  // negative: a top-down picture
            return true;
        }
        case PictureKind::kGif:
            if (size < 10) return false;
            width = Le16(data + 6);
            height = Le16(data + 8);
            return true;
        case PictureKind::kJpeg: {
            // Walk the markers to the first start-of-frame.
            std::size_t at = 2;
            while (at + 4 <= size) {
                if (data[at] != 0xFF) return false;
                const BYTE marker = data[at + 1];
                if (marker == 0xFF) {
                    ++at;
                    continue;
                }
                const std::size_t length = Be16(data + at + 2);
                const bool frame =
                    marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                if (frame) {
                    if (at + 9 > size) return false;
                    height = Be16(data + at + 5);
                    width = Be16(data + at + 7);
                    return true;
                }
                if (length < 2) return false;
                at += 2 + length;
            }
            return false;
        }
        default:
            return false;
    }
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
    m_alpha = false;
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
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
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
    m_alpha = alpha;
    m_bits = std::move(bits);
    return S_OK;
}

HRESULT KTImage::LoadPicture(const BYTE* data, std::size_t size) {
    Destroy();
    if (!data) return E_FAIL;
    const PictureKind kind = KindOf(data, size);
    if (kind == PictureKind::kPng) return LoadPng(data, size);
    std::uint64_t width = 0, height = 0;
    if (!HeaderSize(kind, data, size, width, height) || !SizeAllowed(width, height)) return E_FAIL;

    // Only these three decoders run: the file's own extension or content picks no other.
    const char* type = kind == PictureKind::kBmp ? "bmp" : kind == PictureKind::kJpeg ? "jpeg" : "gif";
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) return E_FAIL;
    const bool written = gdk_pixbuf_loader_write(loader, data, size, nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    HRESULT result = E_FAIL;
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        const int w = gdk_pixbuf_get_width(pixbuf);
        const int h = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        if ((channels == 3 || channels == 4) && pixels && Create(w, h)) {
            for (int y = 0; y < h; ++y) {
                const guchar* in = pixels + static_cast<std::size_t>(y) * stride;
                BYTE* out = GetPixelAddress(0, y);
                for (int x = 0; x < w; ++x, in += channels, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 255;  // held opaque, without an alpha channel
                }
            }
            result = S_OK;
        }
    }
    g_object_unref(loader);
    return result;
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
    const HRESULT hr = LoadPicture(bytes.data(), bytes.size());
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

#include "support/FileFunctions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

constexpr wchar_t kSeparators[] = L"/\\";

std::function<void(const plat::FileException&)>& Reporter() {
    static std::function<void(const plat::FileException&)> reporter = [](const plat::FileException& e) {
        std::fprintf(stderr, "%s\n", e.what());
    };
    return reporter;
}

// The last path component of a stored name, or empty when it names no file of its own.
std::wstring LastComponent(const std::wstring& text) {
    const size_t cut = text.find_last_of(kSeparators);
    std::wstring name = cut == std::wstring::npos ? text : text.substr(cut + 1);
    if (name.find(L'\0') != std::wstring::npos || name == L"." || name == L"..") return {};
    return name;
}

bool HasSeparatorOrNul(const std::wstring& text) {
    return text.find_first_of(std::wstring_view(L"/\\\0", 3)) != std::wstring::npos;
}

bool IsRegularFile(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::ToPath(path), ec);
}

}  // namespace

// --- Paths ---------------------------------------------------------------------------

std::wstring GetPathFolder(const std::wstring& path) {
    const size_t cut = path.find_last_of(kSeparators);
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring GetPathFileName(const std::wstring& path) {
    const size_t cut = path.find_last_of(kSeparators);
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(0, dot);
}

std::wstring GetPathExtension(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot + 1);
}

std::wstring GetFileExtension(const plat::File& file) {
    try {
        return GetPathExtension(file.GetFileName());
    } catch (const plat::FileException& e) {
        Reporter()(e);
        return {};
    }
}

namespace {
bool g_reporterInstalled = false;
}  // namespace

void SetFileErrorReporter(std::function<void(const plat::FileException&)> reporter) {
    if (!reporter) return;
    Reporter() = std::move(reporter);
    g_reporterInstalled = true;
}

bool HasFileErrorReporter() {
    return g_reporterInstalled;
}

bool IsDirectory(const std::wstring& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(plat::ToPath(path), ec);
}

std::wstring GetTempFilePath(const std::wstring& name) {
    const std::wstring folder = plat::TempFolder();
    if (folder.empty()) return {};
    return folder + name;
}

std::wstring MakeTempFileName(const std::wstring& folder, const std::wstring& prefix, const std::wstring& extension,
                              UINT unique) {
    std::wstring base = folder.empty() ? GetTempFilePath(L"") : folder;
    if (base.empty() || HasSeparatorOrNul(prefix) || HasSeparatorOrNul(extension)) return {};
    if (base.back() != L'/' && base.back() != L'\\') base += L'/';
    base += prefix.substr(0, 3);

    if (unique != 0) return base + plat::Format(L"%X", unique & 0xFFFF) + L".tmp";

    // The file is made with its final name at once and exclusively, so that no other
    // file, link or earlier name can be taken over.
    const std::wstring suffix = plat::EqualsNoCase(extension, L"TMP") ? std::wstring(L".tmp") : L"." + extension;
    std::random_device rd;
    const unsigned start = rd() % 0xFFFF;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        const unsigned number = (start + i) % 0xFFFF + 1;
        const std::wstring name = base + plat::Format(L"%X", number) + suffix;
        const std::string narrow = plat::ToUtf8(name);
        const int fd = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

std::wstring ReadEnvironmentVariable(const std::wstring& name) {
    const auto value = plat::GetEnv(name);
    if (!value || plat::Utf16Length(*value) > 255) return {};
    return *value;
}

// --- Compound files ----------------------------------------------------------------------

namespace {

constexpr DWORD kCreateMode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;

void SetCause(plat::FileException* error, plat::FileException::Cause cause, const std::wstring& path, HRESULT hr) {
    if (error) *error = plat::FileException(cause, path, hr);
}

}  // namespace

HRESULT CreateCompoundFile(const std::wstring& path, plat::FileException* error, plat::OleStreamFile*& file,
                           plat::IStorage*& storage, plat::IStream*& stream) {
    file = nullptr;
    storage = nullptr;
    stream = nullptr;
    HRESULT hr = plat::StgCreateDocfile(path, kCreateMode, &storage);
    if (FAILED(hr)) {
        SetCause(error, plat::FileException::accessDenied, path, hr);
        return hr;
    }
    hr = storage->CreateStream(L"MAIN", kCreateMode, &stream);
    if (FAILED(hr)) {
        // Abandoned: an old file of that name stays as it was.
        storage->Revert();
        storage->Release();
        storage = nullptr;
        SetCause(error, plat::FileException::genericException, path, hr);
        return hr;
    }
    file = new plat::OleStreamFile(stream);
    return S_OK;
}

HRESULT OpenCompoundFile(const std::wstring& path, plat::FileException* error, plat::OleStreamFile*& file,
                         plat::IStorage*& storage, plat::IStream*& stream) {
    file = nullptr;
    storage = nullptr;
    stream = nullptr;
    HRESULT hr = plat::StgOpenStorage(path, kReadMode, &storage);
    if (FAILED(hr)) {
        SetCause(error,
                 hr == STG_E_FILENOTFOUND ? plat::FileException::fileNotFound : plat::FileException::accessDenied, path,
                 hr);
        return hr;
    }
    hr = storage->OpenStream(L"MAIN", kReadMode, &stream);
    if (FAILED(hr)) {
        storage->Release();
        storage = nullptr;
        SetCause(error, plat::FileException::genericException, path, hr);
        return hr;
    }
    file = new plat::OleStreamFile(stream);
    return S_OK;
}

HRESULT CloseCompoundFile(plat::OleStreamFile* file, plat::IStorage* storage, plat::IStream* stream) {
    HRESULT hr = S_OK;
    if (file) {
        // The bytes the file still holds go to the stream first.
        try {
            file->Detach();
        } catch (const plat::FileException&) {
            hr = STG_E_WRITEFAULT;
            file->Detach();  // nothing is held now: the stream is the caller's to release
        }
        file->Close();
    }
    if (stream) stream->Release();
    if (storage) {
        // A file that cannot be written whole is not written at all.
        if (SUCCEEDED(hr)) hr = storage->Commit(plat::STGC_DEFAULT);
        if (FAILED(hr)) storage->Revert();
        storage->Release();
    }
    delete file;
    return hr;
}

// --- Archive layouts -------------------------------------------------------------------

void SerializeLogPen(plat::Archive& ar, LOGPEN& pen) {
    if (ar.IsStoring()) {
        ar << DWORD{pen.lopnStyle} << pen.lopnWidth.x << pen.lopnWidth.y << DWORD{pen.lopnColor};
    } else {
        DWORD style = 0, colour = 0;
        ar >> style >> pen.lopnWidth.x >> pen.lopnWidth.y >> colour;
        pen.lopnStyle = style;
        pen.lopnColor = colour;
    }
}

void SerializeLogBrush(plat::Archive& ar, LOGBRUSH& brush) {
    if (ar.IsStoring()) {
        ar << DWORD{brush.lbStyle} << DWORD{brush.lbColor} << DWORD{brush.lbHatch};
    } else {
        DWORD style = 0, colour = 0, hatch = 0;
        ar >> style >> colour >> hatch;
        brush.lbStyle = style;
        brush.lbColor = colour;
        brush.lbHatch = hatch;
    }
}

void SerializeLogFont(plat::Archive& ar, LOGFONT& font) {
    if (ar.IsStoring()) {
        ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation << font.lfWeight;
        ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
           << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
        ar << std::wstring(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE));
    } else {
        ar >> font.lfHeight >> font.lfWidth >> font.lfEscapement >> font.lfOrientation >> font.lfWeight;
        ar >> font.lfItalic >> font.lfUnderline >> font.lfStrikeOut >> font.lfCharSet >> font.lfOutPrecision >>
            font.lfClipPrecision >> font.lfQuality >> font.lfPitchAndFamily;
        std::wstring face;
        ar >> face;
        // Cut to the field, as copying it into the platform's field would, without
        // splitting a character that takes two UTF-16 units.
        size_t units = 0, n = 0;
        for (; n < face.size() && face[n] != L'\0'; ++n) {
            const size_t width = static_cast<std::uint32_t>(face[n]) > 0xFFFF ? 2 : 1;
            if (units + width > LF_FACESIZE - 1) break;
            units += width;
            font.lfFaceName[n] = face[n];
        }
        std::fill(font.lfFaceName + n, font.lfFaceName + LF_FACESIZE, L'\0');
    }
}

bool IsSameLogFont(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

void SerializeEmbeddedFile(plat::Archive& ar, std::wstring& path, bool keepName) {
    if (ar.IsStoring()) {
        std::wstring name, extension;
        std::vector<BYTE> bytes;
        plat::DiskFile file;
        if (IsRegularFile(path) &&
            file.Open(path, plat::DiskFile::modeRead | plat::DiskFile::shareDenyNone | plat::DiskFile::typeBinary)) {
            name = file.GetFileName();
            extension = GetFileExtension(file);
            BYTE chunk[65536];
            for (size_t n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
            file.Close();
            if (bytes.size() > 0xFFFFFFFFu) throw plat::FileException(plat::FileException::diskFull, path);
        } else {
            bytes.assign(1, 0);
        }
        ar << name << extension << static_cast<DWORD>(bytes.size());
        ar.Write(bytes.data(), bytes.size());
        return;
    }

    std::wstring name, extension;
    DWORD length = 0;
    ar >> name >> extension >> length;
    // Checked against the bytes that remain before anything is allocated.
    const std::vector<BYTE> bytes = ar.ReadBytes(length);
    // The record of a file that could not be read has no name; a real one-byte file has one.
    if (length == 1 && name.empty()) return;

    std::wstring target;
    const std::wstring fileName = LastComponent(name);
    if (keepName && !fileName.empty()) {
        target = GetTempFilePath(fileName);
    } else {
        target = MakeTempFileName(GetTempFilePath(L""), L"KTT", LastComponent(extension), 0);
    }
    plat::DiskFile out;
    plat::FileException error;
    if (!out.Open(target,
                  plat::DiskFile::modeCreate | plat::DiskFile::modeWrite | plat::DiskFile::shareDenyWrite |
                      plat::DiskFile::typeBinary,
                  &error))
        throw error;
    out.Write(bytes.data(), bytes.size());
    out.Flush();
    out.Close();
    path = target;
}

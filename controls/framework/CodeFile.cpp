#include "controls/framework/CodeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "controls/framework/ControlMessages.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

namespace {

// Keyed values are read into a buffer of 255 characters.
constexpr size_t kValueBuffer = 255;

// The file's 8-bit text: UTF-8 when all of it is, else the Windows code page.
std::wstring DecodeText(const std::string& bytes) {
    const std::wstring wide = plat::FromUtf8(bytes);
    return plat::ToUtf8(wide) == bytes ? wide : plat::FromCp1252(bytes);
}

bool FileExists(const std::wstring& path) {
    struct stat st;
    return ::stat(plat::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The value coerced as the controls' language converts text, its failures as run-time errors.
plat::ComVariant Coerce(const std::wstring& value, VARTYPE vt) {
    const plat::ComVariant text = plat::ComVariant::String(value);
    plat::ComVariant result;
    const HRESULT hr = VariantChangeType(&result, &text, 0, vt);
    if (hr == DISP_E_OVERFLOW) plat::ComIssueError(CTL_E_OVERFLOW);
    if (FAILED(hr)) plat::ComIssueError(CTL_E_TYPEMISMATCH);
    return result;
}

}  // namespace

LONG CodeFileNumber(const std::wstring& value) {
    return Coerce(value, VT_I4).lVal;
}

bool CodeFileFlag(const std::wstring& value) {
    return Coerce(value, VT_BOOL).boolVal != VARIANT_FALSE;
}

CodeFile::CodeFile(std::wstring libraryFolder, std::wstring baseName)
    : m_folder(std::move(libraryFolder)), m_baseName(std::move(baseName)) {}

void CodeFile::SetDevice(const DeviceFile& device) {
    m_industrial = device.IsDorn();
    m_portBits = device.PortBits();
}

std::wstring CodeFile::GetFileName() const {
    return m_baseName + m_variant + (m_industrial ? L"_MS.c" : L".c");
}

std::wstring CodeFile::GetFullPath() const {
    return m_folder + L"/" + GetFileName();
}

bool CodeFile::Exists() const {
    return FileExists(GetFullPath());
}

bool CodeFile::CheckFileExists() const {
    const std::wstring path = GetFullPath();
    if (FileExists(path)) {
        m_reported.clear();
        return true;
    }
    if (!m_reportOnce || m_reported != path) ControlMessageBox(L"Error - cannot find C code file:\r\n\r\n" + path);
    m_reported = path;
    return false;
}

std::wstring CodeFile::GetIniKeyValue(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& defaultValue) const {
    CheckFileExists();
    return plat::ReadProfileString(GetFullPath(), section, key, defaultValue, kValueBuffer);
}

std::wstring CodeFile::GetCodeFromFile(const std::wstring& codeName, const std::wstring& description) const {
    if (!CheckFileExists() && m_reportOnce) return std::wstring();
    const std::wstring path = GetFullPath();
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) {
        ControlMessageBox(plat::FromUtf8(std::strerror(errno ? errno : ENOENT)));
        return std::wstring();
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ControlMessageBox(plat::FromUtf8(std::strerror(EIO)));
        return std::wstring();
    }
    return ExtractCodeBlock(DecodeText(bytes), codeName, description);
}

std::wstring ExtractCodeBlock(const std::wstring& text, const std::wstring& codeName, const std::wstring& description) {
    const std::wstring start = L"/*" + codeName + L"_Start*/";
    const std::wstring end = L"/*" + codeName + L"_End*/";
    std::wstring result;
    bool inside = false, found = false, closed = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t stop = text.find_first_of(L"\r\n", pos);
        if (stop == std::wstring::npos) stop = text.size();
        const std::wstring_view line(text.data() + pos, stop - pos);
        pos = stop;
        if (pos < text.size()) pos += (text[pos] == L'\r' && pos + 1 < text.size() && text[pos + 1] == L'\n') ? 2 : 1;
        if (!inside) {
            if (line == start) inside = found = true;
        } else if (line == end) {
            inside = false;
            closed = true;
        } else {
            result.append(line);
            result += L'\n';
        }
    }
    // A block still open at the end would carry the rest of the file into the program.
    if (!found || !closed || inside)
        return L"//Error Reading Code For " + CommentLineText(description + L"::" + codeName) + L"\r\n";
    return result;
}

/*
 * Answers questions about a component class from its registry entries, starting from the class id.
 * Names come from the product's own key or from the ProgID, and the server path and toolbox
 * picture from subkeys of the class's CLSID key, through ReadClassEntry. Missing entries give a
 * fallback name, an empty text or a null picture, so callers need to handle those. A fixed list of
 * class ids also serves the warning test and the notice text.
 */
#include "components/host/ComponentRegistry.h"

#include <sys/stat.h>

#include "platform/com/ComHolders.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/KTImage.h"
#include "support/LanguageText.h"

namespace {

// Registry texts are read into buffers of this many characters.
constexpr DWORD kBufferChars = 260;

// IsWarnedComponentClsid compares these as text, so an added id must be spelled exactly as
// plat::GuidToText writes it, braces and letter case included. The order here is the order of
// lines in the notice.
const wchar_t* const kWarnedClasses[10] = {
    L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}", L"{8CF7A223-5803-4F70-98F4-7DA7FF4B9663}",
    L"{01A98EFB-539A-45BE-A203-84B2B3927C3E}", L"{21717ACD-3078-4169-8EF2-B924BB87C0AD}",
    L"{FBF949C1-248D-4EAD-BF0C-AB035A4B0239}", L"{01B820A6-6506-477A-92F3-EC5031CE2883}",
    L"{2F903385-CF7B-4B27-AD66-1629C82D1D10}", L"{6AF35A21-ED97-44F7-8910-A1F601059C72}",
    L"{8B46D7CF-D806-4B05-BC77-B3566A50D081}", L"{8A6FBA0F-A3EF-43FB-A43D-978AF21CCA22}",
};

std::wstring ClassKey(const CLSID& clsid) {
    return L"CLSID\\" + plat::GuidToText(clsid);
}

// The default value of the first of the class's subkeys that has one.
bool ReadClassEntry(const CLSID& clsid, const wchar_t* first, const wchar_t* second, std::wstring& value) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_CLASSES_ROOT, ClassKey(clsid), plat::KEY_READ) != ERROR_SUCCESS) return false;
    // A subkey that exists but has no readable default value does not end the search; the second
    // name is still tried.
    for (const wchar_t* name : {first, second}) {
        plat::RegKey sub;
        if (sub.Open(key, name, plat::KEY_READ) == ERROR_SUCCESS &&
            sub.QueryStringValue(L"", value, kBufferChars) == ERROR_SUCCESS)
            return true;
    }
    return false;
}

// A path that begins with a double quote loses it and is cut at its last double quote.
std::wstring Unquote(std::wstring path) {
    if (path.empty() || path[0] != L'"') return path;
    path.erase(0, 1);
    // Searching from the end drops whatever follows the closing quote: "a b.so" /x becomes a b.so.
    // Without a closing quote the rest is kept whole.
    if (const size_t last = path.rfind(L'"'); last != std::wstring::npos) path.erase(last);
    return path;
}

bool IsFile(const std::wstring& path) {
    struct stat st {};
    return !path.empty() && ::stat(plat::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ProgIDFromCLSID(const CLSID& clsid, std::wstring& progId) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_CLASSES_ROOT, ClassKey(clsid) + L"\\ProgID", plat::KEY_READ) != ERROR_SUCCESS) return false;
    return key.QueryStringValue(L"", progId) == ERROR_SUCCESS;
}

std::wstring ShortenProgId(const std::wstring& progId) {
    const size_t dot = progId.find(L'.');
    if (dot == std::wstring::npos) return progId;
    const std::wstring rest = progId.substr(dot + 1);
    // With no second dot, find returns npos and substr keeps everything: "A.B" gives "B", and
    // "A.B.1" gives "B" too.
    return rest.substr(0, rest.find(L'.'));
}

std::wstring GetComponentClassName(const CLSID& clsid) {
    std::wstring progId;
    if (!ProgIDFromCLSID(clsid, progId)) return L"<unregistered>";
    // Needed because ShortenProgId would return a ProgID without a dot whole, while the class name
    // is then meant to be empty.
    if (progId.find(L'.') == std::wstring::npos) return std::wstring();
    return ShortenProgId(progId);
}

std::wstring GetComponentDisplayName(const CLSID& clsid, const std::wstring& languageCode) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, std::wstring(kProductKey) + L"\\ComponentNames\\" + plat::GuidToText(clsid),
                 plat::KEY_READ) == ERROR_SUCCESS) {
        std::wstring value;
        const std::wstring code = plat::MakeUpper(languageCode);
        // An empty code must be skipped, since an empty value name would read the key's default
        // value instead of a translation.
        if (!code.empty() && key.QueryStringValue(code, value, kBufferChars) == ERROR_SUCCESS) return value;
        if (key.QueryStringValue(L"ENGB", value, kBufferChars) == ERROR_SUCCESS) return value;
    }
    return GetComponentClassName(clsid);
}

std::wstring GetComponentServerPath(const CLSID& clsid) {
    std::wstring value;
    if (!ReadClassEntry(clsid, L"InprocServer32", L"InprocServer", value)) return std::wstring();
    // The cut at the comma comes first, so that the number after it is gone before the quotes are
    // removed. Without a comma the whole value is kept.
    return Unquote(value.substr(0, value.find(L',')));
}

std::unique_ptr<KTImage> LoadComponentToolboxBitmap(const CLSID& clsid) {
    std::wstring value;
    if (!ReadClassEntry(clsid, L"ToolboxBitmap32", L"ToolboxBitmap", value)) return nullptr;
    const size_t comma = value.find(L',');
    // Without a comma there is no picture number, and the number is needed to build the file name.
    if (comma == std::wstring::npos) return nullptr;
    const std::wstring path = Unquote(value.substr(0, comma));
    const std::wstring idText = value.substr(comma + 1);
    if (path.empty() || plat::Trim(idText).empty()) return nullptr;
    const int id = plat::ToInt(idText);
    // The server file itself must exist even though the picture is read from a separate file
    // beside it.
    if (id <= 0 || !IsFile(path)) return nullptr;
    std::wstring stem = path;
    const size_t slash = stem.find_last_of(L"/\\");
    // A dot counts as the start of an extension only after the last slash; in "/opt/v1.2/led" the
    // dot belongs to the folder and nothing is cut.
    if (const size_t dot = stem.rfind(L'.'); dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        stem.erase(dot);
    auto image = std::make_unique<KTImage>();
    if (FAILED(image->Load(plat::Format(L"%s.%d.png", stem, id))) || image->IsNull()) return nullptr;
    return image;
}

bool IsWarnedComponentClsid(const CLSID& clsid) {
    const std::wstring text = plat::GuidToText(clsid);
    for (const wchar_t* warned : kWarnedClasses)
        if (text == warned) return true;
    return false;
}

std::wstring BuildWarnedComponentsNotice() {
    std::wstring text = LoadNumberedText(434) + L"\n\n";
    // Unregistered classes are listed as well, since nothing here filters them out.
    for (const wchar_t* warned : kWarnedClasses) {
        CLSID clsid{};
        plat::GuidFromText(warned, &clsid);
        AppendComponentProgIdLine(text, clsid);
    }
    return text;
}

void AppendComponentProgIdLine(std::wstring& text, const CLSID& clsid) {
    std::wstring progId;
    // The result is not checked: for a class without a ProgID key the text stays empty and the
    // line is just a tab and a line break.
    ProgIDFromCLSID(clsid, progId);
    text += L"\t" + ShortenProgId(progId) + L"\n";
}

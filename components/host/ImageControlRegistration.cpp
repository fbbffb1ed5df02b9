/*
 * Registers an ActiveX image control for the current user unless a working registration is already
 * found. The server path is read from several registry places, a decision function turns the
 * results into "nothing to do" or a folder, and a table of entries is built for that folder and
 * written key by key. The decision and the table write nothing themselves, so the registry changes
 * only in the final loop. The control's file is checked before that loop, so a missing file gives
 * a warning and leaves the registry as it was.
 */
#include "components/host/ImageControlRegistration.h"

#include <sys/stat.h>

#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

constexpr const wchar_t* kTypeLib = L"{C3FD2860-FB41-4CDF-9DA9-FFF13196C16A}";
constexpr const wchar_t* kClassesKey = L"Software\\Classes\\";

// A server path is usable only when it names a regular file with at least one byte; an empty path,
// a folder or a zero-length file fails.
bool IsNonEmptyFile(const std::wstring& path) {
    struct stat st {};
    return !path.empty() && ::stat(plat::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Weaker than IsNonEmptyFile: a folder or a zero-length file passes too.
bool Exists(const std::wstring& path) {
    struct stat st {};
    return ::stat(plat::ToUtf8(path).c_str(), &st) == 0;
}

std::wstring Replace(std::wstring text, const std::wstring& folder) {
    static const std::wstring kPlaceholder = L"[[qvdir]]";
    // The search resumes behind the inserted folder, so a folder name that itself contains the
    // placeholder is not expanded again and the loop ends.
    for (size_t at = text.find(kPlaceholder); at != std::wstring::npos;
         at = text.find(kPlaceholder, at + folder.size()))
        text.replace(at, kPlaceholder.size(), folder);
    return text;
}

// Yields nullopt when the key or its default value cannot be read. That differs from a value
// naming a missing file: the decision skips the first but remembers the second as a stale
// registration.
std::optional<std::wstring> ReadServer(plat::RegRoot root, const std::wstring& classKey, plat::REGSAM access) {
    plat::RegKey key;
    if (key.Open(root, classKey + L"\\InprocServer32", access) != ERROR_SUCCESS) return std::nullopt;
    std::wstring value;
    if (key.QueryStringValue(L"", value, 260) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

}  // namespace

// Entries of one key must stay next to each other, because RegisterImageControl holds one key open
// and switches when the key text changes. An entry with an empty name and an empty value serves to
// create the key itself.
std::vector<ImageControlEntry> ImageControlEntries(const std::wstring& folder) {
    const std::wstring aic = std::wstring(L"CLSID\\") + kImageControlClsid;
    const std::wstring ppg = L"CLSID\\{2E44F306-4E45-4D49-8366-2BCF1DF88447}";
    const std::wstring cross = L"CLSID\\{BA6174A8-F29D-4D29-BA07-1C345CD6D401}";
    const std::wstring lib = std::wstring(L"TypeLib\\") + kTypeLib;
    const std::wstring server = L"[[qvdir]]Components/AlphaImageControl.ocx";
    std::vector<ImageControlEntry> entries{
        {L"AlphaImageControl.aicAlphaImage", L"", L"AlphaImageControl.aicAlphaImage"},
        {L"AlphaImageControl.aicAlphaImage\\Clsid", L"", kImageControlClsid},
        {L"AlphaImageControl.ICrossComm", L"", L"AlphaImageControl.ICrossComm"},
        {L"AlphaImageControl.ICrossComm\\Clsid", L"", L"{BA6174A8-F29D-4D29-BA07-1C345CD6D401}"},
        {aic, L"", L"AlphaImageControl.aicAlphaImage"},
        {aic + L"\\Control", L"", L""},
        {aic + L"\\Implemented Categories", L"", L""},
        {aic + L"\\Implemented Categories\\{0DE86A52-2BAA-11CF-A229-00AA003D7352}", L"", L""},
        {aic + L"\\Implemented Categories\\{0DE86A53-2BAA-11CF-A229-00AA003D7352}", L"", L""},
        {aic + L"\\Implemented Categories\\{0DE86A57-2BAA-11CF-A229-00AA003D7352}", L"", L""},
        {aic + L"\\Implemented Categories\\{40FC6ED4-2438-11CF-A3DB-080036F12502}", L"", L""},
        {aic + L"\\InprocServer32", L"", server},
        {aic + L"\\MiscStatus", L"", L"0"},
        {aic + L"\\MiscStatus\\1", L"", L"147857"},
        {aic + L"\\ProgID", L"", L"AlphaImageControl.aicAlphaImage"},
        {aic + L"\\ToolboxBitmap32", L"", server + L", 30000"},
        {aic + L"\\TypeLib", L"", kTypeLib},
        {aic + L"\\VERSION", L"", L"1.0"},
        {ppg, L"", L"AlphaImageControl.ppgSourceImage"},
        {ppg + L"\\InprocServer32", L"", server},
        {cross, L"", L"AlphaImageControl.ICrossComm"},
        {cross + L"\\Implemented Categories", L"", L""},
        {cross + L"\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}", L"", L""},
        {cross + L"\\ProgID", L"", L"AlphaImageControl.ICrossComm"},
        {cross + L"\\Programmable", L"", L""},
        {cross + L"\\TypeLib", L"", kTypeLib},
        {cross + L"\\VERSION", L"", L"1.0"},
    };
    struct Interface {
        const wchar_t *iid, *name, *proxy;
    };
    static const Interface kInterfaces[4] = {
        {L"{14FCDD99-20D0-4E77-B73B-886A21F7FA6F}", L"aicAlphaImage", L"{00020420-0000-0000-C000-000000000046}"},
        {L"{8439C79E-C09B-4171-B240-9485312F37B6}", L"aicAlphaImage", L"{00020424-0000-0000-C000-000000000046}"},
        {L"{BB2A151B-ACE0-401D-860D-54C1EF58F84E}", L"_ppgSourceImage", L"{00020424-0000-0000-C000-000000000046}"},
        {L"{E95A0829-EB90-43F3-9EB7-59817511C01C}", L"ICrossComm", L"{00020424-0000-0000-C000-000000000046}"},
    };
    // Each interface adds five entries. The last two share the TypeLib key: its default value is
    // the library id, and "Version" is a named value beside it.
    for (const Interface& i : kInterfaces) {
        const std::wstring key = std::wstring(L"Interface\\") + i.iid;
        entries.push_back({key, L"", i.name});
        entries.push_back({key + L"\\ProxyStubClsid", L"", i.proxy});
        entries.push_back({key + L"\\ProxyStubClsid32", L"", i.proxy});
        entries.push_back({key + L"\\TypeLib", L"", kTypeLib});
        entries.push_back({key + L"\\TypeLib", L"Version", L"1.0"});
    }
    entries.push_back({lib, L"", L""});
    entries.push_back({lib + L"\\1.0", L"", L"AlphaImageControl"});
    entries.push_back({lib + L"\\1.0\\0", L"", L""});
    entries.push_back({lib + L"\\1.0\\0\\win32", L"", server});
    entries.push_back({lib + L"\\1.0\\FLAGS", L"", L"2"});
    entries.push_back({lib + L"\\1.0\\HELPDIR", L"", L"[[qvdir]]Components"});
    // Only values carry the placeholder, so keys and names are left alone. The folder must end
    // with a separator: "/opt/q/" gives "/opt/q/Components/AlphaImageControl.ocx".
    for (ImageControlEntry& e : entries) e.value = Replace(e.value, folder);
    return entries;
}

// The order of the found values is their precedence. The first one present decides whether the
// registration stands; later ones matter only as a source for a folder once an earlier one proved
// stale.
std::optional<std::wstring> ImageControlRegistrationFolder(const std::vector<std::optional<std::wstring>>& found,
                                                           const std::wstring& programFolder) {
    const std::wstring relative = kImageControlFile;
    bool earlier = false;
    for (const auto& value : found) {
        if (!value) continue;
        if (IsNonEmptyFile(*value)) {
            // With no stale value before it, this path is the one in effect, so nothing needs
            // writing.
            if (!earlier) return std::nullopt;
            // A stale value hides this good one, so new entries are needed. The program folder's
            // own copy is preferred; without it, the folder is cut from the value:
            // "/opt/q/Components/AlphaImageControl.ocx" loses its last 32 characters and leaves
            // "/opt/q/", still ending with the separator.
            if (!Exists(programFolder + relative) && plat::EndsWithNoCase(*value, relative))
                return value->substr(0, value->size() - relative.size());
        }
        earlier = true;
    }
    return programFolder;
}

void RegisterImageControl(const std::wstring& programFolder) {
    const std::wstring classKey = std::wstring(L"CLSID\\") + kImageControlClsid;
    // The current user's entries come first because the decision takes the list in order of
    // precedence.
    const std::vector<std::optional<std::wstring>> found{
        ReadServer(plat::HKEY_CURRENT_USER, kClassesKey + classKey, plat::KEY_READ),
        ReadServer(plat::HKEY_CURRENT_USER, kClassesKey + classKey, plat::KEY_READ | plat::KEY_WOW64_64KEY),
        ReadServer(plat::HKEY_CLASSES_ROOT, classKey, plat::KEY_READ),
    };
    // ProgramFolder() gets a separator appended here; a folder passed in by the caller is used
    // unchanged and must already end with one.
    const std::optional<std::wstring> folder =
        ImageControlRegistrationFolder(found, programFolder.empty() ? plat::ProgramFolder() + L"/" : programFolder);
    if (!folder) return;
    if (!Exists(*folder + kImageControlFile)) {
        ShowMessageBox(L"Warning: The file " + *folder + kImageControlFile +
                       L" can not be located. Some components may not work correctly.\r\nIf you experience problems "
                       L"re-install Quorvane to ensure the correct files are present.");
        return;
    }
    // Consecutive entries of one key go through one open key.
    plat::RegKey key;
    // Starts empty, which no entry's key is, so the first entry opens its key.
    std::wstring open;
    bool usable = false;
    for (const ImageControlEntry& e : ImageControlEntries(*folder)) {
        if (e.key != open) {
            key.Close();
            open = e.key;
            // A key that cannot be created only loses its own entries; the loop goes on and tries
            // the next key.
            usable = key.Create(plat::HKEY_CURRENT_USER, kClassesKey + e.key, plat::KEY_READ | plat::KEY_WRITE) ==
                     ERROR_SUCCESS;
        }
        if (usable) key.SetStringValue(e.name, e.value);
    }
    key.Close();
}

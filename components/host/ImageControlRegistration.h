#pragma once
// The outside image control that several component controls show pictures through,
// registered for the current user before any component control is created.
#include <optional>
#include <string>
#include <vector>

inline constexpr const wchar_t* kImageControlClsid = L"{0B6A5FFB-0EA2-4964-9C77-012D3809C512}";
// The image control's file, relative to the program folder.
inline constexpr const wchar_t* kImageControlFile = L"Components/AlphaImageControl.ocx";

// Makes sure the image control is registered under HKEY_CURRENT_USER "Software\Classes",
// writing its entries when needed, or shows the missing-file warning. Cheap when the
// registration is already in place. The folder is the program folder (ending with '/')
// unless a test names another.
void RegisterImageControl(const std::wstring& programFolder = {});

// The decision over the server values found in the three places looked at (absent: no
// value there): empty when the registration stands, otherwise the folder to register
// (programFolder, ending with '/', or the folder of a copy found in a later place).
std::optional<std::wstring> ImageControlRegistrationFolder(const std::vector<std::optional<std::wstring>>& found,
                                                           const std::wstring& programFolder);

// One entry written: key below "Software\Classes", value name (empty: default), text.
struct ImageControlEntry {
    std::wstring key, name, value;
};
// The 53 entries, with "[[qvdir]]" replaced by the folder.
std::vector<ImageControlEntry> ImageControlEntries(const std::wstring& folder);

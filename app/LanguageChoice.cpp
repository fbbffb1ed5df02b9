/*
 * Picks the language archive by trying candidates in a fixed order and stops at the first that
 * loads, then derives the help page from the code that won. Each stage runs only while loaded is
 * false. The stem that selects the help page is set together with the code, except in the final
 * English fallback. The chosen code is written to the profile even when no archive loaded.
 */
#include "app/LanguageChoice.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"
#include "support/InterfaceLanguages.h"
#include "support/LanguageText.h"

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::wstring& path) {
    std::error_code ec;
    // With the error code, a path that can't be examined counts as missing instead of throwing.
    return fs::is_regular_file(fs::path(plat::ToUtf8(path)), ec);
}

// A code names one file in the program folder: no separators, no "..", no wildcards.
bool IsPlainCode(const std::wstring& code) {
    // The code becomes part of a file name and may come from the options or the registry, so it is
    // checked before any path is built from it.
    if (code.empty() || code.size() > 16) return false;
    return std::all_of(code.begin(), code.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L'-';
    });
}

// Changes choice only on success, so a failed candidate leaves nothing behind for the next one.
// The caller sets the code itself.
bool TryCode(const std::wstring& folder, const std::wstring& code, LanguageChoice& choice) {
    if (!IsPlainCode(code)) return false;
    const std::wstring path = folder + LanguageLibraryFileName(code);
    if (!LanguageArchiveLoads(path)) return false;
    choice.archivePath = path;
    return true;
}

// The first archive (in name order) "Quor" + two letters + two more characters + ".zip".
std::wstring FindTwoLetterArchive(const std::wstring& folder, const std::wstring& two) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string prefix = "Quor" + plat::ToUtf8(plat::MakeUpper(two));
    // A folder that can't be opened gives an empty loop, and so an empty result.
    for (const auto& entry : fs::directory_iterator(fs::path(plat::ToUtf8(folder)), ec)) {
        const std::string name = entry.path().filename().string();
        // For "DE" the prefix "QuorDE" has 6 characters, so only names of 12 pass, such as
        // "QuorDEDE.zip".
        if (name.size() == prefix.size() + 2 + 4 && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - 4, 4, ".zip") == 0)
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the choice the same on every run.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::wstring() : plat::FromUtf8(names.front());
}

}  // namespace

bool LanguageArchiveLoads(const std::wstring& path) {
    return LanguageLibrary::Load(path) != nullptr;
}

std::wstring ChooseHelpFile(const std::wstring& folder, const std::wstring& stem) {
    if (!stem.empty()) {
        // Stem "DEDE" tries QuorDEDE.html, then QuorDE.html.
        for (const std::wstring& s : {stem, stem.substr(0, 2)}) {
            const std::wstring path = folder + L"help/Quor" + s + L".html";
            if (FileExists(path)) return path;
        }
    }
    return folder + L"help/QuorEN.html";
}

LanguageChoice LoadLanguageLibrary(const ApplicationOptions& options, const std::wstring& folder) {
    LanguageChoice choice;
    std::wstring stem;
    bool loaded = false;
    if (options.GetOverrideLang()) {
        const std::wstring code = options.GetUserLangCode();
        if (TryCode(folder, code, choice)) {
            choice.code = stem = code;
            loaded = true;
        }
    }
    if (!loaded) {
        plat::RegKey key;
        std::wstring code;
        // The tests run left to right, so the value is read only from an opened key and tried only
        // when it isn't empty.
        if (key.Open(plat::HKEY_LOCAL_MACHINE, ProductRegistryKey, plat::KEY_READ) == ERROR_SUCCESS &&
            key.QueryStringValue(L"DefaultLanguage", code, 129) == ERROR_SUCCESS && !code.empty() &&
            TryCode(folder, code, choice)) {
            choice.code = stem = code;
            loaded = true;
        }
    }
    if (!loaded) {
        // Archive names and codes are upper case ("DEDE", two letters "DE").
        const std::wstring code = plat::MakeUpper(LanguageCodeFromLcid(GetUserDefaultLCID()));
        if (!code.empty()) {
            if (TryCode(folder, code, choice)) {
                choice.code = stem = code;
                loaded = true;
            } else if (code.size() >= 2) {
                const std::wstring file = FindTwoLetterArchive(folder, code.substr(0, 2));
                if (!file.empty() && LanguageArchiveLoads(folder + file)) {
                    choice.archivePath = folder + file;
                    // The code becomes the two letters, not the archive's full code: "DE" even
                    // when QuorDEDE.zip was loaded.
                    choice.code = stem = code.substr(0, 2);
                    loaded = true;
                }
            }
        }
        // The stem stays empty here, so ChooseHelpFile goes straight to QuorEN.html. If this
        // archive fails too, the code keeps its default "ENGB" and archivePath stays empty.
        if (!loaded && TryCode(folder, L"ENGB", choice)) {
            choice.code = L"ENGB";
            loaded = true;
        }
    }
    choice.helpPath = ChooseHelpFile(folder, stem);
    AppProfile::WriteString(L"Info", L"CurrentLanguage", choice.code);
    return choice;
}

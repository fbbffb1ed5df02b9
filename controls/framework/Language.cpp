#include "controls/framework/Language.h"

#include <iconv.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "controls/framework/ControlMessages.h"
#include "platform/profile/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace {

struct LanguageEntry {
    const wchar_t* code;
    SHORT base;
    SHORT locale;
};

constexpr LanguageEntry kLanguages[] = {
    {L"ENGB", 200, 2057},  {L"DEDE", 400, 1031},  {L"NLNL", 600, 1043},  {L"ESES", 800, 1034}, {L"FI", 1000, 1035},
    {L"FRFR", 1200, 1036}, {L"ITIT", 1400, 1040}, {L"ZHCN", 1600, 2052}, {L"EL", 1800, 1032},  {L"DA", 2000, 1030},
    {L"THAI", 2200, 1054}, {L"RO", 2400, 1048},   {L"SK", 2800, 1051},   {L"HU", 3000, 1038},  {L"PTPT", 3200, 1046},
    {L"VI", 3400, 1066},   {L"SL", 3600, 1060},   {L"JA", 3800, 1041},   {L"TR", 4000, 1055},  {L"SVSE", 4200, 1053},
    {L"RU", 4400, 1049},   {L"ZHHK", 4600, 1028}, {L"ZHTW", 4600, 1028}, {L"PL", 4800, 1045},
};

// Two-letter codes that stand for a table entry; the rest count as English.
constexpr std::pair<const wchar_t*, const wchar_t*> kShortCodes[] = {
    {L"ZH", L"ZHCN"}, {L"NL", L"NLNL"}, {L"FR", L"FRFR"}, {L"DE", L"DEDE"}, {L"IT", L"ITIT"}, {L"PT", L"PTPT"},
    {L"RO", L"RO"},   {L"RU", L"RU"},   {L"ES", L"ESES"}, {L"SV", L"SVSE"}, {L"TH", L"THAI"},
};

const LanguageEntry* FindLanguage(std::wstring_view code) {
    for (const LanguageEntry& e : kLanguages)
        if (code == e.code) return &e;
    return nullptr;
}

const wchar_t* const kInfoKey = L"Software\\Vantrelco\\";

// A registry string read into a 256-byte buffer, cut at its first zero; false on failure.
bool ReadRegistryText(const std::wstring& key, const wchar_t* value, std::wstring& out, bool& keyOpened) {
    plat::RegKey k;
    keyOpened = k.Open(plat::HKEY_CURRENT_USER, key, plat::KEY_READ) == ERROR_SUCCESS;
    if (!keyOpened) return false;
    return k.QueryStringValue(value, out, 256) == ERROR_SUCCESS;
}

bool FileExists(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::ToPath(path), ec);
}

}  // namespace

int CodePageOfLocale(int locale) {
    switch (locale) {
        case 2052:
            return 936;
        case 1028:
            return 950;
        case 1041:
            return 932;
        case 1054:
            return 874;
        case 1032:
            return 1253;
        case 1055:
            return 1254;
        case 1049:
            return 1251;
        case 1066:
            return 1258;
        case 1048:
        case 1051:
        case 1038:
        case 1060:
        case 1045:
            return 1250;
        default:
            return 1252;
    }
}

std::string ToCodePage(const std::wstring& text, int codePage) {
    if (codePage == 1252) return plat::ToCp1252(text, '?');
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(name.c_str(), "WCHAR_T");
    if (cd == reinterpret_cast<iconv_t>(-1)) return plat::ToCp1252(text, '?');
    std::string out;
    for (wchar_t c : text) {
        // One character at a time, so one the page lacks becomes "?" and the rest go on.
        char* in = reinterpret_cast<char*>(&c);
        size_t inLeft = sizeof c;
        char buffer[8];
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
            out += '?';
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buffer, o);
        }
    }
    iconv_close(cd);
    return out;
}

Language::Language(std::wstring libraryPath, StringTable table)
    : m_libraryPath(std::move(libraryPath)), m_table(std::move(table)) {}

void Language::LoadResources(const std::wstring&) {
    bool opened = false;
    std::wstring profile;
    m_profile = ReadRegistryText(std::wstring(kInfoKey) + L"QuorvaneV5\\Info", L"CurrentProfile", profile, opened)
                    ? profile
                    : L"QuorvaneV5";
    m_language = L"engb";
    const std::wstring key = std::wstring(kInfoKey) + m_profile + L"\\Info";
    std::wstring language;
    if (ReadRegistryText(key, L"CurrentLanguage", language, opened)) {
        m_language = language;
    } else if (opened) {
        m_language = L"<Error>";
    } else {
        ControlMessageBox(L"Error opening key: " + key);
    }
}

void Language::SetLanguageId(std::wstring& langId) {
    const LanguageEntry* entry = FindLanguage(langId);
    if (!entry) {
        langId = langId.substr(0, 2);
        const wchar_t* full = L"ENGB";
        for (const auto& [shortCode, code] : kShortCodes)
            if (langId == shortCode) full = code;
        entry = FindLanguage(full);
    }
    m_stringBase = entry->base;
    m_locale = entry->locale;
}

std::wstring Language::GetLangID() const {
    return std::to_wstring(m_locale);
}

std::wstring Language::GetInternalResource(SHORT resId, bool doConversion) const {
    const std::wstring text = m_table ? m_table(m_stringBase + resId) : std::wstring();
    return doConversion ? UnicodeConvert(text) : text;
}

std::wstring Language::UnicodeConvert(const std::wstring& text) const {
    // To 8-bit with the language's code page, and back with the system's.
    return plat::FromCp1252(ToCodePage(text, CodePageOfLocale(m_locale)));
}

std::wstring Language::LibraryFolder() const {
    return plat::FromPath(plat::ToPath(m_libraryPath).parent_path());
}

std::wstring Language::LibraryName() const {
    return plat::FromPath(plat::ToPath(m_libraryPath).stem());
}

std::wstring Language::FindHelpFile() const {
    const std::wstring help = LibraryFolder() + L"/help/" + LibraryName();
    const std::wstring forms[3] = {m_language, m_language.substr(0, 2), std::wstring()};
    // Help pages are HTML, one a library (a language's own first).
    for (const std::wstring& form : forms)
        if (FileExists(help + form + L".html")) return help + form + L".html";
    return std::wstring();
}

std::wstring Language::GetComboText(ComboTextSource* window) const {
    if (!window) return std::wstring();
    const int length = window->GetWindowTextLength();
    if (length <= 0) return std::wstring();
    return window->GetWindowText(length + 1);
}

LanguageFont Language::GetFont() const {
    const std::wstring file = LibraryFolder() + L"/Translations/langFonts.txt";
    const std::wstring section = GetLangID();
    return {plat::ReadProfileString(file, section, L"Font", L"tahoma", 255),
            plat::ReadProfileString(file, section, L"FontSize", L"10", 4),
            plat::ReadProfileString(file, section, L"CharSet", L"0", 4)};
}

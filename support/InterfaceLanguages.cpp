#include "support/InterfaceLanguages.h"

#include <cstring>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"

namespace {

struct LanguageRecord {
    const wchar_t* code;
    LCID lcid;
};

// Looked up in this order, first match wins, in both directions.
constexpr LanguageRecord kLanguages[] = {
    {L"af", 0x0436},   {L"sq", 0x041C},   {L"arae", 0x3801}, {L"arbh", 0x3C01}, {L"ardz", 0x1401}, {L"ar", 0x0C01},
    {L"areg", 0x0C01}, {L"ariq", 0x0801}, {L"arjo", 0x2C01}, {L"arkw", 0x3401}, {L"arlb", 0x3001}, {L"arly", 0x1001},
    {L"arma", 0x1801}, {L"arom", 0x2001}, {L"arqa", 0x4001}, {L"arsa", 0x0401}, {L"arsy", 0x2801}, {L"artn", 0x1C01},
    {L"arye", 0x2401}, {L"hy", 0x042B},   {L"azaz", 0x042C}, {L"azaz", 0x082C}, {L"eu", 0x042D},   {L"be", 0x0423},
    {L"bg", 0x0402},   {L"ca", 0x0403},   {L"zhcn", 0x0804}, {L"zhhk", 0x0C04}, {L"zhmo", 0x1404}, {L"zhsg", 0x1004},
    {L"zhtw", 0x0404}, {L"hr", 0x041A},   {L"cs", 0x0405},   {L"da", 0x0406},   {L"nlnl", 0x0413}, {L"nlbe", 0x0813},
    {L"enau", 0x0C09}, {L"enbz", 0x2809}, {L"enca", 0x1009}, {L"encb", 0x2409}, {L"enie", 0x1809}, {L"enjm", 0x2009},
    {L"ennz", 0x1409}, {L"enph", 0x3409}, {L"enza", 0x1C09}, {L"entt", 0x2C09}, {L"engb", 0x0809}, {L"enus", 0x0409},
    {L"et", 0x0425},   {L"fa", 0x0429},   {L"fi", 0x040B},   {L"fo", 0x0438},   {L"frfr", 0x040C}, {L"frbe", 0x080C},
    {L"frca", 0x0C0C}, {L"frlu", 0x140C}, {L"frch", 0x100C}, {L"gdie", 0x083C}, {L"gd", 0x043C},   {L"dede", 0x0407},
    {L"deat", 0x0C07}, {L"deli", 0x1407}, {L"delu", 0x1007}, {L"dech", 0x0807}, {L"el", 0x0408},   {L"he", 0x040D},
    {L"hi", 0x0439},   {L"hu", 0x040E},   {L"is", 0x040F},   {L"id", 0x0421},   {L"itit", 0x0410}, {L"itch", 0x0810},
    {L"ja", 0x0411},   {L"ko", 0x0412},   {L"lv", 0x0426},   {L"lt", 0x0427},   {L"mk", 0x042F},   {L"msmy", 0x043E},
    {L"msbn", 0x083E}, {L"mt", 0x043A},   {L"mr", 0x044E},   {L"nono", 0x0414}, {L"nono", 0x0814}, {L"pl", 0x0415},
    {L"ptpt", 0x0816}, {L"ptbr", 0x0416}, {L"rm", 0x0417},   {L"ro", 0x0418},   {L"romo", 0x0818}, {L"ru", 0x0419},
    {L"rumo", 0x0819}, {L"sa", 0x044F},   {L"srsp", 0x0C1A}, {L"srsp", 0x081A}, {L"tn", 0x0432},   {L"sl", 0x0424},
    {L"sk", 0x041B},   {L"sb", 0x042E},   {L"eses", 0x0C0A}, {L"esar", 0x2C0A}, {L"esbo", 0x400A}, {L"escl", 0x340A},
    {L"esco", 0x240A}, {L"escr", 0x140A}, {L"esdo", 0x1C0A}, {L"esec", 0x300A}, {L"esgt", 0x100A}, {L"eshn", 0x480A},
    {L"esmx", 0x080A}, {L"esni", 0x4C0A}, {L"espa", 0x180A}, {L"espe", 0x280A}, {L"espr", 0x500A}, {L"espy", 0x3C0A},
    {L"essv", 0x440A}, {L"esuy", 0x380A}, {L"esve", 0x200A}, {L"sx", 0x0430},   {L"sw", 0x0441},   {L"svse", 0x041D},
    {L"svfi", 0x081D}, {L"ta", 0x0449},   {L"tt", 0x0444},   {L"th", 0x041E},   {L"thai", 0x041E}, {L"tr", 0x041F},
    {L"ts", 0x0431},   {L"uk", 0x0422},   {L"ur", 0x0420},   {L"uzuz", 0x0843}, {L"uzuz", 0x0443}, {L"vi", 0x042A},
    {L"xh", 0x0434},   {L"yi", 0x043D},   {L"zu", 0x0435},
};
static_assert(std::size(kLanguages) == 135);

struct LanguageNames {
    LCID lcid;  // a full LCID, or a primary language (below 0x400) standing for all its locales
    const wchar_t* english;
    const wchar_t* native;
};

// Locales whose names differ from those of their primary language come first.
constexpr LanguageNames kNames[] = {
    {0x0804, L"Chinese (Simplified)", L"中文(简体)"},
    {0x1004, L"Chinese (Simplified)", L"中文(简体)"},
    {0x0404, L"Chinese (Traditional)", L"中文(繁體)"},
    {0x0C04, L"Chinese (Traditional)", L"中文(繁體)"},
    {0x1404, L"Chinese (Traditional)", L"中文(繁體)"},
    {0x081A, L"Serbian (Latin)", L"srpski"},
    {0x0C1A, L"Serbian (Cyrillic)", L"српски"},
    {0x0414, L"Norwegian (Bokmål)", L"norsk (bokmål)"},
    {0x0814, L"Norwegian (Nynorsk)", L"norsk (nynorsk)"},
    {0x042C, L"Azerbaijani (Latin)", L"azərbaycan dili"},
    {0x082C, L"Azerbaijani (Cyrillic)", L"азәрбајҹан дили"},
    {0x0443, L"Uzbek (Latin)", L"oʻzbekcha"},
    {0x0843, L"Uzbek (Cyrillic)", L"ўзбекча"},
    {0x083C, L"Irish", L"Gaeilge"},
    {0x01, L"Arabic", L"العربية"},
    {0x02, L"Bulgarian", L"български"},
    {0x03, L"Catalan", L"català"},
    {0x04, L"Chinese", L"中文"},
    {0x05, L"Czech", L"čeština"},
    {0x06, L"Danish", L"dansk"},
    {0x07, L"German", L"Deutsch"},
    {0x08, L"Greek", L"Ελληνικά"},
    {0x09, L"English", L"English"},
    {0x0A, L"Spanish", L"español"},
    {0x0B, L"Finnish", L"suomi"},
    {0x0C, L"French", L"français"},
    {0x0D, L"Hebrew", L"עברית"},
    {0x0E, L"Hungarian", L"magyar"},
    {0x0F, L"Icelandic", L"íslenska"},
    {0x10, L"Italian", L"italiano"},
    {0x11, L"Japanese", L"日本語"},
    {0x12, L"Korean", L"한국어"},
    {0x13, L"Dutch", L"Nederlands"},
    {0x14, L"Norwegian", L"norsk"},
    {0x15, L"Polish", L"polski"},
    {0x16, L"Portuguese", L"português"},
    {0x17, L"Romansh", L"Rumantsch"},
    {0x18, L"Romanian", L"română"},
    {0x19, L"Russian", L"русский"},
    {0x1A, L"Croatian", L"hrvatski"},
    {0x1B, L"Slovak", L"slovenčina"},
    {0x1C, L"Albanian", L"shqip"},
    {0x1D, L"Swedish", L"svenska"},
    {0x1E, L"Thai", L"ไทย"},
    {0x1F, L"Turkish", L"Türkçe"},
    {0x20, L"Urdu", L"اُردو"},
    {0x21, L"Indonesian", L"Bahasa Indonesia"},
    {0x22, L"Ukrainian", L"українська"},
    {0x23, L"Belarusian", L"беларуская"},
    {0x24, L"Slovenian", L"slovenščina"},
    {0x25, L"Estonian", L"eesti"},
    {0x26, L"Latvian", L"latviešu"},
    {0x27, L"Lithuanian", L"lietuvių"},
    {0x29, L"Persian", L"فارسی"},
    {0x2A, L"Vietnamese", L"Tiếng Việt"},
    {0x2B, L"Armenian", L"Հայերեն"},
    {0x2C, L"Azerbaijani", L"azərbaycan dili"},
    {0x2D, L"Basque", L"euskara"},
    {0x2E, L"Upper Sorbian", L"hornjoserbšćina"},
    {0x2F, L"Macedonian", L"македонски јазик"},
    {0x30, L"Southern Sotho", L"Sesotho"},
    {0x31, L"Tsonga", L"Xitsonga"},
    {0x32, L"Tswana", L"Setswana"},
    {0x34, L"Xhosa", L"isiXhosa"},
    {0x35, L"Zulu", L"isiZulu"},
    {0x36, L"Afrikaans", L"Afrikaans"},
    {0x38, L"Faroese", L"føroyskt"},
    {0x39, L"Hindi", L"हिन्दी"},
    {0x3A, L"Maltese", L"Malti"},
    {0x3C, L"Scottish Gaelic", L"Gàidhlig"},
    {0x3D, L"Yiddish", L"ייִדיש"},
    {0x3E, L"Malay", L"Bahasa Melayu"},
    {0x41, L"Swahili", L"Kiswahili"},
    {0x43, L"Uzbek", L"oʻzbekcha"},
    {0x44, L"Tatar", L"татар"},
    {0x49, L"Tamil", L"தமிழ்"},
    {0x4E, L"Marathi", L"मराठी"},
    {0x4F, L"Sanskrit", L"संस्कृतम्"},
};

const LanguageNames* FindNames(LCID lcid) {
    if (lcid == 0) return nullptr;
    for (const LanguageNames& n : kNames)
        if (n.lcid == lcid) return &n;
    for (const LanguageNames& n : kNames)
        if (n.lcid < 0x400 && n.lcid == (lcid & 0x3FF)) return &n;
    return nullptr;
}

// The process-wide list: codes and character sets, always of the same length.
struct InstalledLanguages {
    std::vector<std::wstring> codes;
    std::vector<DWORD> charSets;
};

InstalledLanguages& Installed() {
    static InstalledLanguages list;
    return list;
}

// LC_ALL, then LC_MESSAGES, then LANG: the first one that is set and not empty.
std::wstring LocaleName() {
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"})
        if (auto value = plat::GetEnv(name); value && !value->empty()) return *value;
    return {};
}

}  // namespace

int LoadInstalledLanguages() {
    InstalledLanguages& list = Installed();
    list.codes.clear();
    list.charSets.clear();
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, std::wstring(ProductRegistryKey) + L"\\InstalledLang", plat::KEY_READ) !=
        ERROR_SUCCESS)
        return 0;
    for (DWORD index = 0;; ++index) {
        std::wstring name;
        DWORD type = plat::REG_NONE;
        std::vector<BYTE> data;
        // Names are read into a buffer of 260 characters; a longer one ends the list.
        if (key.EnumValue(index, name, &type, &data, 260) != ERROR_SUCCESS) break;
        // The data is read as a 4-byte number: 0 when it is longer (shorter data fills the
        // low bytes).
        DWORD charSet = 0;
        if (data.size() <= sizeof charSet && !data.empty()) std::memcpy(&charSet, data.data(), data.size());
        list.codes.push_back(std::move(name));
        list.charSets.push_back(charSet);
    }
    return static_cast<int>(list.codes.size());
}

std::wstring GetInstalledLanguageName(int index) {
    const InstalledLanguages& list = Installed();
    if (index < 0 || static_cast<size_t>(index) >= list.codes.size()) return {};
    return list.codes[static_cast<size_t>(index)];
}

DWORD GetInstalledLanguageCharSet(int index) {
    const InstalledLanguages& list = Installed();
    if (index < 0 || static_cast<size_t>(index) >= list.charSets.size()) return 0;
    return list.charSets[static_cast<size_t>(index)];
}

int FindInstalledLanguage(std::wstring_view code) {
    const InstalledLanguages& list = Installed();
    for (size_t i = 0; i < list.codes.size(); ++i)
        if (plat::EqualsNoCase(list.codes[i], code)) return static_cast<int>(i);
    return 0;
}

LCID LcidFromLanguageCode(std::wstring_view code) {
    for (const LanguageRecord& r : kLanguages)
        if (plat::EqualsNoCase(r.code, code)) return r.lcid;
    return 0;
}

std::wstring LanguageCodeFromLcid(LCID lcid) {
    for (const LanguageRecord& r : kLanguages)
        if (r.lcid == lcid) return r.code;
    return {};
}

std::wstring GetLocaleEnglishLanguageName(LCID lcid) {
    const LanguageNames* names = FindNames(lcid);
    return names ? names->english : L"";
}

std::wstring GetLocaleNativeLanguageName(LCID lcid) {
    const LanguageNames* names = FindNames(lcid);
    return names ? names->native : L"";
}

std::wstring GetLocaleLanguageName(LCID lcid) {
    return GetLocaleEnglishLanguageName(lcid);
}

bool GetLanguageDisplayName(std::wstring_view code, std::wstring& text) {
    const LCID lcid = LcidFromLanguageCode(code);
    const std::wstring english = GetLocaleEnglishLanguageName(lcid);
    std::wstring second = GetLocaleNativeLanguageName(lcid);
    if (second.empty()) second = english;
    if (second.empty()) second = GetLocaleLanguageName(lcid);
    text = second;
    if (second.empty()) return false;
    if (!english.empty() && english != second) text = second + L" (" + english + L")";
    return true;
}

LCID GetUserDefaultLCID() {
    constexpr LCID kDefault = 0x0409;
    std::wstring locale = LocaleName();
    // language[_territory][.codeset][@modifier]
    if (const size_t cut = locale.find_first_of(L".@"); cut != std::wstring::npos) locale.resize(cut);
    if (locale.empty() || locale == L"C" || locale == L"POSIX") return kDefault;
    locale = plat::MakeLower(locale);
    std::wstring language = locale;
    std::wstring territory;
    if (const size_t sep = locale.find_first_of(L"_-"); sep != std::wstring::npos) {
        language = locale.substr(0, sep);
        territory = locale.substr(sep + 1);
    }
    if (language.empty()) return kDefault;
    // The table names both Norwegian forms "nono".
    if (language == L"nb") return 0x0414;
    if (language == L"nn") return 0x0814;
    if (!territory.empty())
        if (const LCID lcid = LcidFromLanguageCode(language + territory)) return lcid;
    if (const LCID lcid = LcidFromLanguageCode(language)) return lcid;
    if (const LCID lcid = LcidFromLanguageCode(language + language)) return lcid;
    for (const LanguageRecord& r : kLanguages)
        if (std::wstring_view(r.code).substr(0, language.size()) == language) return r.lcid;
    return kDefault;
}

LANGID GetUserDefaultLangID() {
    return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF);
}

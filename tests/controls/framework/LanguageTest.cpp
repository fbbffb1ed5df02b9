// The language of the translated controls: registry values, string bases and locales, help
// files, fonts and the code-page round trip.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "controls/framework/Language.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// These tests drive Language through its three sources: a language code set directly, the profile
// and language in the registry, and the help and font files beside the control's library. The code
// fixes the string base and locale, and from these follow the resource texts, the font section and
// the code page. The fixture gives each test an empty registry branch and temporary folder, and
// gathers message boxes in boxes. Tests that use the registry call LoadResources again after each
// change to it.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        plat::RegKey software;
        // Values left by an earlier test would hide the defaults, so the whole branch is deleted.
        // If Software cannot be opened, this step is passed over.
        if (software.Open(plat::HKEY_CURRENT_USER, L"Software", plat::KEY_READ | plat::KEY_WRITE) == ERROR_SUCCESS)
            software.RecurseDeleteKey(L"Vantrelco");
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    // Creates the key if it is not there yet. A failed ASSERT here leaves only this helper, so the
    // test goes on and fails at its own checks.
    void SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        plat::RegKey k;
        ASSERT_EQ(k.Create(plat::HKEY_CURRENT_USER, key), ERROR_SUCCESS);
        ASSERT_EQ(k.SetStringValue(name, value), ERROR_SUCCESS);
    }

    // The library path need not exist; its folder and base name are what the help and font
    // look-ups start from. The resource function knows two strings, 205 and 405, which are text 5
    // at the bases 200 and 400.
    Language Make() {
        return Language(plat::FromPath(dir / "QV5_AVR_ADC.so"), [](int id) {
            return id == 205 ? L"Gain" : id == 405 ? L"Verstärkung" : L"";
        });
    }

    qvtest::TempDir dir;
    std::vector<std::wstring> boxes;
};

TEST_F(LanguageTest, CodesMapToStringBasesAndLocales) {
    Language lang = Make();
    struct Row {
        const wchar_t* code;
        SHORT base, locale;
        const wchar_t* codeAfter;
    };
    // A code known in full keeps its letters; otherwise it is cut to two and tried again, so DEAT
    // becomes DE with German's 400 and 1031. ZHTW and ZHHK have their own base, while ZHSG falls
    // to ZH. What is still unknown gets the English 200 and 2057.
    const Row rows[] = {
        {L"ENGB", 200, 2057, L"ENGB"},  {L"DEDE", 400, 1031, L"DEDE"},  {L"DEAT", 400, 1031, L"DE"},
        {L"FI", 1000, 1035, L"FI"},     {L"ZHTW", 4600, 1028, L"ZHTW"}, {L"ZHHK", 4600, 1028, L"ZHHK"},
        {L"ZHSG", 1600, 2052, L"ZH"},   {L"THXX", 2200, 1054, L"TH"},   {L"SVFI", 4200, 1053, L"SV"},
        {L"PL", 4800, 1045, L"PL"},     {L"ENUS", 200, 2057, L"EN"},    {L"XX", 200, 2057, L"XX"},
        {L"dede", 200, 2057, L"de"},  // the comparison is exact: callers pass upper case
        {L"<ERROR>", 200, 2057, L"<E"},
    };
    for (const Row& r : rows) {
        // SetLanguageId shortens the string it is given, so each row passes a copy and checks it
        // afterwards.
        std::wstring code = r.code;
        lang.SetLanguageId(code);
        EXPECT_EQ(lang.GetStringBase(), r.base) << plat::ToUtf8(r.code);
        EXPECT_EQ(lang.GetLocale(), r.locale) << plat::ToUtf8(r.code);
        EXPECT_EQ(code, r.codeAfter);
    }
    std::wstring german = L"DEDE";
    lang.SetLanguageId(german);
    EXPECT_EQ(lang.GetLangID(), L"1031");
    // Text 5 at the German base 400 is resource 405.
    EXPECT_EQ(lang.GetInternalResource(5, false), L"Verstärkung");
}

TEST_F(LanguageTest, ProfileAndLanguageFromTheRegistry) {
    Language lang = Make();
    lang.LoadResources(L"stub");  // nothing in the registry
    EXPECT_EQ(lang.GetProfile(), L"QuorvaneV5");
    EXPECT_EQ(lang.GetLang(), L"engb");
    // The missing key is reported once, and the default profile and language are used.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Error opening key: Software\\Vantrelco\\QuorvaneV5\\Info");

    // The profile is read from the default key and then names the key that holds the language, so
    // the two values lie under different keys. The spelling differs in case from the path in the
    // message above, and the key is still found.
    SetValue(L"Software\\Vantrelco\\QuorVaneV5\\Info", L"CurrentProfile", L"QuorVaneV5_AVR");
    SetValue(L"Software\\Vantrelco\\QuorVaneV5_AVR\\Info", L"CurrentLanguage", L"dede");
    lang.LoadResources(L"stub");
    EXPECT_EQ(lang.GetProfile(), L"QuorVaneV5_AVR");
    EXPECT_EQ(lang.GetLang(), L"dede");

    // A value that cannot be read (too long for the 256-byte buffer) reads as "<Error>".
    SetValue(L"Software\\Vantrelco\\QuorVaneV5_AVR\\Info", L"CurrentLanguage", std::wstring(300, L'x'));
    lang.LoadResources(L"stub");
    EXPECT_EQ(lang.GetLang(), L"<Error>");
    // The count is still the one box from the first load: an unreadable value shows none.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(LanguageTest, HelpFilesFontsAndWindowTexts) {
    Language lang = Make();
    lang.LoadResources(L"stub");
    // The registry is empty here, so LoadResources has just shown its box; it is dropped to let
    // the last check cover only what follows.
    boxes.clear();
    EXPECT_EQ(lang.FindHelpFile(), L"");
    std::filesystem::create_directories(dir / "help");
    // The library's page, then the language's two-letter one, then the language's own.
    qvtest::WriteAll(dir / "help/QV5_AVR_ADC.html", std::string("x"));
    // Each page added from here on is more specific than the last and takes its place, although
    // the earlier ones are still there.
    EXPECT_EQ(lang.FindHelpFile(), plat::FromPath(dir / "help/QV5_AVR_ADC.html"));
    qvtest::WriteAll(dir / "help/QV5_AVR_ADCen.html", std::string("x"));
    EXPECT_EQ(lang.FindHelpFile(), plat::FromPath(dir / "help/QV5_AVR_ADCen.html"));
    qvtest::WriteAll(dir / "help/QV5_AVR_ADCengb.html", std::string("x"));
    EXPECT_EQ(lang.FindHelpFile(), plat::FromPath(dir / "help/QV5_AVR_ADCengb.html"));
    // The Windows help forms are not this system's.
    std::filesystem::remove(dir / "help/QV5_AVR_ADCengb.html");
    qvtest::WriteAll(dir / "help/QV5_AVR_ADCengb.hlp", std::string("x"));
    // With the engb page gone and its .hlp form passed over, the search falls back to the
    // two-letter page.
    EXPECT_EQ(lang.FindHelpFile(), plat::FromPath(dir / "help/QV5_AVR_ADCen.html"));

    std::filesystem::create_directories(dir / "Translations");
    // The section name is the locale in decimal, 1049 for Russian.
    qvtest::WriteAll(dir / "Translations/langFonts.txt",
                     std::string("[1049]\r\nFont=Arial Cyr\r\nFontSize=12345\r\nCharSet=204\r\n"));
    LanguageFont font = lang.GetFont();
    EXPECT_EQ(font.name, L"tahoma");  // English has no section
    EXPECT_EQ(font.size, L"10");
    EXPECT_EQ(font.charSet, L"0");
    std::wstring russian = L"RU";
    lang.SetLanguageId(russian);
    font = lang.GetFont();
    EXPECT_EQ(font.name, L"Arial Cyr");
    EXPECT_EQ(font.size, L"123");  // three characters at most
    EXPECT_EQ(font.charSet, L"204");

    struct Window : ComboTextSource {
        std::wstring text;
        int GetWindowTextLength() override { return static_cast<int>(text.size()); }
        std::wstring GetWindowText(int maxChars) override { return text.substr(0, static_cast<size_t>(maxChars - 1)); }
    } window;
    EXPECT_EQ(lang.GetComboText(&window), L"");
    window.text = L"Channel 3";
    EXPECT_EQ(lang.GetComboText(&window), L"Channel 3");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LanguageTest, ConversionThroughTheLanguagesCodePage) {
    Language lang = Make();
    // Western languages keep their texts; others come back as the system's reading of their bytes.
    EXPECT_EQ(lang.UnicodeConvert(L"Gain é"), L"Gain é");
    // The second argument asks for the code-page conversion, which leaves this Western text alone.
    EXPECT_EQ(lang.GetInternalResource(5, true), L"Gain");
    std::wstring greek = L"EL";
    lang.SetLanguageId(greek);
    // The byte 0xD9 is then read as Windows-1252, where it is U+00D9; x has the same byte in both
    // pages.
    EXPECT_EQ(lang.UnicodeConvert(L"\u03A9x"), L"\u00D9x");  // Greek Omega is 0xD9 in 1253
    EXPECT_EQ(lang.UnicodeConvert(L"\u0416"), L"?");         // Cyrillic is not in 1253
    std::wstring japanese = L"JA";
    lang.SetLanguageId(japanese);
    // Japanese uses a double-byte code page, so this one character becomes two bytes.
    EXPECT_EQ(ToCodePage(L"\u3042", CodePageOfLocale(lang.GetLocale())), "\x82\xA0");
    EXPECT_EQ(CodePageOfLocale(1049), 1251);
    EXPECT_EQ(CodePageOfLocale(2057), 1252);
}

}  // namespace

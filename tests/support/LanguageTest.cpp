// Interface languages, the language archives and their numbered texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/InterfaceLanguages.h"
#include "support/LanguageText.h"
#include "support/ZipReader.h"

using namespace plat;

namespace {

// Sets environment variables for one test and puts them back afterwards.
class EnvScope {
public:
    // The old value is saved before the change. Without a value the variable is removed, which is
    // not the same as setting it to an empty string.
    void Set(const std::wstring& name, const std::optional<std::wstring>& value) {
        m_saved.emplace_back(name, GetEnv(name));
        if (value)
            SetEnv(name, *value);
        else
            UnsetEnv(name);
    }
    // Goes backwards so that a variable set twice ends with its first saved value. If X was "a"
    // and was set to "b" and then "c", the saved list is "a", "b"; undoing "b" first and "a" last
    // restores "a".
    ~EnvScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                SetEnv(it->first, *it->second);
            else
                UnsetEnv(it->first);
        }
    }

private:
    // Names with their earlier values in the order of the Set calls. An entry without a value
    // means that the variable did not exist and has to be removed again.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

// Letter case does not matter, but the whole code must match: neither the beginning "en" nor the
// longer "engbx" is found. 0 means unknown.
TEST(LanguageTable, CodesToLcids) {
    const struct {
        const wchar_t* code;
        LCID lcid;
    } cases[] = {
        {L"engb", 0x0809},
        {L"ENGB", 0x0809},
        {L"EnUs", 0x0409},
        {L"af", 0x0436},
        {L"zu", 0x0435},
        {L"dede", 0x0407},
        {L"thai", 0x041E},
        {L"areg", 0x0C01},
        // Codes standing twice give the LCID of their first row.
        {L"azaz", 0x042C},
        {L"nono", 0x0414},
        {L"srsp", 0x0C1A},
        {L"uzuz", 0x0843},
        // Not in the table.
        {L"", 0},
        {L"en", 0},
        {L"xx", 0},
        {L"engbx", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LcidFromLanguageCode(c.code), c.lcid) << ToUtf8(c.code);
}

// This is not a strict inverse of the lookup by code. "areg" leads to 0x0C01, which leads back to
// "ar", because the first row with that LCID wins. Bits above the low 16 are not ignored, so
// 0x10809 is unknown and does not pass for 0x0809.
TEST(LanguageTable, LcidsToCodes) {
    const struct {
        LCID lcid;
        const wchar_t* code;
    } cases[] = {
        {0x0809, L"engb"},
        {0x0407, L"dede"},
        {0x0C07, L"deat"},
        {0x0435, L"zu"},
        // LCIDs standing twice give the code of their first row.
        {0x0C01, L"ar"},
        {0x041E, L"th"},
        // Each LCID of a code that stands twice gives the code.
        {0x042C, L"azaz"},
        {0x082C, L"azaz"},
        {0x0414, L"nono"},
        {0x0814, L"nono"},
        {0x0C1A, L"srsp"},
        {0x081A, L"srsp"},
        {0x0843, L"uzuz"},
        {0x0443, L"uzuz"},
        {0, L""},
        {0x0809 | 0x10000, L""},
        {0x9999, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageCodeFromLcid(c.lcid), c.code) << std::hex << c.lcid;
}

// The name is the language's own, followed by the English one in brackets; where both are the
// same, as for English and Afrikaans, it stands once. Territories may share a name, as "dede" and
// "deat" do.
TEST(LanguageTable, DisplayNames) {
    const struct {
        const wchar_t* code;
        const wchar_t* name;
    } cases[] = {
        {L"enus", L"English"},
        {L"engb", L"English"},
        {L"dede", L"Deutsch (German)"},
        {L"DEAT", L"Deutsch (German)"},
        {L"frca", L"fran\u00e7ais (French)"},
        {L"zhtw", L"\u4e2d\u6587(\u7e41\u9ad4) (Chinese (Traditional))"},
        {L"af", L"Afrikaans"},
    };
    for (const auto& c : cases) {
        // A leftover text shows whether the call really writes its result.
        std::wstring name = L"old";
        EXPECT_TRUE(GetLanguageDisplayName(c.code, name)) << ToUtf8(c.code);
        EXPECT_EQ(name, c.name) << ToUtf8(c.code);
    }
    std::wstring name = L"old";
    EXPECT_FALSE(GetLanguageDisplayName(L"xx", name));
    // On failure the output is emptied as well, so a caller that ignores the result does not show
    // a stale name.
    EXPECT_EQ(name, L"");
}

// LC_ALL goes before LC_MESSAGES and that before LANG, with an empty value passed over. Encoding
// and modifier do not count: "de_AT.UTF-8" gives the same LCID as the code "deat", 0x0C07. An
// unknown territory falls back to the language, and anything else to US English, 0x0409.
TEST(LanguageTable, UserLanguageFromTheLocaleEnvironment) {
    const struct {
        std::optional<std::wstring> all, messages, lang;
        LCID lcid;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 0x0409},
        {std::nullopt, std::nullopt, L"C", 0x0409},
        {std::nullopt, std::nullopt, L"POSIX", 0x0409},
        {std::nullopt, std::nullopt, L"C.UTF-8", 0x0409},
        {std::nullopt, std::nullopt, L"de_AT.UTF-8", 0x0C07},
        {std::nullopt, std::nullopt, L"en_GB.UTF-8@euro", 0x0809},
        {std::nullopt, std::nullopt, L"pt_BR", 0x0416},
        {std::nullopt, std::nullopt, L"fi_FI.UTF-8", 0x040B},  // the bare language is the code
        {std::nullopt, std::nullopt, L"de_BE.UTF-8", 0x0407},  // unknown territory: dede
        {std::nullopt, std::nullopt, L"nn_NO.UTF-8", 0x0814},
        {std::nullopt, std::nullopt, L"kab_DZ.UTF-8", 0x0409},      // a language the table lacks
        {std::nullopt, std::wstring(L""), L"ja_JP.UTF-8", 0x0411},  // empty means unset
        {std::nullopt, L"fr_CA.UTF-8", L"ja_JP.UTF-8", 0x0C0C},
        {L"sv_FI.UTF-8", L"fr_CA.UTF-8", L"ja_JP.UTF-8", 0x081D},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so each case starts from the real environment and not from the
        // settings of the case before.
        EnvScope env;
        // All three variables are set or removed in each case, because one inherited from the
        // shell could otherwise take precedence over the value being tested.
        env.Set(L"LC_ALL", c.all);
        env.Set(L"LC_MESSAGES", c.messages);
        env.Set(L"LANG", c.lang);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << ToUtf8(c.lang.value_or(L"(unset)"));
        EXPECT_EQ(GetUserDefaultLangID(), static_cast<LANGID>(c.lcid));
    }
}

// Replaces the machine registry with a text file for the length of one test. A test calls Install
// first and then LoadInstalledLanguages, whose list the other lookups use.
class InstalledLanguages : public ::testing::Test {
protected:
    void Install(const std::string& lines) {
        qvtest::WriteAll(m_dir / "machine.reg", lines);
        m_env.Set(L"QV_MACHINE_REGISTRY", FromPath(m_dir / "machine.reg"));
    }
    qvtest::TempDir m_dir;
    // Declared after the folder and therefore destroyed first, so the variable stops pointing at
    // the file before the folder object goes.
    EnvScope m_env;
};

// Entries keep the order of the file, and their position is the index used by the lookups. The
// value data is the character set: 0xa1 is 161 and 0xcc is 204.
TEST_F(InstalledLanguages, ListFromTheMachineRoot) {
    Install(
        "[Software\\Vantrelco\\QuorVaneV5_AVR\\InstalledLang]\n"
        "\"ENGB\"=dword:00000000\n"
        "\"elgr\"=dword:000000a1\n"
        "\"RURU\"=dword:000000cc\n"
        "\"long\"=hex:01,02,03,04,05\n"
        "\"short\"=hex:ee\n");
    // The lookups below use indexes up to 4, so a list of another length ends the test here.
    ASSERT_EQ(LoadInstalledLanguages(), 5);
    EXPECT_EQ(GetInstalledLanguageName(0), L"ENGB");
    EXPECT_EQ(GetInstalledLanguageName(2), L"RURU");
    EXPECT_EQ(GetInstalledLanguageCharSet(1), 161u);
    EXPECT_EQ(GetInstalledLanguageCharSet(2), 204u);
    EXPECT_EQ(GetInstalledLanguageCharSet(3), 0u);     // longer than 4 bytes
    EXPECT_EQ(GetInstalledLanguageCharSet(4), 0xEEu);  // shorter data fills the low byte
    // Search ignores letter case, while the stored name keeps its own, as "RURU" shows.
    EXPECT_EQ(FindInstalledLanguage(L"ruru"), 2);
    EXPECT_EQ(FindInstalledLanguage(L"ELGR"), 1);
    // Not installed: 0, the same answer as for the first language.
    EXPECT_EQ(FindInstalledLanguage(L"dede"), 0);
    EXPECT_EQ(FindInstalledLanguage(L"engb"), 0);
    // An index outside the list gives an empty name and character set 0, without failing. 5 is the
    // first one past the end.
    for (int index : {-1, 5, 100}) {
        EXPECT_EQ(GetInstalledLanguageName(index), L"");
        EXPECT_EQ(GetInstalledLanguageCharSet(index), 0u);
    }
}

// The 260-character name sits between two good entries. The result is 1 and not 2, because reading
// stops at the long name instead of skipping it, and "DEDE" behind it is lost.
TEST_F(InstalledLanguages, ANameTooLongForTheBufferEndsTheList) {
    Install("[Software\\Vantrelco\\QuorVaneV5_AVR\\InstalledLang]\n\"ENGB\"=dword:00000000\n\"" +
            std::string(260, 'x') + "\"=dword:00000001\n\"DEDE\"=dword:00000000\n");
    EXPECT_EQ(LoadInstalledLanguages(), 1);
}

TEST_F(InstalledLanguages, MissingKeyGivesAnEmptyList) {
    Install("[Software\\Vantrelco\\QuorVaneV5_AVR]\n\"DefaultLanguage\"=\"ENGB\"\n");
    EXPECT_EQ(LoadInstalledLanguages(), 0);
    EXPECT_EQ(GetInstalledLanguageName(0), L"");
    // Even with an empty list the answer is 0, so a caller has to check the count or the name
    // before trusting the index.
    EXPECT_EQ(FindInstalledLanguage(L"ENGB"), 0);
}

TEST(InstalledLanguagesOfTheBuild, EnglishIsInstalled) {
    EnvScope env;
    // Removes any override, so the list comes from the registry that the program uses by default.
    env.Set(L"QV_MACHINE_REGISTRY", std::nullopt);
    ASSERT_GE(LoadInstalledLanguages(), 1);
    const int english = FindInstalledLanguage(L"engb");
    // Index 0 could also mean "not found", so only the name proves that English is there.
    EXPECT_EQ(GetInstalledLanguageName(english), L"ENGB");
    EXPECT_EQ(GetInstalledLanguageCharSet(english), 0u);
}

// --- String tables and archives ---------------------------------------------------------

TEST(LanguageFiles, StringTableForms) {
    const std::string source =
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "617 \"The macro is locked.\"\r\n"
        "  33287\t\"Unknown name\" \n"
        "10 \"a\\tb\\nc \\\"q\\\" \\\\ \\x41;B \\xe9\"\n"
        "11 \"\"\n"
        "12 \"  blanks kept  \"\n"
        "65535 \"last\"\n"
        "617 \"second 617\"\n"
        "65536 \"too big\"\n"
        "13 unquoted\n"
        "14\"no blank\"\n"
        "15 \"unclosed\n"
        "16 \"bad \\q escape\"\n"
        "17 \"trailing\" junk\n"
        "x18 \"not a number\"\n";
    std::vector<LanguageFileError> errors;
    const std::map<UINT, std::wstring> texts = ParseStringTable(source, &errors);
    // 617 keeps its first text, since a repeated number is an error and not a replacement. 65535
    // is the highest number accepted.
    const std::map<UINT, std::wstring> expected = {
        {10, L"a\tb\nc \"q\" \\ AB \u00e9"},
        {11, L""},
        {12, L"  blanks kept  "},
        {617, L"The macro is locked."},
        {33287, L"Unknown name"},
        {65535, L"last"},
    };
    EXPECT_EQ(texts, expected);
    std::vector<int> lines;
    for (const LanguageFileError& e : errors) lines.push_back(e.line);
    // Lines are counted from 1 and include comments and blanks. One bad line does not stop the
    // ones after it from being read.
    EXPECT_EQ(lines, (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16}));
}

// A header in brackets opens a table, and the lines below give key, command and flags. A comma
// inside quotes is a key and not a separator, and commands may be decimal or hexadecimal.
TEST(LanguageFiles, AcceleratorTableForms) {
    const std::string source =
        "[128]\n"
        "\"C\", 57634, VIRTKEY, CONTROL\n"
        "VK_F5, 100, VIRTKEY, SHIFT, CONTROL, ALT, NOINVERT\n"
        "\"^Q\", 0x65, ASCII\n"
        "\"a\", 102\n"
        "0x74, 103, VIRTKEY\n"
        "\",\", 104, VIRTKEY\n"
        "[7]\n"
        "VK_NUMPAD7, 5, VIRTKEY\n"
        "VK_F5, 6\n"  // a key name without VIRTKEY
        "VK_NOPE, 7, VIRTKEY\n"
        "\"C\", 8, VIRTKEY, FAST\n"
        "\"C\"\n"
        "\"CD\", 9, VIRTKEY\n"
        "[0]\n"
        "\"C\", 10, VIRTKEY\n"  // outside a table after the bad header
        "[128]\n";
    std::vector<LanguageFileError> errors;
    const std::map<UINT, AcceleratorTable> tables = ParseAcceleratorTables(source, &errors);
    // The table lookups below would throw on a missing key, so a wrong count ends the test first.
    ASSERT_EQ(tables.size(), 2u);
    // Entries stay in file order. "^Q" is the control character, 'Q' minus 0x40: 0x51 - 0x40 = 17.
    // VK_F5 and the number 0x74 name the same key.
    const AcceleratorTable expected128 = {
        {FVIRTKEY | FCONTROL, 'C', 57634},
        {FVIRTKEY | FSHIFT | FCONTROL | FALT | FNOINVERT, 0x74, 100},
        {0, 17, 0x65},
        {0, 'a', 102},
        {FVIRTKEY, 0x74, 103},
        {FVIRTKEY, ',', 104},
    };
    EXPECT_EQ(tables.at(128), expected128);
    EXPECT_EQ(tables.at(7), (AcceleratorTable{{FVIRTKEY, 0x67, 5}}));
    // Five bad entries in table 7, the header 0, the entry left outside a table and the repeated
    // header 128 make 8. The repeated header does not disturb the first table 128.
    EXPECT_EQ(errors.size(), 8u);
}

TEST(LanguageFiles, EnglishArchiveOfTheBuild) {
    // Reads the archive that the build places with the program, so that has to exist before this
    // test runs.
    const std::wstring path = ProgramPath(LanguageLibraryFileName(L"engb"));
    EXPECT_EQ(LanguageLibraryFileName(L"engb"), L"QuorENGB.zip");
    const auto library = LanguageLibrary::Load(path);
    // The checks below use the library through this pointer, so a failed load must stop the test.
    ASSERT_TRUE(library);
    EXPECT_EQ(library->GetPath(), path);
    // Texts the program quotes with their numbers.
    EXPECT_EQ(library->GetText(391), L"Type");
    EXPECT_EQ(library->GetText(33592), L"Address");
    EXPECT_EQ(library->GetText(33439), L"Returns");
    EXPECT_FALSE(library->GetText(617).empty());
    // An unknown number gives an empty text, not an error.
    EXPECT_EQ(library->GetText(1), L"");
    EXPECT_NE(library->GetAcceleratorTable(128), nullptr);
}

TEST(LanguageFiles, LanguageTextUsesTheResourceLibrary) {
    // Pins the exact signature, so a changed parameter or return type stops the build here and not
    // where the function is handed over.
    static_assert(std::is_same_v<decltype(&LanguageText), std::wstring (*)(std::uint32_t)>,
                  "fits the expression engine's text loader");
    // The library is shared by the whole program. It is cleared first to see the answer without
    // one, and again at the end so that later tests do not inherit this one.
    SetResourceLibrary(nullptr);
    EXPECT_EQ(LanguageText(391), L"");
    SetResourceLibrary(std::make_shared<LanguageLibrary>(L"t", std::map<UINT, std::wstring>{{7, L"seven"}},
                                                         std::map<UINT, AcceleratorTable>{}));
    EXPECT_EQ(LanguageText(7), L"seven");
    EXPECT_EQ(LanguageText(8), L"");
    // The low 16 bits are 7, so cutting the number to 16 bits would wrongly find "seven".
    EXPECT_EQ(LanguageText(0x10007), L"");
    SetResourceLibrary(nullptr);
}

// A zip archive made by the build's own tool, then damaged in several ways.
class DamagedArchives : public ::testing::Test {
protected:
    // Needs cmake on the command path. The long run of '#' gives one highly repetitive member
    // beside a tiny one, and the archive is written outside the folder being packed.
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "src");
        qvtest::WriteAll(m_dir / "src" / "strings.txt", std::string("1 \"one\"\n") + std::string(3000, '#') + "\n");
        qvtest::WriteAll(m_dir / "src" / "small.txt", std::string("tiny"));
        const std::string cmd =
            "cd '" + (m_dir / "src").string() + "' && cmake -E tar cf ../a.zip --format=zip strings.txt small.txt";
        // Without an archive the tests would have nothing to damage, so a failed command ends the
        // setup.
        ASSERT_EQ(qvtest::RunCommand(cmd), 0);
        m_bytes = qvtest::ReadAll(m_dir / "a.zip");
    }
    // Takes its own copy of the bytes, so callers can keep theirs. An empty result covers both a
    // refused archive and a refused member; the callers need no distinction.
    std::optional<std::vector<std::uint8_t>> ReadMember(std::vector<std::uint8_t> bytes, const char* name) {
        ZipReader zip;
        if (!zip.OpenBytes(std::move(bytes))) return std::nullopt;
        return zip.Read(name);
    }
    qvtest::TempDir m_dir;
    // The intact archive. Tests damage copies of it, so each change is tried alone.
    std::vector<std::uint8_t> m_bytes;
};

TEST_F(DamagedArchives, IntactArchiveReads) {
    ZipReader zip;
    ASSERT_TRUE(zip.Open(FromPath(m_dir / "a.zip")));
    EXPECT_EQ(zip.GetNames(), (std::vector<std::string>{"strings.txt", "small.txt"}));
    const auto small = zip.Read("small.txt");
    ASSERT_TRUE(small);
    EXPECT_EQ(std::string(small->begin(), small->end()), "tiny");
    // 8 bytes for the first line, 3000 for the '#' characters and 1 for the last line end.
    EXPECT_EQ(zip.Read("strings.txt")->size(), 3009u);
    // Member names are matched with their exact letter case, unlike the language codes above.
    EXPECT_FALSE(zip.Read("STRINGS.TXT"));
    EXPECT_FALSE(zip.Open(FromPath(m_dir / "missing.zip")));
}

TEST_F(DamagedArchives, EveryTruncationAndFlippedByteIsRefusedOrHarmless) {
    // Truncated archives lose their directory.
    for (size_t size = 0; size < m_bytes.size(); size += 7) {
        ZipReader zip;
        EXPECT_FALSE(zip.OpenBytes(std::vector<std::uint8_t>(m_bytes.begin(), m_bytes.begin() + size))) << size;
    }
    // A flipped byte anywhere never yields wrong contents: the member is refused or intact.
    const auto original = ReadMember(m_bytes, "strings.txt");
    // The undamaged contents are the yardstick for the loop below, so they must be readable.
    ASSERT_TRUE(original);
    for (size_t at = 0; at < m_bytes.size(); ++at) {
        std::vector<std::uint8_t> damaged = m_bytes;
        // XOR with a value other than zero changes the byte whatever it was, so no round tests the
        // archive unchanged.
        damaged[at] ^= 0x5A;
        const auto member = ReadMember(damaged, "strings.txt");
        // Both outcomes are accepted, because a change in the other member or in an unused field
        // may leave this one readable. What must not happen is a successful read with different
        // contents.
        if (member) {
            EXPECT_EQ(*member, *original) << "byte " << at;
        }
    }
    // A library whose archive has no string table is no library.
    qvtest::WriteAll(m_dir / "junk.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_FALSE(LanguageLibrary::Load(FromPath(m_dir / "junk.zip")));
    // A missing file gives the same null result as an archive without texts.
    EXPECT_FALSE(LanguageLibrary::Load(FromPath(m_dir / "missing.zip")));
}

}  // namespace

/*
 * Checks the program's fixed tables and the choice of a character set. The plain tests compare
 * list sizes, chosen entries and limits with literal values. The CharSetTest cases point the
 * program at a machine registry file of their own, store options through AppProfile and then let
 * ResolveCharSet decide from both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppTables.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"

namespace {

TEST(AppTablesTest, ColourTableHoldsTheSixtyFourLevelsRedSlowest) {
    const auto table = BuildColourTable();
    ASSERT_EQ(table.size(), 64u);
    // Entries are 0x00BBGGRR and blue changes fastest: the index is blue step + 4 * green step +
    // 16 * red step. Entry 63 is 3 + 12 + 48, the last step of all three.
    EXPECT_EQ(table[0], 0x00FFFFFFu);
    EXPECT_EQ(table[1], 0x00C8FFFFu);   // blue 200
    EXPECT_EQ(table[4], 0x00FFC8FFu);   // green 200 after the four blues
    EXPECT_EQ(table[16], 0x00FFFFC8u);  // red 200 after sixteen
    EXPECT_EQ(table[63], 0x00808080u);
}

TEST(AppTablesTest, OnlyTheFontCharacterSetsAreAccepted) {
    for (LONG ok : {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255})
        EXPECT_TRUE(IsAcceptedCharSet(ok)) << ok;
    for (LONG bad : {-1, 3, 76, 127, 203, 256, 999}) EXPECT_FALSE(IsAcceptedCharSet(bad)) << bad;
}

// A machine root of our own for the character-set fallbacks: each case needs machine values
// the shipped root does not hold (its CharSet is the "not chosen" one).
class CharSetTest : public ::testing::Test {
protected:
    // The old ScopedEnv must go before the new one is made: a plain assignment would build the new
    // one first and then let the old one's destructor put the former value back over it.
    void UseMachineRoot(const std::string& body) {
        std::ofstream(m_dir / "machine.reg") << body;
        m_env.reset();  // the program's own root is the one kept to put back
        m_env = std::make_unique<qvtest::ScopedEnv>("QV_MACHINE_REGISTRY", (m_dir / "machine.reg").string());
    }
    // Declared before m_env, so destroyed after it: the variable is restored before the folder it
    // points into disappears.
    qvtest::TempDir m_dir;
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

TEST_F(CharSetTest, StoredValuesAreCheckedAndFallBackToTheMachineAndIsWrittenBack) {
    UseMachineRoot("[Software\\Vantrelco\\QuorVaneV5_AVR]\n\"DefaultCharSet\"=dword:000000cc\n");
    // The machine default 0xcc is 204. An unknown positive value such as 999 becomes 0, a negative
    // one takes the machine default, and an accepted one stays.
    struct Case {
        LONG stored;
        LONG expected;
    } cases[] = {{999, 0}, {-1, 204}, {161, 161}, {-5, 204}};
    for (const Case& c : cases) {
        AppProfile::WriteInt(L"Options", L"CharSet", c.stored);
        ApplicationOptions options;
        EXPECT_EQ(ResolveCharSet(options), c.expected) << c.stored;
        EXPECT_EQ(AppProfile::GetInt(L"Options", L"CharSet", -7), c.expected) << c.stored;
    }
}

// The machine language ENGB would give 0, so 204 shows that the user's override was followed, and
// that "ruru" finds "RURU" whatever the case.
TEST_F(CharSetTest, WithoutDefaultCharSetTheInstalledLanguageGivesIt) {
    UseMachineRoot(
        "[Software\\Vantrelco\\QuorVaneV5_AVR]\n\"DefaultLanguage\"=\"ENGB\"\n"
        "[Software\\Vantrelco\\QuorVaneV5_AVR\\InstalledLang]\n\"ENGB\"=dword:00000000\n\"RURU\"=dword:000000cc\n");
    AppProfile::WriteInt(L"Options", L"CharSet", -1);
    AppProfile::WriteInt(L"Options", L"OverrideLang", 1);
    AppProfile::WriteString(L"Options", L"UserLangCode", L"ruru");
    ApplicationOptions options;
    EXPECT_EQ(ResolveCharSet(options), 204);
    AppProfile::DeleteEntry(L"Options", L"OverrideLang");
    AppProfile::DeleteEntry(L"Options", L"UserLangCode");
}

TEST(AppTablesTest, ValueListsAndToolDefaults) {
    EXPECT_EQ(ClockFrequencyList().size(), 11u);
    EXPECT_EQ(ClockFrequencyList().front(), L"48000000");
    EXPECT_EQ(SimulationSpeedList().back(), L"0.25");
    EXPECT_EQ(SecondNumericChoiceList()[2], L"8");
    EXPECT_EQ(ThirdNumericChoiceList().back(), L"8");
    const ToolDefaults d = BuiltInToolDefaults();
    EXPECT_NE(d.compilerSwitches.find(L"%D/%f.c"), std::wstring::npos);
    EXPECT_EQ(d.allowViewer, 0u);
    // The viewer the defaults name is there: the bootstrap installs it.
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ToUtf8(d.viewer))) << plat::ToUtf8(d.viewer);
}

}  // namespace

/*
 * Checks which language code, archive and help page LoadLanguageLibrary settles on. Cases put
 * archives into a temporary program folder, add a user's choice or a machine default where they
 * need one, and call Choose with a locale. The results show a user's choice going before the
 * locale, a machine default going before it too, and English as the last resort. User choices are
 * kept in the application profile, outside the temporary folder, so TearDown deletes them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/AppTestSupport.h"
#include "app/LanguageChoice.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"

namespace {

// A machine root and program folder of our own: the choice depends on the installed
// languages and the machine's default language, which each case sets up itself.
class LanguageChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the section heading is written, so there is no default language until a case
        // rewrites the file.
        std::ofstream(m_dir / "machine.reg") << "[Software\\Vantrelco\\QuorVaneV5_AVR]\n";
        m_machine = std::make_unique<qvtest::ScopedEnv>("QV_MACHINE_REGISTRY", (m_dir / "machine.reg").string());
        std::filesystem::create_directories(m_dir / "bin" / "help");
        // The closing slash matters: the expected paths are made by adding a file name directly to
        // this folder.
        m_folder = plat::FromUtf8((m_dir / "bin").string()) + L"/";
    }
    void TearDown() override {
        AppProfile::DeleteEntry(L"Options", L"OverrideLang");
        AppProfile::DeleteEntry(L"Options", L"UserLangCode");
    }
    void Archive(const std::string& code) {
        apptest::WriteLanguageArchive(m_dir / "bin" / ("Quor" + code + ".zip"), code);
    }
    LanguageChoice Choose(const std::string& locale) {
        // LC_ALL overrides the other locale variables, so the result does not depend on the
        // environment the tests run in. It is restored on return.
        qvtest::ScopedEnv all("LC_ALL", locale);
        ApplicationOptions options;
        return LoadLanguageLibrary(options, m_folder);
    }

    qvtest::TempDir m_dir;
    std::unique_ptr<qvtest::ScopedEnv> m_machine;
    std::wstring m_folder;
};

// No archive is named for Austria, so the letters DE find QuorDEDE.zip and the code stays at two
// letters. Help falls back to the English page until a German one exists.
TEST_F(LanguageChoiceTest, AustrianLocaleFindsTheGermanArchiveByItsTwoLetters) {
    Archive("ENGB");
    Archive("DEDE");
    LanguageChoice c = Choose("de_AT.UTF-8");
    EXPECT_EQ(c.code, L"DE");
    EXPECT_EQ(c.archivePath, m_folder + L"QuorDEDE.zip");
    EXPECT_EQ(c.helpPath, m_folder + L"help/QuorEN.html");
    EXPECT_EQ(AppProfile::GetString(L"Info", L"CurrentLanguage"), L"DE");

    std::ofstream(m_dir / "bin" / "help" / "QuorDE.html") << "<html></html>";
    c = Choose("de_AT.UTF-8");
    EXPECT_EQ(c.helpPath, m_folder + L"help/QuorDE.html");
}

// ESES has no archive, so fr_FR finds FRFR and ja_JP ends at ENGB. Once the chosen code has an
// archive, it wins over the locale.
TEST_F(LanguageChoiceTest, MissingChosenArchiveFallsThroughToTheLocaleThenEnglish) {
    Archive("ENGB");
    Archive("FRFR");
    AppProfile::WriteInt(L"Options", L"OverrideLang", 1);
    AppProfile::WriteString(L"Options", L"UserLangCode", L"ESES");
    LanguageChoice c = Choose("fr_FR.UTF-8");
    EXPECT_EQ(c.code, L"FRFR");
    c = Choose("ja_JP.UTF-8");
    EXPECT_EQ(c.code, L"ENGB");
    EXPECT_EQ(c.archivePath, m_folder + L"QuorENGB.zip");
    EXPECT_EQ(AppProfile::GetString(L"Info", L"CurrentLanguage"), L"ENGB");

    AppProfile::WriteString(L"Options", L"UserLangCode", L"FRFR");
    c = Choose("ja_JP.UTF-8");
    EXPECT_EQ(c.code, L"FRFR");
}

TEST_F(LanguageChoiceTest, MachineDefaultLanguageAndArchivesThatDoNotLoad) {
    Archive("ENGB");
    Archive("RURU");
    std::ofstream(m_dir / "machine.reg") << "[Software\\Vantrelco\\QuorVaneV5_AVR]\n\"DefaultLanguage\"=\"RURU\"\n";
    EXPECT_EQ(Choose("C").code, L"RURU");
    // A damaged archive is not taken: the locale (English, United States) finds the English one
    // by its two letters; nothing at all leaves the code ENGB without an archive.
    std::ofstream(m_dir / "bin" / "QuorRURU.zip", std::ios::trunc) << "not a zip";
    const LanguageChoice english = Choose("C");
    EXPECT_EQ(english.code, L"EN");
    EXPECT_EQ(english.archivePath, m_folder + L"QuorENGB.zip");
    std::filesystem::remove(m_dir / "bin" / "QuorENGB.zip");
    const LanguageChoice none = Choose("C");
    EXPECT_EQ(none.code, L"ENGB");
    EXPECT_TRUE(none.archivePath.empty());
}

TEST_F(LanguageChoiceTest, CodesThatNameAnotherPathAreRefused) {
    Archive("ENGB");
    apptest::WriteLanguageArchive(m_dir / "Quorx.zip", "outside");
    AppProfile::WriteInt(L"Options", L"OverrideLang", 1);
    AppProfile::WriteString(L"Options", L"UserLangCode", L"/../x");
    EXPECT_EQ(Choose("ja_JP.UTF-8").code, L"ENGB");
}

}  // namespace

// The settings store on real registry files: a user root in a fresh settings folder and a
// machine root written by the test (what an installer writes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"
#include "support/UserDataProtection.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kOptions = L"Software\\Vantrelco\\QuorVaneV5_AVR\\Options";

// Points the user root at a fresh settings folder and the machine root at a file of ours.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedSettings = GetEnv(L"QV_SETTINGS_DIR");
        m_savedMachine = GetEnv(L"QV_MACHINE_REGISTRY");
        SetEnv(L"QV_SETTINGS_DIR", FromPath(m_dir / "settings"));
        SetEnv(L"QV_MACHINE_REGISTRY", FromPath(m_dir / "machine.reg"));
        WriteMachine("");
    }
    void TearDown() override {
        Restore(L"QV_SETTINGS_DIR", m_savedSettings);
        Restore(L"QV_MACHINE_REGISTRY", m_savedMachine);
    }
    static void Restore(const wchar_t* name, const std::optional<std::wstring>& value) {
        if (value)
            SetEnv(name, *value);
        else
            UnsetEnv(name);
    }

    void WriteMachine(const std::string& optionLines) {
        qvtest::WriteAll(m_dir / "machine.reg", "[Software\\Vantrelco\\QuorVaneV5_AVR\\Options]\n" + optionLines);
    }

    static RegKey UserOptions() {
        RegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, kOptions), ERROR_SUCCESS);
        return key;
    }

    static std::string UserFile() {
        const auto bytes = qvtest::ReadAll(fs::path(ToUtf8(SettingsFolder())) / "user.reg");
        return std::string(bytes.begin(), bytes.end());
    }

    qvtest::TempDir m_dir;
    std::optional<std::wstring> m_savedSettings;
    std::optional<std::wstring> m_savedMachine;
};

TEST_F(SettingsStore, GetterFallsBackToBuiltInDefaultResetToMachineDefault) {
    WriteMachine(
        "\"FontSize\"=dword:0000001e\n"
        "\"FontFace\"=\"Arial\"\n"
        "\"SelectedColor\"=dword:00112233\n");
    ApplicationOptions options;
    // A fresh user profile: the getters answer the built-in defaults, not the installer's.
    EXPECT_EQ(options.GetFontSize(), 40);
    EXPECT_EQ(options.GetFontFace(), L"MS Sans Serif");
    EXPECT_EQ(options.GetSelectedColor(), -1);
    EXPECT_EQ(options.FontSize.GetMachineDefault(), 30);

    // The defaults button goes to the installer's values.
    options.ResetAll();
    EXPECT_EQ(options.GetFontSize(), 30);
    EXPECT_EQ(options.GetFontFace(), L"Arial");
    EXPECT_EQ(options.GetSelectedColor(), 0x112233);
    // A key the installer did not write resets to the built-in default.
    EXPECT_EQ(options.GetBackColor(), 0xFFD7BB);
    EXPECT_EQ(options.GetWebAddress(), kDefaultWebAddress);
}

TEST_F(SettingsStore, BuiltInDefaultsOfTheKeyTable) {
    ApplicationOptions options;
    const struct {
        const NumberOption& option;
        LONG value;
    } numbers[] = {
        {options.FontSize, 40},        {options.FontQuality, 5},    {options.SourceColor, 0xE8FFFF},
        {options.IconColor, 0xAAFFFF}, {options.SelectedColor, -1}, {options.DisabledColor, -1},
        {options.BackStyle, 1},        {options.TooltipMode, -1},   {options.AppSkin, 4},
        {options.TabStyle, 6},         {options.CharSet, -1},       {options.CmdWidth, 250},
        {options.CmdHeight, 100},      {options.CmdGap, 60},        {options.MaxDisplayName, 475},
        {options.MaxAnnotationY, 300}, {options.WebPort, 80},       {options.WebAccess, 1},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.option.Get(), n.value) << ToUtf8(n.option.GetKey());
    EXPECT_EQ(options.GetDefaultChip(), L"");
    EXPECT_EQ(options.GetIconViewStyle(), L"");
    EXPECT_EQ(options.GetWebPassword(), L"");
    EXPECT_EQ(GetLimitFontsToCharsetSetting(), 0);
    EXPECT_EQ(GetSimMillisecSetting(), 30);
}

// Machine-wide values the installer wrote in an unexpected form.
TEST_F(SettingsStore, MachineDefaultsOfOtherForms) {
    WriteMachine(
        "\"FontSize\"=qword:000000000000001e\n"  // 8 bytes: does not count
        "\"CmdWidth\"=hex:2c,01\n"               // 2 bytes: fills the low bytes
        "\"CmdGap\"=hex:\n"                      // no bytes: 0
        "\"FontFace\"=dword:00000001\n"          // no text
        "\"IconViewStyle\"=\"skin.xml\"\n");
    ApplicationOptions options;
    EXPECT_EQ(options.FontSize.GetMachineDefault(), 40);
    EXPECT_EQ(options.CmdWidth.GetMachineDefault(), 300);
    EXPECT_EQ(options.CmdGap.GetMachineDefault(), 0);
    EXPECT_EQ(options.FontFace.GetMachineDefault(), L"MS Sans Serif");
    EXPECT_EQ(options.IconViewStyle.GetMachineDefault(), L"skin.xml");
}

TEST_F(SettingsStore, MissingMachineRootGivesBuiltInDefaults) {
    SetEnv(L"QV_MACHINE_REGISTRY", FromPath(m_dir / "no-such.reg"));
    ApplicationOptions options;
    options.ResetAll();
    EXPECT_EQ(options.GetFontSize(), 40);
    EXPECT_EQ(options.GetFontFace(), L"MS Sans Serif");
}

TEST_F(SettingsStore, UserValuesOfTheWrongKindFallBack) {
    {
        RegKey key = UserOptions();
        key.SetDWORDValue(L"FontSize", 12);
        key.SetStringValue(L"FontFace", L"Courier");
        key.SetStringValue(L"CmdWidth", L"300");                    // a text where a number belongs
        key.SetQWORDValue(L"CmdHeight", 7);                         // 8 bytes
        key.SetBinaryValue(L"CmdGap", "\x01\x02", 2);               // 2 bytes, not a DWORD
        key.SetDWORDValue(L"IconViewStyle", 3);                     // a number where a text belongs
        key.SetValue(L"MaxDisplayName", REG_DWORD, "\x01\x00", 2);  // a DWORD of the wrong size
    }
    ApplicationOptions options;
    EXPECT_EQ(options.GetFontSize(), 12);
    EXPECT_EQ(options.GetFontFace(), L"Courier");
    EXPECT_EQ(options.GetCmdWidth(), 250);
    EXPECT_EQ(options.GetCmdHeight(), 100);
    EXPECT_EQ(options.GetCmdGap(), 60);
    EXPECT_EQ(options.GetIconViewStyle(), L"");
    EXPECT_EQ(options.GetMaxDisplayName(), 475);
}

TEST_F(SettingsStore, ValuesAreReadOnceThenServedFromMemory) {
    UserOptions().SetDWORDValue(L"BackStyle", 2);
    ApplicationOptions options;
    EXPECT_EQ(options.GetBackStyle(), 2);
    EXPECT_EQ(options.GetUserLangCode(), L"");

    // Later changes of the store are not seen, and neither is a store that went away.
    UserOptions().SetDWORDValue(L"BackStyle", 3);
    UserOptions().SetStringValue(L"UserLangCode", L"DEDE");
    EXPECT_EQ(options.GetBackStyle(), 2);
    EXPECT_EQ(options.GetUserLangCode(), L"");
    fs::remove(fs::path(ToUtf8(SettingsFolder())) / "user.reg");
    EXPECT_EQ(options.GetBackStyle(), 2);

    // A value set in memory is never read from the store afterwards.
    ApplicationOptions fresh;
    UserOptions().SetDWORDValue(L"WebPort", 8080);
    fresh.SetWebPort(81);
    EXPECT_TRUE(fresh.WebPort.IsLoaded());
    EXPECT_EQ(fresh.GetWebPort(), 81);
    // ... nor after Reset.
    fresh.PrintBW.Reset();
    UserOptions().SetDWORDValue(L"PrintBW", 0);
    EXPECT_EQ(fresh.GetPrintBW(), 1);
}

TEST_F(SettingsStore, WritesGoToTheUserProfile) {
    ApplicationOptions options;
    options.SetDefaultChip(L"ATmega328P", true);
    options.SetFontSize(22);  // in memory only
    DWORD number = 0;
    std::wstring text;
    EXPECT_EQ(UserOptions().QueryStringValue(L"DefaultChip", text), ERROR_SUCCESS);
    EXPECT_EQ(text, L"ATmega328P");
    EXPECT_EQ(UserOptions().QueryDWORDValue(L"FontSize", number), ERROR_FILE_NOT_FOUND);

    options.SetSelectedColor(-1);
    options.SelectedColor.Write();
    EXPECT_EQ(UserOptions().QueryDWORDValue(L"SelectedColor", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    EXPECT_EQ(ApplicationOptions().GetSelectedColor(), -1);
}

TEST_F(SettingsStore, SaveAllKeepsStoredValuesOfKeysNeverRead) {
    UserOptions().SetDWORDValue(L"MaxAnnotationX", 600);
    UserOptions().SetStringValue(L"SourceViewStyle", L"dark.xml");
    ApplicationOptions options;
    options.SetFontSize(33);
    options.SaveAll();

    ApplicationOptions reread;
    EXPECT_EQ(reread.GetMaxAnnotationX(), 600);
    EXPECT_EQ(reread.GetSourceViewStyle(), L"dark.xml");
    EXPECT_EQ(reread.GetFontSize(), 33);
    // Every key of the set now has a user value, in table order.
    DWORD values = 0;
    ASSERT_EQ(UserOptions().QueryInfoKey(nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 43u);
    std::wstring first, last;
    UserOptions().EnumValue(0, first);
    UserOptions().EnumValue(42, last);
    EXPECT_EQ(first, L"MaxAnnotationX");  // was there before
    EXPECT_EQ(last, L"WebPassword");
}

TEST_F(SettingsStore, AssignmentCopiesValuesButKeepsMachineDefaults) {
    WriteMachine("\"FontSize\"=dword:0000001e\n");
    ApplicationOptions application;
    application.SetFontSize(50);
    WriteMachine("\"FontSize\"=dword:00000020\n");
    ApplicationOptions dialog;  // made later, when the installer's value had changed
    ASSERT_EQ(dialog.FontSize.GetMachineDefault(), 32);

    dialog = application;
    EXPECT_EQ(dialog.GetFontSize(), 50);
    EXPECT_TRUE(dialog.FontSize.IsLoaded());
    EXPECT_FALSE(dialog.FontFace.IsLoaded());
    EXPECT_EQ(dialog.FontSize.GetMachineDefault(), 32);
    dialog.ResetAll();
    EXPECT_EQ(dialog.GetFontSize(), 32);
    EXPECT_EQ(application.GetFontSize(), 50);
}

TEST_F(SettingsStore, WebPasswordIsNeverStoredInTheClear) {
    const std::wstring secret = L"s3cr\u00e9t-pass";
    {
        ApplicationOptions options;
        options.SetWebPassword(secret);
        options.SaveAll();
    }
    const std::string file = UserFile();
    EXPECT_EQ(file.find("s3cr"), std::string::npos);
    EXPECT_NE(file.find("\"WebPassword\"=hex:"), std::string::npos);

    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(UserOptions().QueryValue(L"WebPassword", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(IsProtectedUserData(data));

    EXPECT_EQ(ApplicationOptions().GetWebPassword(), secret);

    // The key lives beside the settings, readable by this user only.
    struct stat st {};
    ASSERT_EQ(stat((ToUtf8(SettingsFolder()) + "/userdata.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStore, WebPasswordOfAnOlderInstallationIsReadAndProtectedOnWrite) {
    UserOptions().SetStringValue(L"WebPassword", L"plain-old");
    ApplicationOptions options;
    EXPECT_EQ(options.GetWebPassword(), L"plain-old");
    options.WebPassword.Write();
    EXPECT_EQ(UserFile().find("plain-old"), std::string::npos);
    EXPECT_EQ(ApplicationOptions().GetWebPassword(), L"plain-old");
}

TEST_F(SettingsStore, WebPasswordUnderAnotherKeyOrTamperedReadsEmpty) {
    ApplicationOptions().WebPassword.Set(L"first", true);
    DWORD type = 0;
    std::vector<BYTE> sealed;
    ASSERT_EQ(UserOptions().QueryValue(L"WebPassword", type, sealed), ERROR_SUCCESS);

    std::vector<BYTE> tampered = sealed;
    tampered.back() ^= 1;
    UserOptions().SetBinaryValue(L"WebPassword", tampered.data(), static_cast<DWORD>(tampered.size()));
    EXPECT_EQ(ApplicationOptions().GetWebPassword(), L"");

    // Another user's key (a new key file) cannot open it.
    fs::remove(fs::path(ToUtf8(SettingsFolder())) / "userdata.key");
    UserOptions().SetBinaryValue(L"WebPassword", sealed.data(), static_cast<DWORD>(sealed.size()));
    ApplicationOptions().WebPassword.Set(L"other", true);  // makes the new key
    UserOptions().SetBinaryValue(L"WebPassword", sealed.data(), static_cast<DWORD>(sealed.size()));
    EXPECT_EQ(ApplicationOptions().GetWebPassword(), L"");
}

TEST_F(SettingsStore, KeyFileReadableByOthersIsNotUsed) {
    const std::string keyFile = ToUtf8(SettingsFolder()) + "/userdata.key";
    ASSERT_TRUE(ProtectUserData("x").has_value());  // makes the key
    ASSERT_EQ(chmod(keyFile.c_str(), 0644), 0);
    EXPECT_FALSE(ProtectUserData("x").has_value());

    ApplicationOptions options;
    options.SetWebPassword(L"hunter2", true);
    // Without a usable key nothing is stored at all.
    EXPECT_EQ(UserFile().find("hunter2"), std::string::npos);
    std::vector<BYTE> data;
    DWORD type = 0;
    EXPECT_EQ(UserOptions().QueryValue(L"WebPassword", type, data), ERROR_FILE_NOT_FOUND);

    // A link in place of the key is not followed.
    fs::remove(keyFile);
    fs::create_symlink(m_dir / "elsewhere.key", keyFile);
    EXPECT_FALSE(ProtectUserData("x").has_value());
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere.key"));
}

TEST(SettingsStoreMachineRoot, InstalledDefaultsAreTheBuiltInOnes) {
    // The program folder's machine root (generated by the build) holds the installer's
    // defaults; resetting to them gives the table's built-in values.
    const std::optional<std::wstring> saved = GetEnv(L"QV_MACHINE_REGISTRY");
    UnsetEnv(L"QV_MACHINE_REGISTRY");
    ASSERT_TRUE(fs::exists(fs::path(ToUtf8(ProgramFolder())) / "machine.reg"));
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, kOptions), ERROR_SUCCESS);
    ApplicationOptions installed;
    if (saved) SetEnv(L"QV_MACHINE_REGISTRY", *saved);
#define QV_CHECK_DEFAULT(name, def) \
    EXPECT_EQ(installed.name.GetMachineDefault(), installed.name.GetBuiltInDefault()) << #name;
    QV_APPLICATION_OPTIONS(QV_CHECK_DEFAULT, QV_CHECK_DEFAULT, QV_CHECK_DEFAULT)
#undef QV_CHECK_DEFAULT
}

// --- Two processes ---------------------------------------------------------------------------

// The child reads the shared settings folder and reports through its exit code.
TEST(SettingsStoreChild, Child) {
    const auto mode = GetEnv(L"QV_OPTIONS_CHILD");
    if (!mode) GTEST_SKIP() << "runs as the second process of SettingsStore.WritesAreVisibleToASecondProcess";
    SetEnv(L"QV_SETTINGS_DIR", *GetEnv(L"QV_OPTIONS_CHILD_SETTINGS"));
    ApplicationOptions options;
    if (*mode == L"read") {
        EXPECT_EQ(options.GetFontSize(), 55);
        EXPECT_EQ(options.GetDefaultChip(), L"ATtiny85");
        EXPECT_EQ(options.GetWebPassword(), L"from parent");
    } else {
        options.SetTabColours(1, true);
        options.SetWebPassword(L"from child", true);
    }
}

TEST_F(SettingsStore, WritesAreVisibleToASecondProcess) {
    const auto run = [&](const std::string& mode) {
        return qvtest::RunThisProgram(
            "SettingsStoreChild.Child",
            {"QV_OPTIONS_CHILD=" + mode, "QV_OPTIONS_CHILD_SETTINGS=" + ToUtf8(SettingsFolder())},
            (m_dir / ("child-" + mode + ".log")).string());
    };

    ApplicationOptions parent;
    parent.SetFontSize(55, true);
    parent.SetDefaultChip(L"ATtiny85", true);
    parent.SetWebPassword(L"from parent", true);
    EXPECT_EQ(run("read"), 0);

    EXPECT_EQ(run("write"), 0);
    ApplicationOptions after;
    EXPECT_EQ(after.GetTabColours(), 1);
    EXPECT_EQ(after.GetWebPassword(), L"from child");
    // The parent's own set still serves what it had read.
    EXPECT_EQ(parent.GetWebPassword(), L"from parent");
}

}  // namespace

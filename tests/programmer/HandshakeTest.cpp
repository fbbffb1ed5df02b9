// The configuration hand-shake through two processes: this test plays the main program
// (support's RunConfigProgram) and starts this executable again as the programmer, which reads
// the hand-shake key through its registry store, lets the "user" change the configuration and
// saves it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "EngineFixture.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "programmer/data/Qlpregistry.h"
#include "support/MessageBox.h"
#include "support/ProgrammerHandshake.h"

using namespace progtest;

namespace {

// 221 characters with a tab inside, so an option that is cut short or split on the way through the
// registry shows up in the comparison.
const std::string kLongOption = "Oscillator selection\t" + std::string(200, 'x');

// Keeps whatever the hand-shake hands back, and lists each SelectChip call so that a test can tell
// a chip change from a name that merely came back the same.
class ProjectChip : public ProgrammerConfigTarget {
public:
    std::wstring name = L"PIC16F877A";
    std::array<std::int32_t, 18> values{};
    std::array<std::wstring, 18> names;
    std::vector<std::wstring> options{L"old option"};
    std::vector<std::wstring> selected;

    ProjectChip() {
        // Each value differs from its neighbours, 0x3F05 at index 5 and 0x3F11 at index 17, so a
        // mix-up of indexes cannot go unnoticed.
        for (int i = 0; i < 18; ++i) values[static_cast<size_t>(i)] = 0x3F00 + i;
    }
    std::wstring GetChipName() const override { return name; }
    std::int32_t GetConfigValue(int i) const override { return values[static_cast<size_t>(i)]; }
    // Both arrays are replaced as a whole; a name the programmer did not set arrives here as an
    // empty string.
    void SetConfigWords(const std::array<std::int32_t, 18>& v, const std::array<std::wstring, 18>& n) override {
        values = v;
        names = n;
    }
    void SetConfigOptions(const std::vector<std::wstring>& list) override { options = list; }
    void SelectChip(const std::wstring& chip) override {
        selected.push_back(chip);
        name = chip;
    }
};

// Members are initialised in the order of their declaration, so settingsDir has to stand before
// settings, which takes its path. The ui callbacks hold this, so the object must stay where it was
// built.
struct MainProgram {
    // A user root of this test's own, shared with the programmer it starts.
    qvtest::TempDir settingsDir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", settingsDir.path().string()};
    ProjectChip chip;
    std::vector<std::pair<UINT, std::wstring>> messages;
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    int chipAnswer = IDYES;
    ProgrammerHandshakeUi ui;
    std::wstring self;

    MainProgram() {
        ui.showMessage = [this](UINT n, const std::wstring& insert) { messages.emplace_back(n, insert); };
        ui.askChipChange = [this](const std::wstring& read, const std::wstring& current) {
            asked.emplace_back(read, current);
            return chipAnswer;
        };
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink writes no terminating zero, which is why one byte of the buffer is held back.
        // When it fails, n is -1 and the path becomes empty.
        path[n > 0 ? n : 0] = 0;
        self = plat::FromUtf8(path);
        // The child copies this into its own QV_SETTINGS_DIR before it builds its state, which is
        // how both processes come to the same registry store.
        setenv("QLP_HS_SETTINGS", plat::ToUtf8(plat::SettingsFolder()).c_str(), 1);
    }
    // HandshakeChild.Programmer is also part of a normal run of this executable. Without the
    // scenario variable it skips itself, so the variable must not outlive the test that set it.
    ~MainProgram() { unsetenv("QLP_HS_SCENARIO"); }
    // The scenario travels through the environment, which the child inherits. The filter makes the
    // child run its one test, and that test reads the remaining arguments itself.
    HandshakeResult Run(const char* scenario, int waitMs = 60000) {
        setenv("QLP_HS_SCENARIO", scenario, 1);
        return RunConfigProgram(chip, self, L"--gtest_filter=HandshakeChild.Programmer -config -cs 3", ui, waitMs);
    }
    static DWORD Flag(const wchar_t* name) {
        plat::RegKey k;
        // 99 is a value no test expects, so a read that leaves v untouched fails the comparison
        // with 0.
        DWORD v = 99;
        k.Open(plat::HKEY_CURRENT_USER, kProgrammerHandshakeKey);
        k.QueryDWORDValue(name, v);
        return v;
    }
};

TEST(Handshake, RoundTripThroughTheProgrammer) {
    MainProgram main;
    ASSERT_EQ(main.Run("edit"), HandshakeResult::Done);
    EXPECT_TRUE(main.messages.empty());
    ASSERT_EQ(main.asked.size(), 1u);
    // The first name is the one read back from the programmer, the second the project's chip
    // before the change. The default answer IDYES then leads to the SelectChip call checked next.
    EXPECT_EQ(main.asked[0], std::make_pair(std::wstring(L"PIC16F628A"), std::wstring(L"PIC16F877A")));
    EXPECT_EQ(main.chip.selected, std::vector<std::wstring>{L"PIC16F628A"});
    EXPECT_EQ(main.chip.values[0], 0x3F00);
    EXPECT_EQ(main.chip.values[5], 0x1234);  // CONFIG3H, changed by the user
    EXPECT_EQ(main.chip.values[17], 0x3F11);
    EXPECT_EQ(main.chip.names[5], L"CONFIG3H");
    EXPECT_EQ(main.chip.names[0], L"");
    // OPTION0 empty, OPTION1 and the long OPTION2 whole.
    EXPECT_EQ(main.chip.options, (std::vector<std::wstring>{L"Oscillator\tXT", plat::FromCp1252(kLongOption)}));
    // Both flags must be down once the exchange is over, or a later start could take the old key
    // for a new hand-over.
    EXPECT_EQ(MainProgram::Flag(L"FromQuorVane"), 0u);
    EXPECT_EQ(MainProgram::Flag(L"ToQuorVane"), 0u);
    // The programmer kept the configuration in its slot too.
    plat::RegKey slot;
    // The 3 in Configuration3 is the slot given with -cs 3.
    ASSERT_EQ(slot.Open(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Configuration3\\Config"), 0);
    std::wstring chip;
    slot.QueryStringValue(L"DefaultPIC", chip);
    EXPECT_EQ(chip, L"PIC16F628A");
}

TEST(Handshake, NotSavedKeepsTheOptionsAndNo) {
    MainProgram main;
    main.chipAnswer = IDNO;
    // This child reads the key and ends without saving. The values come back as they were sent,
    // and the project's option list stays instead of being replaced by an empty one.
    ASSERT_EQ(main.Run("leave"), HandshakeResult::Done);
    EXPECT_TRUE(main.asked.empty());  // the chip name came back unchanged
    EXPECT_EQ(main.chip.options, std::vector<std::wstring>{L"old option"});
    EXPECT_EQ(main.chip.values[5], 0x3F05);
    EXPECT_EQ(main.chip.names[5], L"");
}

TEST(Handshake, AValueMissingAfterTheProgramReadsAsMinusOne) {
    MainProgram main;
    ASSERT_EQ(main.Run("wipe"), HandshakeResult::Done);
    // The child deleted CONFIG3H, the value behind index 5. Only that entry turns into -1; its
    // neighbour at index 4 keeps 0x3F04.
    EXPECT_EQ(main.chip.values[5], -1);
    EXPECT_EQ(main.chip.values[4], 0x3F04);
    EXPECT_EQ(main.chip.options, std::vector<std::wstring>{L"old option"});
}

TEST(Handshake, ProgramThatCannotStartOrDoesNotFinish) {
    MainProgram main;
    EXPECT_EQ(RunConfigProgram(main.chip, L"/nonexistent/qlp", L"-config -cs 0", main.ui), HandshakeResult::NotStarted);
    ASSERT_EQ(main.messages.size(), 1u);
    // The insert of message 320 is the whole command line: program, blank, arguments.
    EXPECT_EQ(main.messages[0], std::make_pair(320u, std::wstring(L"/nonexistent/qlp -config -cs 0")));
    EXPECT_EQ(main.chip.options, std::vector<std::wstring>{L"old option"});
    main.messages.clear();
    // The child sleeps for three seconds, so a wait of 300 ms runs out first.
    EXPECT_EQ(main.Run("hang", 300), HandshakeResult::TimedOut);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].first, 321u);
    // A later programmer run on its own does not take the stale key for a hand-over.
    EXPECT_EQ(MainProgram::Flag(L"FromQuorVane"), 0u);
}

// Quotes keep blanks inside one argument. Two backslashes before a quote give one backslash and
// the quote still counts as a quote; one backslash before a quote gives a plain quote character. A
// backslash elsewhere stays as it is, outer blanks add no argument, and an empty pair of quotes
// gives an empty one.
TEST(Handshake, CommandLineSplitting) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"\"C:\\Program Files\\QLP.exe\" -config -cs 3", {L"C:\\Program Files\\QLP.exe", L"-config", L"-cs", L"3"}},
        {L"a\\\\\"b c\" d", {L"a\\b c", L"d"}},
        {L"a\\\"b", {L"a\"b"}},
        {L"  x\\y  ", {L"x\\y"}},
        {L"\"\"", {L""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << plat::ToUtf8(c.line);
}

// The programmer's side, run only as the child of the tests above.
TEST(HandshakeChild, Programmer) {
    const char* scenario = std::getenv("QLP_HS_SCENARIO");
    const char* settings = std::getenv("QLP_HS_SETTINGS");
    if (!scenario || !settings) GTEST_SKIP() << "runs as the programmer of the hand-shake tests";
    std::string s = scenario;
    if (s == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return;
    }
    // Has to come before the state and the store are built, so that they work on the parent's
    // settings.
    setenv("QV_SETTINGS_DIR", settings, 1);
    QLPState state{ShippedFolder()};
    RecordingHost host;
    state.SetHost(&host);
    state.SetStdOut(nullptr);
    std::vector<std::string> args = ::testing::internal::GetArgvs();
    int slot = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-config") state.ConfigOnly = true;
        // The check on i + 1 keeps a -cs at the very end from reading past the list; the slot then
        // stays 0 and the assertion below stops the test.
        if (args[i] == "-cs" && i + 1 < args.size()) slot = std::stoi(args[i + 1]);
    }
    ASSERT_TRUE(state.ConfigOnly);
    ASSERT_EQ(slot, 3);
    VirtualRuntime runtime;
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    TKtQLPregistry store(state, engine, nullptr);
    store.ReadConfiguration(slot);
    // These values can only have come from the parent's hand-shake key: they are the name and the
    // numbers of its ProjectChip.
    EXPECT_EQ(state.ChipName, "PIC16F877A");
    EXPECT_EQ(state.ConfigWords[0], 0x3F00);
    EXPECT_EQ(state.ConfigWords[17], 0x3F11);
    if (s == "wipe") {
        plat::RegKey key;
        // Deleting a value needs write access as well as read access.
        ASSERT_EQ(key.Open(plat::HKEY_CURRENT_USER, kProgrammerHandshakeKey, plat::KEY_READ | plat::KEY_WRITE), 0);
        EXPECT_EQ(key.DeleteValue(L"CONFIG3H"), 0);
    }
    // "leave" and "wipe" both end here, without SaveConfiguration, which is what the parent sees
    // as not saved.
    if (s != "edit") return;
    state.ChipName = "PIC16F628A";
    // The parent checks the word and its name at the same index, so both are set. ConfigOptions[0]
    // is left alone to show that an empty option is not passed on.
    state.ConfigWords[5] = 0x1234;
    state.ConfigWordNames[5] = "CONFIG3H";
    state.ConfigOptions[1] = "Oscillator\tXT";
    state.ConfigOptions[2] = kLongOption;
    store.SaveConfiguration(slot);
}

}  // namespace

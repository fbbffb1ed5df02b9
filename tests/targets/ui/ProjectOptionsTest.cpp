// The project options dialog shown modally under the virtual display: chips chosen by
// category (a listed chip without a definition file refused and the choice restored), the
// clock list and its check, a double click that confirms, and the configure button's
// hand-shake with a stand-in configuration program (this test program started again),
// including its time-out with a short limit.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/LanguageResources.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"
#include "ui/UiTestSupport.h"

namespace {

// Runs DlgProjectOptions modally and works its controls from a callback given to
// uitest::WithModal, which is called again as long as it returns false. The fixture replaces
// message boxes with a hook that records their text, so a refusal shows up as an entry in
// messages. For the configure button, Self supplies the path of this very executable, which the
// dialog starts with a filter for ConfigProgramStandIn.Answer. Environment variables tell that
// second process which scenario to play and where the settings are, and the answer travels back
// through a registry key.
std::wstring Self() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminator, hence the byte kept free by the size given above. On failure
    // n is -1 and the path becomes an empty string.
    path[n > 0 ? n : 0] = 0;
    return plat::FromUtf8(path);
}

class ProjectOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseLanguageArchive(plat::ProgramPath(L"QuorENGB.zip")));
        SetNumberedTextLoader(&LanguageText);
        // Answers each message box with IDYES without showing it, so none can block the modal
        // loop. The hook captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDYES;
        });
    }
    void TearDown() override {
        SetMessageBoxHook({});
        // Left set, this would make ConfigProgramStandIn.Answer run its hand-shake inside the main
        // test process instead of skipping.
        unsetenv("QV_STANDIN_SCENARIO");
    }
    static ProjectOptionsHost Host() {
        ProjectOptionsHost host;
        host.knownChips = ListKnownChips(plat::ProgramPath(L"QVD"));
        host.knownChips.push_back(L"GONE");  // listed, but without a definition file
        host.categoriesFile = plat::ProgramPath(L"QVD/categories.xml");
        host.defaultIcdDelay = [](long clock) { return clock >= 8000000 ? 20L : 100L; };
        return host;
    }
    // Gives null when the id is missing or the window is of another class, so T has to match the
    // control in the dialog's template.
    template <class T>
    static T* Item(wxWindow& dialog, int id) {
        return dynamic_cast<T*>(dialog.FindWindow(plat::ui::WxIdOf(id)));
    }

    std::vector<std::wstring> messages;
};

TEST_F(ProjectOptionsTest, ChipsAreChosenByCategoryAndABrokenChoiceIsTakenBack) {
    DlgProjectOptions dialog(Host(), 0, nullptr);
    dialog.fields.chipName = L"ATMEGA328P";
    dialog.fields.clock = 20000000;
    ASSERT_TRUE(dialog.CreateFromTemplate());
    const int result =
        uitest::WithModal([&] { return dialog.ShowModal(); },
                          [&] {
                              DlgProjectOptions_Target* target = dialog.GetTargetPage();
                              EXPECT_NE(target, nullptr);
                              if (!target) return true;
                              std::vector<std::wstring> titles;
                              for (const ChipListView& v : target->GetViews().views) titles.push_back(v.title);
                              // The order matters below: views are chosen by index, with 0 for
                              // ATmega, 1 for ATtiny and 2 for the view titled by text 479, which
                              // lists just GONE.
                              EXPECT_EQ(titles, (std::vector<std::wstring>{L"ATmega", L"ATtiny", LanguageText(479)}));
                              EXPECT_TRUE(target->GetViewChooser()->IsShown());
                              EXPECT_EQ(target->GetCurrentView(), 0);
                              EXPECT_EQ(target->GetSelectedChip(), L"ATMEGA328P");
                              EXPECT_EQ(dialog.GetWorkingChip()->GetRequestedName(), L"ATMEGA328P");
                              EXPECT_EQ(Item<wxStaticText>(dialog, 33033)->GetLabel(), "ATMEGA328P");

                              // The chip without a file: refused with its error, the earlier chip back.
                              target->ChooseView(2);
                              EXPECT_EQ(target->GetListedChips(), std::vector<std::wstring>{L"GONE"});
                              // The click counts as handled even though the chip is refused. The
                              // refusal shows in the message and in the jump from view 2 back to
                              // view 0, where the earlier chip is listed.
                              EXPECT_TRUE(target->ClickChip(L"GONE"));
                              EXPECT_EQ(messages.size(), 1u);
                              if (!messages.empty()) EXPECT_NE(messages[0].find(L"GONE"), std::wstring::npos);
                              EXPECT_EQ(target->GetCurrentView(), 0);
                              EXPECT_EQ(target->GetSelectedChip(), L"ATMEGA328P");
                              EXPECT_EQ(dialog.GetWorkingChip()->GetRequestedName(), L"ATMEGA328P");

                              // A chip with a lower top clock: the clock and its list come down to it.
                              EXPECT_TRUE(target->ClickChip(L"ATMEGA16"));
                              EXPECT_EQ(dialog.GetWorkingChip()->GetRequestedName(), L"ATMEGA16");
                              // The clock was set to 20000000 before the dialog opened, above this
                              // chip's limit of 16000000.
                              EXPECT_EQ(dialog.fields.clock, 16000000);
                              auto* clock = Item<wxComboBox>(dialog, 1024);
                              for (unsigned i = 0; i < clock->GetCount(); ++i) {
                                  long value = 0;
                                  EXPECT_TRUE(clock->GetString(i).ToLong(&value));
                                  EXPECT_LE(value, 16000000);
                              }
                              EXPECT_EQ(clock->GetValue(), "16000000");

                              // Clock texts that are no plain number within the chip's range keep the dialog open.
                              for (const char* bad : {"4e6", "8000000 ", "", "20000000"}) {
                                  // In turn: exponent notation, a trailing space, no text at all,
                                  // and a plain number that is above the 16000000 of ATMEGA16.
                                  // Clearing messages in each round lets the count of 1 prove that
                                  // this very text was refused.
                                  messages.clear();
                                  clock->SetValue(bad);
                                  dialog.OnOK();
                                  EXPECT_TRUE(dialog.IsModal()) << bad;
                                  EXPECT_EQ(messages.size(), 1u) << bad;
                                  if (!messages.empty())
                                      EXPECT_EQ(messages[0], FormatMessageText(LanguageText(155), {L"16000000"}));
                              }
                              target->ChooseView(1);
                              EXPECT_TRUE(target->ClickChip(L"ATTINY85"));
                              clock->SetValue("8000000");
                              dialog.OnOK();
                              return true;
                          });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.fields.chipName, L"ATTINY85");
    EXPECT_EQ(dialog.fields.clock, 8000000);
    // 8000000 lies exactly on the boundary of the rule in Host, where >= still gives 20 instead of
    // 100.
    EXPECT_EQ(dialog.fields.icdDelay, 20);  // the clock's default debug delay
}

TEST_F(ProjectOptionsTest, ADoubleClickOnAChipConfirmsTheDialog) {
    DlgProjectOptions dialog(Host(), 0, nullptr);
    // Starts with a chip other than the one clicked, so the final name proves that the double
    // click selected as well as confirmed.
    dialog.fields.chipName = L"ATTINY85";
    ASSERT_TRUE(dialog.CreateFromTemplate());
    wxUIActionSimulator sim;
    // The double click goes through the X server as a user's does. On a busy machine its two
    // clicks can reach the toolkit too far apart to make one, so while the dialog stays open
    // it is given again some fifty ticks later (a lone click selects the same chip again).
    int step = 0, sentAt = -1;
    const int result =
        uitest::WithModal([&] { return dialog.ShowModal(); },
                          [&] {
                              DlgProjectOptions_Target* target = dialog.GetTargetPage();
                              if (!target || !dialog.IsShownOnScreen()) return false;
                              // The first call only switches to the ATmega view and returns, so
                              // the event loop can run before item positions are asked for.
                              if (step++ == 0) {
                                  target->ChooseView(0);
                                  return false;
                              }
                              // If the first double click goes out on the second counted call,
                              // sentAt is 2 and the next one is sent when step reaches 52.
                              if (sentAt >= 0 && step - sentAt < 50) return false;
                              wxTreeCtrl* tree = target->GetTree();
                              wxTreeItemIdValue cookie;
                              for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
                                   item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
                                  if (tree->GetItemText(item) != "ATMEGA32") continue;
                                  wxRect r;
                                  // Fails while the item is not visible. sentAt stays unchanged
                                  // then, so the next call tries again without the wait.
                                  if (!tree->GetBoundingRect(item, r, true)) return false;
                                  sim.MouseMove(tree->ClientToScreen(r.GetPosition() + wxPoint(4, r.height / 2)));
                                  sim.MouseDblClick();
                                  sentAt = step;
                                  return false;
                              }
                              // The callback never returns true, so IDOK can come only from the
                              // dialog closing itself on the double click.
                              return false;
                          },
                          60000);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.fields.chipName, L"ATMEGA32");
}

// The configure button with the configuration program allowed: the stand-in program reads
// the hand-shake key and answers; a program that outlives the limit is reported and read
// nothing back.
TEST_F(ProjectOptionsTest, TheConfigureButtonRunsTheConfigurationProgramsHandShake) {
    AppProfile::WriteInt(L"Compiler", L"AllowProgConfig", 1);
    AppProfile::WriteString(L"Compiler", L"ConfigProgram", Self());
    AppProfile::WriteString(L"Compiler", L"ProgConfig", L"--gtest_filter=ConfigProgramStandIn.Answer");
    setenv("QV_STANDIN_SETTINGS", plat::ToUtf8(plat::SettingsFolder()).c_str(), 1);
    const struct {
        const char* scenario;
        int waitMs;
        bool changed;
    } cases[] = {{"hang", 300, false}, {"edit", 60000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        setenv("QV_STANDIN_SCENARIO", c.scenario, 1);
        ProjectOptionsHost host = Host();
        host.configProgramWaitMs = c.waitMs;
        host.expandSwitches = [](const BVPICDevice* chip, const std::wstring& text, bool) {
            return text + L" -p " + (chip ? chip->GetChipName() : L"");
        };
        DlgProjectOptions dialog(std::move(host), 0, nullptr);
        dialog.fields.chipName = L"ATMEGA328P";
        ASSERT_TRUE(dialog.CreateFromTemplate());
        messages.clear();
        const int result = uitest::WithModal([&] { return dialog.ShowModal(); },
                                             [&] {
                                                 wxCommandEvent click(wxEVT_BUTTON, plat::ui::WxIdOf(32963));
                                                 click.SetEventObject(dialog.FindWindow(plat::ui::WxIdOf(32963)));
                                                 // ProcessEvent returns only after the button's
                                                 // handler has run, so the dialog is not ended before
                                                 // the handler is through.
                                                 dialog.GetEventHandler()->ProcessEvent(click);
                                                 dialog.EndDialog(IDCANCEL);
                                                 return true;
                                             },
                                             30000);
        EXPECT_EQ(result, IDCANCEL);
        // The dialog was cancelled, yet the configuration is expected in the working chip and in
        // dialog.fields: the button stores it at once and does not wait for OK.
        BVPICDevice* chip = dialog.GetWorkingChip();
        ASSERT_NE(chip, nullptr);
        std::vector<std::wstring> options;
        chip->GetConfigOptions(options);
        if (c.changed) {
            EXPECT_TRUE(messages.empty());
            // Each configuration number takes two places, low before high, counted from 0.
            // CONFIG3H is (3 - 1) * 2 + 1 = 5, CONFIG9L is (9 - 1) * 2 = 16 and CONFIG9H is 17.
            EXPECT_EQ(chip->GetConfigValue(5), 0x1234);  // CONFIG3H
            EXPECT_EQ(chip->GetConfigName(5), L"CONFIG3H");
            EXPECT_EQ(chip->GetConfigValue(16), 0x16);  // CONFIG9L
            EXPECT_EQ(chip->GetConfigValue(17), -1);    // not written back
            EXPECT_EQ(options, std::vector<std::wstring>{L"Fuse\tX"});
            EXPECT_TRUE(dialog.fields.hasConfig);
            EXPECT_TRUE(Item<wxCheckBox>(dialog, 32931)->GetValue());
        } else {
            // After the time-out, text 321 is the one message, and neither values nor options have
            // reached the chip.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], LanguageText(321));
            EXPECT_NE(chip->GetConfigValue(5), 0x1234);
            EXPECT_TRUE(options.empty());
        }
    }
}

// Runs as the configuration program of the test above.
TEST(ConfigProgramStandIn, Answer) {
    const char* scenario = std::getenv("QV_STANDIN_SCENARIO");
    const char* settings = std::getenv("QV_STANDIN_SETTINGS");
    // In an ordinary run of the suite the scenario is not set, so this test skips itself.
    if (!scenario || !settings) GTEST_SKIP() << "runs as the stand-in configuration program";
    if (std::string(scenario) == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Ends the process at once, without going back through the test framework.
        _exit(0);  // long after the main program stopped waiting
    }
    // Has to come before the key is opened, so that this process works on the settings folder of
    // the program that started it.
    setenv("QV_SETTINGS_DIR", settings, 1);
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::HKEY_CURRENT_USER, kProgrammerHandshakeKey, plat::KEY_READ | plat::KEY_WRITE), 0);
    DWORD from = 0;
    ASSERT_EQ(key.QueryDWORDValue(L"FromQuorVane", from), 0);
    ASSERT_EQ(from, 1u);
    // The switches carry the chip's name.
    const auto args = ::testing::internal::GetArgvs();
    // The four are the program, the filter, -p and the chip's name.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[args.size() - 1], "ATMEGA328P");
    key.SetDWORDValue(L"CONFIG3H", 0x1234);
    key.SetStringValue(L"CONFIG3H_name", L"CONFIG3H");
    key.SetDWORDValue(L"CONFIG9L", 0x16);
    // Removing the value is what makes the dialog's chip report -1 for place 17.
    key.DeleteValue(L"CONFIG9H");
    key.SetStringValue(L"OPTION0", L"");
    key.SetStringValue(L"OPTION1", L"Fuse\tX");
    // Written last, so that a reader who sees this flag finds the values above already in place.
    key.SetDWORDValue(L"ToQuorVane", 1);
}

}  // namespace

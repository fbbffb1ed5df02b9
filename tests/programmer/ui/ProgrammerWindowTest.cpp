// The programmer's windows under the virtual display, and the built program run unattended on
// the simulated board. Every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "WindowRig.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/ui/QLPWindows.h"
#include "ui/UiTestSupport.h"

using namespace progtest;

namespace {

// What one run left behind. An exitCode of 0 or more is the program's own status, with 127 also
// standing for a program that could not be started; -2 means a signal ended it, and -1 stays when
// the time ran out and it had to be killed.
struct SimRun {
    int exitCode = -1;
    std::string output;
};

// Runs the simulated-board programmer with the arguments and environment; killed after the time.
SimRun RunSimProgrammer(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        int timeoutMs = qvtest::kHangMs) {
    // Holds the log only for the length of the call, so the output is copied into the result
    // before returning. The child never removes the directory: it leaves through execv or _exit,
    // and neither runs destructors.
    qvtest::TempDir dir;
    std::string log = (dir / "out.txt").string();
    std::string program = std::string(QV_TESTS_BIN) + "/qlpv3_simboard";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard output and error share one open file and so one write position; their lines
        // follow each other in the log instead of overwriting one another.
        dup2(fd, 1);
        dup2(fd, 2);
        // putenv keeps the pointer and not a copy. That holds here because the child's copy of the
        // strings lives until execv, which passes the environment on. The variables are added to
        // the inherited ones, and a name already there is replaced.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        // The program's path goes first as argv[0], then the arguments, then the null pointer by
        // which execv finds the end. The pointers lead into strings that outlive the call.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output that
        // the child copied from the test process, so neither runs twice.
        _exit(127);
    }
    SimRun run;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        // With WNOHANG, waitpid returns 0 at once while the child still runs, so the loop can go
        // on to look at the clock. The pid comes back once, when the child has ended.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            break;
        }
        // The steady clock is not moved by changes of the system time, so the limit holds. After
        // SIGKILL the blocking waitpid collects the child, which leaves no zombie and makes sure
        // that nothing writes to the log any more when it is read.
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read for a killed run too: whatever reached the file before the kill is in the result.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

}  // namespace

TEST(ProgrammerProgram, AnUnattendedRunProgramsTheChipAndEndsWithItsExitCode) {
    qvtest::TempDir dir;
    std::string file = WriteHex(dir, Words(104, 5));
    // One settings directory serves all four runs, made before the first, so anything a run stores
    // there is found by the next. It also keeps the runs off the settings of the person who runs
    // the tests.
    std::string settings = "QV_SETTINGS_DIR=" + (dir / "settings").string();
    std::filesystem::create_directories(dir / "settings");

    SimRun ok = RunSimProgrammer({"-nogui", file}, {settings, "QLP_SIM_CHIP=PIC16F84A"});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(ok.output.find("Program sent and verified OK"), std::string::npos) << ok.output;

    // Same file and chip as the good run, with one more variable. The expected 1 differs from -1,
    // -2 and 127, so a crash, a timeout or a program that did not start cannot pass for the
    // reported failure.
    SimRun stuck = RunSimProgrammer({"-nogui", file}, {settings, "QLP_SIM_CHIP=PIC16F84A", "QLP_SIM_STUCK=40"});
    EXPECT_EQ(stuck.exitCode, 1) << stuck.output;

    SimRun none = RunSimProgrammer({"-nogui", "-nosplash", file}, {settings, "QLP_SIM_BOARD=none"});
    // No board: the user is asked whether to go on, and No ends the run.
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_NE(none.output.find("QUESTION: "), std::string::npos) << none.output;

    // The name lies in the temporary directory but is never written, so the failure comes from the
    // file and not from the chip, which is the one of the good run.
    SimRun missing = RunSimProgrammer({"-nogui", (dir / "nothing.hex").string()}, {settings, "QLP_SIM_CHIP=PIC16F84A"});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
}

TEST(ProgrammerWindow, MenusFollowTheEnableRules) {
    WindowRig rig({"-nosplash"});
    // The start-up runs on a timer. The menu is looked at only after that timer has stopped and
    // the plain start has been noted, otherwise the states could still change under the checks.
    ASSERT_TRUE(uitest::PumpUntil([&] { return !rig.window->TimerRunning() && rig.form->StartupTag() == kPlainStart; },
                                  qvtest::kHangMs));
    EXPECT_EQ(rig.window->GetTitle(), "QLP v3 - Vantrel PICmicro Programmer");
    EXPECT_EQ(rig.window->FileLabel()->GetLabel(), "Filename: <none>");
    // An assertion that ends the test, because the next line uses the pointer. Item gives null for
    // an entry the menu does not have, which is how the two debug entries are checked below.
    ASSERT_NE(rig.Item(QLPAction::Send), nullptr);
    EXPECT_FALSE(rig.Item(QLPAction::Send)->IsEnabled());
    EXPECT_TRUE(rig.Item(QLPAction::Open)->IsEnabled());
    EXPECT_EQ(rig.Item(QLPAction::DebugScreen), nullptr);
    EXPECT_EQ(rig.Item(QLPAction::UpdateFirmware), nullptr);

    // LoadHEXFile takes no argument: it loads the name set just before, so the order of the two
    // calls matters.
    rig.form->SetFileName(WriteHex(rig.dir, Words(8, 1)));
    EXPECT_TRUE(rig.form->LoadHEXFile());
    EXPECT_TRUE(rig.Item(QLPAction::Send)->IsEnabled());
    std::string label = std::string(rig.window->FileLabel()->GetLabel().utf8_str());
    // rfind with position 0 matches only at the start of the text. The path between the brackets
    // changes with the temporary directory, so only the frame around it is compared.
    EXPECT_EQ(label.rfind("Filename: <", 0), 0u);
    EXPECT_EQ(label.back(), '>');

    rig.form->State().DisableControls();
    EXPECT_FALSE(rig.Item(QLPAction::Open)->IsEnabled());
    EXPECT_TRUE(rig.Item(QLPAction::About)->IsEnabled());
    rig.form->State().EnableControls();

    // A second window with "-d" has the two entries that were null in the first one: they depend
    // on the argument, not on a loaded file.
    WindowRig debug({"-d", "-nosplash"});
    EXPECT_NE(debug.Item(QLPAction::DebugScreen), nullptr);
    EXPECT_NE(debug.Item(QLPAction::UpdateFirmware), nullptr);
}

TEST(ProgrammerWindow, OptionsOkStoresWhatWasTicked) {
    WindowRig rig({"-nosplash"});
    TfrmOptions* options = rig.window->OptionsScreen();
    int result = uitest::WithModal([&] { return options->Run(); },
                                   [&] {
                                       // False means that the dialog is not the open one yet and
                                       // nothing has been touched; the controls are used only once
                                       // it is, and true reports that the steps are done.
                                       if (uitest::OpenModalDialog() != options) return false;
                                       EXPECT_TRUE(options->rdoVersion[2]->GetValue());
                                       EXPECT_FALSE(options->rdoVersion[0]->IsEnabled());
                                       EXPECT_FALSE(options->rdoVdd[0]->IsEnabled());
                                       options->chkVerifyPIC->SetValue(false);
                                       options->edtRetryCount->SetValue("7");
                                       options->PressOK();
                                       return true;
                                   });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_FALSE(rig.form->Engine().Verify);
    EXPECT_EQ(rig.form->Engine().RetryCount, 7);

    // Cancel leaves the settings as they were.
    result = uitest::WithModal([&] { return options->Run(); },
                               [&] {
                                   if (uitest::OpenModalDialog() != options) return false;
                                   // The second opening shows the unticked box, so the dialog is
                                   // filled from the stored settings. The box is then ticked and
                                   // the dialog cancelled; a Cancel that stored would turn Verify
                                   // back to true.
                                   EXPECT_FALSE(options->chkVerifyPIC->GetValue());
                                   options->chkVerifyPIC->SetValue(true);
                                   options->EndModal(wxID_CANCEL);
                                   return true;
                               });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FALSE(rig.form->Engine().Verify);
}

TEST(ProgrammerWindow, ChipChoiceDialogAndAboutBox) {
    WindowRig rig({"-nosplash"});
    SelectPicDialog* dialog = rig.window->SelectPic();
    TfrmSelectPic form;
    form.OnboardChipName = "PIC16F84A";
    form.SelectedChipName = "PIC16F628A";
    bool ok = false;
    uitest::WithModal(
        [&] {
            // The answer leaves through the captured flag, while the function itself returns a
            // plain 0. The form goes in with both chip names set and comes back with the choice:
            // Selected is ticked, so UseOnboardChip is false.
            ok = dialog->ShowModal(form);
            return 0;
        },
        [&] {
            if (uitest::OpenModalDialog() != dialog) return false;
            EXPECT_EQ(dialog->Onboard->GetLabel(), "Onboard PICmicro = PIC16F84A");
            EXPECT_EQ(dialog->Selected->GetLabel(), "Selected PICmicro = PIC16F628A");
            EXPECT_TRUE(dialog->Onboard->GetValue());
            dialog->Selected->SetValue(true);
            dialog->EndModal(wxID_OK);
            return true;
        });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(form.UseOnboardChip);

    TAboutBox* about = rig.window->AboutBox();
    rig.hid->attached = false;
    about->Show();
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return about->lblFirmwareVersion->GetLabel() == "(no USB programmer connected)"; }, qvtest::kHangMs));
    EXPECT_EQ(about->Version->GetLabel().rfind("Version ", 0), 0u);
    // The box is hidden and shown again after the change, so what is tested is the text at a new
    // showing, not an update while the box stays open. The label is waited for, as it need not be
    // there at once.
    rig.hid->attached = true;
    about->Hide();
    about->Show();
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return about->lblFirmwareVersion->GetLabel().StartsWith("Firmware version = "); }, qvtest::kHangMs));
    about->Hide();
}

TEST(ProgrammerWindow, ConfigOnlyShowsTheExpertScreenWithOptionsAndClosesTheProgramAfterIt) {
    WindowRig rig({"-config"}, false);
    // The handler does not call Skip(), so the close event ends with it and does not reach the
    // default handling.
    bool closed = false;
    // Seen, and kept from destroying the window the rig owns.
    rig.window->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { closed = true; });
    uitest::WithModal(
        [&] {
            // OnShow opens the screen modally and returns only after it has ended, so it has to
            // run inside WithModal, where the second function can close the screen.
            rig.form->OnShow();
            return 0;
        },
        [&] {
            TfrmConfigScreen* open = rig.window->ConfigScreenWindow();
            if (!open || uitest::OpenModalDialog() != open) return false;
            EXPECT_TRUE(open->OptionsButton->IsShown());
            open->EndModal(wxID_CANCEL);
            return true;
        });
    EXPECT_EQ(rig.form->StartupTag(), kConfigOnlyStart);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rig.form->ExitCode(), 0);
}

TEST(ProgrammerWindow, TheExpertScreenEditsAndOkStoresIntoTheForm) {
    WindowRig rig({"-nosplash"});
    // Set before the screen opens, as it takes its first state from the form. The low two bits of
    // this word choose the oscillator: 01 is XT.
    rig.form->State().ConfigWords[0] = 0x3FF1;
    TfrmConfigScreen* screen = nullptr;
    int result = uitest::WithModal(
        [&] {
            rig.window->RunAction(QLPAction::Configure);
            // Fetched after the modal run has returned: the assertion below then shows that the
            // action did create a screen.
            screen = rig.window->ConfigScreenWindow();
            return 0;
        },
        [&] {
            TfrmConfigScreen* open = rig.window->ConfigScreenWindow();
            if (!open || uitest::OpenModalDialog() != open) return false;
            EXPECT_EQ(open->GetTitle(), "PICmicro Configuration (expert) - Slot 0");
            EXPECT_EQ(open->ChipList->GetStringSelection(), "PIC16F84A");
            EXPECT_EQ(open->WordButtons[0]->GetLabel(), "0x3FF1");
            EXPECT_FALSE(open->WordButtons[1]->IsShown());
            EXPECT_FALSE(open->OptionsButton->IsShown());
            // The oscillator list to HS: the word follows.
            open->Rows[0]->SetSelection(1);
            // SetSelection changes the list without sending an event, so the choice event is built
            // and sent by hand. Without it the word button would stay at 0x3FF1. HS is 10 in the
            // low two bits, which gives 0x3FF2.
            wxCommandEvent change(wxEVT_CHOICE, open->Rows[0]->GetId());
            change.SetEventObject(open->Rows[0]);
            change.SetInt(1);
            open->Rows[0]->GetEventHandler()->ProcessEvent(change);
            EXPECT_EQ(open->WordButtons[0]->GetLabel(), "0x3FF2");
            open->PressOK();
            return true;
        },
        // OK saves the configuration through the registry, which takes seconds on a loaded machine.
        60000);
    (void)result;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.form->State().ConfigWords[0], 0x3FF2);
    EXPECT_EQ(rig.form->State().ConfigOptions[0], "Oscillator:\tHS oscillator");
}

TEST(ProgrammerWindow, TheHexViewerShowsEditsAndAppliesTheLoadedImage) {
    WindowRig rig({"-nosplash"});
    // Words are stored low byte first: 0x34, 0x12 at address 0 is the word 0x1234, shown in the
    // first cell.
    rig.form->SetFileName(WriteHex(rig.dir, {Data(0, {0x34, 0x12}), kEof}));
    ASSERT_TRUE(rig.form->LoadHEXFile());
    // Queued before the viewer opens, because EditCell asks for the new value and takes this
    // answer.
    rig.host.inputAnswers = {std::string("0x0123")};
    uitest::WithModal(
        [&] {
            rig.window->RunAction(QLPAction::ViewHex);
            return 0;
        },
        [&] {
            TfrmHEXView* view = rig.window->HexView();
            if (!view || uitest::OpenModalDialog() != view) return false;
            EXPECT_TRUE(view->GetTitle().StartsWith("HEX file: <"));
            EXPECT_EQ(view->Grids[0]->GetNumberRows(), 1024);
            EXPECT_EQ(view->Grids[0]->GetCellValue(0, 0), "1234");
            // Row 1 starts at word 8, so a row holds eight words, and 1024 rows make 8192.
            EXPECT_EQ(view->Grids[0]->GetRowLabelValue(1), "0008");
            EXPECT_EQ(view->Grids[3]->GetColLabelValue(1), "CFG2");
            EXPECT_FALSE(view->ApplyButton->IsEnabled());
            view->EditCell(1, 1, 0);
            EXPECT_EQ(view->Grids[0]->GetCellValue(0, 1), "0123");
            EXPECT_TRUE(view->ApplyButton->IsEnabled());
            EXPECT_TRUE(view->GetTitle().EndsWith("*"));
            EXPECT_TRUE(view->RunMenuCommand("&Apply changes"));
            EXPECT_EQ(view->GetTitle(), "HEX file: <internal>");
            // Ended with Cancel after applying: the checks below show that the applied change
            // stays in the form.
            view->EndModal(wxID_CANCEL);
            return true;
        },
        30000);
    // The edited cell is word 1, so it fills bytes 2 and 3, low byte first: 0x0123 becomes 0x23,
    // 0x01.
    EXPECT_EQ(rig.form->LoadedImage().Program[2], 0x23);
    EXPECT_EQ(rig.form->LoadedImage().Program[3], 0x01);
    EXPECT_EQ(rig.form->State().FileName, "<internal>");
    // The brackets are doubled because the label puts its own pair around a name that already has
    // one.
    EXPECT_EQ(rig.window->FileLabel()->GetLabel(), "Filename: <<internal>>");
}

TEST(ProgrammerWindow, TheSimpleScreenShowsTheChoicesOfTheWordAndOkStoresTheNewWord) {
    WindowRig rig({"-nosplash"});
    rig.form->State().ConfigWords[0] = 0x3FF1;  // PIC16F84A, XT, watchdog off
    bool checked = false;
    uitest::WithModal(
        [&] {
            rig.window->ShowSimpleConfigScreen();
            return 0;
        },
        [&] {
            TfrmSimpleConfig* open = rig.window->SimpleConfigScreenWindow();
            if (!open || uitest::OpenModalDialog() != open) return false;
            EXPECT_EQ(open->GetTitle(), "PICmicro Configuration (simple) - Slot 0");
            EXPECT_EQ(open->ChipList->GetStringSelection(), "PIC16F84A");
            EXPECT_TRUE(open->Choices[1]->GetValue());
            EXPECT_TRUE(open->Choices[4]->GetValue());
            EXPECT_FALSE(open->Choices[2]->IsEnabled());
            EXPECT_FALSE(open->OptionsButton->IsShown());
            // The user picks RC and the watchdog on.
            for (int k : {0, 3}) {
                open->Choices[k]->SetValue(true);
                // SetValue sends no event either, so each pick is followed by a click made by
                // hand.
                wxCommandEvent click(wxEVT_RADIOBUTTON, open->Choices[k]->GetId());
                click.SetEventObject(open->Choices[k]);
                open->Choices[k]->GetEventHandler()->ProcessEvent(click);
            }
            checked = true;
            open->PressOK();
            return true;
        },
        60000);
    EXPECT_TRUE(checked);
    // From 0x3FF1, RC turns the low two bits from 01 to 11, adding 2, and the watchdog sets bit 2,
    // adding 4: 1 + 2 + 4 = 7.
    EXPECT_EQ(rig.form->State().ConfigWords[0], 0x3FF7);
}

TEST(ProgrammerWindow, TheDebugScreenShowsTheLogWhileItIsShownAndForcedLinesAlways) {
    WindowRig rig({"-d", "-nosplash"});
    DebugLog& log = rig.form->State().Log();
    // Added before the console is opened, and still expected as its first line.
    log.AddDebugLine("forced before the console", true);
    rig.window->RunAction(QLPAction::DebugScreen);
    TfrmDebugScreen* console = rig.window->DebugScreen();
    ASSERT_NE(console, nullptr);
    // The wait has to come before the next line is added, since an unforced line is kept only
    // while the console is shown.
    ASSERT_TRUE(uitest::PumpUntil([&] { return console->IsShown(); }, qvtest::kHangMs));
    EXPECT_EQ(console->GetTitle(), "QLP v3 - Debug Screen");
    log.AddDebugLine("while shown");
    console->Hide();
    log.AddDebugLine("lost while hidden");
    log.AddDebugLine("forced while hidden", true);
    EXPECT_EQ(console->memoDebug->GetValue(), "forced before the console\nwhile shown\nforced while hidden\n");
    // Clearing the console empties the log behind it as well, not just the visible text.
    console->ClearMemo();
    EXPECT_TRUE(console->memoDebug->GetValue().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ProgrammerWindow, TheExpertScreenOfTheBuiltProgramIsLaidOutWithoutToolkitComplaints) {
    qvtest::TempDir dir;
    // Shown until it is ended: the screen is laid out at its start and after each chip read.
    const SimRun run =
        RunSimProgrammer({"-nosplash", "-config"}, {"QV_SETTINGS_DIR=" + (dir / "settings").string()}, 6000);
    EXPECT_EQ(run.output.find("Gtk-CRITICAL"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Gtk-WARNING"), std::string::npos) << run.output;
}

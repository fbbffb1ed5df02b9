// The chip windows in the running program: the project options dialog changes the chip of
// the Blink example to the ATtiny85 and back, and the generated C builds into a HEX file for
// each with avr-gcc; while the example runs, a click on a pin in the chip window inverts that
// pin's simulated level. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/DlgSupplementaryCode.h"
#include "app/ui/WindowPlacements.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "platform/sys/Sys.h"
#include "platform/sys/ToolProcess.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"
#include "support/MessageBox.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"
#include "targets/ui/DlgCompilerOption.h"
#include "targets/ui/DlgProjectOptions.h"
#include "targets/ui/PICView.h"

namespace {

using apptest::Frame;

using apptest::PumpUntil;

// Finds the view through the frame's role list. The view is created anew when a project is opened
// again, so the tests call this after each reopening instead of keeping an old pointer. The result
// is null when no handler with this role name casts to ChipViewRole.
PICView* ChipWindow() {
    for (const auto& role : Frame().GetRoleHandlers())
        if (std::string(role.role) == "BVChipPicture")
            if (auto* chip = dynamic_cast<const ChipViewRole*>(role.handler)) return chip->GetView();
    return nullptr;
}

// Each test starts with a copy of the Blink project open and no stored chip window placement. The
// tests drive dialogs through the text dialog runner, a callback that TearDown clears again.
class ChipWindowsProgramTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked before this one goes on.
        if (HasFatalFailure()) return;
        // The chip window starts without a placement of an earlier test.
        AppProfile::DeleteEntry(L"WindowPlacement", ChipViewRole::kPlacementName);
        file = dir / "Blink.qvf";
        // The stored placement must be gone before this, because the chip window takes its place
        // from the profile while the project opens.
        doc = OpenExampleCopy("Blink.qvf");
        ASSERT_NE(doc, nullptr);
        // The options test relies on this starting chip: choosing the ATtiny85 first is then a
        // real change, and the second pass changes it back.
        ASSERT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    }
    void TearDown() override {
        // The document is asked for from the program, not taken from the member, since a test may
        // have closed or replaced it.
        if (CBrevantoDoc* d = CBrevantoApp::GetDocument(); d && d->IsSimulationRunning())
            apptest::ChooseCommand(Frame(), 32785);
        // Teardown goes on only after the simulation has ended or the wait has run out; a missing
        // document counts as ended.
        PumpUntil([] { return !CBrevantoApp::GetDocument() || !CBrevantoApp::GetDocument()->IsSimulationRunning(); });
        // The runners capture locals of the test body by reference, and those are gone by now, so
        // no dialog may reach an old runner.
        FrameDialogs::SetTextDialogRunner({});
        ProgramProjectTest::TearDown();
        // The places these tests gave the chip window are no later test's.
        AppProfile::DeleteEntry(L"WindowPlacement", ChipViewRole::kPlacementName);
    }
    // Any question gets Yes whatever its text, so no message box waits for a user.
    int Answer(const std::wstring&, UINT) override { return IDYES; }

    std::filesystem::path file;
    // Not owned. A test that closes the project must assign the newly opened document before using
    // this again.
    CBrevantoDoc* doc = nullptr;
};

// Picks the chip in the real dialog by its category's view and confirms it with OK.
int ChooseChip(wxDialog& dialog, const std::wstring& chip) {
    // Any dialog other than the project options is answered with Cancel without being shown.
    auto* options = dynamic_cast<DlgProjectOptions*>(&dialog);
    if (!options) return wxID_CANCEL;
    wxTimer timer;
    int ticks = 0;
    // ShowModal blocks until the dialog ends, so the choice is made from timer ticks that its
    // event loop delivers.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!options->IsModal()) return;
        // Ticks count only while the dialog is modal: 200 ticks of 20 ms give it about 4 seconds
        // before it is cancelled.
        if (++ticks > 200) return options->EndModal(wxID_CANCEL);
        DlgProjectOptions_Target* target = options->GetTargetPage();
        if (!target) return;
        // The selection is repeated on each tick until the page reports the wanted chip; only then
        // is OK pressed. Once the dialog has closed, later ticks stop at the modal check above.
        target->SelectChip(chip);
        if (target->GetSelectedChip() == chip) options->OnOK();
    });
    timer.Start(20);
    const int result = dialog.ShowModal();
    timer.Stop();
    return result;
}

TEST_F(ChipWindowsProgramTest, TheOptionsDialogChangesTheChipAndTheProgramBuildsForEach) {
    const std::filesystem::path hex = dir / "Blink.hex";
    for (const std::wstring chip : {L"ATTINY85", L"ATMEGA328P"}) {
        SCOPED_TRACE(plat::ToUtf8(chip));
        // Set anew in each pass, because the runner refers to this pass's chip by reference.
        FrameDialogs::SetTextDialogRunner([&](wxDialog& d) { return ChooseChip(d, chip); });
        apptest::ChooseCommand(Frame(), 32977);
        ASSERT_EQ(doc->GetDevice()->GetRequestedName(), chip);
        ASSERT_NE(ChipWindow(), nullptr);
        // The picture is compared with the device's own chip name, while the check above uses the
        // name that was requested from the dialog.
        EXPECT_EQ(ChipWindow()->GetImage().GetChipName(), doc->GetDevice()->GetChipName());

        std::string why;
        ASSERT_TRUE(apptest::CompileToHexInProgram(*doc, why)) << why;
        const std::vector<unsigned char> bytes = qvtest::ReadAll(hex);
        ASSERT_FALSE(bytes.empty());
        // Every record of an Intel HEX file starts with a colon, so the first byte tells a HEX
        // file from other output.
        EXPECT_EQ(bytes[0], ':');
    }
}

TEST_F(ChipWindowsProgramTest, AClickOnAPinInvertsItsLevelWhileTheExampleRuns) {
    PICView* view = ChipWindow();
    ASSERT_NE(view, nullptr);
    view->Show();
    view->Raise();
    // The window has the picture of the project's chip.
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetPictureSize().y > 8 * 28; }));
    // PB0: the example writes only PB5.
    BVPICDevice* chip = doc->GetDevice();
    // Pins are numbered from 1, so 0 stands for not found; it also ends the search at the first
    // label holding PB0.
    int pin = 0, bit = -1;
    PortRef ref;
    for (int p = 1; p <= chip->GetPinCount() && !pin; ++p)
        if (chip->GetPinLabel(p).find(L"PB0") != std::wstring::npos) {
            pin = p;
            // Gives both the port and, through the second argument, the bit within it. Together
            // they address the level that TestBit reads below.
            ref = chip->GetPinPortRef(p, &bit);
        }
    ASSERT_GT(pin, 0);

    // The window's own mouse handlers at the pin's point: in the whole program the virtual
    // pointer's motion does not reach the floating window.
    const wxPoint at = view->PinPoint(pin);
    // The pointer is moved onto the pin first, and the hovered pin confirms that the point really
    // hits it before anything is clicked.
    view->OnMouseMove(at, true);
    EXPECT_EQ(view->GetHoveredPin(), pin);
    apptest::ChooseCommand(Frame(), 32783);  // run
    // Running alone is not enough: the port state must exist as well before a level can be read.
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && doc->GetPortState(); }));
    // Two clicks cover both directions: a pin that starts low goes high with the first and low
    // again with the second.
    for (int click = 0; click < 2; ++click) {
        const bool before = doc->GetPortState()->TestBit(ref, bit);
        view->OnLButtonDown(at, true);
        // The level follows the click only while events are pumped, so the port state is fetched
        // and checked for null again at each poll.
        EXPECT_TRUE(PumpUntil([&] { return doc->GetPortState() && doc->GetPortState()->TestBit(ref, bit) != before; }))
            << click;
    }
}

// Pure arithmetic on rectangles, so it needs neither the fixture nor an open project.
TEST(ChipWindowPlacement, AFloatingWindowGoesToItsCornerAndStaysOnTheScreen) {
    const wxRect client(100, 50, 800, 600);  // right edge 899, bottom edge 649
    const wxSize window(200, 300), screen(1280, 1024);
    struct Case {
        // Corner 0 is top left, 1 top right, 2 bottom left and 3 bottom right; dx and dy are added
        // to that corner's position. For corner 1 the window's right edge meets the client's: 899
        // - 200 + 1 = 700, and the offsets 10 and 20 turn 700,50 into 710,70.
        int corner, dx, dy;
        wxPoint expected;
    } cases[] = {
        {1, 0, 0, {700, 50}},     {2, 0, 0, {100, 350}},  {3, 0, 0, {700, 350}},
        {0, 0, 0, {100, 50}},     {1, 10, 20, {710, 70}}, {0, 2000, 0, {1080, 50}},
        {0, 0, 2000, {100, 724}}, {0, -400, 0, {0, 50}},  {0, 0, -500, {100, 0}},
    };
    // The last four cases leave the screen and are pulled back. With dx 2000, x would be 2100 and
    // becomes 1280 - 200 = 1080; with dy 2000, y would be 2050 and becomes 1024 - 300 = 724.
    // Negative results such as 100 - 400 = -300 become 0.
    for (const Case& c : cases)
        EXPECT_EQ(ChipViewRole::FloatingPosition(client, window, screen, c.corner, c.dx, c.dy), c.expected)
            << c.corner << " " << c.dx << " " << c.dy;
}

TEST_F(ChipWindowsProgramTest, TheChipWindowStartsAtTheFlowchartsTopRightAndIsShownAndHiddenThroughTheFrame) {
    PICView* view = ChipWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    const wxRect display = wxGetClientDisplayRect();
    // Once the project's panes are laid out.
    const auto expected = [&] {
        // The right and bottom of a wxRect are its last pixels inside, so adding 1 gives the
        // screen's extent: a display area from 60 with width 1220 ends at 1279 and yields 1280.
        // Corner 1 without offsets is the top right.
        return ChipViewRole::FloatingPosition(ChipViewRole::FlowchartArea(Frame()), view->GetSize(),
                                              wxSize(display.GetRight() + 1, display.GetBottom() + 1), 1, 0, 0);
    };
    // The expected place is computed again at each poll, because the flowchart area still changes
    // while the panes are being laid out.
    EXPECT_TRUE(PumpUntil([&] { return view->GetPosition() == expected(); }))
        << view->GetPosition().x << " " << expected().x;
    // The flowchart views' and the print preview's role.
    EXPECT_TRUE(Frame().GetChipView().IsChipViewVisible());
    // Hiding takes effect at once and is checked without pumping; showing again may need events
    // before the window is on the screen.
    Frame().GetChipView().ShowChipView(false);
    EXPECT_FALSE(view->IsShown());
    EXPECT_FALSE(Frame().GetChipView().IsChipViewVisible());
    Frame().GetChipView().ShowChipView(true);
    EXPECT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    EXPECT_TRUE(Frame().GetChipView().IsChipViewVisible());
}

// Placements kept in memory, as the profile keeps them between runs.
class RememberedPlacement : public ChipWindowPlacement {
public:
    // False tells the caller that nothing is stored under this name and that the window was left
    // untouched.
    bool Restore(wxTopLevelWindow& window, const std::wstring& name) override {
        const auto at = stored.find(name);
        if (at == stored.end()) return false;
        // The stored rectangle sets position and size in one call.
        window.SetSize(at->second);
        window.Show();
        return true;
    }
    // A later save under the same name replaces the earlier one. Only the rectangle is kept, not
    // whether the window was hidden.
    void Save(wxTopLevelWindow& window, const std::wstring& name) override { stored[name] = window.GetRect(); }
    std::map<std::wstring, wxRect> stored;
};

TEST_F(ChipWindowsProgramTest, TheChipWindowKeepsItsPlaceWhenTheProjectIsOpenedAgain) {
    ChipViewRole* role = nullptr;
    // The role is needed here to change its placement store, but the cast yields a const pointer,
    // hence the const_cast. The same role serves before and after the reopening, while the view is
    // looked up anew.
    for (const auto& r : Frame().GetRoleHandlers())
        if (std::string(r.role) == "BVChipPicture")
            role = const_cast<ChipViewRole*>(dynamic_cast<const ChipViewRole*>(r.handler));
    ASSERT_NE(role, nullptr);
    RememberedPlacement store;
    // The role keeps a pointer to this local store, so the store has to stay alive through both
    // the closing and the reopening.
    role->SetPlacement(&store);
    PICView* view = ChipWindow();
    ASSERT_NE(view, nullptr);
    view->Move(40, 60);
    const wxSize size = view->GetSize();
    // With the flag cleared the document counts as unchanged when it is closed.
    doc->SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    // Checked before the lookup below, since operator[] would add an empty rectangle for a missing
    // name.
    ASSERT_EQ(store.stored.count(L"PicWindow"), 1u) << "nothing saved when the window went";
    EXPECT_EQ(store.stored[L"PicWindow"].GetPosition(), wxPoint(40, 60));

    doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
    // Detached before the next assertion, so that a failed opening does not leave the role
    // pointing at a local that is about to go.
    role->SetPlacement(nullptr);
    ASSERT_NE(doc, nullptr);
    view = ChipWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPosition(), wxPoint(40, 60));
    EXPECT_EQ(view->GetSize(), size);
}

TEST_F(ChipWindowsProgramTest, TheChipWindowsPlacementIsKeptInTheProfile) {
    PICView* view = ChipWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    view->Move(40, 60);
    const wxSize size = view->GetSize();
    // Builds the profile text expected for a window of the current size. The normal position holds
    // edges, not a size: a 200x300 window at 40,60 gives 40, 60, 240, 360. The show value is 1 for
    // shown and 0 for hidden.
    const auto placement = [&](UINT show, int x, int y) {
        WindowPlacement p;
        p.showCmd = show;
        p.normalPosition = {x, y, x + size.x, y + size.y};
        return FormatPlacement(p);
    };
    doc->SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    EXPECT_EQ(AppProfile::GetString(L"WindowPlacement", L"PicWindow", L""), placement(1, 40, 60));

    // What an earlier session left: the window comes back there (hidden when it was hidden,
    // kept on the screen); a value that is not ten numbers leaves it at the frame's corner.
    const wxRect display = wxGetClientDisplayRect();
    const VirtualScreen screen = GetVirtualScreen();
    // When corner is set, the point is ignored and the flowcharts' top right is expected. The
    // third case lies 500 beyond the right edge and is pulled back until it fits: on a screen from
    // 0 with width 1280, a 200 wide window stored at 1780 comes up at 1080.
    const struct Case {
        std::wstring stored;
        bool corner;
        wxPoint at;
        bool shown;
    } cases[] = {
        {placement(1, 300, 200), false, {300, 200}, true},
        {placement(0, 320, 220), false, {320, 220}, false},
        {placement(1, screen.x + screen.width + 500, 200), false, {screen.x + screen.width - size.x, 200}, true},
        {L"0,1,40,60", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.stored));
        // Written while no project is open: closing saves the window's place and would overwrite
        // it, and opening is what reads it.
        AppProfile::WriteString(L"WindowPlacement", L"PicWindow", c.stored);
        doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
        ASSERT_NE(doc, nullptr);
        view = ChipWindow();
        ASSERT_NE(view, nullptr);
        // Worked out only after the opening, since the flowchart area and the window's size belong
        // to the new project.
        const wxPoint expected =
            c.corner ? ChipViewRole::FloatingPosition(ChipViewRole::FlowchartArea(Frame()), view->GetSize(),
                                                      wxSize(display.GetRight() + 1, display.GetBottom() + 1), 1, 0, 0)
                     : c.at;
        EXPECT_EQ(view->GetPosition(), expected);
        EXPECT_EQ(view->GetSize(), size);
        EXPECT_EQ(Frame().GetChipView().IsChipViewVisible(), c.shown);
        doc->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
        // Closing stores the place the window really had. The position beyond the screen is
        // therefore replaced by the corrected one, and the malformed text by a complete placement.
        EXPECT_EQ(AppProfile::GetString(L"WindowPlacement", L"PicWindow", L""),
                  placement(c.shown ? 1 : 0, expected.x, expected.y))
            << "written back as it was";
    }
    // The loop leaves the project closed; opening it again gives the member a live document and
    // ends the test as the set-up began it.
    doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
}

// A tool that records what it was started with and ends at once with exit code 0.
class RecordedTool : public plat::ToolProcess {
public:
    explicit RecordedTool(std::vector<std::vector<std::wstring>>& runs) : m_runs(runs) {}
    // Only the command line is recorded; the other two arguments are not looked at. Success lets
    // the caller go on as if a process had started.
    bool Start(const std::vector<std::wstring>& argv, const std::wstring&, std::wstring&) override {
        m_runs.push_back(argv);
        return true;
    }
    size_t Read(char*, size_t) override { return 0; }
    // Never running and without output, the tool looks finished at the first poll, so a build step
    // ends without any real program.
    bool IsRunning() override { return false; }
    int GetExitCode() override { return 0; }
    void Interrupt(int) override {}

private:
    // Belongs to the test, so the recorded runs remain after the tool itself is gone; it must
    // outlive every tool made with it.
    std::vector<std::vector<std::wstring>>& m_runs;
};

// A button pressed: its event from the button itself, up through its parents.
bool PressButton(wxWindow& dialog, int id) {
    // The numeric command id is translated to the id wxWidgets uses, and the search is limited to
    // this dialog, so an equal id in another window is not hit.
    wxWindow* button = wxWindow::FindWindowById(plat::ui::WxIdOf(id), &dialog);
    if (!button) return false;
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    // ProcessEvent returns only after the handler has finished. If the button opens a modal
    // dialog, that is after the dialog has closed, so such presses are deferred with CallAfter.
    button->GetEventHandler()->ProcessEvent(press);
    return true;
}

TEST_F(ChipWindowsProgramTest, TheConfigureDialogsProgramButtonRunsTheProgrammersConfigurationStepAlone) {
    const INT allowed = AppProfile::GetInt(L"Compiler", L"AllowProgConfig", 0);
    // The previous value was read first and is written back after the run.
    AppProfile::WriteInt(L"Compiler", L"AllowProgConfig", 0);  // the configuration dialog, not the outside program
    CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessages();
    ASSERT_NE(window, nullptr);
    std::vector<std::vector<std::wstring>> runs;
    // Every process the build starts is now a recorded one, so the number of entries in runs is
    // the number of tools started.
    window->GetBuild().SetProcessFactory([&runs] { return std::make_unique<RecordedTool>(runs); });

    bool configured = false;
    FrameDialogs::SetTextDialogRunner([&](wxDialog& d) {
        auto* options = dynamic_cast<DlgProjectOptions*>(&d);
        // The cast gives both return statements the type int, as the lambda's deduced return type
        // requires.
        if (!options) return static_cast<int>(wxID_CANCEL);
        wxTimer timer;
        int ticks = 0;
        bool asked = false;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The configuration dialog opens on top of the options dialog, which stays modal
            // beneath it, so it has to be looked for first. Seeing it sets the flag that later
            // allows the options to be confirmed.
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* configure = dynamic_cast<DlgPICConfigure*>(w); configure && configure->IsModal()) {
                    configured = true;
                    configure->CallAfter([configure] { PressButton(*configure, 1395); });
                    return;
                }
            if (!options->IsModal()) return;
            if (++ticks > 300) return options->EndModal(wxID_CANCEL);
            // The configure button is pressed once only; the ticks after it wait for its dialog to
            // appear and close.
            if (!asked) {
                asked = true;
                options->CallAfter([options] { EXPECT_TRUE(PressButton(*options, 32963)) << "no configure button"; });
            } else if (configured) {
                options->OnOK();
            }
        });
        timer.Start(20);
        const int result = d.ShowModal();
        timer.Stop();
        return result;
    });
    apptest::ChooseCommand(Frame(), 32977);
    EXPECT_TRUE(configured) << "the configuration dialog did not open";
    // The run may go on after the dialogs have closed, so wait for both a recorded start and an
    // idle window before restoring anything.
    ASSERT_TRUE(PumpUntil([&] { return !runs.empty() && !window->IsBusy(); }, qvtest::kHangMs)) << "no programming run";
    AppProfile::WriteInt(L"Compiler", L"AllowProgConfig", allowed);
    // The recording factory refers to a local of this test and must not stay in the window's
    // build.
    window->GetBuild().SetProcessFactory([] { return plat::CreateToolProcess(); });
    // One process in all, and the flags below tell which: neither compiling nor linking, but
    // programming with the configuration.
    EXPECT_EQ(runs.size(), 1u) << "the programmer alone";
    EXPECT_FALSE(window->GetBuild().compileStep);
    EXPECT_FALSE(window->GetBuild().linkStep);
    EXPECT_TRUE(window->GetBuild().programStep);
    EXPECT_TRUE(window->GetBuild().configuration);
}

// Runs the compiler options dialog with the steps, one per timer tick while it is modal; each
// step answers whether to go on.
int DriveCompilerOptions(wxDialog& dialog, std::vector<std::function<bool(DlgCompilerOption&)>>& steps) {
    auto* options = dynamic_cast<DlgCompilerOption*>(&dialog);
    if (!options) return wxID_CANCEL;
    wxTimer timer;
    size_t next = 0;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!options->IsModal()) return;
        // After the last step a dialog that is still open is cancelled, as it is after 300 ticks,
        // about 6 seconds.
        if (++ticks > 300 || next >= steps.size()) return options->EndModal(wxID_CANCEL);
        // A step that answers false runs again at the next tick. Running one step per tick lets
        // the dialog handle its events in between.
        if (steps[next](*options)) ++next;
    });
    timer.Start(20);
    const int result = dialog.ShowModal();
    timer.Stop();
    return result;
}

wxString Field(DlgCompilerOption& d, int id) {
    // A missing or different control gives a text no field would hold, so the comparison fails
    // readably instead of using a null pointer.
    auto* text = dynamic_cast<wxTextCtrl*>(d.Control(id));
    return text ? text->GetValue() : wxString("<none>");
}

void Type(DlgCompilerOption& d, int id, const wxString& value) {
    // SetValue sends a text event just as typing does, so the dialog can notice the change.
    if (auto* text = dynamic_cast<wxTextCtrl*>(d.Control(id))) text->SetValue(value);
}

TEST_F(ChipWindowsProgramTest, CompilerOptionsShowTheProfileExportImportAndOkWritesThemBack) {
    const wchar_t* keys[] = {L"Compiler",   L"CompilerSwitches", L"Assembler",  L"AssemblerSwitches",
                             L"Programmer", L"ProgSwitches",     L"ProgConfig", L"ConfigProgram",
                             L"Viewer",     L"ViewerSwitches"};
    const wchar_t* flags[] = {L"AllowProgConfig", L"AllowExtViewer"};
    // Like the marker text below, this default tells an entry that does not exist from one holding
    // 0 or an empty text, so that the end of the test can restore either.
    constexpr INT kUnsetFlag = -12345;
    std::vector<std::wstring> kept;
    for (const wchar_t* key : keys) kept.push_back(AppProfile::GetString(L"Compiler", key, L"\x01unset"));
    std::vector<INT> keptFlags;
    for (const wchar_t* key : flags) keptFlags.push_back(AppProfile::GetInt(L"Compiler", key, kUnsetFlag));
    const std::wstring compiler = AppProfile::GetString(L"Compiler", L"Compiler", L"");
    const std::filesystem::path set = dir / "tools.qvs";

    // Shown from the profile; the switches edited and exported; an empty compiler refused; OK.
    std::vector<std::function<bool(DlgCompilerOption&)>> steps = {
        [&](DlgCompilerOption& d) {
            // Without a stored compiler there is nothing to compare the field with.
            if (!compiler.empty()) {
                EXPECT_EQ(Field(d, 1080).ToStdWstring(), compiler);
            }
            Type(d, 1210, "-Os -DCHOSEN_IN_THE_DIALOG");
            // Stands in for the file dialog: it names the file and answers that one was chosen.
            d.chooseFile = [&](bool, std::wstring& path) {
                path = plat::FromUtf8(set.string());
                return true;
            };
            // Exports what the fields hold now, before OK has written anything to the profile.
            d.Export();
            Type(d, 1080, "");
            d.OnOK();
            return true;
        },
        [&](DlgCompilerOption& d) {
            EXPECT_TRUE(d.IsModal()) << "an empty compiler path is refused";
            Type(d, 1080, "avr-gcc-of-the-test");
            d.OnOK();
            return true;
        }};
    // The steps are held by reference, so the second list assigned below is played by this same
    // runner when the dialog opens again.
    FrameDialogs::SetTextDialogRunner([&](wxDialog& d) { return DriveCompilerOptions(d, steps); });
    messages.clear();
    apptest::ChooseCommand(Frame(), 32800);
    // The one message comes from the OK with the empty compiler; the export and the second OK add
    // none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(AppProfile::GetString(L"Compiler", L"CompilerSwitches", L""), L"-Os -DCHOSEN_IN_THE_DIALOG");
    EXPECT_EQ(AppProfile::GetString(L"Compiler", L"Compiler", L""), L"avr-gcc-of-the-test");
    const std::vector<unsigned char> bytes = qvtest::ReadAll(set);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Compiler Options"), std::string::npos);

    // The exported set imported over other switches; Cancel writes nothing.
    steps = {[&](DlgCompilerOption& d) {
        EXPECT_EQ(Field(d, 1210), "-Os -DCHOSEN_IN_THE_DIALOG");
        // Differs from the exported switches, so that finding those again after the import proves
        // the field was replaced.
        Type(d, 1210, "-O0");
        d.chooseFile = [&](bool, std::wstring& path) {
            path = plat::FromUtf8(set.string());
            return true;
        };
        d.Import();
        EXPECT_EQ(Field(d, 1210), "-Os -DCHOSEN_IN_THE_DIALOG");
        // Changed once more before Cancel, so a dialog that wrote its fields anyway would leave
        // -O3 in the profile.
        Type(d, 1210, "-O3");
        d.EndModal(wxID_CANCEL);
        return true;
    }};
    apptest::ChooseCommand(Frame(), 32800);
    EXPECT_EQ(AppProfile::GetString(L"Compiler", L"CompilerSwitches", L""), L"-Os -DCHOSEN_IN_THE_DIALOG");

    // The tools' settings are shared with other tests. An entry that did not exist gets a null
    // text, never the marker itself.
    for (size_t i = 0; i < kept.size(); ++i)
        AppProfile::WriteString(L"Compiler", keys[i], kept[i] == L"\x01unset" ? nullptr : kept[i].c_str());
    for (size_t i = 0; i < keptFlags.size(); ++i) {
        // Writing a number here would create an entry that was not there before.
        if (keptFlags[i] == kUnsetFlag) {
            AppProfile::DeleteEntry(L"Compiler", flags[i]);
        } else {
            AppProfile::WriteInt(L"Compiler", flags[i], keptFlags[i]);
        }
    }
}

DlgSupplementaryCode* OpenSupplementaryDialog() {
    // Only a dialog that is currently modal counts, so one that is being closed is not taken for
    // an open editor.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<DlgSupplementaryCode*>(w); d && d->IsModal()) return d;
    return nullptr;
}

TEST_F(ChipWindowsProgramTest, SupplementaryCodeFromTheProjectOptionsReachesTheGeneratedProgramAndBuilds) {
    // The micro sign and the less-or-equal sign take the text beyond ASCII; the check of the
    // generated file compares only the part before them.
    const std::wstring definitions = L"#define QV_EXTRA_LIMIT 3 // \u00b5s \u2264 3";
    const std::wstring functions = L"int qv_extra_twice(int v) { return 2 * v; }";
    std::wstring clipboard;
    bool edited = false, cancelledKept = false;
    // The options dialog: tick the supplementary code, open its editor twice (once cancelled
    // after an edit, once confirmed), then OK.
    FrameDialogs::SetTextDialogRunner([&](wxDialog& dialog) {
        auto* options = dynamic_cast<DlgProjectOptions*>(&dialog);
        if (!options) return static_cast<int>(wxID_CANCEL);
        wxTimer timer;
        // The steps run in order: 0 ticks the box, 1 opens the editor, 2 edits and cancels, 3
        // opens it again, 4 edits and confirms, 5 confirms the options, 6 is done. Each tick does
        // at most one step, and only when the dialog it needs is the one in front.
        int ticks = 0, step = 0;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (++ticks > 500) {
                // The inner dialog is ended before the outer one, whose loop it runs on top of.
                if (DlgSupplementaryCode* code = OpenSupplementaryDialog()) code->EndDialog(IDCANCEL);
                return options->EndModal(wxID_CANCEL);
            }
            DlgSupplementaryCode* code = OpenSupplementaryDialog();
            if (step == 0 && options->IsModal()) {
                auto* box = dynamic_cast<wxCheckBox*>(options->FindWindow(plat::ui::WxIdOf(33035)));
                wxWindow* edit = options->FindWindow(plat::ui::WxIdOf(33036));
                // The page may not have its controls yet; the step stays at 0 and is tried again
                // at the next tick.
                if (!box || !edit) return;
                box->SetValue(true);
                // Setting a wxCheckBox from code sends no event, so the one a user's click would
                // cause is sent by hand, with 1 for checked.
                wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
                tick.SetEventObject(box);
                tick.SetInt(1);
                box->GetEventHandler()->ProcessEvent(tick);
                step = 1;
            } else if ((step == 1 || step == 3) && options->IsModal() && !code) {
                wxWindow* edit = options->FindWindow(plat::ui::WxIdOf(33036));
                // Advanced before the press is queued, so that a tick arriving before the editor
                // is up does not press again.
                ++step;
                options->CallAfter([edit] {
                    wxCommandEvent click(wxEVT_BUTTON, edit->GetId());
                    click.SetEventObject(edit);
                    edit->GetEventHandler()->ProcessEvent(click);
                });
            } else if (step == 2 && code && code->GetEditor(0)) {
                // Cancel after an edit keeps the texts as they were.
                cancelledKept = code->definitions.empty();
                code->GetEditor(0)->SetText(L"#define DROPPED 1");
                code->EndDialog(IDCANCEL);
                step = 3;
            } else if (step == 4 && code && code->GetEditor(0)) {
                // The second opening must start empty; the text typed before the cancel may not
                // come back.
                EXPECT_EQ(code->GetEditor(0)->GetText(), L"");
                code->GetEditor(0)->SetText(definitions);
                code->GetEditor(1)->SetText(functions);
                code->CopyToClipboard();
                // The clipboard has to be opened for reading and closed again, otherwise other
                // users of it are locked out.
                if (wxTheClipboard->Open()) {
                    wxTextDataObject data;
                    if (wxTheClipboard->GetData(data)) clipboard = data.GetText().ToStdWstring();
                    wxTheClipboard->Close();
                }
                code->OnOK();
                edited = true;
                step = 5;
            } else if (step == 5 && options->IsModal() && !code) {
                options->OnOK();
                step = 6;
            }
        });
        timer.Start(20);
        const int result = dialog.ShowModal();
        timer.Stop();
        return result;
    });
    apptest::ChooseCommand(Frame(), 32977);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(cancelledKept);
    const std::wstring heading = L"Supplementary definitions";
    // The copy starts with the heading as a comment, underlined by as many equal signs. The
    // heading has 25 characters, so the prefix is 2 + 25 + 3 + 25 + 2 = 57 long, the same as 25 +
    // 3 + 25 + 4.
    EXPECT_EQ(clipboard.substr(0, heading.size() + 3 + heading.size() + 4),
              L"//" + heading + L"\n//" + std::wstring(heading.size(), L'=') + L"\n\n");
    EXPECT_NE(clipboard.find(functions), std::wstring::npos);

    // The generated program holds both blocks and builds.
    std::string why;
    ASSERT_TRUE(apptest::CompileToHexInProgram(*doc, why)) << why;
    // The C file the build has just generated; the successful build above shows that the function
    // compiles in its place.
    const std::vector<unsigned char> c = qvtest::ReadAll(dir / "Blink.c");
    const std::string text(c.begin(), c.end());
    EXPECT_NE(text.find("#define QV_EXTRA_LIMIT 3"), std::string::npos);
    EXPECT_NE(text.find("int qv_extra_twice(int v)"), std::string::npos);
}

}  // namespace

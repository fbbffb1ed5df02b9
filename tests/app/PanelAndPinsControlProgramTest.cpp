// Placing, wiring, deleting and calling controls in the running program as a new user does:
// a control deleted from its panel item's context menu, the converter's sampling call in a
// run, a build and a reopened project, a control placed where an earlier one holds the pins
// it wants, the pin dialog choosing a port for a pin whose wanted bit another pin uses, and a
// build of a project with a pin left unconnected. Every wait is bounded; boxes are noted.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "components/host/ui/DlgPinConnections.h"
#include "controls/adc/AdcTexts.h"
#include "controls/led/LedTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProgramGenerator.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVTreeWalk.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

// The tests share this fixture. They place controls in a fresh project, act on them through the
// panel, the menus and the pin dialog, then compare the document with the noted message boxes. The
// messages, the answer given to questions, the mouse simulator and the working folder come from
// the base fixture.
class PanelAndPinsControlProgramTest : public apptest::ControlProgramFixture {
protected:
    // The cast gives null when the pane is not the window kind, so each caller asserts the result
    // before using it.
    static CPanelCreatorPaneWnd* PanelWindow() {
        return dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    }
    // Looks for the part anywhere inside each message noted since the last clear, so a caller
    // clears the list before the action it wants to check.
    bool SaidSomething(const std::wstring& part) const {
        for (const std::wstring& m : messages)
            if (m.find(part) != std::wstring::npos) return true;
        return false;
    }
    // The pin dialog's row chosen as a click chooses it.
    static void ChooseRow(DlgPinConnections& dialog, int row) {
        // An ASSERT in a helper returns from the helper alone; the calling lambda or test carries
        // on after a failure here.
        auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1126));
        ASSERT_NE(list, nullptr);
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Setting the state marks the row, and the event built here tells the dialog about it.
        // ProcessEvent runs the handlers before it returns, so the pin's choices can be used
        // straight after ChooseRow.
        wxListEvent chosen(wxEVT_LIST_ITEM_SELECTED, list->GetId());
        chosen.SetEventObject(list);
        chosen.m_itemIndex = row;
        list->GetEventHandler()->ProcessEvent(chosen);
    }
};

TEST_F(PanelAndPinsControlProgramTest, DeleteFromTheControlsContextMenuRemovesItAndTheProgramGoesOn) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    for (const CLSID& clsid : {led::kClsidLED, led::kClsidLED}) ASSERT_NE(Place(*doc, kOutputs, clsid), nullptr);
    CPanelCreatorPaneWnd* window = PanelWindow();
    ASSERT_NE(window, nullptr);
    // The index 1 takes the second LED, while the 1 passed to FormatName selects a form of the
    // name, not an instance. The result here is "LED(1)", the name looked up again after the
    // deletion.
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(doc->GetComponent(1)->FormatName(1)));
    ASSERT_NE(item, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));

    // A right click on the item; Delete chosen in its menu, the question answered Yes.
    bool offered = false;
    // The runner stands in for the popup menu: the id it returns counts as the chosen entry, and 0
    // as none. It is static and this lambda refers to local variables, so it must be reset before
    // the test returns.
    CPanelCreatorPaneWnd::SetMenuRunner([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        wxMenuItem* entry = menu.FindItem(plat::ui::WxIdOf(kCmdPanelDelete));
        offered = entry && entry->IsEnabled();
        return offered ? entry->GetId() : 0;
    });
    // Set before the click, because the question comes up while the click is being handled.
    answer = IDYES;
    const RECT r = item->GetRect();
    sim.MouseMove(window->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    // A condition that is never true just lets events run for 50 ms, so that the mouse move is
    // handled before the button goes down.
    PumpUntil([] { return false; }, 50);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    const bool removed = PumpUntil([&] { return doc->GetComponentCount() == 1; });
    // Reset ahead of the assertions: a failing ASSERT leaves the test at once and would leave
    // behind a runner that refers to a dead variable.
    CPanelCreatorPaneWnd::SetMenuRunner(nullptr);
    ASSERT_TRUE(offered) << "the item's menu offers no Delete";
    ASSERT_TRUE(removed) << Messages();
    EXPECT_EQ(window->FindItem(L"LED(1)"), nullptr);
    EXPECT_NE(window->FindItem(L"LED(0)"), nullptr);
    // The deleted item was the one clicked, so the window must not keep it as the current item.
    EXPECT_EQ(window->GetCurrentItem(), nullptr);

    // The panel still answers the mouse: a click on the other LED selects it.
    auto* other = dynamic_cast<CPanelComponent*>(window->FindItem(L"LED(0)"));
    ASSERT_NE(other, nullptr);
    const RECT o = other->GetRect();
    sim.MouseMove(window->ClientToScreen(wxPoint((o.left + o.right) / 2, (o.top + o.bottom) / 2)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    // The selection can be set while the button is still down; the click is over once the mouse
    // capture has been released as well.
    EXPECT_TRUE(PumpUntil([&] { return window->GetCurrentItem() == other && !wxWindow::GetCapture(); }));
}

TEST_F(PanelAndPinsControlProgramTest,
       TheConvertersSampleCallRunsAsAnEmptyCallIsBuiltAsACommentAndIsDisabledOnReopening) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* adc = Place(*doc, kInputs, adc::kClsidADC);
    ASSERT_NE(adc, nullptr);
    // Port 0 is a real port. A pin without a connection reports -1, as the next test shows.
    ASSERT_EQ(adc->GetInterface().GetPort(0), 0);
    qvexamples::Global(*doc, L"v", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    // The condition "1" never becomes false, so the loop runs until StopRun ends it.
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, adc, L"SampleADC");
    CallMacro(body, adc, L"ReadAsByte", {}, L"v");
    // The count comes last in the loop body, so n at 6 means that both converter calls before it
    // have been passed six times.
    qvexamples::Calc(body, {L"n = n + 1"});

    messages.clear();
    // The condition also ends the wait when the run stops by itself. The next check then tells an
    // early stop from a count that was reached.
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") > 5 || !doc->IsSimulationRunning(); })) << Messages();
    EXPECT_TRUE(doc->IsSimulationRunning()) << Messages();
    EXPECT_GT(Global(*doc, L"n"), 5);
    // Nobody has turned the control's knob, so the byte read from it stays 0.
    EXPECT_EQ(Global(*doc, L"v"), 0);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    // The build writes the call as a comment and makes its HEX file.
    std::string why;
    ASSERT_TRUE(BuildHex(*doc, "sample.qvf", why)) << why << Messages();
    // The C file's path is derived from the document's path, so it is asked for after the build
    // under sample.qvf.
    const std::filesystem::path c(plat::ToUtf8(ProgramGenerator::CFilePath(doc->GetPathName())));
    std::ifstream in(c);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The expected text is looked up by its number and turned into UTF-8, because the file was
    // read as plain bytes.
    EXPECT_NE(written.find(plat::ToUtf8(LanguageText(623))), std::string::npos);

    // Opened again, the call is reported and disabled; the run goes on as before.
    messages.clear();
    CBrevantoDoc* reopened = SaveAndReopen(*doc, "sample.qvf");
    ASSERT_NE(reopened, nullptr) << Messages();
    // Collects the macro calls in the order the tree walk meets them, calls inside the loop
    // included. Returning 0 lets the walk go on to the next icon, and the checks by index below
    // depend on that order.
    struct Calls : BVCmdTreeMan {
        std::vector<BVMacroCallCmd*> found;
        int VisitCommand(BVCommand* icon) override {
            if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon)) found.push_back(call);
            return 0;
        }
    } walk;
    walk.Walk(reopened->GetFirstMacro());
    const std::vector<BVMacroCallCmd*>& calls = walk.found;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->GetMacroName(), L"SampleADC");
    EXPECT_TRUE(calls[0]->GetFlag(kFlagDisabled, 0));
    // Just the sampling call is disabled; the reading call next to it must stay active.
    EXPECT_FALSE(calls[1]->GetFlag(kFlagDisabled, 0));
    EXPECT_TRUE(SaidSomething(LanguageText(622))) << Messages();
    messages.clear();
    // The messages were cleared after the report on opening, so whatever is noted from here on
    // comes from the run itself.
    ASSERT_TRUE(RunUntil(*reopened, [&] { return Global(*reopened, L"n") > 5 || !reopened->IsSimulationRunning(); }));
    EXPECT_TRUE(reopened->IsSimulationRunning()) << Messages();
    ASSERT_TRUE(StopRun(*reopened));
    EXPECT_TRUE(messages.empty()) << Messages();
}

TEST_F(PanelAndPinsControlProgramTest, AControlPlacedWhereAnEarlierOneHoldsItsWantedPinsSaysSo) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    messages.clear();
    BVComponent* first = Place(*doc, kInputs, adc::kClsidADC);
    ASSERT_NE(first, nullptr);
    // The first placing says nothing, so the one message counted below belongs to the second.
    EXPECT_TRUE(messages.empty()) << Messages();
    BVComponent* second = Place(*doc, kInputs, adc::kClsidADC);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetInterface().GetPort(0), 0);
    // The second control is placed all the same, but its pin stays unconnected instead of sharing
    // the pin or moving to another.
    EXPECT_EQ(second->GetInterface().GetPort(0), -1);
    ASSERT_EQ(messages.size(), 1u) << Messages();
    EXPECT_NE(messages[0].find(L"ADC(1)"), std::wstring::npos) << Messages();
    EXPECT_NE(messages[0].find(L"taken by ADC(0)"), std::wstring::npos) << Messages();
    EXPECT_NE(messages[0].find(L"\"Analog in\""), std::wstring::npos) << Messages();
}

TEST_F(PanelAndPinsControlProgramTest, APortChosenForAPinWhoseWantedBitIsTakenLeavesTheBitToTheUser) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* first = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(first, nullptr);
    // The entry reads pin 0, port B, bit 0, and one status text comes back for it. This takes the
    // very bit that the second LED will want.
    const std::vector<std::wstring> said = Connect(*doc, first, {{0, qvexamples::kPortB, 0}});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], L"LED is connected.");
    BVComponent* second = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(second, nullptr);

    // A snapshot taken after each choice: the bit held by the component, the entry shown in the
    // bit list and the dialog's status line.
    struct Seen {
        LONG bit;
        int bitEntry;
        std::wstring status;
    };
    std::vector<Seen> seen;
    EditPins(*doc, second, [&](DlgPinConnections& dialog) {
        auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
        auto* bits = dynamic_cast<wxChoice*>(Item(dialog, 1102));
        // A failure here leaves the lambda and not the test; the count of three snapshots checked
        // after the dialog catches that.
        ASSERT_TRUE(port && bits);
        ChooseRow(dialog, 0);
        // Reads the component while the dialog is still open, so the snapshots show that a choice
        // takes effect before OK is pressed.
        auto note = [&] {
            seen.push_back({second->GetInterface().GetBit(0), bits->GetSelection(), Label(dialog, 1127)});
        };
        SelectEntry(port, 0);
        note();
        // Port B: the LED wants bit 0, which LED(0) uses.
        SelectEntry(port, FindEntry(port, doc->GetDevice()->GetPortName(PortRef(qvexamples::kPortB))));
        note();
        // The list has an entry ahead of the bit numbers, so bit 1 stands at index 2, as the third
        // snapshot expects.
        SelectEntry(bits, FindEntry(bits, L"1"));
        note();
        Press(dialog, wxID_OK);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].bit, -1);
    EXPECT_EQ(seen[0].status, L"LED is not connected.");
    // With port B chosen and bit 0 taken, the bit stays at -1 and the list at its first entry. No
    // other free bit is picked for the user.
    EXPECT_EQ(seen[1].bit, -1);
    EXPECT_EQ(seen[1].bitEntry, 0);
    EXPECT_EQ(seen[1].status, L"LED is not connected.");
    EXPECT_EQ(seen[2].bit, 1);
    EXPECT_EQ(seen[2].bitEntry, 2);
    EXPECT_EQ(seen[2].status, L"LED is connected.");
    EXPECT_EQ(second->GetInterface().GetPort(0), qvexamples::kPortB);
}

TEST_F(PanelAndPinsControlProgramTest, ABuildWithAPinLeftUnconnectedStopsNamingTheControlAndItsPins) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* led = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(led, nullptr);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, led, L"LEDOn");
    // Its pin set to "Not connected" in the pin dialog.
    EditPins(*doc, led, [&](DlgPinConnections& dialog) {
        ChooseRow(dialog, 0);
        SelectEntry(dynamic_cast<wxChoice*>(Item(dialog, 1024)), 0);
        Press(dialog, wxID_OK);
    });
    // Checks the starting point: without it, a pin still connected would let the build succeed and
    // the test would fail further on for an unclear reason.
    ASSERT_EQ(led->GetInterface().GetPort(0), -1);

    // The project gets its name before the build, since the check below looks for open.hex in the
    // same folder.
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8((dir / "open.qvf").string())));
    messages.clear();
    apptest::ChooseCommand(Frame(), 32959);  // Compile to HEX
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); })) << "the build said nothing";
    // Another 200 ms of events give a second box time to appear, so that the count of one means
    // something.
    PumpUntil([] { return false; }, 200);
    ASSERT_EQ(messages.size(), 1u) << Messages();
    EXPECT_NE(messages[0].find(L"not built"), std::wstring::npos) << Messages();
    EXPECT_NE(messages[0].find(L"LED(0): \"LED\""), std::wstring::npos) << Messages();
    EXPECT_FALSE(std::filesystem::exists(dir / "open.hex"));

    // Connected, the same project builds.
    Connect(*doc, led, {{0, qvexamples::kPortB, 0}});
    messages.clear();
    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "open.qvf", why)) << why << Messages();
}

TEST_F(PanelAndPinsControlProgramTest, AnOutputIconDroppedAndItsDialogCancelledWritesAPortOfTheChipInARun) {
    // A chip whose ports start at B.
    CBrevantoDoc::SetDefaultChip(L"ATMEGA328P", true);
    // Created after the default chip is set, because a new project takes its chip from that
    // default.
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    CBrevantoView* view = ShownFlowView();
    ASSERT_NE(view, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    const std::vector<BVCommand*> icons = main->GetCommands();
    // A new main macro holds two icons, its start and its end, and the drop point is taken between
    // them.
    ASSERT_EQ(icons.size(), 2u);
    const RECT start = apptest::IconRectOf(*view, icons[0]), end = apptest::IconRectOf(*view, icons[1]);
    ASSERT_TRUE(apptest::DropFromIconToolBar(sim, 32803, *view, apptest::ScreenBetween(*view, start, end)));
    BVOutputCmd* output = nullptr;
    for (BVCommand* icon : main->GetCommands())
        if (auto* o = dynamic_cast<BVOutputCmd*>(icon)) output = o;
    ASSERT_NE(output, nullptr) << "the icon was not dropped";
    // The views are redrawn first, so that the icon's screen point asked for below is where the
    // icon is shown.
    view->RefreshViewsOfSameFlowline(true);
    PumpUntil([] { return false; }, 200);

    // Its dialog opened by a double-click and cancelled.
    bool cancelled = false;
    // The driver has to be in place before the double-click, because the dialog opens while that
    // click is being handled. Returning true tells the driver that its work is done.
    apptest::ModalDriver driver(
        [&](wxDialog& d) {
            apptest::PressResourceButton(d, 2);  // Cancel
            cancelled = true;
            return true;
        },
        qvtest::kHangMs);
    sim.MouseMove(apptest::IconScreenPoint(*view, output));
    PumpUntil([] { return false; }, 50);
    sim.MouseDblClick();
    // Ends on either outcome, so a dialog that never opens is reported by the assertion below
    // instead of holding up the test.
    PumpUntil([&] { return cancelled || driver.timedOut; });
    driver.Stop();
    ASSERT_TRUE(cancelled) << "the icon's dialog did not open";
    BVPICDevice* chip = doc->GetDevice();
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(output->GetSelection().FitsChip(chip)) << plat::ToUtf8(output->GetSummaryText(false));
    EXPECT_EQ(chip->GetPortName(output->GetSelection().port), chip->GetPortName(PortRef(qvexamples::kPortB)));

    // The run writes the port and ends without an error.
    messages.clear();
    apptest::ChooseCommand(Frame(), apptest::kCmdRun);
    // Here the hoped-for outcome is silence: the wait lasts the full three seconds unless the run
    // complains, and the check after StopRun judges the result.
    PumpUntil([&] { return !messages.empty(); }, 3000);
    EXPECT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();
}

TEST_F(PanelAndPinsControlProgramTest, AControlBeyondThePanesRightEdgeIsReachedWithTheScrollBarAndDraggedThere) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* led = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(led, nullptr);
    CPanelCreatorPaneWnd* window = PanelWindow();
    ASSERT_NE(window, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(led->FormatName(1)));
    ASSERT_NE(item, nullptr);
    // With the LED still in view there must be no reachable scroll range; otherwise the bar found
    // below would prove nothing.
    EXPECT_FALSE(window->HasScrollbar(wxHORIZONTAL) && window->GetVirtualSize().x > window->GetClientSize().x);

    // Out of view to the right: the pane offers a horizontal bar that reaches it.
    const int width = window->GetClientSize().x;
    // The left edge goes 200 pixels beyond the visible width, so no part of the item shows until
    // the pane is scrolled.
    item->SetPosition(POINT{width + 200, 10});
    window->InvalidateAndUpdate();
    ASSERT_TRUE(PumpUntil([&] { return window->GetVirtualSize().x >= item->GetRect().right; }))
        << window->GetVirtualSize().x << " wide";
    EXPECT_TRUE(window->HasScrollbar(wxHORIZONTAL));
    int unit = 0, unused = 0;
    window->GetScrollPixelsPerUnit(&unit, &unused);
    ASSERT_GT(unit, 0);
    // Scroll counts in scroll units, not pixels. The full range is more than can be scrolled and
    // is cut to the last position; -1 leaves the vertical position alone.
    window->Scroll(window->GetScrollRange(wxHORIZONTAL), -1);
    ASSERT_TRUE(PumpUntil([&] { return window->GetViewStart().x > 0; }));
    // The item keeps its position on the whole panel; this subtracts the scrolled distance to get
    // the place inside the window where the mouse must go.
    const wxPoint shown = window->CalcScrolledPosition(wxPoint(item->GetRect().left, item->GetRect().top));
    ASSERT_GE(shown.x, 0);
    ASSERT_LT(shown.x + 12, window->GetClientSize().x) << "the bar does not reach the control";

    // A click where it shows selects it; a drag moves it by what the mouse moved.
    const RECT before = item->GetRect();
    const wxPoint centre = window->ClientToScreen(shown + wxPoint(12, 12));
    sim.MouseMove(centre);
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return window->GetCurrentItem() == item && !wxWindow::GetCapture(); }));
    // The drag runs in the panel's own loop: the moves and the release come from a timer.
    int tick = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++tick;
        // Ticks 1 to 6 move the mouse 5 pixels left and 3 down each, ending at 30 left and 18
        // down. Tick 7 releases the button, and later ticks do nothing but count.
        if (tick <= 6)
            sim.MouseMove(centre + wxPoint(-5 * tick, 3 * tick));
        else if (tick == 7)
            sim.MouseUp();
    });
    // Started before the press: once the panel's drag loop has begun, the timer is what moves the
    // mouse and ends the loop.
    timer.Start(30);
    sim.MouseDown();
    const bool dropped = PumpUntil([&] { return tick > 7 && !wxWindow::GetCapture(); });
    timer.Stop();
    ASSERT_TRUE(dropped);
    // Where the mouse took it, give or take the panel's grid, not off by the scrolled width.
    EXPECT_NEAR(item->GetRect().left, before.left - 30, 8);
    EXPECT_NEAR(item->GetRect().top, before.top + 18, 8);
}

}  // namespace

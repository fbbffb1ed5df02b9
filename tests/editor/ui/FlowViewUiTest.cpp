// The flowchart view under the virtual display: icon drags from the toolbar, moving and
// copying icons with the mouse, keys, the wheel, zoom and scrolling, the context menu, the
// rubber band, and undo after each edit.
#include <gtest/gtest.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "editor/FlowPainter.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/ViewFixture.h"
#include "model/BVCommand.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "ui/UiTestSupport.h"

namespace viewtest {
namespace {

using uitest::Pump;
using uitest::PumpUntil;

// Drives two flowchart views with simulated mouse and key input and checks the icons, selection,
// scroll state and undo steps that result. The left view shows the main macro and the right one
// another macro of the same document, so a drag can cross windows. Simulated input is handled by
// the event loop, so the tests pump until the expected state appears before they go on. Edits are
// checked by comparing a snapshot taken before with one taken after undo. Positions are computed
// in chart units from the painter's layout, then turned into screen points for the mouse.
int IndexOf(BVFlowline* flowline, const BVCommand* icon) {
    const auto icons = flowline->GetCommands();
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (icons[i] == icon) return static_cast<int>(i);
    // A missing icon gives -1. The move test's comparison with the second icon's index plus one
    // cannot pass by accident then, since that sum is at least 0.
    return -1;
}

// The index is the button's place in the toolbar, not its command number. The simulator works in
// screen coordinates, so the client point has to be converted.
wxPoint ButtonCentre(BVCommandsToolBar* toolbar, int index) {
    const wxRect r = toolbar->GetButtonRect(index);
    return toolbar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

// A point of the chart between two icons of the main column.
POINT Between(CBrevantoView* view, BVCommand* upper, BVCommand* lower) {
    const RECT a = view->GetPainter()->GetIconRect(upper);
    const RECT b = view->GetPainter()->GetIconRect(lower);
    // Chart y runs upward, so the lower edge of the upper icon is its smaller y and the upper edge
    // of the lower icon its larger one. With edges at -200 and -260 the point lies at -230. Taking
    // min and max makes the result independent of which edge a RECT calls top.
    return {(a.left + a.right) / 2, (std::min(a.top, a.bottom) + std::max(b.top, b.bottom)) / 2};
}

TEST_F(ViewTest, ToolbarDragInsertsTheIconAtTheMarkerAndUndoRestoresTheDocument) {
    const auto before = Snapshot();
    const std::size_t count = main->GetCommands().size();
    wxUIActionSimulator sim;
    // Button 10 carries command 32810, the calculation icon, as the held command and the inserted
    // icon's kind confirm below.
    const wxPoint button = ButtonCentre(frame->toolbar, 10);
    sim.MouseMove(button);
    Pump(30);
    sim.MouseDown();
    // The mouse must not move until the toolbar holds the command, or the movement would not count
    // as a drag of that button.
    ASSERT_TRUE(PumpUntil([&] { return frame->toolbar->GetHeldCommand() == 32810; }, 3000));
    MoveMouse(button, ScreenOf(frame->left, Between(frame->left, first, second)), 12);
    ASSERT_TRUE(PumpUntil([&] { return frame->left->GetInsertMarker().IsShown(); }, 3000));
    // While the marker is shown, the focused icon is the one the drop will insert after. It is
    // read before the release, because the drop itself may move the focus.
    BVCommand* at = main->GetFocusedCommand();
    ASSERT_NE(at, nullptr);
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return main->GetCommands().size() == count + 1; }, 3000));
    const auto icons = main->GetCommands();
    const int index = IndexOf(main, at);
    // Guards the index + 1 lookup below: -1 would otherwise select icon 0 and hide the real
    // failure.
    ASSERT_GE(index, 0);
    BVCommand* added = icons[static_cast<std::size_t>(index) + 1];
    EXPECT_EQ(added->GetKind(), kKindCalculation);
    EXPECT_NE(added, first);
    EXPECT_NE(added, second);
    EXPECT_FALSE(frame->left->GetInsertMarker().IsShown());
    EXPECT_TRUE(frame->doc->IsModified());
    EXPECT_EQ(frame->toolbar->GetHeldCommand(), 0u);

    frame->doc->OnEditUndo();
    Pump(30);
    // The comparison covers the whole document, and the next check makes sure the view shows the
    // macro the document holds after the undo.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(frame->left->GetMacro(), frame->doc->GetFirstMacro());
}

TEST_F(ViewTest, ReleaseOverTheToolbarInsertsNothing) {
    const std::size_t count = main->GetCommands().size();
    const std::size_t steps = frame->doc->GetUndoCount();
    wxUIActionSimulator sim;
    const wxPoint from = ButtonCentre(frame->toolbar, 0);
    const wxPoint to = ButtonCentre(frame->toolbar, 6);
    sim.MouseMove(from);
    Pump(30);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return frame->toolbar->GetHeldCommand() == 32802; }, 3000));
    MoveMouse(from, to, 6);
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return frame->toolbar->GetHeldCommand() == 0; }, 3000));
    // There is no state change to wait for when nothing is inserted, so a fixed pause gives a late
    // drop time to arrive before the counts are compared.
    Pump(100);
    EXPECT_EQ(main->GetCommands().size(), count);
    EXPECT_EQ(frame->doc->GetUndoCount(), steps);
    EXPECT_FALSE(frame->doc->IsModified());
}

TEST_F(ViewTest, AnIconDragStartsAfterFivePixelsAndMovesTheIcon) {
    const auto before = Snapshot();
    wxUIActionSimulator sim;
    const wxPoint press = ScreenOfHead(frame->left, first);
    sim.MouseMove(press);
    Pump(30);
    // A plain click selects the icon first. The drag then starts with a second press, which must
    // not be taken for a double click.
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return first->IsSelected(); }, 3000));
    Pump(600);  // past the double-click time
    sim.MouseDown();
    Pump(50);
    // The drag mode has to stay 0 through a distance of 5 pixels and become 1 at the sixth, so the
    // threshold itself does not yet start a drag.
    for (int dx = 1; dx <= 5; ++dx) {
        sim.MouseMove(press + wxPoint(dx, 0));
        Pump(20);
        EXPECT_EQ(frame->left->GetDragMode(), 0) << dx << " pixels";
    }
    sim.MouseMove(press + wxPoint(6, 0));
    ASSERT_TRUE(PumpUntil([&] { return frame->left->GetDragMode() == 1; }, 3000));
    MoveMouse(press + wxPoint(6, 0), ScreenOf(frame->left, Between(frame->left, second, decision)), 8);
    BVCommand* at = main->GetFocusedCommand();
    // The focused icon marks the drop place: the moved icon goes after it. With first at 1 and
    // second at 2, the move leaves second at 1 and first at 2.
    ASSERT_EQ(at, second);
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return IndexOf(main, first) == IndexOf(main, second) + 1; }, 3000));
    EXPECT_EQ(frame->left->GetDragMode(), 0);
    EXPECT_TRUE(frame->doc->IsModified());

    frame->doc->OnEditUndo();
    Pump(30);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ViewTest, CtrlDragCopiesTheIconIntoAnotherWindow) {
    const auto before = Snapshot();
    const std::size_t count = other->GetCommands().size();
    wxUIActionSimulator sim;
    const wxPoint press = ScreenOfHead(frame->left, second);
    sim.MouseMove(press);
    Pump(30);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return second->IsSelected(); }, 3000));
    Pump(600);  // past the double-click time
    // Ctrl goes down before the press and comes up after the release has been pumped, so the key
    // is held for the whole drag, including the drop that chooses between copy and move.
    sim.KeyDown(WXK_CONTROL);
    Pump(30);
    sim.MouseDown();
    Pump(50);
    // The target lies 5 pixels below the head point of the other macro's icon, which makes the
    // right view show its marker.
    const wxPoint target = ScreenOfHead(frame->right, otherIcon) + wxPoint(0, 5);
    MoveMouse(press, target, 14);
    ASSERT_TRUE(PumpUntil([&] { return frame->right->GetInsertMarker().IsShown(); }, 3000));
    sim.MouseUp();
    Pump(30);
    sim.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return other->GetCommands().size() == count + 1; }, 3000));
    // The original stays where it was.
    EXPECT_EQ(IndexOf(main, second), 2);
    // The copy is a new object whose address the test cannot know, so it is recognised by its kind
    // and by not being the icon that was already there.
    bool copied = false;
    for (BVCommand* icon : other->GetCommands())
        if (icon != otherIcon && icon->GetKind() == kKindCalculation) copied = true;
    EXPECT_TRUE(copied);
    // The copying drag also leaves icons on the clipboard; the undo below is checked against the
    // document alone.
    EXPECT_TRUE(CBrevantoView::ClipboardHasIcons());

    frame->doc->OnEditUndo();
    Pump(30);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ViewTest, UpFromTheFirstIconOfABranchSelectsTheDecision) {
    main->SelectCommand(inBranch);
    frame->left->SetFocus();
    // Key events go to the focused window, so sending them before the focus has arrived would lose
    // them.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == frame->left; }, 3000));
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == decision; }, 3000));
    EXPECT_TRUE(main->HasSingleSelection());
    // Down from the decision enters the branch again, so the two keys are inverse here. Up from
    // the decision itself continues along the main column.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == inBranch; }, 3000));
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == decision; }, 3000));
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == second; }, 3000));
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == first; }, 3000));
    // Left and right stay at the top level: no sibling branch there.
    sim.Char(WXK_RIGHT);
    // The selection is expected to stay as it is, so the test waits a fixed time instead of for a
    // change.
    Pump(50);
    EXPECT_EQ(main->GetFirstSelected(), first);
}

TEST_F(ViewTest, CtrlWheelZoomsAndAPlainWheelScrolls) {
    CBrevantoView* view = frame->left;
    // The event is handed straight to the view's handler and processed before the call returns, so
    // the checks can follow without pumping. A rotation of 120 with a delta of 120 is one notch.
    auto wheel = [&](int rotation, bool ctrl) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(view);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.m_controlDown = ctrl;
        event.SetPosition(wxPoint(50, 50));
        view->GetEventHandler()->ProcessEvent(event);
    };
    ASSERT_EQ(view->GetZoom(), 75);
    wheel(120, true);
    EXPECT_EQ(view->GetZoom(), 80);
    // The zoom value is multiplied by 0.004 to give the scale, so 80 means 0.32 device pixels per
    // chart unit.
    EXPECT_DOUBLE_EQ(view->GetZoomFactor(), 80 * 0.004);
    wheel(-120, true);
    wheel(-120, true);
    EXPECT_EQ(view->GetZoom(), 70);
    // Zooming marks bit 0 of the pending updates, and the status text follows when the deferred
    // update has run. The wait for 0 must therefore come before the text is compared.
    EXPECT_NE(view->GetPendingUpdates() & 1, 0u);
    view->PostDeferredUpdate();
    ASSERT_TRUE(PumpUntil([&] { return view->GetPendingUpdates() == 0; }, 3000));
    EXPECT_EQ(frame->status, FormatMessageText(LoadNumberedText(313), {L"70"}));

    view->SetZoom(250);
    ASSERT_TRUE(view->HasVerticalBar());
    view->ScrollToDevicePosition({0, 0});
    wheel(-120, false);
    const ScrollMetrics& m = view->GetScrollMetrics();
    // One notch down moves three lines but at most a page. With default sizes a line is a tenth of
    // a page, so the three lines are the smaller amount.
    EXPECT_EQ(view->GetDeviceScrollPosition().y, std::min(3 * m.lineDevice.cy, m.pageDevice.cy));
    EXPECT_EQ(view->GetZoom(), 250);
}

TEST_F(ViewTest, ZoomKeepsTheCentreAndScrollSizesFollowTheExtent) {
    CBrevantoView* view = frame->left;
    view->SetDrawingSize(20000, 30000);
    const ScrollMetrics& m = view->GetScrollMetrics();
    // Zoom 75 is a factor of 0.3: 20000 x 30000 becomes 6000 x 9000. The page width is a tenth of
    // 6000 and the line height a hundredth of 9000.
    EXPECT_EQ(m.totalDevice.cx, 6000);
    EXPECT_EQ(m.totalDevice.cy, 9000);
    EXPECT_EQ(m.pageDevice.cx, 600);
    EXPECT_EQ(m.lineDevice.cy, 90);
    view->ScrollToDevicePosition({2000, 3000});
    const POINT centre = view->GetClientCentre();
    view->SetZoom(100);
    const POINT after = view->GetClientCentre();
    // Scroll positions are whole device pixels. One pixel is about 3.3 chart units at zoom 75 and
    // 2.5 at 100, so rounding may shift the centre by a few units.
    EXPECT_NEAR(after.x, centre.x, 4);
    EXPECT_NEAR(after.y, centre.y, 4);
    // Near the top-left the scroll range clamps: the view goes to 0, 0.
    view->ScrollToDevicePosition({0, 0});
    view->SetZoom(50);
    EXPECT_EQ(view->GetDeviceScrollPosition().x, 0);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 0);
    // The zoom commands: 32955 sets 75, fit makes the drawing fit the window.
    view->ExecuteCommand(flowcmd::kZoom75);
    EXPECT_EQ(view->GetZoom(), 75);
    // Replaces the 20000 x 30000 set by hand above with the size of the real drawing, which is
    // what the fit is to be measured on.
    view->SetDrawingSizeFromExtent();
    view->ExecuteCommand(flowcmd::kZoomFit);
    const SIZE client = view->GetClientSizeLogical();
    // One extra pixel is allowed for rounding the scaled size.
    EXPECT_LE(view->GetScrollMetrics().totalDevice.cx, view->GetClientSize().x + 1);
    EXPECT_LE(view->GetScrollMetrics().totalDevice.cy, view->GetClientSize().y + 1);
    EXPECT_GT(client.cx, 0);
    // The source kind is never scaled; back to the flowchart the zoom value applies again.
    const int zoom = view->GetZoom();
    view->SetViewKind(kViewSource);
    EXPECT_DOUBLE_EQ(view->GetZoomFactor(), 1.0);
    view->SetViewKind(kViewFlowchart);
    EXPECT_DOUBLE_EQ(view->GetZoomFactor(), zoom * 0.004);
}

TEST_F(ViewTest, VisibilityAndScrollingToAnIcon) {
    CBrevantoView* view = frame->left;
    view->SetZoom(260);
    view->ScrollToDevicePosition({0, 0});
    BVCommand* end = main->GetLastCommand();
    // Whether the last icon is already on screen at zoom 260 depends on the window's size.
    // Scrolling is checked just when it is needed, and the final check holds on both paths.
    if (!view->IsCommandVisible(end, false, true)) {
        EXPECT_TRUE(view->EnsureCommandVisible(end, false, true));
        EXPECT_TRUE(view->IsCommandVisible(end, false, false));
    }
    EXPECT_TRUE(view->IsCommandVisible(end, false, false));
}

TEST_F(ViewTest, RubberBandSelectsTheIconsInside) {
    wxUIActionSimulator sim;
    const RECT a = frame->left->GetPainter()->GetIconRect(first);
    const RECT b = frame->left->GetPainter()->GetIconRect(second);
    // The band starts on empty chart, 40 units left of both icons and 20 above the first, so the
    // press does not start an icon drag. It ends 5 units below the second icon and so stops short
    // of the decision.
    const wxPoint from = ScreenOf(frame->left, POINT{std::min(a.left, b.left) - 40, std::max(a.top, a.bottom) + 20});
    const wxPoint to = ScreenOf(frame->left, POINT{std::max(a.right, b.right) + 40, std::min(b.top, b.bottom) - 5});
    sim.MouseMove(from);
    Pump(30);
    sim.MouseDown();
    Pump(30);
    MoveMouse(from, to, 8);
    EXPECT_TRUE(frame->left->IsRubberBandTracking());
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !frame->left->IsRubberBandTracking(); }, 3000));
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(decision->IsSelected());
    EXPECT_EQ(main->GetSelection().size(), 2u);
}

TEST_F(ViewTest, RightClicksChooseThePopupAndSelectTheIcon) {
    int shown = 0;
    // The hook counts the menus, which lets the waits below tell the second pop-up from the first.
    frame->left->SetContextMenuHook([&](wxMenu&) { ++shown; });
    wxUIActionSimulator sim;
    sim.MouseMove(ScreenOfHead(frame->left, second));
    Pump(30);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return shown == 1; }, 3000));
    // Pop-up 0 is the menu for an icon, 1 the one for empty space. A right click on an icon also
    // selects it, and one on empty space clears the selection.
    EXPECT_EQ(frame->left->GetLastContextMenuPopup(), 0);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(frame->left->GetHitRecord().icon, second);
    EXPECT_EQ(frame->left->GetDragMode(), 0);

    const wxRect client = frame->left->GetClientRect();
    sim.MouseMove(frame->left->ClientToScreen(wxPoint(client.width - 20, client.height - 20)));
    Pump(30);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return shown == 2; }, 3000));
    EXPECT_EQ(frame->left->GetLastContextMenuPopup(), 1);
    EXPECT_TRUE(main->GetSelection().empty());
}

TEST_F(ViewTest, TooltipShowsTheIconUnderTheMouse) {
    wxUIActionSimulator sim;
    sim.MouseMove(ScreenOfHead(frame->left, second));
    ASSERT_TRUE(PumpUntil([&] { return frame->left->GetTooltipIcon() == second; }, 3000));
    EXPECT_FALSE(frame->left->GetTooltipText().empty());
    const wxRect client = frame->left->GetClientRect();
    // Moving to the empty corner must drop the tooltip's icon again, not just leave the old one in
    // place.
    sim.MouseMove(frame->left->ClientToScreen(wxPoint(client.width - 10, client.height - 10)));
    ASSERT_TRUE(PumpUntil([&] { return frame->left->GetTooltipIcon() == nullptr; }, 3000));
}

// Each edit command, then undo: the document is back byte for byte.
TEST_F(ViewTest, UndoAfterEachEditCommandRestoresTheDocument) {
    struct Edit {
        const char* name;
        std::function<void(CBrevantoView&, BVFlowline&)> run;
    };
    // Looks the icon up by position on each run instead of using the fixture's pointer, which need
    // not survive the undo of the previous row. Index 2 is the second icon.
    auto selectSecond = [](BVFlowline& m) { m.SelectCommand(m.GetCommands()[2]); };
    const Edit edits[] = {
        {"delete",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kDelete);
         }},
        {"cut",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kCut);
         }},
        {"paste",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kCopy);
             // Paste inserts relative to the focused icon, so the focus is set explicitly after
             // the copy.
             m.SetFocusedCommand(m.GetCommands()[1]);
             v.ExecuteCommand(flowcmd::kPaste);
         }},
        {"disable",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kDisable);
         }},
        {"show annotation",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kShowAnnotation);
         }},
        {"annotation mode",
         [&](CBrevantoView& v, BVFlowline& m) {
             selectSecond(m);
             v.ExecuteCommand(flowcmd::kAnnotationMode2);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        BVFlowline* macro = frame->doc->GetFirstMacro();
        // The selection is cleared before both snapshots, here and after the undo, so that a
        // difference in selection cannot make them unequal.
        macro->ClearSelection();
        const auto before = Snapshot();
        const std::size_t steps = frame->doc->GetUndoCount();
        edit.run(*frame->left, *macro);
        Pump(20);
        // An edit must record exactly one step. In the paste row this also shows that the copy
        // before it records none.
        EXPECT_EQ(frame->doc->GetUndoCount(), steps + 1);
        // Makes sure the command changed something; otherwise the undo check would pass for a
        // command that does nothing.
        EXPECT_NE(frame->doc->GetCurrentSnapshot(), before);
        frame->doc->OnEditUndo();
        Pump(20);
        EXPECT_EQ(frame->left->GetMacro(), frame->doc->GetFirstMacro());
        frame->doc->GetFirstMacro()->ClearSelection();
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(ViewTest, DropsOutsideTheWindowAndIntoALockedMacroInsertNothing) {
    const std::size_t count = main->GetCommands().size();
    const wxPoint outside = frame->left->ClientToScreen(wxPoint(-30, 10));
    // The result tells whether the point was over the window, not whether an icon was inserted:
    // the locked macro below returns true, reports a message and stays unchanged.
    EXPECT_FALSE(frame->left->DropIconAt(32810, 0, outside.x, outside.y));
    main->SetLocked(true);
    const wxPoint inside = ScreenOf(frame->left, Between(frame->left, first, second));
    EXPECT_TRUE(frame->left->DropIconAt(32810, 0, inside.x, inside.y));
    EXPECT_EQ(main->GetCommands().size(), count);
    EXPECT_FALSE(messages.empty());
    EXPECT_FALSE(frame->doc->IsModified());
    main->SetLocked(false);
}

TEST_F(ViewTest, ALongMacroIsShownAScreenAtATimeAndLaidOutWholeAtIdleTime) {
    CBrevantoView* view = frame->left;
    BVCommand* lastAdded = nullptr;
    // Enough icons to reach far beyond the first screens, so the layout cannot be finished by the
    // first refresh.
    for (int i = 0; i < 600; ++i) lastAdded = AddIcon(main, Calc((L"n = n + " + std::to_wstring(i)).c_str()));
    BVCommand* end = main->GetLastCommand();
    view->ScrollToDevicePosition({0, 0});
    view->Refresh(true);
    // Its first screens are laid out; the drawing size is reckoned from them.
    FlowPainter* painter = view->GetPainter();
    ASSERT_FALSE(painter->IsLayoutComplete());
    // No layout record for the last added icon means it has not been laid out yet, while the first
    // icon already has one.
    EXPECT_EQ(painter->GetIconLayout(lastAdded, kFlowViewIcons), nullptr);
    EXPECT_NE(painter->GetIconLayout(first, kFlowViewIcons), nullptr);
    // Kept as a plain value, because the metrics change once the idle layout has finished.
    const LONG estimate = view->GetScrollMetrics().totalDevice.cy;
    EXPECT_GT(estimate, 20 * view->GetClientSize().y);
    // Idle time lays out the rest; the drawing size is then the whole extent's.
    for (int i = 0; i < 100 && !painter->IsLayoutComplete(); ++i) Pump(20);
    ASSERT_TRUE(painter->IsLayoutComplete());
    ASSERT_NE(painter->GetIconLayout(lastAdded, kFlowViewIcons), nullptr);
    // A copy, not a reference: setting the drawing size from the full extent below updates the
    // view's own metrics, and the two must agree.
    const ScrollMetrics laid = view->GetScrollMetrics();
    const BVPoint whole = main->GetExtent(view, true);
    view->SetDrawingSize(whole.x, whole.y);
    EXPECT_EQ(view->GetScrollMetrics().totalDevice.cx, laid.totalDevice.cx);
    EXPECT_EQ(view->GetScrollMetrics().totalDevice.cy, laid.totalDevice.cy);
    // The estimate extrapolates from the first screens, so it may differ from the final height by
    // up to a quarter.
    EXPECT_NEAR(static_cast<double>(estimate), static_cast<double>(laid.totalDevice.cy), 0.25 * laid.totalDevice.cy);

    // Whatever needs the whole layout gets it at once: scrolling to the last icon, then
    // the icon under a point there.
    view->Refresh(true);
    // The refresh has thrown the full layout away again. Without this check the next calls could
    // pass on the layout left from idle time.
    ASSERT_FALSE(painter->IsLayoutComplete());
    EXPECT_TRUE(view->EnsureCommandVisible(end, false, true));
    EXPECT_TRUE(painter->IsLayoutComplete());
    EXPECT_TRUE(view->IsCommandVisible(end, false, false));
    // The rectangle is read while the layout is complete, before the next refresh discards it, so
    // that the hit test itself has to bring the layout back.
    const RECT r = painter->GetIconRect(end);
    view->Refresh(true);
    int part = -1;
    EXPECT_EQ(view->CommandAt(*main, (r.left + r.right) / 2, (r.top + r.bottom) / 2, part), end);
    // So does the rubber band's list of icons.
    const BVCommand* lastCalc = dynamic_cast<BVCommand*>(end->link.prev->owner);
    ASSERT_NE(lastCalc, nullptr);
    const RECT c = painter->GetIconRect(lastCalc);
    view->Refresh(true);
    // With y running upward, top + 5 and bottom - 5 grow the rectangle by 5 units each way. That
    // encloses the last calculation without reaching its neighbours, so one icon is expected.
    const std::vector<BVCommand*> band =
        view->CommandsInRect(*main, BVRect{c.left - 5, c.top + 5, c.right + 5, c.bottom - 5});
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0], lastCalc);
}

}  // namespace
}  // namespace viewtest

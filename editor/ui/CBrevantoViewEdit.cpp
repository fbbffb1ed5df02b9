// Editing in the flowchart view: mouse selection, icon and annotation drags, the rubber
// band, double clicks, the wheel, key navigation, the context menu and the view's commands.
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdlib>

#include "document/CBrevantoDoc.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/FlowViewHost.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/BVTreeWalk.h"
#include "model/ModelHooks.h"
#include "model/VarManager.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/WindowTools.h"
#include "support/ApplicationOptions.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/DesktopAlert.h"

namespace {

// KeysOf adds 1 for a held left button, so Shift with the left button gives 5 and Control with it
// gives 9, the same bits as the Win32 mouse message flags.
constexpr unsigned kKeyShift = 4, kKeyControl = 8;
// Client pixels along either axis, compared with a strict greater-than: a press that has moved 5
// pixels is still a click, one that has moved 6 is a drag.
constexpr int kDragThreshold = 5;
constexpr UINT kContextMenu = 180;

unsigned KeysOf(const wxMouseState& m) {
    return (m.ShiftDown() ? kKeyShift : 0u) | (m.ControlDown() ? kKeyControl : 0u) | (m.LeftIsDown() ? 1u : 0u);
}

// Lets the macro's UpdateContextMenu enable and check entries by command number without knowing
// wxMenu. It keeps only a reference, so the menu has to outlive it.
class WxMenuItems : public BVMenu {
public:
    explicit WxMenuItems(wxMenu& menu) : m_menu(menu) {}
    void Enable(int id, bool on) override {
        // A menu from the language archive need not hold every command; one that is not there is
        // passed over.
        if (wxMenuItem* item = m_menu.FindItem(plat::ui::WxIdOf(static_cast<UINT>(id)))) item->Enable(on);
    }
    void Check(int id, bool on) override {
        wxMenuItem* item = m_menu.FindItem(plat::ui::WxIdOf(static_cast<UINT>(id)));
        // wxWidgets asserts when a plain item is checked, so only checkable entries are touched.
        if (item && item->IsCheckable()) item->Check(on);
    }

private:
    wxMenu& m_menu;
};

// The two pop-ups of the context menu when the language archive has none: on an icon, and
// on empty space.
wxMenu* BuildDefaultContextMenu() {
    // Despite its name this is a plain wxMenu that just carries the two pop-ups. ShowContextMenu
    // takes them by position, 0 for an icon and 1 for empty space, so the order of the two
    // AppendSubMenu calls matters. The caller owns the result, and the submenus go with it.
    auto* bar = new wxMenu;
    auto* icon = new wxMenu;
    auto add = [](wxMenu* m, UINT command, const wxString& text, bool check = false) {
        m->Append(plat::ui::WxIdOf(command), text, wxString(), check ? wxITEM_CHECK : wxITEM_NORMAL);
    };
    add(icon, flowcmd::kCutMenu, "Cu&t");
    add(icon, flowcmd::kCopyMenu, "&Copy");
    add(icon, flowcmd::kPasteMenu, "&Paste");
    add(icon, flowcmd::kDeleteMenu, "&Delete");
    icon->AppendSeparator();
    add(icon, flowcmd::kEditIconMenu, "&Edit Icon...");
    add(icon, flowcmd::kCustomCode, "Customise C Code...");
    icon->AppendSeparator();
    add(icon, flowcmd::kBreakpointMenu, "Toggle &Breakpoint");
    add(icon, flowcmd::kBookmark, "Toggle Boo&kmark");
    // Entries that show a state are made checkable here; for a normal one WxMenuItems::Check would
    // do nothing.
    add(icon, flowcmd::kDisable, "D&isable", true);
    icon->AppendSeparator();
    add(icon, flowcmd::kShowAnnotation, "Show &Annotation", true);
    add(icon, flowcmd::kAnnotationMode0, "Annotation: Description", true);
    add(icon, flowcmd::kAnnotationMode1, "Annotation: C Code", true);
    add(icon, flowcmd::kAnnotationMode2, "Annotation: Details", true);
    auto* space = new wxMenu;
    add(space, flowcmd::kPasteMenu, "&Paste");
    bar->AppendSubMenu(icon, "Icon");
    bar->AppendSubMenu(space, "Flowchart");
    return bar;
}

BVCommand* FirstSelectable(BVFlowline* branch) {
    if (!branch) return nullptr;
    for (BVCommand* c : branch->GetCommands())
        if (c->IsSelectable()) return c;
    return nullptr;
}

BVCommand* LastSelectable(BVFlowline* branch) {
    if (!branch) return nullptr;
    const auto icons = branch->GetCommands();
    for (auto it = icons.rbegin(); it != icons.rend(); ++it)
        if ((*it)->IsSelectable()) return *it;
    return nullptr;
}

// The -1 for an icon that is not in the list is relied on by callers: in UpTarget it leaves
// nothing to scan, and in DownTarget adding 1 makes the scan begin at the first icon.
int IndexIn(const std::vector<BVCommand*>& icons, const BVCommand* icon) {
    const auto it = std::find(icons.begin(), icons.end(), icon);
    return it == icons.end() ? -1 : static_cast<int>(it - icons.begin());
}

// The first selectable icon of a sibling branch, nearest first, climbing out when none has one.
BVCommand* SiblingTarget(BVCommand* icon, int direction) {
    BVFlowline* branch = icon->GetFlowline();
    while (branch && !branch->IsMacro()) {
        BVCommand* owner = branch->GetOwnerCommand();
        if (!owner) break;
        // Stays -1 if the owner does not list the branch; the search below is then skipped and the
        // climb goes on from the owner.
        int index = -1;
        for (int i = 0; i < owner->GetBranchCount(); ++i)
            if (owner->GetBranch(i) == branch) index = i;
        // With three branches and the icon in branch 1, direction -1 tries branch 0 and direction
        // 1 tries branch 2. There is no wrap-around: past the last branch on that side the search
        // moves out one level.
        for (int i = index + direction; index >= 0 && i >= 0 && i < owner->GetBranchCount(); i += direction)
            if (BVCommand* found = FirstSelectable(owner->GetBranch(i))) return found;
        branch = owner->GetFlowline();
    }
    return nullptr;
}

// The deepest last icon reached by descending into the icon's branches, first to last.
BVCommand* DescendLast(BVCommand* icon) {
    while (icon && icon->GetBranchCount() > 0) {
        BVCommand* inner = nullptr;
        // Stops at the first branch that has a selectable icon, so a later branch is entered only
        // when those before it have none.
        for (int i = 0; i < icon->GetBranchCount() && !inner; ++i) inner = LastSelectable(icon->GetBranch(i));
        if (!inner) break;
        icon = inner;
    }
    return icon;
}

// Goes to the nearest selectable icon before this one in its branch, and from there down to the
// last icon inside it. With none before it, the icon owning the branch is the target, and an owner
// that cannot be selected is climbed past. Null at the top of the macro leaves the selection where
// it is.
BVCommand* UpTarget(BVCommand* icon) {
    while (icon) {
        BVFlowline* branch = icon->GetFlowline();
        if (!branch) return nullptr;
        const auto icons = branch->GetCommands();
        for (int i = IndexIn(icons, icon) - 1; i >= 0; --i)
            if (icons[static_cast<std::size_t>(i)]->IsSelectable())
                return DescendLast(icons[static_cast<std::size_t>(i)]);
        BVCommand* owner = branch->GetOwnerCommand();
        if (!owner) return nullptr;
        if (owner->IsSelectable()) return owner;
        icon = owner;
    }
    return nullptr;
}

// The counterpart of UpTarget: first into the icon's own branches, then to the next selectable
// icon after it, then outwards past the owner. The owner itself is not a target, since it comes
// before the icon.
BVCommand* DownTarget(BVCommand* icon) {
    for (int i = 0; i < icon->GetBranchCount(); ++i)
        if (BVCommand* inner = FirstSelectable(icon->GetBranch(i))) return inner;
    while (icon) {
        BVFlowline* branch = icon->GetFlowline();
        if (!branch) return nullptr;
        const auto icons = branch->GetCommands();
        for (std::size_t i = static_cast<std::size_t>(IndexIn(icons, icon) + 1); i < icons.size(); ++i)
            if (icons[i]->IsSelectable()) return icons[i];
        BVCommand* owner = branch->GetOwnerCommand();
        if (!owner) return nullptr;
        BVFlowline* outer = owner->GetFlowline();
        if (!outer) return nullptr;
        const auto around = outer->GetCommands();
        const int at = IndexIn(around, owner);
        if (at >= 0 && at + 1 < static_cast<int>(around.size())) {
            BVCommand* after = around[static_cast<std::size_t>(at + 1)];
            if (after->IsSelectable()) return after;
        }
        // The next round scans the owner's branch from just after the owner, so an unselectable
        // icon found there is skipped rather than ending the search.
        icon = owner;
    }
    return nullptr;
}

}  // namespace

bool CBrevantoView::IsFocusedView() const {
    return wxWindow::FindFocus() == this;
}

bool CBrevantoView::HasSelection() const {
    return m_flowline && m_flowline->GetFirstSelected() != nullptr;
}

// --- Mouse ------------------------------------------------------------------------------------------

void CBrevantoView::OnMouseDown(wxMouseEvent& event) {
    SetFocus();
    CloseDesktopAlert();
    // Kept in client pixels. The drag threshold, the fixed corner of the rubber band and the
    // distance of an annotation drag are all measured from here.
    m_mouseDown = {event.GetX(), event.GetY()};
    m_pendingAction = 0;
    if (!IsSimulating() && m_flowline) {
        const POINT p = ToLogical(event.GetPosition());
        // The macro does the selecting itself, asking this view for hit tests, and its result says
        // whether a repaint is due. It runs before the hit test below, which needs the new
        // selection.
        const bool changed = m_flowline->OnMouseDown(p.x, p.y, *this, KeysOf(event));
        // A macro that reports dragging may get a rubber band from OnMouseMove. Otherwise the
        // press may become a drag of what was hit, which is only noted here and starts once the
        // mouse has moved far enough.
        if (!m_flowline->IsDragging()) {
            int part = 0;
            BVCommand* icon = m_flowline->CommandAt(p.x, p.y, *this, part);
            // The part hit becomes the drag mode: 1 moves the icons, 2 moves annotations, 3
            // changes their width, 4 their height and 5 both.
            if (icon && icon->IsSelected()) m_pendingAction = part;
        }
        if (changed) RefreshViewsOfSameFlowline(false);
    }
    event.Skip();
}

// Scrolls by 10 pixels when the mouse is within 10 pixels of an edge or beyond it, as it can be
// while captured. In a window 200 wide, x = 5 scrolls left and x = 195 scrolls right. The repaint
// is only marked, and OnMouseMove does it once at its end.
void CBrevantoView::AutoScroll(wxPoint client) {
    const wxSize size = GetClientSize();
    int dx = 0, dy = 0;
    if (client.x < 10) dx = -10;
    if (client.x > size.x - 10) dx = 10;
    if (client.y < 10) dy = -10;
    if (client.y > size.y - 10) dy = 10;
    if ((dx || dy) && ScrollByDevice(dx, dy)) m_repaintMarked = true;
}

// Runs the drags in stages: a pending press becomes a drag mode once past the threshold, a running
// drag is then carried on by its mode, and a rubber band is considered only when no drag mode is
// set. Repaints asked for on the way are gathered in m_repaintMarked and done once.
void CBrevantoView::OnMouseMove(wxMouseEvent& event) {
    const wxPoint client = event.GetPosition();
    const POINT p = ToLogical(client);
    if (IsSimulating() || !m_flowline) {
        SetCursor(wxCursor(wxCURSOR_ARROW));
        UnsetToolTip();
        // Forgotten along with the tip, because UpdateTooltip returns early for an unchanged icon
        // and would otherwise not bring the tip back when the same icon is pointed at again.
        m_lastTooltip = nullptr;
        event.Skip();
        return;
    }
    const wxPoint screen = ClientToScreen(client);
    FlowViewHost* host = GetHost();
    // The mouse may be over another view while this one has the capture. Without a host only this
    // view's own rectangle can be tested.
    CBrevantoView* under =
        host ? host->list.FindViewAtPoint(screen) : (GetScreenRect().Contains(screen) ? this : nullptr);
    BVCommand* icon = nullptr;
    int part = 0;
    // Over another view the icon stays null, which also makes UpdateTooltip take this view's tip
    // away.
    if (under == this) icon = m_flowline->CommandAt(p.x, p.y, *this, part);
    // This view does not scroll while the mouse is over another one, since that other view is then
    // the place for the drop.
    if (event.LeftIsDown() && (under == this || !under) && (m_dragMode != 0 || m_banding)) AutoScroll(client);
    const bool moved =
        std::abs(client.x - m_mouseDown.x) > kDragThreshold || std::abs(client.y - m_mouseDown.y) > kDragThreshold;
    // Serves as the mark for leaving the cursor alone; it is not set as a cursor below.
    wxStockCursor cursor = wxCURSOR_NONE;
    if (m_dragMode == 0 && !m_banding) {
        if (m_pendingAction != 0 && event.LeftIsDown()) {
            if (moved) {
                m_dragMode = m_pendingAction;
                m_pendingAction = 0;
                static const wxStockCursor kCursors[] = {wxCURSOR_ARROW,  wxCURSOR_HAND,   wxCURSOR_SIZING,
                                                         wxCURSOR_SIZEWE, wxCURSOR_SIZENS, wxCURSOR_SIZENWSE};
                // The drag mode is the index, so the table must keep the order of modes 0 to 5;
                // the clamp keeps an unexpected part inside it.
                cursor = kCursors[std::clamp(m_dragMode, 0, 5)];
                // With the capture, moves and the release still arrive when the mouse is outside
                // the window. wxWidgets stacks captures, hence the test before taking one.
                if (!HasCapture()) CaptureMouse();
                m_flowline->SetFocusPart(nullptr, true);
                if (m_dragMode == 1) m_repaintMarked = true;
            }
        } else {
            // The sizing cursors match the ones kCursors gives the same parts, so the mouse shows
            // beforehand what a drag would do. An icon's body keeps the arrow and gets the hand
            // only when its drag starts.
            cursor = part == 2   ? wxCURSOR_SIZING
                     : part == 3 ? wxCURSOR_SIZEWE
                     : part == 4 ? wxCURSOR_SIZENS
                     : part == 5 ? wxCURSOR_SIZENWSE
                                 : wxCURSOR_ARROW;
        }
    } else if (m_dragMode == 1) {
        // Inside this window the view shows its own insert marker. Another view gets the point in
        // screen coordinates, because its client area and scroll position differ from this one's.
        if (GetClientRect().Contains(client))
            ShowMarkerAt(client, true);
        else if (under && under != this)
            under->DragOver(true, screen.x, screen.y);
    } else if (m_dragMode >= 2) {
        // Annotations follow the mouse move by move. As m_mouseDown is set to the current point at
        // the end of this branch, the distance is the one since the last move: a press at x = 100
        // dragged to 106 and then to 110 gives steps of 6 and 4 pixels, turned into logical units
        // by ToLogical.
        const POINT down = ToLogical(wxPoint(m_mouseDown.x, m_mouseDown.y));
        // The stamp of this batch goes with the one change made below, and the batch stays open
        // until the drawing size has been set.
        const std::uint32_t stamp = m_painter->BeginLayoutBatch(true);
        if (m_dragMode == 2)
            m_flowline->MoveSelectedAnnotations({p.x - down.x, p.y - down.y}, stamp);
        else if (m_dragMode == 3)
            m_flowline->ResizeSelectedAnnotations({p.x - down.x, 0}, stamp);
        else if (m_dragMode == 4)
            m_flowline->ResizeSelectedAnnotations({0, down.y - p.y}, stamp);
        else
            m_flowline->ResizeSelectedAnnotations({p.x - down.x, down.y - p.y}, stamp);
        m_mouseDown = {client.x, client.y};
        // The painter's layout no longer fits the changed annotations, so it is dropped before the
        // extent is asked for.
        InvalidateLayout();
        SetDrawingSizeFromExtent();
        m_painter->BeginLayoutBatch(false);
        m_repaintMarked = true;
    }
    // Starts the rubber band when the macro took the press as the start of a drag and no part is
    // being dragged. The drag mode and the band thus exclude each other.
    if (m_dragMode == 0 && !m_banding && m_flowline->IsDragging() && event.LeftIsDown() && moved) {
        m_banding = true;
        m_bandCorner = client;
        if (!HasCapture()) CaptureMouse();
    }
    if (m_banding) {
        m_bandCorner = client;
        // Named with its class because the view's own Refresh(bool) hides it. It repaints the
        // window without erasing, which replaces the band drawn at the last corner.
        wxWindow::Refresh(false, nullptr);
    }
    if (m_repaintMarked) {
        m_repaintMarked = false;
        RefreshViewsOfSameFlowline(false);
    }
    if (cursor != wxCURSOR_NONE) SetCursor(wxCursor(cursor));
    UpdateTooltip(icon);
    event.Skip();
}

// Selects what lies inside the band. The two corners are sorted first, as a band can be drawn in
// any direction: a press at (80, 60) released at (20, 90) gives the rectangle from (20, 60) to
// (80, 90). Sorting is done in client pixels and both corners are then converted together.
void CBrevantoView::FinishRubberBand() {
    m_banding = false;
    if (HasCapture()) ReleaseMouse();
    POINT corners[2] = {{std::min(m_mouseDown.x, m_bandCorner.x), std::min(m_mouseDown.y, m_bandCorner.y)},
                        {std::max(m_mouseDown.x, m_bandCorner.x), std::max(m_mouseDown.y, m_bandCorner.y)}};
    DeviceToLogical(corners, 2);
    if (m_flowline) m_flowline->SelectInRect(*this, BVRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    RefreshViewsOfSameFlowline(false);
}

// Ends a drag of icons in this view or over another one. A copy goes through the clipboard and
// replaces what it held, while a move hands the selection straight to the target macro. The caller
// makes sure that a macro is shown.
void CBrevantoView::FinishIconDrag(wxPoint client, bool copy) {
    HideMarker();
    m_flowline->SetFocusPart(this, true);
    BVFlowline* target = m_flowline;
    CBrevantoView* targetView = this;
    const wxPoint screen = ClientToScreen(client);
    FlowViewHost* host = GetHost();
    CBrevantoView* under = host ? host->list.FindViewAtPoint(screen) : nullptr;
    if (under && under != this) {
        // The other view's drag-over is ended even when it shows no macro; in that case the target
        // stays this view's own macro.
        under->DragOver(false, screen.x, screen.y);
        if (under->GetMacro()) {
            target = under->GetMacro();
            targetView = under;
        }
    }
    BVProject* project = GetProject();
    bool done = false;
    if (copy) {
        m_flowline->CopyToClipboard(*m_clipboard);
        UpdateClipboardMarks();
        m_flowline->ClearSelection();
        done = PasteInto(target);
    } else {
        // The place of the drop is the target macro's focused icon, not the mouse position.
        done = m_flowline->MoveSelectionAfter(target->GetFocusedCommand());
    }
    // A refused move or paste leaves the document as it was.
    if (!done) {
        RefreshViewsOfSameFlowline(false);
        return;
    }
    if (project) {
        // The modified mark and the undo step are set once for the whole drop, and only after the
        // change has been made.
        project->SetProgramModified(true, false);
        project->SaveUndoStep();
    }
    RefreshViewsOfSameFlowline(true);
    // The first refresh covers the views of the source macro only, so a different target macro
    // needs one of its own.
    if (targetView != this && target != m_flowline) targetView->RefreshViewsOfSameFlowline(true);
    SetDrawingSizeFromExtent();
}

void CBrevantoView::OnMouseUp(wxMouseEvent& event) {
    const wxPoint client = event.GetPosition();
    const POINT p = ToLogical(client);
    // Copied because m_dragMode is cleared before the macro's OnMouseUp, which still has to be
    // told whether a drag took place.
    const int mode = m_dragMode;
    if (!IsSimulating() && m_flowline) {
        if (mode != 0) {
            // The capture is given up first, as the drop may open an error box through PasteInto,
            // and that box needs the mouse.
            if (HasCapture()) ReleaseMouse();
            if (mode == 1) {
                FinishIconDrag(client, event.ControlDown());
            } else {
                // The annotations' new places and sizes are part of the program.
                Commit();
            }
            m_dragMode = 0;
        }
        if (m_banding) FinishRubberBand();
        if (m_flowline && m_flowline->OnMouseUp(mode != 0, p.x, p.y, *this, KeysOf(event)))
            RefreshViewsOfSameFlowline(false);
    }
    // Repeated outside the condition so that a drag does not stay half open when a simulation
    // started, or the macro went, while the button was down.
    m_dragMode = 0;
    m_banding = false;
    m_pendingAction = 0;
    if (HasCapture()) ReleaseMouse();
    event.Skip();
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is already
// gone, so nothing is released here. Dragged icons have not moved yet, as that happens only on
// release, so dropping the drag leaves them in place.
void CBrevantoView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragMode = 0;
    m_banding = false;
    m_pendingAction = 0;
    HideMarker();
}

// OnDoubleClick passes false for commit while a simulation runs. The size is then reset with a
// repaint that forces no relayout, and the modified mark and undo step are made here instead of by
// Commit.
void CBrevantoView::ResetAnnotationSize(BVCommand* icon, bool commit) {
    icon->SetAnnotationSize({0, 0});
    if (commit) {
        Commit();
        return;
    }
    RefreshViewsOfSameFlowline(false);
    SetDrawingSizeFromExtent();
    if (BVProject* project = GetProject()) {
        // Marked as modified too, so that closing the project asks to save the change.
        project->SetProgramModified(true, false);
        project->SaveUndoStep();
    }
}

void CBrevantoView::OnDoubleClick(wxMouseEvent& event) {
    if (!m_flowline) {
        event.Skip();
        return;
    }
    const POINT p = ToLogical(event.GetPosition());
    const bool shift = event.ShiftDown();
    if (IsSimulating()) {
        int part = 0;
        BVCommand* icon = m_flowline->CommandAt(p.x, p.y, *this, part);
        // The one edit a double click makes during a simulation: with Shift on an annotation, and
        // with nothing selected, its size is reset. Other double clicks get the message.
        if (!HasSelection() && icon && part == 2 && shift)
            ResetAnnotationSize(icon, false);
        else
            ShowMessageBoxId(flowtext::kSimulating);
        event.Skip();
        return;
    }
    m_flowline->OnClick(p.x, p.y, *this);
    BVCommand* target = nullptr;
    int part = 0;
    const auto& selection = m_flowline->GetSelection();
    // A single selected icon is the target even if the click hit something else. The part then
    // stays 0, so Shift cannot reset an annotation that was not hit. Without a selection the icon
    // at the point is taken.
    if (selection.size() == 1) {
        target = selection.front();
        int hitPart = 0;
        if (m_flowline->CommandAt(p.x, p.y, *this, hitPart) == target) part = hitPart;
    } else if (selection.empty()) {
        target = m_flowline->CommandAt(p.x, p.y, *this, part);
    }
    if (target) {
        if (part == 2 && shift) {
            ResetAnnotationSize(target, true);
        } else {
            const BVPoint point{p.x, p.y};
            EditCommand(target, &point, part);
        }
    } else if (p.y > GetDrawingOrigin(kViewFlowchart).y) {
        // Reached only without a target icon, and done only when the frame has given the view a
        // host.
        if (FlowViewHost* host = GetHost()) host->description.EditMacroDescription(m_flowline);
    }
    event.Skip();
}

void CBrevantoView::OnWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelRotation();
    // Zooms one step for each event, whatever the rotation, and ends here so that the same turn
    // does not scroll too.
    if (event.ControlDown()) {
        if (delta > 0)
            ExecuteCommand(flowcmd::kZoomIn);
        else if (delta < 0)
            ExecuteCommand(flowcmd::kZoomOut);
        return;
    }
    const bool horizontal = event.ShiftDown() || event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    if (horizontal && !HasHorizontalBar()) return;
    const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
    const int wheel = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const ScrollMetrics& m = GetScrollMetrics();
    const LONG line = horizontal ? m.lineDevice.cx : m.lineDevice.cy;
    const LONG page = horizontal ? m.pageDevice.cx : m.pageDevice.cy;
    // Turning the wheel towards the user gives a negative rotation and scrolls on: a rotation of
    // -120 at 3 lines with a line of 20 pixels gives 60. The multiplication comes before the
    // division so that whole lines are not lost in it.
    LONG amount = static_cast<LONG>(static_cast<long long>(-delta) * lines / wheel) * line;
    if (event.IsPageScroll()) amount = delta > 0 ? -page : page;
    // One event moves by a page at most, so no part of the drawing is jumped over: with a page of
    // 40 pixels, the 60 above becomes 40.
    amount = std::clamp(amount, -page, page);
    const bool moved = horizontal ? ScrollByDevice(amount, 0) : ScrollByDevice(0, amount);
    // Paints at once instead of waiting for the queue, so that fast turning shows each step.
    if (moved) Update();
}

// --- Keys ------------------------------------------------------------------------------------------

bool CBrevantoView::NavigateKey(int key) {
    if (!m_flowline) return false;
    BVCommand* first = m_flowline->GetFirstSelected();
    BVCommand* target = nullptr;
    if ((key == WXK_LEFT || key == WXK_RIGHT)) {
        // Branches lie side by side only in the flowchart kind, and a start icon is needed. False
        // means that the key had no use here.
        if (m_kind != kViewFlowchart || !first) return false;
        target = SiblingTarget(first, key == WXK_LEFT ? -1 : 1);
        if (!target) return true;
        EnsureCommandVisible(first, false, true);
    } else if (m_kind == kViewFlowchart && first) {
        target = key == WXK_UP ? UpTarget(first) : DownTarget(first);
        // True although nothing moved: the key was meant for the chart and had nowhere to go.
        if (!target) return true;
        EnsureCommandVisible(target, false, true);
    } else {
        // Used for the other view kinds, and for the flowchart while nothing is selected. Without
        // a selection Up starts from the last icon and Down from the first, and the walk goes
        // through the whole tree to the nearest selectable icon that IsCommandVisible accepts. The
        // selected icon itself is skipped, so the selection does move.
        BVFlowline* shown = m_flowline->GetVisibleFlowline();
        BVCommand* c = first;
        if (key == WXK_UP) {
            if (!c) c = shown->GetLastCommand();
            for (; c; c = GetPrevCommand(c, nullptr, kWalkAll))
                if (c != first && c->IsSelectable() && IsCommandVisible(c, false, false)) break;
        } else {
            if (!c) c = shown->GetFirstCommand();
            for (; c; c = GetNextCommand(c, nullptr, kWalkAll))
                if (c != first && c->IsSelectable() && IsCommandVisible(c, false, false)) break;
        }
        target = c;
        if (!target) return true;
        EnsureCommandVisible(target, false, true);
    }
    m_flowline->SelectCommand(target);
    RefreshViewsOfSameFlowline(false);
    return true;
}

void CBrevantoView::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Enter works with Shift as well, arrows only with no modifier. Other combinations are skipped
    // to the default handling.
    if (event.GetModifiers() == wxMOD_NONE || event.GetModifiers() == wxMOD_SHIFT) {
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            // With none or several icons selected Enter does nothing, but it is still used up.
            if (m_flowline && m_flowline->HasSingleSelection()) EditCommand(m_flowline->GetFirstSelected(), nullptr, 1);
            return;
        }
        if (event.GetModifiers() == wxMOD_NONE &&
            (key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN)) {
            NavigateKey(key);
            return;
        }
    }
    event.Skip();
}

// --- Editing an icon --------------------------------------------------------------------------------

bool CBrevantoView::EditCommand(BVCommand* icon, const BVPoint* point, int part) {
    if (!icon || !m_flowline) return false;
    // Asked before the tip is removed or a dialog opens, so that a refused edit leaves the view as
    // it was.
    if (m_flowline->RefuseEdit()) return false;
    // The icon's tip goes before its dialog opens: its text may change, and a tip shown when
    // the dialog closes would stay at the mouse.
    UpdateTooltip(nullptr);
    BVProject* project = GetProject();
    bool result = false;
    {
        // The macro scope lasts exactly as long as the dialog and has ended before the refresh and
        // the undo step below.
        BVMacroScope scope(project ? &project->GetVarManager() : nullptr, m_flowline);
        result = icon->Edit(project, point ? *point : BVPoint{});
    }
    if (result) {
        if (project) project->SetProgramModified(true, false);
        RefreshViewsOfSameFlowline(true);
        SetDrawingSizeFromExtent();
        if (project) project->SaveUndoStep();
    }
    // Done after a cancelled dialog too, and without forcing a relayout.
    RefreshViewsOfSameFlowline(false);
    return result;
}

// --- Context menu -------------------------------------------------------------------------------------

void CBrevantoView::OnContextMenuEvent(wxContextMenuEvent& event) {
    ShowContextMenu(event.GetPosition());
}

// Puts the menu together in a fixed order: find the point and settle the selection there, load the
// menu, set its items, record the hit, then let the macro choose the pop-up. For the keyboard the
// menu opens at the lower right corner of the first selected icon, and not at all without a
// selection.
void CBrevantoView::ShowContextMenu(wxPoint screen) {
    CloseDesktopAlert();
    if (!m_flowline) return;
    POINT p{};
    wxPoint client;
    if (screen == wxDefaultPosition || (screen.x == -1 && screen.y == -1)) {
        BVCommand* first = m_flowline->GetFirstSelected();
        if (!first) return;
        if (BVProject* project = GetProject()) project->SelectCommandInView(first, 0, m_flowline, true);
        // A long macro may be laid out only part of the way down, and the icon's rectangle is
        // needed even if it lies below that part.
        EnsureCompleteLayout();
        const RECT r = m_painter->GetIconRect(first);
        p = {r.right, r.bottom};
        client = ToClient(p);
    } else {
        client = ScreenToClient(screen);
        p = ToLogical(client);
        // Passed without key bits, so a right click selects as a plain click does, whichever keys
        // are held.
        if (m_flowline->OnMouseDown(p.x, p.y, *this, 0)) RefreshViewsOfSameFlowline(false);
        // A right click never starts a drag or a rubber band.
        m_flowline->OnMouseUp(true, p.x, p.y, *this, 0);
        m_pendingAction = 0;
    }
    auto module = plat::ui::GetResourceModule();
    // The language archive's menu is preferred. The built-in one steps in when there is no module,
    // when it lacks the template or when loading gives nothing.
    std::unique_ptr<wxMenu> bar(module && module->HasTemplate(kContextMenu) ? module->LoadMenu(kContextMenu) : nullptr);
    if (!bar) bar.reset(BuildDefaultContextMenu());
    if (bar->GetMenuItemCount() < 1) return;
    wxMenu* popup = bar->FindItemByPosition(0)->GetSubMenu();
    if (!popup) return;
    WxMenuItems items(*popup);
    const bool simulating = IsSimulating();
    if (simulating) {
        for (UINT id : {flowcmd::kCutMenu, flowcmd::kCopyMenu, flowcmd::kPasteMenu, flowcmd::kDeleteMenu,
                        flowcmd::kCustomCode, flowcmd::kEditIconMenu})
            items.Enable(static_cast<int>(id), false);
        BVProject* project = GetProject();
        // Breakpoints can be toggled during a simulation unless in-circuit debugging is running
        // unpaused: paused, or simulated in software, the item is enabled.
        items.Enable(static_cast<int>(flowcmd::kBreakpointMenu),
                     project && (project->IsSimulationPaused() || !project->IsInCircuitDebugging()));
    } else if (!ClipboardHasIcons()) {
        items.Enable(static_cast<int>(flowcmd::kPasteMenu), false);
    }
    // Recorded before the menu appears because the breakpoint and bookmark commands read it when
    // they are chosen, with the mouse by then over the menu.
    m_hit.Clear();
    EnsureCompleteLayout();
    m_painter->HitTestPoint(m_hit, m_flowline->GetVisibleFlowline(), p, false);
    // A false result means that the icon pop-up does not apply, and the second one is taken if the
    // menu has it.
    if (!m_flowline->UpdateContextMenu(p.x, p.y, this, items) && bar->GetMenuItemCount() > 1)
        popup = bar->FindItemByPosition(1)->GetSubMenu();
    m_lastMenuPopup = popup == bar->FindItemByPosition(0)->GetSubMenu() ? 0 : 1;
    // A submenu of the loaded bar is no top-level menu: pop up a copy, whose commands come here.
    std::unique_ptr<wxMenu> shown(plat::ui::CopyMenu(*popup));
    if (m_menuShowHook) {
        // The hook may use the menu only during the call, as the copy is destroyed on return.
        m_menuShowHook(*shown);
        return;
    }
    // PopupMenu returns only once the menu has closed, so the copy lives for as long as it is
    // shown.
    PopupMenu(shown.get(), client);
}

void CBrevantoView::OnMenu(wxCommandEvent& event) {
    // Compared as a raw window id, before the id is translated to a command number.
    if (event.GetId() == static_cast<int>(flowcmd::kDeferredUpdate)) {
        OnDeferredUpdate();
        return;
    }
    const UINT command = plat::ui::CommandOf(event.GetId());
    // A command this view does not have is skipped, so that the frame can handle it.
    if (command == 0 || !ExecuteCommand(command)) event.Skip();
}

// --- Commands -------------------------------------------------------------------------------------

void CBrevantoView::ZoomCommand(UINT command) {
    int value = m_zoomValue;
    switch (command) {
        case flowcmd::kZoom100:
            value = 100;
            break;
        case flowcmd::kZoom75:
            value = 75;
            break;
        case flowcmd::kZoom50:
            value = 50;
            break;
        case flowcmd::kZoom25:
            value = 25;
            break;
        case flowcmd::kZoomIn:
            value = ZoomInStep(value);
            break;
        case flowcmd::kZoomOut:
            value = ZoomOutStep(value);
            break;
        case flowcmd::kZoomFit:
        case flowcmd::kZoomFitWidth: {
            // Fitting needs the window's present size and the size of the whole drawing. A partial
            // layout gives only an estimate of the latter, so it is completed first.
            if (wxWindow* parent = GetParent()) parent->Layout();
            EnsureWholeDrawingSize();
            const double factor = command == flowcmd::kZoomFit ? ZoomToFit() : ZoomToFitWidth();
            // Only the value for display and stepping is cut to a whole number: a fit of 66.7
            // units is noted as 66.
            m_zoomValue = static_cast<int>(factor / kZoomUnit);
            ShowZoomStatus();
            return;
        }
        default:
            break;
    }
    if (value != m_zoomValue) {
        m_zoomValue = value;
        ApplyZoomFactor(value * kZoomUnit);
        m_pendingUpdates |= 1;
    }
    ShowZoomStatus();
}

// The caller has checked that a macro is shown. The first selected icon decides for all: if its
// annotation is shown and the second one's is hidden, both end up hidden.
void CBrevantoView::SetAnnotationFlags(UINT command) {
    CloseDesktopAlert();
    BVCommand* first = m_flowline->GetFirstSelected();
    if (!first) return;
    if (command == flowcmd::kShowAnnotation) {
        const bool shown = !first->GetFlag(kFlagAnnotationShown, 0);
        for (BVCommand* icon : m_flowline->GetSelection()) icon->SetFlag(kFlagAnnotationShown, shown, 0);
    } else {
        // Relies on the three mode commands having consecutive numbers, giving modes 0, 1 and 2.
        const int mode = static_cast<int>(command - flowcmd::kAnnotationMode0);
        for (BVCommand* icon : m_flowline->GetSelection()) icon->SetAnnotationMode(mode);
    }
    // Stored with the program: marked, with an undo step.
    Commit();
}

bool CBrevantoView::PasteInto(BVFlowline* target) {
    BVProject* project = GetProject();
    try {
        return target->PasteFromClipboard(*m_clipboard, project ? &project->GetVarManager() : nullptr);
    } catch (const std::exception&) {
        ShowUnexpectedErrorBox();
        return false;
    }
}

// The first switch holds what works without a macro in the view, the second what needs one. True
// means that the command belongs to this view, even if it did nothing, for example during a
// simulation or without a selection; false lets OnMenu pass it on.
bool CBrevantoView::ExecuteCommand(UINT command) {
    using namespace flowcmd;
    switch (command) {
        case kZoom100:
        case kZoom75:
        case kZoom50:
        case kZoom25:
        case kZoomIn:
        case kZoomOut:
        case kZoomFit:
        case kZoomFitWidth:
            ZoomCommand(command);
            return true;
        // Only shows the zoom value; it is claimed so that it does not travel further.
        case kZoomDisplay:
            return true;
        case kPrint:
            Print(true);
            return true;
        case kPrintDirect:
            Print(false);
            return true;
        case kPrintPreview:
            PrintPreview();
            return true;
        case kExportBitmap:
            ExportImage(false);
            return true;
        case kExportJpeg:
            ExportImage(true);
            return true;
        default:
            break;
    }
    if (!m_flowline) return false;
    const bool simulating = IsSimulating();
    switch (command) {
        case kCopy:
        case kCopyMenu:
            if (!simulating && HasSelection()) m_flowline->CopyToClipboard(*m_clipboard);
            UpdateClipboardMarks();
            return true;
        case kCut:
        case kCutMenu:
            if (simulating || !HasSelection()) return true;
            // The copy has to come before the deletion, which takes the selected icons out of the
            // macro.
            m_flowline->CopyToClipboard(*m_clipboard);
            UpdateClipboardMarks();
            if (m_flowline->DeleteSelected()) Commit();
            return true;
        case kPaste:
        case kPasteMenu:
            if (simulating) return true;
            m_flowline->ClearSelection();
            // A refused paste (locked macro, no icons on the clipboard) changes nothing.
            if (PasteInto(m_flowline))
                Commit();
            else
                RefreshViewsOfSameFlowline(false);
            return true;
        case kDelete:
        case kDeleteMenu: {
            if (simulating) return true;
            FlowViewHost* host = GetHost();
            // A selection in the panel that has the focus comes first, so that the key does not
            // delete icons while the user is working there.
            if (host && host->panel.PanelHasFocusedSelection()) {
                host->panel.DeletePanelSelection();
                return true;
            }
            if (HasSelection() && m_flowline->DeleteSelected()) Commit();
            return true;
        }
        case kEditIcon:
        case kEditIconMenu:
        case kEditIconPart2:
            CloseDesktopAlert();
            if (!simulating && m_flowline->HasSingleSelection())
                EditCommand(m_flowline->GetFirstSelected(), nullptr, command == kEditIconPart2 ? 2 : 1);
            return true;
        case kCustomCode: {
            CloseDesktopAlert();
            BVCommand* icon = m_flowline->GetFirstSelected();
            if (!icon || simulating) return true;
            const bool was = icon->IsCustomCodeOn();
            // Switched on before the dialog opens so that the icon is edited as one with custom
            // code. A cancelled or refused edit puts the earlier state back, which leaves custom
            // code on if it was on already.
            icon->SetCustomCode(true);
            if (!EditCommand(icon, nullptr, 1)) icon->SetCustomCode(was);
            return true;
        }
        case kDisable: {
            CloseDesktopAlert();
            BVCommand* first = m_flowline->GetFirstSelected();
            if (!first) return true;
            // Taken from the first icon and given to all, so a mixed selection becomes uniform.
            const bool state = !first->GetFlag(kFlagDisabled, 0);
            for (BVCommand* icon : m_flowline->GetSelection()) icon->SetFlag(kFlagDisabled, state, 0);
            Commit();
            RefreshViewsOfSameFlowline(false);
            return true;
        }
        case kBreakpoint:
        case kBreakpointMenu:
            m_flowline->ToggleBreakpoints(m_hit);
            if (FlowViewHost* host = GetHost()) host->explorer.InvalidateExplorer();
            RefreshViewsOfSameFlowline(false);
            return true;
        case kBookmark:
            m_flowline->ToggleBookmarks(m_hit);
            if (FlowViewHost* host = GetHost()) host->explorer.InvalidateExplorer();
            RefreshViewsOfSameFlowline(false);
            return true;
        case kNextBookmark:
        case kNextBookmarkMenu:
        case kPrevBookmark:
        case kPrevBookmarkMenu: {
            CBrevantoDoc* doc = GetDocument();
            if (!doc) return true;
            const bool back = command == kPrevBookmark || command == kPrevBookmarkMenu;
            if (BVCommand* found = doc->FindCommandByFlag(m_flowline->GetFirstSelected(), kFlagBookmark, true, back)) {
                // Cleared only after a bookmark was found, so a search without a result keeps the
                // selection.
                m_flowline->ClearSelection();
                doc->GoToCommand(nullptr, found);
            }
            return true;
        }
        case kShowAnnotation:
        case kAnnotationMode0:
        case kAnnotationMode1:
        case kAnnotationMode2:
            SetAnnotationFlags(command);
            return true;
        default:
            return false;
    }
}

// Edit commands mostly require the focus here, so that menu and toolbar do not offer the chart's
// selection while another window is in use. The context menu's own numbers for cut, copy, paste,
// delete, edit and breakpoint have no case; ShowContextMenu deals with those.
bool CBrevantoView::UpdateCommand(UINT command, plat::ui::CmdUI& ui) {
    using namespace flowcmd;
    const bool simulating = IsSimulating();
    const bool focused = IsFocusedView();
    const bool selected = HasSelection();
    BVCommand* first = m_flowline ? m_flowline->GetFirstSelected() : nullptr;
    const bool single = m_flowline && m_flowline->HasSingleSelection();
    // An icon with custom code counts as mode 1 when its stored mode is 0, in line with mode 0
    // being disabled for such icons below.
    auto effectiveMode = [](BVCommand* icon) {
        const int mode = icon->GetAnnotationMode();
        return icon->IsCustomCodeOn() && mode == 0 ? 1 : mode;
    };
    switch (command) {
        case kZoom100:
            ui.Enable();
            ui.SetCheck(m_zoomValue == 100);
            return true;
        case kZoom75:
            ui.Enable();
            ui.SetCheck(m_zoomValue == 75);
            return true;
        case kZoom50:
            ui.Enable();
            ui.SetCheck(m_zoomValue == 50);
            return true;
        case kZoom25:
            ui.Enable();
            ui.SetCheck(m_zoomValue == 25);
            return true;
        case kZoomIn:
            ui.Enable(CanZoomIn(m_zoomValue));
            return true;
        case kZoomOut:
            ui.Enable(CanZoomOut(m_zoomValue));
            return true;
        case kZoomDisplay:
            ui.Enable();
            ui.SetText(
                wxString(FormatMessageText(LoadNumberedText(flowtext::kZoomStatus), {std::to_wstring(m_zoomValue)})));
            return true;
        case kZoomFit:
        case kZoomFitWidth:
            ui.Enable();
            return true;
        case kExportBitmap:
        case kExportJpeg:
            ui.Enable(!simulating);
            return true;
        case kCopy:
        case kCut:
            ui.Enable(!simulating && focused && selected);
            return true;
        case kPaste:
            // Uses the remembered answer, since updates come often and asking the system clipboard
            // is slow. UpdateClipboardMarks keeps it current.
            ui.Enable(!simulating && focused && m_clipboardMarks);
            return true;
        case kDelete: {
            FlowViewHost* host = GetHost();
            ui.Enable(!simulating && ((host && host->panel.PanelHasFocusedSelection()) || (focused && selected)));
            return true;
        }
        case kEditIcon:
        case kEditIconPart2:
            ui.Enable(single && !simulating);
            return true;
        case kCustomCode:
            // The icon's code is not changed while the program runs.
            ui.Enable(single && !simulating);
            return true;
        case kDisable:
            ui.Enable(first != nullptr);
            ui.SetCheck(first && first->GetFlag(kFlagDisabled, 0));
            return true;
        case kBreakpoint: {
            BVCommand* current = nullptr;
            if (simulating) {
                CBrevantoDoc* doc = GetDocument();
                current = doc ? doc->GetCurrentSimCommand() : nullptr;
                // During a simulation the command depends on the icon the program has stopped at,
                // not on the selection or the focus, and is enabled only while paused.
                ui.Enable(current && current->IsSelectable() && GetProject()->IsSimulationPaused());
            } else {
                ui.Enable(focused && selected);
            }
            return true;
        }
        case kBookmark:
            ui.Enable(focused && selected);
            return true;
        case kNextBookmark:
        case kPrevBookmark:
            ui.Enable();
            return true;
        case kShowAnnotation:
            ui.Enable(focused && selected);
            ui.SetCheck(focused && first && first->GetFlag(kFlagAnnotationShown, 0));
            return true;
        case kAnnotationMode0:
            ui.Enable(focused && first && !first->GetFlag(kFlagCustomCode, 0));
            ui.SetCheck(focused && first && effectiveMode(first) == 0);
            return true;
        case kAnnotationMode1:
        case kAnnotationMode2: {
            const int mode = static_cast<int>(command - kAnnotationMode0);
            ui.Enable(focused && selected);
            ui.SetCheck(focused && first && effectiveMode(first) == mode);
            return true;
        }
        default:
            return false;
    }
}

void CBrevantoView::UpdateTooltip(BVCommand* icon) {
    // Keeps the tip steady while the mouse moves within one icon. It also means that changed text
    // for the same icon shows only after a call with null, which EditCommand makes before its
    // dialog.
    if (icon == m_lastTooltip) return;
    m_lastTooltip = icon;
    if (!icon) {
        m_tooltipText.clear();
        UnsetToolTip();
        return;
    }
    LONG mode = GetModelOptions().GetTooltipMode();
    // A negative option leaves the choice to each icon: with -1, an icon in annotation mode 2
    // shows its text for mode 2, whereas an option of 0 shows the text for mode 0 on every icon.
    if (mode < 0) mode = icon->GetAnnotationMode();
    m_tooltipText = MakeTooltipText(icon->GetAnnotationText(static_cast<int>(mode)));
    SetToolTip(wxString(m_tooltipText));
}

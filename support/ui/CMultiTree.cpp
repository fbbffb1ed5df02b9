/*
 * Turns mouse and key input into selection and caret changes on top of the generic wx tree. In
 * multi-select mode, requests meet in SetItemStateEx, which asks the parent, sets the mark through
 * MarkSelected and then reports the change. The caret is the base control's m_current, moved apart
 * from the marks. m_press names the gesture running between button down and button up, and decides
 * which handler owns motion, release and lost capture. VisibleItems supplies the order that
 * ranges, select-all and the rubber band work on, so items in collapsed branches take no part.
 */
#include "support/ui/CMultiTree.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <cstdlib>

CMultiTree::CMultiTree() {
    Init();
}

CMultiTree::CMultiTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

// Makes this window the timer's owner, so ticks arrive at the OnBandTimer handler bound in Create.
void CMultiTree::Init() {
    m_bandTimer.SetOwner(this);
}

bool CMultiTree::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    // The tree asks for every key.
    if (!wxTreeCtrl::Create(parent, id, pos, size, style | wxTR_MULTIPLE | wxWANTS_CHARS)) return false;
    // Handlers bound at run time are tried before the base control's event table, so a handler
    // that returns without Skip keeps the event from the base. The gestures rely on this:
    // otherwise the base control would apply its own selection to the same click.
    Bind(wxEVT_LEFT_DOWN, &CMultiTree::OnButtonDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CMultiTree::OnButtonDown, this);
    Bind(wxEVT_MOTION, &CMultiTree::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CMultiTree::OnButtonUp, this);
    Bind(wxEVT_RIGHT_UP, &CMultiTree::OnButtonUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMultiTree::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CMultiTree::OnKeyDown, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSING, &CMultiTree::OnCollapsing, this);
    // The events made by Notify pass through this handler too. m_internal is zero at that point,
    // so they are skipped on to the parent, while those the base raises inside MarkSelected stop
    // here.
    Bind(wxEVT_TREE_SEL_CHANGING, &CMultiTree::OnOwnSelection, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CMultiTree::OnOwnSelection, this);
    Bind(wxEVT_PAINT, &CMultiTree::OnPaintWithBand, this);
    Bind(wxEVT_TIMER, &CMultiTree::OnBandTimer, this);
    return true;
}

// --- visible order --------------------------------------------------------------------------

wxTreeItemId CMultiTree::GetFirstVisibleInOrder() const {
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return {};
    // With a hidden root the order starts at its first child; the id is invalid when the root has
    // no children.
    if (!HasFlag(wxTR_HIDE_ROOT)) return root;
    wxTreeItemIdValue cookie;
    return GetFirstChild(root, cookie);
}

// Steps in preorder: the first child of an expanded item, otherwise the next sibling of the item
// or of its nearest ancestor that has one.
wxTreeItemId CMultiTree::GetNextVisibleInOrder(const wxTreeItemId& item) const {
    if (!item.IsOk()) return {};
    if (ItemHasChildren(item) && IsExpanded(item)) {
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = GetFirstChild(item, cookie);
        if (child.IsOk()) return child;
    }
    // From the last child of A, where B follows A, the climb goes to A and returns B. After the
    // last item it runs past the root and gives an invalid id.
    for (wxTreeItemId at = item; at.IsOk(); at = GetItemParent(at)) {
        const wxTreeItemId next = GetNextSibling(at);
        if (next.IsOk()) return next;
    }
    return {};
}

// Children are taken by the control's cookies: its step to a next sibling scans the siblings.
std::vector<wxTreeItemId> CMultiTree::VisibleItems() const {
    std::vector<wxTreeItemId> items;
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return items;
    struct Level {
        wxTreeItemId parent;
        wxTreeItemIdValue cookie;
        wxTreeItemId child;
    };
    // An explicit stack replaces recursion: a level holds its parent, the cookie of the
    // enumeration and the child to be handled next.
    std::vector<Level> stack;
    auto enter = [&](const wxTreeItemId& parent) {
        Level level{parent, nullptr, {}};
        level.child = GetFirstChild(parent, level.cookie);
        stack.push_back(level);
    };
    if (HasFlag(wxTR_HIDE_ROOT)) {
        enter(root);
    } else {
        items.push_back(root);
        if (ItemHasChildren(root) && IsExpanded(root)) enter(root);
    }
    while (!stack.empty()) {
        Level& top = stack.back();
        // This level has no more children, so the walk goes on with the parent's level, whose
        // child was already advanced.
        if (!top.child.IsOk()) {
            stack.pop_back();
            continue;
        }
        // The child is copied and the level advanced before enter is called, because its push_back
        // can move the stack's storage and leave top dangling.
        const wxTreeItemId item = top.child;
        top.child = GetNextChild(top.parent, top.cookie);
        items.push_back(item);
        if (ItemHasChildren(item) && IsExpanded(item)) enter(item);
    }
    return items;
}

// Walks the list from the start, so the cost grows with the number of shown items. The first item,
// and an item that is not shown, give an invalid id.
wxTreeItemId CMultiTree::GetPrevVisibleInOrder(const wxTreeItemId& item) const {
    wxTreeItemId prev;
    for (const wxTreeItemId& at : VisibleItems()) {
        if (at == item) return prev;
        prev = at;
    }
    return {};
}

// --- state --------------------------------------------------------------------------------

void CMultiTree::OnOwnSelection(wxTreeEvent& event) {
    // The base control's own selection events while we set marks are not the parent's.
    if (m_internal) return;
    event.Skip();
}

// Borrows the base control's SelectItem for the mark, then puts back what that call may change
// besides: both current-item pointers and the scroll position. An item already in the wanted state
// is left alone.
void CMultiTree::MarkSelected(const wxTreeItemId& item, bool select) {
    if (!item.IsOk() || IsSelected(item) == select) return;
    // A counter instead of a flag, so nested use stays quiet until the outermost level is done.
    ++m_internal;
    wxGenericTreeItem* const current = m_current;
    wxGenericTreeItem* const keyCurrent = m_key_current;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    wxTreeCtrl::SelectItem(item, select);
    m_current = current;
    m_key_current = keyCurrent;
    int nx = 0, ny = 0;
    GetViewStart(&nx, &ny);
    // Without this a range or select-all could scroll the view as it marks items out of sight.
    if (nx != x || ny != y) Scroll(x, y);
    --m_internal;
    Refresh();
}

void CMultiTree::SetCaretItem(const wxTreeItemId& item) {
    // The base control's SetFocusedItem selects as well: the caret is set on its own here.
    auto* const target = static_cast<wxGenericTreeItem*>(item.GetID());
    // Nothing is sent to the parent when the caret moves; an unchanged caret also saves the
    // repaint.
    if (m_current == target) return;
    m_current = target;
    m_key_current = target;
    Refresh();
}

void CMultiTree::ClearCaret() {
    if (!m_current) return;
    m_current = nullptr;
    m_key_current = nullptr;
    Refresh();
}

// Sends one selection event synchronously and returns whether the handler allowed it. m_notifying
// is true while the handler runs, which IsNotifying reports to code called from there.
bool CMultiTree::Notify(wxEventType type, const wxTreeItemId& item, bool selecting) {
    wxTreeEvent event(type, this);
    if (selecting)
        event.SetItem(item);
    else
        event.SetOldItem(item);
    m_notifying = true;
    GetEventHandler()->ProcessEvent(event);
    m_notifying = false;
    return event.IsAllowed();
}

// Applies the bits named in mask through the base control's own calls and leaves the others as
// they are. In multi-select mode SetItemStateEx has already taken out the selection and focus
// bits, so bold, drop highlight and expansion remain.
bool CMultiTree::SetNativeState(const wxTreeItemId& item, UINT state, UINT mask) {
    if (mask & TVIS_SELECTED) wxTreeCtrl::SelectItem(item, (state & TVIS_SELECTED) != 0);
    if (mask & TVIS_BOLD) SetItemBold(item, (state & TVIS_BOLD) != 0);
    if (mask & TVIS_DROPHILITED) SetItemDropHighlight(item, (state & TVIS_DROPHILITED) != 0);
    if (mask & TVIS_EXPANDED) {
        if (state & TVIS_EXPANDED)
            Expand(item);
        else
            Collapse(item);
    }
    if ((mask & TVIS_FOCUSED) && (state & TVIS_FOCUSED)) SetFocusedItem(item);
    return true;
}

// mask names the bits to change and state gives their new values. The caret is handled first, then
// the selection, then the rest. Returns false for an invalid item or a vetoed selection; after a
// veto a caret move already made stays and the remaining bits are not applied. Example: state and
// mask 0x0003 on a selected item move the caret, reduce the mask to 0x0002 and then to 0, and
// return true without an event.
bool CMultiTree::SetItemStateEx(const wxTreeItemId& item, UINT state, UINT mask) {
    if (!item.IsOk()) return false;
    if (!m_multiSelect) return SetNativeState(item, state, mask);
    const wxTreeItemId caret = GetCaret();
    const bool caretSelected = caret.IsOk() && IsSelected(caret);
    UINT s = state & ~TVIS_FOCUSED;
    UINT m = mask & ~TVIS_FOCUSED;
    if (mask & TVIS_FOCUSED) {
        if (state & TVIS_FOCUSED) {
            // The old caret keeps its selection.
            if (item != caret && caretSelected) ClearCaret();
            SetCaretItem(item);
        } else if (item == caret) {
            ClearCaret();
        }
        // Moving the caret never selects nor deselects here: a request that the item already
        // satisfies is dropped.
        if ((m & TVIS_SELECTED) && ((s & TVIS_SELECTED) != 0) == IsSelected(item)) m &= ~TVIS_SELECTED;
    }
    if (!m) return true;
    // Without TVIS_FOCUSED in the mask, a request for the state the item already has still sends
    // both events. That is why the loops over items compare IsSelected before they call.
    if (m & TVIS_SELECTED) {
        const bool select = (s & TVIS_SELECTED) != 0;
        // The parent is asked before the mark changes and told after it, so a handler of the
        // second event reads the new state.
        if (!Notify(wxEVT_TREE_SEL_CHANGING, item, select)) return false;
        MarkSelected(item, select);
        Notify(wxEVT_TREE_SEL_CHANGED, item, select);
        // The selection is settled; clearing its bit keeps SetNativeState from selecting a second
        // time through the base control.
        s &= ~TVIS_SELECTED;
        m &= ~TVIS_SELECTED;
    }
    if (!m) return true;
    return SetNativeState(item, s, m);
}

// Bits outside mask stay 0 in the result. For an unselected caret, mask 0x0003 gives 0x0001.
UINT CMultiTree::GetItemStateEx(const wxTreeItemId& item, UINT mask) const {
    if (!item.IsOk()) return 0;
    UINT state = 0;
    if ((mask & TVIS_SELECTED) && IsSelected(item)) state |= TVIS_SELECTED;
    if ((mask & TVIS_BOLD) && IsBold(item)) state |= TVIS_BOLD;
    if ((mask & TVIS_EXPANDED) && IsExpanded(item)) state |= TVIS_EXPANDED;
    if ((mask & TVIS_FOCUSED) && item == GetCaret()) state |= TVIS_FOCUSED;
    return state;
}

wxTreeItemId CMultiTree::GetFirstSelectedItem() const {
    // With multi-selection off the caret stands for the selection.
    if (!m_multiSelect) return GetCaret();
    for (const wxTreeItemId& at : VisibleItems())
        if (IsSelected(at)) return at;
    return {};
}

// Searches strictly after item, so passing the last result back in continues the walk. An invalid
// item ends it at once.
wxTreeItemId CMultiTree::GetNextSelectedItem(const wxTreeItemId& item) const {
    for (wxTreeItemId at = GetNextVisibleInOrder(item); at.IsOk(); at = GetNextVisibleInOrder(at))
        if (IsSelected(at)) return at;
    return {};
}

void CMultiTree::GetSelectedItems(std::vector<wxTreeItemId>& list) const {
    list.clear();
    if (!m_multiSelect) {
        // Starts from the caret and adds marked items that follow it in the visible order.
        if (const wxTreeItemId caret = GetCaret(); caret.IsOk()) {
            list.push_back(caret);
            for (wxTreeItemId at = GetNextSelectedItem(caret); at.IsOk(); at = GetNextSelectedItem(at))
                list.push_back(at);
        }
        return;
    }
    for (const wxTreeItemId& at : VisibleItems())
        if (IsSelected(at)) list.push_back(at);
}

// Builds the whole list to count it; keep the result instead of calling this in a loop.
size_t CMultiTree::GetSelectedCount() const {
    std::vector<wxTreeItemId> list;
    GetSelectedItems(list);
    return list.size();
}

void CMultiTree::SelectItem(const wxTreeItemId& item, bool select) {
    if (!m_multiSelect) {
        if (item.IsOk()) wxTreeCtrl::SelectItem(item, select);
        return;
    }
    // An invalid item means select nothing, whatever the value of select.
    if (!item.IsOk()) {
        SelectAll(false);
        return;
    }
    if (select)
        SetItemStateEx(item, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
    else
        SetItemStateEx(item, 0, TVIS_SELECTED);
}

// In single-select mode focus and selection are one, so this selects the item. In multi-select
// mode an invalid item clears the focus bit of the present caret.
void CMultiTree::FocusItem(const wxTreeItemId& item) {
    if (!m_multiSelect) {
        SelectItem(item);
        return;
    }
    if (item.IsOk())
        SetItemStateEx(item, TVIS_FOCUSED, TVIS_FOCUSED);
    else if (const wxTreeItemId caret = GetCaret(); caret.IsOk())
        SetItemStateEx(caret, 0, TVIS_FOCUSED);
}

// Switches the mode and returns the previous one. Going to single selection keeps the caret's item
// selected if it was, and otherwise leaves no shown item selected unless the parent vetoes.
bool CMultiTree::SetMultiSelect(bool multi) {
    const bool previous = m_multiSelect;
    if (multi == previous) return previous;
    if (!multi) {
        const wxTreeItemId caret = GetCaret();
        const bool keep = caret.IsOk() && IsSelected(caret);
        // Runs while m_multiSelect is still true, so the deselections take the announced path and
        // the parent hears of them.
        SelectAllExcept(false, keep ? caret : wxTreeItemId());
        m_multiSelect = false;
        SetWindowStyleFlag(GetWindowStyleFlag() & ~wxTR_MULTIPLE);
        if (keep) {
            // The remaining marks are cleared quietly, then the base control selects the caret
            // from a blank state. That last call runs with m_internal lowered again, so its events
            // reach the parent.
            ++m_internal;
            wxTreeCtrl::UnselectAll();
            --m_internal;
            wxTreeCtrl::SelectItem(caret);
        }
    } else {
        m_multiSelect = true;
        SetWindowStyleFlag(GetWindowStyleFlag() | wxTR_MULTIPLE);
    }
    Refresh();
    return previous;
}

void CMultiTree::SelectAll(bool select) {
    SelectAllExcept(select, wxTreeItemId());
}

// Works on a list taken beforehand and calls only for items whose mark differs, so unchanged items
// raise no events. A vetoed item keeps its mark and the loop goes on.
void CMultiTree::SelectAllExcept(bool select, const wxTreeItemId& except) {
    for (const wxTreeItemId& at : VisibleItems())
        if (at != except && IsSelected(at) != select) SetItemStateEx(at, select ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

// Selects the shown items between a and b, both included, in either order. With items A B C D E, a
// = D and b = B, first becomes 1 and last 3, so B, C and D are selected. If neither end is shown
// nothing is inside, and deselectOthers then clears the visible selection.
void CMultiTree::SelectRange(const wxTreeItemId& a, const wxTreeItemId& b, bool deselectOthers) {
    const std::vector<wxTreeItemId> items = VisibleItems();
    // From whichever of a and b comes first through the other (to the end when it is not shown).
    size_t first = items.size(), last = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        if (first == items.size() && (items[i] == a || items[i] == b)) {
            first = i;
            // A range of one item ends where it starts; no later item would match the other end.
            if (a == b) last = i;
        } else if (first != items.size() && (items[i] == (items[first] == a ? b : a))) {
            last = i;
            break;
        }
    }
    // One end was found and the other is not shown, so the range runs to the last item.
    if (first != items.size() && last == items.size()) last = items.size() - 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const bool inside = first != items.size() && i >= first && i <= last;
        if (inside && !IsSelected(items[i]))
            SetItemStateEx(items[i], TVIS_SELECTED, TVIS_SELECTED);
        else if (!inside && deselectOthers && IsSelected(items[i]))
            SetItemStateEx(items[i], 0, TVIS_SELECTED);
    }
}

// Visits the direct children and, when recursive, descends into expanded ones; children of a
// collapsed child are not touched. A caret that already has the wanted state does not count as
// changed.
bool CMultiTree::SelectChildren(const wxTreeItemId& item, bool select, bool recursive) {
    bool caretChanged = false;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        if (IsSelected(child) != select) {
            if (child == GetCaret()) caretChanged = true;
            SetItemStateEx(child, select ? TVIS_SELECTED : 0, TVIS_SELECTED);
        }
        if (recursive && IsExpanded(child) && SelectChildren(child, select, true)) caretChanged = true;
    }
    return caretChanged;
}

// --- mouse ----------------------------------------------------------------------------------

bool CMultiTree::BeyondDragDistance(const wxPoint& point) const {
    int dx = wxSystemSettings::GetMetric(wxSYS_DRAG_X, this);
    int dy = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this);
    // wx gives a negative metric when the platform has none; 4 pixels then stand in.
    if (dx <= 0) dx = 4;
    if (dy <= 0) dy = 4;
    // The metric is the full width of a box centred on the press, hence the half. With 4, a move
    // of 2 pixels is still a click and one of 3 is a drag.
    return std::abs(point.x - m_pressPoint.x) > dx / 2 || std::abs(point.y - m_pressPoint.y) > dy / 2;
}

// A command event travels up the window parents, so a dialog can handle it by this control's id.
void CMultiTree::SendClick(bool right) {
    wxCommandEvent event(right ? wxEVT_COMMAND_RIGHT_CLICK : wxEVT_COMMAND_LEFT_CLICK, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

// Decides what the press begins. The base control gets presses on expand buttons and state icons;
// a press on an item or on empty space starts a gesture here, and motion and release finish it.
void CMultiTree::OnButtonDown(wxMouseEvent& event) {
    // A press handed to the base control ends with its release, which may never come here.
    if (m_press == Press::Default) m_press = Press::None;
    // While a gesture runs, a press of the other button does not start a second one.
    if (!m_multiSelect || m_press != Press::None) {
        event.Skip();
        return;
    }
    const bool right = event.RightDown();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (item.IsOk() && ((flags & wxTREE_HITTEST_ONITEMBUTTON) ||
                        (!right && (flags & wxTREE_HITTEST_ONITEMSTATEICON) && GetStateImageList()))) {
        m_press = Press::Default;
        event.Skip();
        return;
    }
    // Button, place and modifier keys are those of the press. Later steps read these copies, so
    // letting go of Ctrl halfway does not change the gesture.
    m_rightButton = right;
    m_pressPoint = event.GetPosition();
    m_pressCtrl = event.ControlDown();
    m_pressShift = event.ShiftDown();
    const bool onItem =
        item.IsOk() &&
        (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON));
    if (onItem) {
        m_pressItem = item;
        const bool plain = !m_pressCtrl && !m_pressShift;
        if (!right && m_pressShift) {
            // The range starts at the anchor, failing that at the caret, failing that at the
            // pressed item itself. Ctrl held as well adds the range to the selection instead of
            // replacing it.
            const wxTreeItemId from = m_anchor.IsOk() ? m_anchor : GetCaret();
            SelectRange(from.IsOk() ? from : item, item, !m_pressCtrl);
            SetItemStateEx(item, TVIS_FOCUSED, TVIS_FOCUSED);
        } else if (right && m_pressCtrl && !m_pressShift) {
            // Ctrl with the right button sets the start of the next Shift range and changes no
            // selection.
            m_anchor = item;
        } else if (plain) {
            // A plain press on an item that is already selected changes nothing yet, so a drag can
            // carry the whole selection. If it turns out to be a click, ItemClick drops the others
            // on release.
            if (!IsSelected(item)) {
                SelectAllExcept(false, item);
                SetItemStateEx(item, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
            }
            m_anchor = wxTreeItemId();
        }
        m_press = Press::Item;
        // With the capture the release arrives here even when the cursor has left the window.
        CaptureMouse();
        return;
    }
    // Empty space: the rubber band.
    SetFocus();
    m_press = Press::Band;
    // A fresh Band also empties the remembered set of the last one.
    m_band = Band();
    m_band.active = true;
    // Kept in content coordinates, so the corner stays on the same content while the tree scrolls.
    m_band.start = CalcUnscrolledPosition(m_pressPoint);
    m_band.mouse = m_pressPoint;
    // With Ctrl or Shift the earlier selection is noted, since TrackBand must tell it from what
    // the band itself selects.
    if (m_pressCtrl || m_pressShift)
        for (const wxTreeItemId& at : VisibleItems())
            if (IsSelected(at)) m_band.remembered.insert(at.GetID());
    CaptureMouse();
    m_bandTimer.Start(kBandTimer);
}

void CMultiTree::OnMotion(wxMouseEvent& event) {
    if (m_press == Press::Item) {
        // Until the cursor passes the drag distance the press can still become a click.
        if (BeyondDragDistance(event.GetPosition())) ItemDrag();
        return;
    }
    if (m_press == Press::Band) {
        TrackBand(event.GetPosition());
        return;
    }
    // A drag that is not ours (it began on an expand button, or after our drag notice) is not
    // the base control's either: it would start a drag of its own.
    if (m_multiSelect && event.Dragging() && m_press != Press::Default) return;
    event.Skip();
}

void CMultiTree::OnButtonUp(wxMouseEvent& event) {
    const bool right = event.RightUp();
    if (m_press == Press::Default || m_press == Press::None) {
        m_press = Press::None;
        event.Skip();
        return;
    }
    // The gesture ends with the button that began it; the release of the other one is swallowed.
    if (right != m_rightButton) return;
    if (m_press == Press::Item) {
        // The state is reset before ItemClick runs, so a handler called from there finds no
        // gesture in progress.
        m_press = Press::None;
        if (HasCapture()) ReleaseMouse();
        ItemClick(event);
        return;
    }
    EndBand(false);
}

// Losing the capture ends a band as a release would, click notice included. A press on an item is
// dropped without a click.
void CMultiTree::OnCaptureLost(wxMouseCaptureLostEvent&) {
    if (m_press == Press::Band) {
        EndBand(false);
        return;
    }
    m_press = Press::None;
}

// Completes a press that did not become a drag. Ctrl toggles the item; a plain click leaves it as
// the one selected item. Shift clicks did their work on the press, and the right button just sends
// its notice.
void CMultiTree::ItemClick(const wxMouseEvent&) {
    const wxTreeItemId item = m_pressItem;
    m_pressItem = wxTreeItemId();
    if (!m_rightButton && !m_pressShift && item.IsOk()) {
        if (m_pressCtrl) {
            SetItemStateEx(item, IsSelected(item) ? 0 : TVIS_SELECTED, TVIS_SELECTED);
        } else {
            SelectAllExcept(false, item);
            // The press has usually selected the item already; the test avoids announcing it
            // twice.
            if (!IsSelected(item)) SetItemStateEx(item, TVIS_SELECTED, TVIS_SELECTED);
        }
        SetItemStateEx(item, TVIS_FOCUSED, TVIS_FOCUSED);
        SetFocus();
    }
    SendClick(m_rightButton);
}

// Turns the press into a drag. The press ends first, so no click follows, and OnMotion then holds
// back further dragging from the base control.
void CMultiTree::ItemDrag() {
    const wxTreeItemId item = m_pressItem;
    m_press = Press::None;
    m_pressItem = wxTreeItemId();
    if (HasCapture()) ReleaseMouse();
    if (!item.IsOk()) return;
    // A Ctrl press leaves the item unselected until release, so it is selected here to be part of
    // what is dragged.
    SetItemStateEx(item, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
    if (m_noDragDrop) return;
    wxTreeEvent event(m_rightButton ? wxEVT_TREE_BEGIN_RDRAG : wxEVT_TREE_BEGIN_DRAG, this, item);
    // The drag is reported at the point of the press, where the item was grabbed, not where the
    // threshold was passed.
    event.SetPoint(m_pressPoint);
    GetEventHandler()->ProcessEvent(event);
}

// --- rubber band ----------------------------------------------------------------------------

void CMultiTree::TrackBand(const wxPoint& mouse) {
    // Stored even before the band counts as moved.
    m_band.mouse = mouse;
    if (!m_band.moved) {
        if (!BeyondDragDistance(mouse)) return;
        m_band.moved = true;
        // Without modifiers the band replaces the selection, but not until it really moves.
        if (!m_pressCtrl && !m_pressShift) SelectAll(false);
    }
    // Outside the client area the tree scrolls one line toward the cursor.
    const wxSize client = GetClientSize();
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    int nx = x, ny = y;
    if (mouse.y < 0) ny = y - 1;
    if (mouse.y >= client.y) ny = y + 1;
    if (mouse.x < 0) nx = x - 1;
    if (mouse.x >= client.x) nx = x + 1;
    // wx reads -1 in Scroll as leaving that axis alone, so the position is held at 0 or above.
    // With a client height of 200, a cursor at y = 200 is already outside and scrolls one step
    // down.
    if (nx != x || ny != y) Scroll(std::max(nx, 0), std::max(ny, 0));

    // Computed after the scroll, so the start corner is converted with the new origin. wxRect
    // accepts the two corners in any order, which lets the band grow up or left.
    const wxRect band(CalcScrolledPosition(m_band.start), mouse);
    for (const wxTreeItemId& at : VisibleItems()) {
        wxRect row;
        // An item without a rectangle is passed over and keeps its state.
        if (!GetBoundingRect(at, row, false)) continue;
        const bool selected = IsSelected(at);
        const bool remembered = m_band.remembered.count(at.GetID()) != 0;
        // A row under the band is selected unless it was remembered. A remembered row is
        // deselected under the band with Ctrl and selected again when the band leaves. With Shift
        // it stays selected but is forgotten, so from then on it follows the band like a new one
        // and is deselected when the band leaves.
        if (band.Intersects(row)) {
            if (!selected && !remembered) {
                SetItemStateEx(at, TVIS_SELECTED, TVIS_SELECTED);
            } else if (remembered) {
                if (m_pressCtrl) {
                    if (selected) SetItemStateEx(at, 0, TVIS_SELECTED);
                } else if (m_pressShift) {
                    m_band.remembered.erase(at.GetID());
                }
            }
        } else if (selected && !remembered) {
            SetItemStateEx(at, 0, TVIS_SELECTED);
        } else if (remembered && !selected) {
            SetItemStateEx(at, TVIS_SELECTED, TVIS_SELECTED);
        }
    }
    Refresh();
}

void CMultiTree::OnBandTimer(wxTimerEvent&) {
    // A tick can still be waiting when the band has ended.
    if (m_press != Press::Band) {
        m_bandTimer.Stop();
        return;
    }
    // A tick acts as a mouse move at the cursor, so the tree scrolls while the mouse rests.
    TrackBand(ScreenToClient(wxGetMousePosition()));
}

void CMultiTree::EndBand(bool escape) {
    m_bandTimer.Stop();
    // Read before the reset below clears it.
    const bool moved = m_band.moved;
    m_band = Band();
    m_press = Press::None;
    if (HasCapture()) ReleaseMouse();
    // Escape, or a plain click on empty space, clears the selection. Otherwise what the band
    // selected stays.
    if (escape || (!moved && !m_pressCtrl && !m_pressShift)) SelectAll(false);
    Refresh();
    if (!escape) SendClick(m_rightButton);
}

void CMultiTree::OnPaintWithBand(wxPaintEvent& event) {
    // The tree is painted first so that the frame lies on top of it.
    wxGenericTreeCtrl::OnPaint(event);
    if (!m_band.active || !m_band.moved) return;
    wxPaintDC dc(this);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(CalcScrolledPosition(m_band.start), m_band.mouse));
}

// --- keys and collapsing --------------------------------------------------------------------

void CMultiTree::OnKeyDown(wxKeyEvent& event) {
    // Escape is taken here while a band is open; at other times it goes to the base control like
    // other keys.
    if (m_press == Press::Band && event.GetKeyCode() == WXK_ESCAPE) {
        EndBand(true);
        return;
    }
    const int key = event.GetKeyCode();
    if (!m_multiSelect || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    const wxTreeItemId caret = GetCaret();
    // The first arrow key fixes the start of a possible Shift range, before the caret moves away
    // from it.
    if (!m_anchor.IsOk()) m_anchor = caret;
    // Without a caret the walk begins at the first shown item, and that item itself becomes the
    // target below.
    const wxTreeItemId from = caret.IsOk() ? caret : GetFirstVisibleInOrder();
    wxTreeItemId target = key == WXK_UP ? GetPrevVisibleInOrder(from) : GetNextVisibleInOrder(from);
    if (!caret.IsOk()) target = from;
    if (!ctrl && !shift) {
        // A plain arrow ends the range, so the next Shift range starts from the new caret.
        m_anchor = wxTreeItemId();
        SelectAll(false);
        if (target.IsOk()) {
            SetItemStateEx(target, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
            EnsureVisible(target);
        } else if (caret.IsOk()) {
            // At either end the caret stays and is the selection.
            SetItemStateEx(caret, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
        }
        return;
    }
    // At either end of the tree the target falls back to the present item; in an empty tree there
    // is none.
    if (!target.IsOk()) target = from;
    if (!target.IsOk()) return;
    if (shift) {
        SetItemStateEx(target, TVIS_FOCUSED, TVIS_FOCUSED);
        // The range is rebuilt from the anchor on each key, so it can shrink as well. With the
        // anchor at B and the caret at D, Up makes C the target: B and C are selected and D is
        // deselected.
        SelectRange(m_anchor.IsOk() ? m_anchor : target, target, true);
    } else {
        // Ctrl moves the caret alone and leaves the selection.
        SetItemStateEx(target, TVIS_FOCUSED, TVIS_FOCUSED);
    }
    EnsureVisible(target);
}

void CMultiTree::OnCollapsing(wxTreeEvent& event) {
    // Skipped before the early returns, so the event goes on to the other handlers in every case.
    event.Skip();
    if (!m_multiSelect) return;
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) return;
    // The items about to be hidden are deselected now, while they are still shown; once collapsed,
    // the functions based on VisibleItems would not reach them.
    const bool caretInside = SelectChildren(item, false, true);
    const wxTreeItemId caret = GetCaret();
    bool caretBelow = caretInside;
    // SelectChildren does not report a caret whose mark did not change, for example an unselected
    // grandchild. Climbing from the caret finds the collapsing item in that case.
    for (wxTreeItemId at = caret; at.IsOk() && !caretBelow; at = GetItemParent(at))
        if (at != caret && at == item) caretBelow = true;
    if (caretBelow) {
        // The caret must not stay on a hidden item: it moves to the collapsing item if that is
        // selected, and otherwise goes.
        if (!IsSelected(item))
            ClearCaret();
        else
            SetCaretItem(item);
    }
}

/*
 * Shows one MacroTreeView as a wx tree control and carries traffic both ways. Create registers the
 * control with the view, which then fills and queries it through opaque TreeItem handles; mouse,
 * key and tree events are translated into calls on the view, which decides what they mean. The
 * tree's hidden root is not shown to the view: GetParentItem and GetCaretItem answer null for it.
 * m_walks remembers where a walk over siblings stands and has to be forgotten before items are
 * deleted or sorted. A drag followed by the view holds the mouse capture until it ends.
 */
#include "explorer/ui/MacroTreeViewCtrl.h"

#include <wx/dnd.h>
#include <wx/tooltip.h>

#include <cstring>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeToolCore.h"

namespace {

// Carries the view's integer on a tree item. The control owns the object and deletes it together
// with the item.
class IndexData : public wxTreeItemData {
public:
    explicit IndexData(int index) : index(index) {}
    int index;
};

// One tracker for all tree controls. When it is set, OpenMenuFor calls it instead of popping up
// the menu.
MacroTreeViewCtrl::MenuTracker& Tracker() {
    static MacroTreeViewCtrl::MenuTracker tracker;
    return tracker;
}

// Lets a MacroTreeMenu write its entries into a wxMenu. It keeps only a reference, so the menu
// must live at least as long.
class MenuTarget : public MacroTreeMenu::Target {
public:
    explicit MenuTarget(wxMenu& menu) : m_menu(menu) {}
    void AppendItem(int id, const std::wstring& text, bool grayed) override {
        // Command ids 0..255 become menu ids above the standard ones.
        wxMenuItem* item = m_menu.Append(kBase + id, wxString(text));
        if (grayed) item->Enable(false);
    }
    // Command 5 gets the menu id kBase + 5, and OpenMenuFor subtracts kBase again from the id the
    // user picked.
    static constexpr int kBase = wxID_HIGHEST + 1000;

private:
    wxMenu& m_menu;
};

}  // namespace

MacroTreeViewCtrl::MacroTreeViewCtrl(MacroTreeView& view) : m_view(view) {}

MacroTreeViewCtrl::~MacroTreeViewCtrl() {
    // The view may be attached to another tree by now, and that link must stay.
    if (m_view.GetTree() == this) m_view.SetTree(nullptr);
}

void MacroTreeViewCtrl::SetMenuTracker(MenuTracker tracker) {
    Tracker() = std::move(tracker);
}

bool MacroTreeViewCtrl::Create(wxWindow* parent, const wxRect& rect) {
    if (!CMultiTree::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxBORDER_NONE))
        return false;
    // Starts hidden; the tool brings a tree up through ShowViewWindow.
    Hide();
    m_root = AddRoot(wxString());
    Bind(wxEVT_KEY_DOWN, &MacroTreeViewCtrl::OnKey, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &MacroTreeViewCtrl::OnActivated, this);
    Bind(wxEVT_CONTEXT_MENU, &MacroTreeViewCtrl::OnContextMenu, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &MacroTreeViewCtrl::OnSelChanged, this);
    Bind(wxEVT_MOTION, &MacroTreeViewCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &MacroTreeViewCtrl::OnLeave, this);
    Bind(wxEVT_COMMAND_LEFT_CLICK, &MacroTreeViewCtrl::OnLeftClick, this);
    Bind(wxEVT_LEFT_UP, &MacroTreeViewCtrl::OnLeftUp, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &MacroTreeViewCtrl::OnBeginDrag, this);
    // The tree's own right click, sent after the button is released over an item or empty space.
    Bind(wxEVT_COMMAND_RIGHT_CLICK, &MacroTreeViewCtrl::OnRightClick, this);
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId item = HitTest(event.GetPosition(), flags);
        // Focuses the item under the mouse before the tree's own handling of the button goes on.
        if (item.IsOk()) CMultiTree::FocusItem(item);
        event.Skip();
    });
    // Comes last, so that the root item and the handlers are in place when the view first gets
    // hold of the tree.
    m_view.SetTree(this);
    return true;
}

// --- ExplorerTree

void MacroTreeViewCtrl::NoteWalk(const wxTreeItemId& parent, const wxTreeItemId& item, wxTreeItemIdValue cookie) const {
    if (item.IsOk())
        m_walks[parent.GetID()] = {Handle(item), cookie, m_generation};
    else
        m_walks.erase(parent.GetID());
}

TreeItem MacroTreeViewCtrl::GetFirstChild(TreeItem parent) const {
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = wxTreeCtrl::GetFirstChild(ParentId(parent), cookie);
    if (first.IsOk()) NoteWalk(ParentId(parent), first, cookie);
    return Handle(first);
}

TreeItem MacroTreeViewCtrl::GetNextSibling(TreeItem item) const {
    if (!item) return nullptr;
    const wxTreeItemId id = Id(item);
    const wxTreeItemId parent = wxTreeCtrl::GetItemParent(id);
    if (!parent.IsOk()) return nullptr;
    // The last child is answered straight away, without a search.
    if (wxTreeCtrl::GetLastChild(parent) == id) return nullptr;
    wxTreeItemIdValue cookie = nullptr;
    const auto walk = m_walks.find(parent.GetID());
    // The noted position serves only for the very item handed out last and within the same
    // generation. With children A, B and C, GetFirstChild notes A; asking for the sibling of A
    // uses that cookie, returns B and notes B. Asking for the sibling of A once more finds B noted
    // and takes the search below.
    if (walk != m_walks.end() && walk->second.item == item && walk->second.generation == m_generation) {
        cookie = walk->second.cookie;
    } else {
        // The search stops with the cookie just past the item, so the GetNextChild below yields
        // its sibling. An item not found among the children has none.
        wxTreeItemId child = wxTreeCtrl::GetFirstChild(parent, cookie);
        while (child.IsOk() && child != id) child = wxTreeCtrl::GetNextChild(parent, cookie);
        if (!child.IsOk()) return nullptr;
    }
    const wxTreeItemId next = wxTreeCtrl::GetNextChild(parent, cookie);
    NoteWalk(parent, next, cookie);
    return Handle(next);
}

TreeItem MacroTreeViewCtrl::GetParentItem(TreeItem item) const {
    if (!item) return nullptr;
    const wxTreeItemId parent = wxTreeCtrl::GetItemParent(Id(item));
    // Null stands for the top level, so a caller climbing the tree stops below the hidden root.
    return parent == m_root ? nullptr : Handle(parent);
}

std::wstring MacroTreeViewCtrl::GetItemText(TreeItem item) const {
    return item ? wxTreeCtrl::GetItemText(Id(item)).ToStdWstring() : std::wstring();
}

void MacroTreeViewCtrl::SetItemText(TreeItem item, const std::wstring& text) {
    wxTreeCtrl::SetItemText(Id(item), wxString(text));
}

TreeItem MacroTreeViewCtrl::AppendItem(TreeItem parent, const std::wstring& text) {
    return Handle(wxTreeCtrl::AppendItem(ParentId(parent), wxString(text)));
}

void MacroTreeViewCtrl::DeleteItem(TreeItem item) {
    // The noted items and cookies may refer to what is about to be deleted.
    ForgetWalks();
    if (item) wxTreeCtrl::Delete(Id(item));
}

void MacroTreeViewCtrl::DeleteAllItems() {
    ForgetWalks();
    // Only the children go; m_root stays valid for the next fill.
    wxTreeCtrl::DeleteChildren(m_root);
}

void MacroTreeViewCtrl::SetItemData(TreeItem item, int data) {
    // The control does not free data it replaces: a reused item keeps its record.
    if (auto* old = static_cast<IndexData*>(wxTreeCtrl::GetItemData(Id(item))))
        old->index = data;
    else
        wxTreeCtrl::SetItemData(Id(item), new IndexData(data));
}

int MacroTreeViewCtrl::GetItemData(TreeItem item) const {
    if (!item) return -1;
    auto* data = static_cast<IndexData*>(wxTreeCtrl::GetItemData(Id(item)));
    // -1 means no item or an item that never got a number.
    return data ? data->index : -1;
}

void MacroTreeViewCtrl::SetItemImage(TreeItem item, int image) {
    wxTreeCtrl::SetItemImage(Id(item), image, wxTreeItemIcon_Normal);
}

void MacroTreeViewCtrl::SetItemSelectedImage(TreeItem item, int image) {
    wxTreeCtrl::SetItemImage(Id(item), image, wxTreeItemIcon_Selected);
}

void MacroTreeViewCtrl::SetItemBold(TreeItem item, bool bold) {
    if (wxTreeCtrl::IsBold(Id(item)) != bold) wxTreeCtrl::SetItemBold(Id(item), bold);
}

bool MacroTreeViewCtrl::IsItemBold(TreeItem item) const {
    return wxTreeCtrl::IsBold(Id(item));
}

void MacroTreeViewCtrl::ExpandItem(TreeItem item) {
    // Expanding an item without children is remembered by the control only once it has some.
    wxTreeCtrl::SetItemHasChildren(Id(item), true);
    wxTreeCtrl::Expand(Id(item));
}

bool MacroTreeViewCtrl::IsItemExpanded(TreeItem item) const {
    return wxTreeCtrl::IsExpanded(Id(item));
}

void MacroTreeViewCtrl::SortChildren(TreeItem parent) {
    // Sorting changes which item follows which, so noted cookies would lead to the wrong sibling.
    ForgetWalks();
    wxTreeCtrl::SortChildren(ParentId(parent));
}

std::vector<TreeItem> MacroTreeViewCtrl::GetSelectedItems() const {
    std::vector<wxTreeItemId> ids;
    CMultiTree::GetSelectedItems(ids);
    std::vector<TreeItem> items;
    for (const wxTreeItemId& id : ids) items.push_back(Handle(id));
    return items;
}

void MacroTreeViewCtrl::SelectItem(TreeItem item) {
    if (item) CMultiTree::SelectItem(Id(item), true);
}

void MacroTreeViewCtrl::ClearSelection() {
    // Runs over a copied list, so the loop is not disturbed as the selection shrinks.
    for (TreeItem item : GetSelectedItems()) CMultiTree::SelectItem(Id(item), false);
}

TreeItem MacroTreeViewCtrl::GetCaretItem() const {
    const wxTreeItemId caret = GetCaret();
    return caret.IsOk() && caret != m_root ? Handle(caret) : nullptr;
}

void MacroTreeViewCtrl::FocusItem(TreeItem item) {
    if (item) CMultiTree::FocusItem(Id(item));
}

void MacroTreeViewCtrl::Repaint() {
    Refresh();
}

// --- Input

void MacroTreeViewCtrl::OnKey(wxKeyEvent& event) {
    using Key = MacroTreeView::Key;
    Key key = Key::Other;
    switch (event.GetKeyCode()) {
        case WXK_TAB:
            // Tab is sent on from the frame, not from the tree, so focus moves to what lies beside
            // the frame. The key is not skipped, so the tree never acts on it.
            if (wxWindow* border = GetParent())
                border->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                                   : wxNavigationKeyEvent::IsForward);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            key = Key::Enter;
            break;
        case WXK_LEFT:
            key = Key::Left;
            break;
        case WXK_RIGHT:
            key = Key::Right;
            break;
        case WXK_DELETE:
            key = Key::Delete;
            break;
        default:
            break;
    }
    // GTK leaves the repeat flag of a real key press unset: only a stored true counts.
    unsigned char repeatFlag = 0;
    // Copied as a byte because a bool that was never set may hold something other than 0 or 1, and
    // reading it as a bool would be undefined.
    std::memcpy(&repeatFlag, &event.m_isRepeat, 1);
    // The view receives 2 for a key held down and 1 for a first press.
    const int repeat = repeatFlag == 1 ? 2 : 1;
    // A key the view handles stops here; one it declines goes on to the control's own handling.
    if (key != Key::Other && m_view.OnKeyDown(key, repeat, event.ShiftDown(), event.ControlDown())) return;
    event.Skip();
}

void MacroTreeViewCtrl::OnActivated(wxTreeEvent& event) {
    // Handled here means the control does not expand or collapse the item.
    if (!m_view.OnDoubleClick()) event.Skip();
}

void MacroTreeViewCtrl::OnContextMenu(wxContextMenuEvent& event) {
    const wxPoint screen = event.GetPosition();
    // A context menu asked for by keyboard carries no position, which wx reports as
    // wxDefaultPosition.
    if (screen == wxDefaultPosition)
        OpenContextMenu(wxDefaultPosition, true);
    else
        OpenContextMenu(ScreenToClient(screen), false);
}

void MacroTreeViewCtrl::OnRightClick(wxCommandEvent&) {
    // At the position of the message: where the mouse is now.
    OpenContextMenu(ScreenToClient(wxGetMousePosition()), false);
}

void MacroTreeViewCtrl::OpenContextMenu(const wxPoint& clientPoint, bool fromKeyboard) {
    if (!m_view.GetTool().GetHoverSelect()) return;
    if (fromKeyboard) {
        // From the keyboard no item is singled out: the view gets null and the menu opens at the
        // mouse.
        OpenMenuFor(nullptr, ScreenToClient(wxGetMousePosition()));
        return;
    }
    int flags = 0;
    const wxTreeItemId item = HitTest(clientPoint, flags);
    // Stays null for a click on empty space, where the menu is built without a particular item.
    TreeItem first = nullptr;
    if (item.IsOk()) {
        CMultiTree::FocusItem(item);
        first = Handle(item);
    }
    OpenMenuFor(first, clientPoint);
}

// Builds the menu for the given item, or for none when first is null, waits for a choice and runs
// it on the selection. An empty menu is not shown.
void MacroTreeViewCtrl::OpenMenuFor(TreeItem first, const wxPoint& at) {
    if (!m_view.GetTool().GetHoverSelect()) return;
    const MacroTreeMenu entries = m_view.BuildContextMenu(first);
    if (entries.GetCount() == 0) return;
    wxMenu menu;
    MenuTarget target(menu);
    CBrevantoDoc* document = m_view.GetTool().GetDocument();
    // Without a document the simulation counts as not running.
    entries.AppendTo(target, document && document->IsSimulationRunning());
    int chosen = -1;
    if (Tracker()) {
        // A tracker's answer is taken as the command id itself, without subtracting kBase; a
        // negative one means nothing was chosen.
        chosen = Tracker()(*this, menu, at);
    } else {
        // Blocks until the menu closes. Dismissing it returns wxID_NONE, which leaves chosen at
        // -1.
        const int id = GetPopupMenuSelectionFromUser(menu, at);
        if (id != wxID_NONE) chosen = id - MenuTarget::kBase;
    }
    // 0 is a valid command id, so only negative values count as no choice.
    if (chosen >= 0) m_view.CommandOnSelection(chosen);
}

void MacroTreeViewCtrl::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    // Rebuilds and commands report the selection themselves when they end.
    if (m_view.IsLocked()) return;
    const wxTreeItemId item = event.GetItem();
    const wxTreeItemId old = event.GetOldItem();
    m_view.OnSelectionChanged(item.IsOk() ? Handle(item) : nullptr, old.IsOk() ? Handle(old) : nullptr);
}

// The area left of an item's label where its image is drawn, derived from the label's rectangle.
// It is empty when the control can give no rectangle, as for an item that is not visible.
wxRect MacroTreeViewCtrl::ImageStrip(const wxTreeItemId& item) const {
    wxRect text;
    if (!item.IsOk() || !GetBoundingRect(item, text, true)) return wxRect();
    return wxRect(text.x - kImageStrip, text.y, kImageStrip, text.height);
}

// Narrows the control's hit test to the image and the label: the label's rectangle is extended to
// the left by the image strip while its right edge stays. Elsewhere on the row, no item is hot.
wxTreeItemId MacroTreeViewCtrl::HotCandidate(const wxPoint& point) const {
    int flags = 0;
    const wxTreeItemId item = HitTest(point, flags);
    if (!item.IsOk()) return item;
    wxRect text;
    if (!GetBoundingRect(item, text, true)) return wxTreeItemId();
    text.x -= kImageStrip;
    text.width += kImageStrip;
    return text.Contains(point) ? item : wxTreeItemId();
}

void MacroTreeViewCtrl::OnMotion(wxMouseEvent& event) {
    event.Skip();
    if (m_view.IsTrackingDrag()) {
        // The view works in screen coordinates during a drag. When it returns false the drag is
        // over, so the cursor and the capture are given back here and not in OnLeftUp.
        if (!m_view.TrackDrag({ClientToScreen(event.GetPosition()).x, ClientToScreen(event.GetPosition()).y})) {
            SetCursor(wxNullCursor);
            if (HasCapture()) ReleaseMouse();
        }
        return;
    }
    const wxTreeItemId candidate = HotCandidate(event.GetPosition());
    const TreeItem handle = candidate.IsOk() ? Handle(candidate) : nullptr;
    // Cuts off moves within one item, so the tip is fetched and set only when the hot item
    // changes.
    if (handle == m_view.GetHotItem()) return;
    m_view.SetHotItem(handle);
    const std::wstring tip = handle ? m_view.GetInfoTip(handle) : std::wstring();
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(wxString(tip));
}

void MacroTreeViewCtrl::OnLeave(wxMouseEvent& event) {
    event.Skip();
    // While a drag is tracked the pointer is expected to leave the tree, so the hot item is kept.
    if (!m_view.IsTrackingDrag()) m_view.SetHotItem(nullptr);
}

void MacroTreeViewCtrl::OnLeftClick(wxCommandEvent&) {
    // After the tree's own handling of the click, which selected the item clicked or, beside
    // it, nothing: the menu is the hot item's.
    const TreeItem hot = m_view.GetHotItem();
    if (!hot || !m_view.GetTool().GetHoverSelect()) return;
    const wxPoint point = ScreenToClient(wxGetMousePosition());
    int flags = 0;
    // Either test is enough: the strip worked out from the label or the control's own report of a
    // hit on the icon.
    const wxRect strip = ImageStrip(Id(hot));
    const bool onImage =
        strip.Contains(point) || (HitTest(point, flags) == Id(hot) && (flags & wxTREE_HITTEST_ONITEMICON));
    if (!onImage) return;
    CMultiTree::FocusItem(Id(hot));
    // Opens at the lower left corner of the image, so the menu hangs from it like a drop-down.
    OpenMenuFor(hot, strip.GetBottomLeft());
}

void MacroTreeViewCtrl::OnLeftUp(wxMouseEvent& event) {
    if (m_view.IsTrackingDrag()) {
        const wxPoint screen = ClientToScreen(event.GetPosition());
        // The view learns the drop point on the screen and whether the button was released inside
        // this tree.
        m_view.EndDrag({screen.x, screen.y}, GetClientRect().Contains(event.GetPosition()));
        SetCursor(wxNullCursor);
        if (HasCapture()) ReleaseMouse();
        // Returns without Skip, so the release that ends a drag is not also handled as a click.
        return;
    }
    event.Skip();
}

void MacroTreeViewCtrl::OnBeginDrag(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) return;
    std::wstring text;
    const wxPoint point = event.GetPoint();
    // The view chooses the kind of drag. The event is never allowed, so the tree does not start an
    // item drag of its own.
    switch (m_view.BeginDrag(Handle(item), {point.x, point.y}, text)) {
        case MacroTreeView::DragKind::Text: {
            wxTextDataObject data{wxString(text)};
            wxDropSource source(data, this);
            // Runs the whole text drag and returns only after the drop or its cancellation.
            source.DoDragDrop(wxDrag_AllowMove);
            break;
        }
        case MacroTreeView::DragKind::Tracked:
            // With the capture, OnMotion and OnLeftUp keep receiving the mouse outside the tree,
            // which the drag needs in order to be followed and ended.
            if (!HasCapture()) CaptureMouse();
            break;
        case MacroTreeView::DragKind::None:
            break;
    }
}

void MacroTreeViewCtrl::OnFocus(wxFocusEvent& event) {
    event.Skip();
}

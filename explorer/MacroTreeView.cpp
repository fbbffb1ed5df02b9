/*
 * Binds the items of a tree control to the node objects that act for them. Each item filled here
 * stores the index of its node in m_nodes, and commands, menus, tips and drags start from an item
 * or index and look the node up through it. A rebuild empties the node list and lets the current
 * style fill the tree again, reusing items in place and restoring the selection by text path. A
 * lock count shared by commands and rebuilds puts off rebuilding and document refreshes until the
 * outermost Unlock, so nodes survive the call running on them.
 */
#include "explorer/MacroTreeView.h"

#include <cwchar>
#include <cwctype>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeStyle.h"
#include "explorer/MacroTreeToolCore.h"

namespace {

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// Gives -1 for anything but a hex digit, which FollowPath takes as a malformed entry.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

MacroTreeView::MacroTreeView(MacroTreeToolCore& tool) : m_tool(tool) {}

MacroTreeView::~MacroTreeView() = default;

MacroTreeNode* MacroTreeView::NodeForItem(TreeItem item) const {
    if (!item || !m_tree) return nullptr;
    return NodeAt(m_tree->GetItemData(item));
}

MacroTreeNode* MacroTreeView::NodeAt(int index) const {
    // Item data can hold an index the current list doesn't have, such as -1 or one from before
    // DeleteNodes, so the range is checked here for every caller.
    if (index < 0 || index >= GetNodeCount()) return nullptr;
    return m_nodes[static_cast<size_t>(index)].get();
}

int MacroTreeView::ItemIndex(TreeItem item) const {
    if (!item || !m_tree) return -1;
    return m_tree->GetItemData(item);
}

namespace {

// Depth-first from the first top-level item, over expanded and collapsed items alike.
template <typename Visit>
bool WalkItems(const ExplorerTree& tree, TreeItem parent, Visit& visit) {
    // Visits an item before its children. A visitor that returns true ends the walk at every
    // level, because each recursive call passes the true upward.
    for (TreeItem item = tree.GetFirstChild(parent); item; item = tree.GetNextSibling(item)) {
        if (visit(item)) return true;
        if (WalkItems(tree, item, visit)) return true;
    }
    return false;
}

}  // namespace

TreeItem MacroTreeView::ItemAt(int n) const {
    if (!m_tree || n < 0) return nullptr;
    TreeItem found = nullptr;
    int count = 0;
    auto visit = [&](TreeItem item) {
        // n counts from zero in visiting order: with A, its child A1 and then B, ItemAt(1) is A1
        // and ItemAt(2) is B.
        if (count++ == n) {
            found = item;
            return true;
        }
        return false;
    };
    WalkItems(*m_tree, nullptr, visit);
    return found;
}

int MacroTreeView::CountItems() const {
    if (!m_tree) return 0;
    int count = 0;
    auto visit = [&](TreeItem) {
        ++count;
        return false;
    };
    WalkItems(*m_tree, nullptr, visit);
    return count;
}

// Depth 0 looks at the direct children of start only, and a null start means the top level. The
// skip count applies to matches among those children; deeper levels are searched with a skip of 0,
// so the first match there wins.
TreeItem MacroTreeView::FindItem(TreeItem start, int depth, int skip, const std::wstring& name, bool noCase) const {
    if (!m_tree || name.empty()) return nullptr;
    for (TreeItem item = m_tree->GetFirstChild(start); item; item = m_tree->GetNextSibling(item)) {
        const std::wstring text = m_tree->GetItemText(item);
        if (noCase ? SameNoCase(text, name) : text == name) {
            if (skip <= 0) return item;
            --skip;
        }
        if (depth > 0)
            if (TreeItem below = FindItem(item, depth - 1, 0, name, noCase)) return below;
    }
    return nullptr;
}

// Fills the position right after the given sibling, or the first child when there is none. An item
// already there is taken over, so a style that passes each returned item as the next "after"
// rewrites the old tree in order. The view then owns the node through m_nodes.
TreeItem MacroTreeView::InsertOrUpdate(TreeItem parent, TreeItem after, MacroTreeNode* node, const std::wstring& name,
                                       std::int32_t images, bool bold, bool expanded) {
    if (!m_tree || !node) return nullptr;
    TreeItem item = after ? m_tree->GetNextSibling(after) : m_tree->GetFirstChild(parent);
    if (item) {
        if (m_tree->GetItemText(item) != name) m_tree->SetItemText(item, name);
        expanded = false;  // a reused item keeps its expansion
    } else {
        // Appending puts the item in the right place because nothing follows "after" at this
        // point; "after" must therefore be a child of the same parent.
        item = m_tree->AppendItem(parent, name);
        if (!item) return nullptr;
    }
    m_tree->SetItemBold(item, bold);
    if (expanded) m_tree->ExpandItem(item);
    // Must come before the node is added: the count at this moment is the index the node is about
    // to get.
    m_tree->SetItemData(item, GetNodeCount());
    m_nodes.emplace_back(node);
    // Two image numbers are packed in one value, the normal one in the low 16 bits and the
    // selected one in the high 16. 0x00050004 gives image 4 and selected image 5, while -1 gives
    // image 0 and leaves the selected image alone.
    if (images == -1) {
        m_tree->SetItemImage(item, 0);
    } else {
        m_tree->SetItemImage(item, images & 0xFFFF);
        m_tree->SetItemSelectedImage(item, (static_cast<std::uint32_t>(images) >> 16) & 0xFFFF);
    }
    return item;
}

void MacroTreeView::DeleteStale(TreeItem parent, TreeItem last, bool sort) {
    // With both null, the loop over the parent's children would empty the whole top level, so that
    // call is ignored.
    if (!m_tree || (!parent && !last)) return;
    if (last) {
        while (TreeItem next = m_tree->GetNextSibling(last)) m_tree->DeleteItem(next);
        if (sort) m_tree->SortChildren(m_tree->GetParentItem(last));
    } else {
        while (TreeItem child = m_tree->GetFirstChild(parent)) m_tree->DeleteItem(child);
    }
}

void MacroTreeView::SortChildren(TreeItem item) {
    if (m_tree) m_tree->SortChildren(item);
}

// The search begins with the item itself, so an item of the wanted kind is its own answer.
TreeItem MacroTreeView::FindAncestorOfKind(TreeItem item, const std::wstring& tag, bool kindOf) const {
    for (; item && m_tree; item = m_tree->GetParentItem(item)) {
        MacroTreeNode* node = NodeForItem(item);
        if (node && (kindOf ? node->IsKindOf(tag) : node->IsExactly(tag))) return item;
    }
    return nullptr;
}

// --- Rebuilding

void MacroTreeView::DeleteNodes() {
    // Items that stay in the tree now hold outdated indexes until InsertOrUpdate takes them over
    // or DeleteStale removes them.
    m_nodes.clear();
}

void MacroTreeView::Rebuild(bool clear) {
    m_hot = nullptr;
    // While locked, only the request is recorded. Bit 1 of m_pending remembers that at least one
    // request wanted the tree cleared, so a later request without it doesn't cancel that.
    if (IsLocked()) {
        m_rebuildPending = true;
        if (clear) m_pending |= 1;
        return;
    }
    if (!m_tree || !m_style) return;
    // Holding the lock turns requests made while the style fills the tree into pending ones
    // instead of nested rebuilds.
    ++m_lock;
    if (clear) m_tree->DeleteAllItems();
    DeleteNodes();
    TreeItem last = Populate(nullptr, nullptr, *m_style);
    if (last) DeleteStale(nullptr, last, false);
    // A plain decrement, since Unlock would flush the pending work from inside the rebuild.
    --m_lock;
    m_pending &= ~1u;
    m_rebuildPending = false;
    ++m_rebuilds;
    m_tool.NotifyRebuilt();
}

TreeItem MacroTreeView::Populate(TreeItem parent, TreeItem after, MacroTreeStyle& style) {
    m_hot = nullptr;
    if (!m_tree) return nullptr;
    if (!m_tool.GetDocument()) {
        m_tree->DeleteAllItems();
        return nullptr;
    }
    // Only the first selected item is carried over. It is kept as a path of texts because the
    // items and nodes it refers to may be replaced while the style runs.
    const std::vector<TreeItem> selected = m_tree->GetSelectedItems();
    MacroTreePaths paths = selected.empty() ? MacroTreePaths() : SelectionPath(selected.front());
    m_tree->ClearSelection();
    const MacroTreeContext context = MakeContext(parent);
    TreeItem answer = style.Populate(context, parent, after, paths);
    style.CountPopulation();
    RestoreSelection(paths);
    m_tree->Repaint();
    return answer;
}

// Entries run from the item up to the top level. Each is two hex digits counting the earlier
// siblings with the same text, followed by the text: the third "Loop" under a parent becomes
// "02Loop". The count stops at 255 so that it always fits the two digits.
MacroTreePaths MacroTreeView::SelectionPath(TreeItem item) const {
    MacroTreePaths paths;
    for (; item && m_tree; item = m_tree->GetParentItem(item)) {
        const std::wstring text = m_tree->GetItemText(item);
        int twins = 0;
        for (TreeItem sibling = m_tree->GetFirstChild(m_tree->GetParentItem(item)); sibling && sibling != item;
             sibling = m_tree->GetNextSibling(sibling))
            if (twins < 255 && m_tree->GetItemText(sibling) == text) ++twins;
        wchar_t prefix[4];
        std::swprintf(prefix, 4, L"%.2x", twins);
        paths.push_back(prefix + text);
    }
    return paths;
}

TreeItem MacroTreeView::FollowPath(const MacroTreePaths& paths) const {
    if (paths.empty() || !m_tree) return nullptr;
    TreeItem current = nullptr;
    // The path is stored leaf first, so it is read backwards to descend from the top. For "02Loop"
    // the skip is 0 * 16 + 2, which passes two matches and takes the third. One entry that can't
    // be found makes the whole path fail, and nothing is selected.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const std::wstring& entry = *it;
        if (entry.size() < 2) return nullptr;
        const int high = HexDigit(entry[0]), low = HexDigit(entry[1]);
        if (high < 0 || low < 0) return nullptr;
        current = FindItem(current, 0, high * 16 + low, entry.substr(2), false);
        if (!current) return nullptr;
    }
    return current;
}

void MacroTreeView::RestoreSelection(const MacroTreePaths& paths) {
    if (TreeItem item = FollowPath(paths)) m_tree->SelectItem(item);
}

void MacroTreeView::Unlock() {
    if (m_lock > 0) --m_lock;
    if (m_lock != 0) return;
    // The rebuild comes before the document refresh, and runs only once the count is zero, as
    // Rebuild would otherwise just mark itself pending again.
    if (m_rebuildPending) Rebuild((m_pending & 1) != 0);
    if (m_pending & 2) {
        if (CBrevantoDoc* document = m_tool.GetDocument()) {
            document->RefreshViews(m_refreshAll ? nullptr : m_refreshMacro, false);
            document->SetProgramModified(true, true);
        }
    }
    m_pending = 0;
    m_rebuildPending = false;
    m_refreshMacro = nullptr;
    m_refreshAll = false;
}

void MacroTreeView::NotifyProgramChanged(BVFlowline* macro) {
    if (IsLocked()) {
        // Bit 2 marks a waiting refresh. Changes to one macro stay a refresh of that macro; once a
        // second, different one is reported, Unlock passes null in place of a macro.
        if ((m_pending & 2) && m_refreshMacro != macro) m_refreshAll = true;
        m_pending |= 2;
        m_refreshMacro = macro;
        return;
    }
    CBrevantoDoc* document = m_tool.GetDocument();
    if (!document) return;
    document->RefreshViews(macro, false);
    document->SetProgramModified(true, true);
}

// --- Commands

MacroTreeContext MacroTreeView::MakeContext(TreeItem item) {
    MacroTreeContext context;
    context.document = m_tool.GetDocument();
    context.activeMacro = m_tool.GetActiveMacro();
    context.tool = &m_tool;
    context.view = this;
    context.tree = m_tree;
    context.item = item;
    return context;
}

bool MacroTreeView::DoCommand(TreeItem item, int command) {
    MacroTreeNode* node = NodeForItem(item);
    if (!node) return false;
    // The lock keeps a rebuild asked for by the command from deleting the node while its method is
    // still running. The matching Unlock may rebuild at once, so callers shouldn't rely on the
    // item or its node afterwards.
    Lock();
    const int index = ItemIndex(item);
    bool handled = false;
    if (command == kDefaultAction) {
        node->SetContextFromView(*this, item);
        handled = node->OnDefaultAction();
    }
    // The owner is offered the command before the node's OnCommand, but after OnDefaultAction when
    // the default action was asked for. Tip requests bypass the owner.
    if (!handled && command != kInfoTipCommand && m_tool.GetOwner()) {
        node->SetContextFromView(*this, item);
        handled = m_tool.SendOwnerCommand({command, index, node});
    }
    if (!handled) {
        node->SetContextFromView(*this, item);
        // A tip request leaves its text in m_infoTip and counts as unhandled, so it never triggers
        // a selection notice.
        if (command == kInfoTipCommand)
            m_infoTip = node->GetInfoTip();
        else
            handled = node->OnCommand(command);
    }
    if (handled && m_tree)
        m_tool.SelectionChanged(*this, m_tree->GetCaretItem(), static_cast<int>(m_tree->GetSelectedItems().size()));
    Unlock();
    return handled;
}

void MacroTreeView::CommandOnSelection(int command) {
    if (!m_tree) return;
    // This outer lock spans the loop, so the Unlock inside each DoCommand can't rebuild and
    // invalidate the items still to come.
    Lock();
    std::vector<TreeItem> selected = m_tree->GetSelectedItems();
    for (size_t i = 0; i < selected.size(); ++i) {
        MacroTreeNode* node = NodeForItem(selected[i]);
        if (!node || !node->HasActions()) continue;
        DoCommand(selected[i], command);
        if (i + 1 >= selected.size()) break;
        // With A, B and C selected, a command that takes A out of the selection leaves B and C;
        // position 1 now holds C instead of B, and the loop ends.
        const std::vector<TreeItem> now = m_tree->GetSelectedItems();
        // Stop when the command changed what comes next in the selection.
        if (i + 1 >= now.size() || now[i + 1] != selected[i + 1]) break;
    }
    Unlock();
}

MacroTreeMenu MacroTreeView::BuildContextMenu(TreeItem first) {
    MacroTreeMenu result;
    if (!m_tree) return result;
    std::vector<TreeItem> items;
    const std::vector<TreeItem> selected = m_tree->GetSelectedItems();
    if (!first && !selected.empty()) first = selected.front();
    // The given item leads even when it isn't selected, and its menu is the base the others are
    // intersected with. Nodes without actions are passed over, so they neither supply nor narrow
    // the menu.
    if (first) items.push_back(first);
    for (TreeItem item : selected)
        if (item != first) items.push_back(item);
    bool filled = false;
    for (TreeItem item : items) {
        MacroTreeNode* node = NodeForItem(item);
        if (!node || !node->HasActions()) continue;
        node->SetContextFromView(*this, item);
        MacroTreeMenu menu;
        node->BuildMenu(menu);
        if (!filled) {
            result = menu;
            filled = true;
        } else {
            result.Intersect(menu, 0, kMultiCommandLimit);
        }
    }
    return result;
}

bool MacroTreeView::OnKeyDown(Key key, int repeat, bool shift, bool ctrl) {
    if (!m_tree || !m_tree->GetCaretItem()) return false;
    switch (key) {
        case Key::Enter:
            // Auto-repeats of a held key are swallowed without acting again.
            if (repeat == 1) DoCommand(m_tree->GetCaretItem(), kDefaultAction);
            return true;
        case Key::Delete:
            if (repeat == 1) CommandOnSelection(kDeleteCommand);
            return true;
        case Key::Left:
        case Key::Right: {
            const int count = m_tool.GetStyleCount();
            if (shift || ctrl || count <= 1) return false;
            // Going left adds count - 1 instead of subtracting 1, which keeps the sum from going
            // negative: with 3 styles, left from style 0 gives (0 + 2) % 3 = 2.
            const int step = key == Key::Left ? count - 1 : 1;
            m_tool.SelectStyle((m_tool.GetCurrentStyle() + step) % count);
            return true;
        }
        default:
            return false;
    }
}

bool MacroTreeView::OnDoubleClick() {
    if (!m_tree) return false;
    const std::vector<TreeItem> selected = m_tree->GetSelectedItems();
    if (selected.size() != 1 || !NodeForItem(selected.front())) return false;
    DoCommand(selected.front(), kDefaultAction);
    return true;
}

bool MacroTreeView::OnSelectionChanged(TreeItem item, TreeItem old) {
    if (!m_tree) return false;
    const size_t count = m_tree->GetSelectedItems().size();
    // When an empty selection isn't allowed, the old item is selected again and the tool isn't
    // told from this call.
    if (!item && old && !m_tool.GetAllowEmptySelection() && count == 0) {
        m_tree->SelectItem(old);
        return false;
    }
    m_tool.SelectionChanged(*this, item, static_cast<int>(count));
    return true;
}

std::wstring MacroTreeView::GetInfoTip(TreeItem item) {
    // Cleared first because DoCommand returns early for an item without a node, which must give an
    // empty tip.
    m_infoTip.clear();
    DoCommand(item, kInfoTipCommand);
    return m_infoTip;
}

bool MacroTreeView::SetHotItem(TreeItem item) {
    if (item == m_hot) return false;
    // The previous hot item gets its images back from its node, unpacked as in InsertOrUpdate.
    // Rebuild and Populate null m_hot, since the item may not outlive them.
    if (m_hot && m_tree)
        if (MacroTreeNode* node = NodeForItem(m_hot)) {
            const std::int32_t images = node->GetImages();
            m_tree->SetItemImage(m_hot, images == -1 ? 0 : (images & 0xFFFF));
            if (images != -1) m_tree->SetItemSelectedImage(m_hot, (static_cast<std::uint32_t>(images) >> 16) & 0xFFFF);
        }
    bool hot = false;
    if (item && m_tree && m_tool.GetHoverSelect())
        if (MacroTreeNode* node = NodeForItem(item); node && node->HasActions()) {
            m_tree->SetItemImage(item, 3);
            m_tree->SetItemSelectedImage(item, 3);
            hot = true;
        }
    // Recorded even when the item wasn't highlighted, so further calls for the same item return
    // early. The result is true only when a new item took the hot image.
    m_hot = item;
    if (m_tree) m_tree->Repaint();
    return hot;
}

MacroTreeView::DragKind MacroTreeView::BeginDrag(TreeItem item, MacroTreePoint point, std::wstring& text) {
    MacroTreeNode* node = NodeForItem(item);
    if (!node || !m_tree) return DragKind::None;
    m_tree->FocusItem(item);
    node->SetContextFromView(*this, item);
    // A text drag takes precedence; only a node that declines it is asked for a tracked drag, and
    // only that kind sets m_drag.
    if (node->BeginOleDrag(point, text)) return DragKind::Text;
    if (node->BeginTrackDrag(point)) {
        m_drag = ItemIndex(item);
        m_dragStart = point;
        return DragKind::Tracked;
    }
    return DragKind::None;
}

bool MacroTreeView::TrackDrag(MacroTreePoint screen) {
    MacroTreeNode* node = NodeAt(m_drag);
    if (!node || !node->TrackDrag(m_dragStart, screen)) {
        // Once the node gives up tracking, m_drag matches no node, so a following EndDrag drops
        // nothing.
        m_drag = -1;
        return false;
    }
    return true;
}

void MacroTreeView::EndDrag(MacroTreePoint screen, bool inside) {
    MacroTreeNode* node = NodeAt(m_drag);
    // Reset before the node is called, so the drag is already over while its drop methods run.
    m_drag = -1;
    if (!node) return;
    node->EndTrackDrag(m_dragStart, screen);
    if (inside)
        node->DropInside(m_dragStart, screen);
    else
        node->DropOutside(m_dragStart, screen);
}

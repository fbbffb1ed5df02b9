/*
 * Keeps the explorer's styles in step with a fixed array of views, one of them current. Styles are
 * added first; creation then hands each view a raw pointer to the style at the same index and
 * closes the list to additions. SelectStyle is the central path: it settles the index, rebuilds
 * and shows that view, and sends the selection to the banner through SelectionChanged. Window work
 * goes through virtual hooks, so the same sequence runs with or without real windows. Reset drops
 * styles and views, and CreateOver then refuses a tool that had been created before.
 */
#include "explorer/MacroTreeToolCore.h"

MacroTreeToolCore::MacroTreeToolCore() {
    // Each slot gets a view up front, even one that never receives a style, so loops over m_views
    // need no null test.
    for (auto& view : m_views) view = std::make_unique<MacroTreeView>(*this);
}

MacroTreeToolCore::~MacroTreeToolCore() = default;

int MacroTreeToolCore::AddStyle(const MacroTreeStyle& style, bool makeCurrent) {
    // The list is frozen from creation on because the views hold raw pointers to its styles;
    // m_reset keeps it frozen after a created tool was reset.
    if (m_created || m_reset) return 0;
    if (GetStyleCount() >= kMaxStyles) return kMaxStyles;
    m_styles.push_back(style.Clone());
    if (makeCurrent) m_current = GetStyleCount() - 1;
    return GetStyleCount();
}

MacroTreeStyle* MacroTreeToolCore::GetStyle(int index) const {
    if (index < 0) index = m_current;
    if (index >= kMaxStyles || index >= GetStyleCount()) return nullptr;
    return m_styles[static_cast<size_t>(index)].get();
}

MacroTreeView* MacroTreeToolCore::GetView(int index) const {
    if (index < 0) index = m_current;
    if (index >= kMaxStyles || index >= GetStyleCount()) return nullptr;
    return m_views[static_cast<size_t>(index)].get();
}

void MacroTreeToolCore::MarkCreated(bool withToolbar) {
    m_created = true;
    m_hasToolbar = withToolbar;
    for (int i = 0; i < kMaxStyles; ++i)
        m_views[static_cast<size_t>(i)]->SetStyle(i < GetStyleCount() ? m_styles[static_cast<size_t>(i)].get()
                                                                      : nullptr);
}

bool MacroTreeToolCore::CreateOver(const std::vector<ExplorerTree*>& trees, bool withToolbar) {
    if (m_created || m_reset || m_styles.empty()) return false;
    MarkCreated(withToolbar);
    // Trees go in before SelectStyle, whose rebuild and selection report work on the view's tree;
    // trees beyond the 16 views are ignored.
    for (size_t i = 0; i < trees.size() && i < m_views.size(); ++i) m_views[i]->SetTree(trees[i]);
    if (withToolbar) CheckToolbarButton(m_current);
    SelectStyle(-1);
    return true;
}

void MacroTreeToolCore::SelectStyle(int index) {
    if (!m_created) return;
    const int old = m_current;
    // With a toolbar the checked button decides: an index in range checks its button first, and -1
    // takes the one already checked. With style 0 current and index 2, button 2 is checked, view 0
    // is hidden and m_current becomes 2. Without a toolbar m_current stays as it is.
    if (m_hasToolbar) {
        if (index >= 0 && index < GetStyleCount()) CheckToolbarButton(index);
        const int checked = GetCheckedButton();
        if (checked >= 0 && checked < GetStyleCount() && checked != m_current) {
            ShowViewWindow(m_current, false);
            m_current = checked;
        }
    }
    MacroTreeView* view = GetView(m_current);
    if (!view) return;
    view->Rebuild(false);
    ShowViewWindow(m_current, true);
    // The hook runs after the new view is rebuilt and shown, so an override can work with its
    // contents.
    if (m_current != old) OnStyleChanged(old, m_current);
    if (!m_allowEmpty) SelectFirstUsable(*view);
    FocusView(m_current);
    if (ExplorerTree* tree = view->GetTree()) {
        const std::vector<TreeItem> selected = tree->GetSelectedItems();
        SelectionChanged(*view, tree->GetCaretItem(), static_cast<int>(selected.size()));
    }
}

void MacroTreeToolCore::SelectFirstUsable(MacroTreeView& view) {
    ExplorerTree* tree = view.GetTree();
    if (!tree || !tree->GetSelectedItems().empty() || view.GetNodeCount() == 0) return;
    // By node order, which is the order of insertion.
    const int count = view.GetNodeCount();
    // Falls back to node 0, a heading, when no node is a leaf.
    int chosen = 0;
    for (int i = 0; i < count; ++i)
        if (!view.NodeAt(i)->IsGroup()) {
            chosen = i;
            break;
        }
    // The item whose data is that node index.
    for (int n = 0;; ++n) {
        TreeItem item = view.ItemAt(n);
        if (!item) break;
        if (tree->GetItemData(item) == chosen) {
            tree->SelectItem(item);
            break;
        }
    }
}

void MacroTreeToolCore::RebuildCurrentView() {
    if (!m_created) return;
    if (MacroTreeView* view = GetView(-1)) view->Rebuild(false);
}

void MacroTreeToolCore::RefreshAllViews() {
    if (!m_created) return;
    for (int i = 0; i < GetStyleCount(); ++i) m_views[static_cast<size_t>(i)]->Rebuild(false);
}

int MacroTreeToolCore::FindStyleWithItem(const std::wstring& name, bool noCase, int depth) const {
    for (int i = 0; i < GetStyleCount(); ++i)
        if (m_views[static_cast<size_t>(i)]->FindItem(nullptr, depth, 0, name, noCase)) return i;
    return -1;
}

void MacroTreeToolCore::Reset() {
    for (auto& view : m_views) {
        // Views are replaced before the styles are cleared, so none is left with a pointer to a
        // destroyed style.
        view = std::make_unique<MacroTreeView>(*this);
    }
    m_styles.clear();
    m_current = 0;
    m_macro = nullptr;
    m_hasToolbar = false;
    m_actionsEnabled = false;
    m_multiSelect = false;
    m_allowEmpty = false;
    m_toolbarLabels = false;
    // Only a tool that was created is barred from then on; one reset before creation can take
    // styles again.
    if (m_created) m_reset = true;
    m_created = false;
}

void MacroTreeToolCore::SetMultiSelect(bool on) {
    m_multiSelect = on;
    if (m_created)
        for (int i = 0; i < GetStyleCount(); ++i) ApplyMultiSelect(i, on);
}

void MacroTreeToolCore::SetAllowEmptySelection(bool on) {
    m_allowEmpty = on;
    // Turning empty selection off has to repair views with nothing selected now; SelectFirstUsable
    // leaves an existing selection alone.
    if (m_created && !on)
        for (int i = 0; i < GetStyleCount(); ++i) SelectFirstUsable(*m_views[static_cast<size_t>(i)]);
}

void MacroTreeToolCore::SetMacro(BVFlowline* macro, bool rebuild) {
    m_macro = macro;
    if (rebuild && m_created) RebuildCurrentView();
}

int MacroTreeToolCore::GetItemCount() const {
    MacroTreeView* view = m_created ? GetView(-1) : nullptr;
    return view ? view->CountItems() : 0;
}

MacroTreeNode* MacroTreeToolCore::GetSelectedNode(int n) const {
    MacroTreeView* view = m_created ? GetView(-1) : nullptr;
    if (!view || !view->GetTree() || n < 0) return nullptr;
    const std::vector<TreeItem> selected = view->GetTree()->GetSelectedItems();
    if (static_cast<size_t>(n) >= selected.size()) return nullptr;
    return view->NodeForItem(selected[static_cast<size_t>(n)]);
}

std::wstring MacroTreeToolCore::GetSelectedText(int n, bool& isGroup) const {
    isGroup = false;
    MacroTreeView* view = m_created ? GetView(-1) : nullptr;
    if (!view || !view->GetTree()) return {};
    TreeItem item = view->ItemAt(n);
    if (!item) return {};
    if (MacroTreeNode* node = view->NodeForItem(item)) isGroup = node->IsGroup();
    return view->GetTree()->GetItemText(item);
}

void MacroTreeToolCore::ActivateSelection(bool allViews) {
    if (!m_created) return;
    for (int i = 0; i < GetStyleCount(); ++i) {
        if (!allViews && i != m_current) continue;
        MacroTreeView& view = *m_views[static_cast<size_t>(i)];
        if (!view.GetTree()) continue;
        view.Lock();
        for (TreeItem item : view.GetTree()->GetSelectedItems()) {
            MacroTreeNode* node = view.NodeForItem(item);
            if (node && !node->IsGroup()) view.DoCommand(item, MacroTreeView::kDefaultAction);
        }
        view.Unlock();
    }
}

void MacroTreeToolCore::SelectionChanged(MacroTreeView& view, TreeItem item, int selectedCount) {
    std::wstring labels, values;
    MacroTreeNode* node = view.NodeForItem(item);
    // Several selected items, none, or a heading leave both texts empty, which clears the previous
    // banner. The context is set first because nodes read their document and tree position from
    // it.
    if (selectedCount == 1 && node && !node->IsGroup()) {
        view.Lock();
        node->SetContextFromView(view, item);
        node->GetBannerText(labels, values);
        view.Unlock();
    }
    m_bannerLabels = labels;
    m_bannerValues = values;
    ShowBannerText(labels, values);
    OnSelectionChanged();
}

bool MacroTreeToolCore::SendOwnerCommand(const MacroTreeCommand& command) {
    return m_owner && m_owner->OnTreeCommand(command);
}

void MacroTreeToolCore::NotifyRebuilt() {
    if (m_owner) m_owner->OnTreeRebuilt();
}

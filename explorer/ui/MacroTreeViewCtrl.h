#pragma once
// The tree window of one explorer view: the multi-selection tree as the view's ExplorerTree,
// turning keys, clicks, double clicks, context menus, hot tracking, info tips and drags into
// calls on the view's logic (MacroTreeView).
#include <wx/menu.h>

#include <functional>
#include <unordered_map>

#include "explorer/ExplorerTree.h"
#include "explorer/MacroTreeView.h"
#include "support/ui/CMultiTree.h"

class MacroTreeViewCtrl : public CMultiTree, public ExplorerTree {
public:
    static constexpr int kHotImage = 3;
    static constexpr int kImageStrip = 20;  // the part left of an item's text that shows its image

    explicit MacroTreeViewCtrl(MacroTreeView& view);
    ~MacroTreeViewCtrl() override;
    bool Create(wxWindow* parent, const wxRect& rect);
    MacroTreeView& GetView() const { return m_view; }

    // How a context menu is shown and a choice made: the window's popup menu by default; a test
    // may answer for the user. Answers the chosen id or -1.
    using MenuTracker = std::function<int(wxWindow& window, wxMenu& menu, const wxPoint& point)>;
    static void SetMenuTracker(MenuTracker tracker);
    // Opens the context menu at a client point (wxDefaultPosition: from the keyboard).
    void OpenContextMenu(const wxPoint& clientPoint, bool fromKeyboard);
    // The menu of the item (null: of the selection) at a client point; the chosen command runs
    // on the selection.
    void OpenMenuFor(TreeItem first, const wxPoint& clientPoint);
    // The part left of the item's text that shows its image, in client coordinates.
    wxRect ImageStrip(const wxTreeItemId& item) const;

    // --- ExplorerTree
    TreeItem GetFirstChild(TreeItem parent) const override;
    TreeItem GetNextSibling(TreeItem item) const override;
    TreeItem GetParentItem(TreeItem item) const override;
    std::wstring GetItemText(TreeItem item) const override;
    void SetItemText(TreeItem item, const std::wstring& text) override;
    TreeItem AppendItem(TreeItem parent, const std::wstring& text) override;
    void DeleteItem(TreeItem item) override;
    void DeleteAllItems() override;
    void SetItemData(TreeItem item, int data) override;
    int GetItemData(TreeItem item) const override;
    void SetItemImage(TreeItem item, int image) override;
    void SetItemSelectedImage(TreeItem item, int image) override;
    void SetItemBold(TreeItem item, bool bold) override;
    bool IsItemBold(TreeItem item) const override;
    void ExpandItem(TreeItem item) override;
    bool IsItemExpanded(TreeItem item) const override;
    void SortChildren(TreeItem parent) override;
    std::vector<TreeItem> GetSelectedItems() const override;
    void SelectItem(TreeItem item) override;
    void ClearSelection() override;
    TreeItem GetCaretItem() const override;
    void FocusItem(TreeItem item) override;
    void Repaint() override;

    static TreeItem Handle(const wxTreeItemId& id) { return id.GetID(); }
    static wxTreeItemId Id(TreeItem item) { return wxTreeItemId(item); }
    wxTreeItemId ParentId(TreeItem parent) const { return parent ? Id(parent) : m_root; }

private:
    void OnKey(wxKeyEvent& event);
    void OnActivated(wxTreeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftClick(wxCommandEvent& event);
    void OnRightClick(wxCommandEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnFocus(wxFocusEvent& event);
    // The item whose text (widened by the image strip) lies under the point.
    wxTreeItemId HotCandidate(const wxPoint& point) const;

    // The control finds an item among its siblings by a scan: a walk along a parent's children
    // goes on from where it last stepped. Deleting or sorting items forgets every walk.
    struct SiblingWalk {
        TreeItem item = nullptr;  // the child last stepped to
        wxTreeItemIdValue cookie = nullptr;
        unsigned generation = 0;
    };
    void NoteWalk(const wxTreeItemId& parent, const wxTreeItemId& item, wxTreeItemIdValue cookie) const;
    void ForgetWalks() {
        ++m_generation;
        m_walks.clear();
    }

    MacroTreeView& m_view;
    wxTreeItemId m_root;
    mutable std::unordered_map<void*, SiblingWalk> m_walks;  // by parent
    unsigned m_generation = 0;
};

#pragma once
// What the explorer's logic needs of a tree control: items as opaque handles (null for none),
// their text, state, images and the node index each item carries, the selection and the caret.
// The explorer's tree window implements it over the multi-selection tree; tests use a tree in
// memory. A null parent stands for the top level.
#include <string>
#include <vector>

using TreeItem = void*;

class ExplorerTree {
public:
    virtual ~ExplorerTree() = default;

    virtual TreeItem GetFirstChild(TreeItem parent) const = 0;
    virtual TreeItem GetNextSibling(TreeItem item) const = 0;
    // Null for a top-level item.
    virtual TreeItem GetParentItem(TreeItem item) const = 0;
    virtual std::wstring GetItemText(TreeItem item) const = 0;
    virtual void SetItemText(TreeItem item, const std::wstring& text) = 0;
    // Appends a new last child of the parent.
    virtual TreeItem AppendItem(TreeItem parent, const std::wstring& text) = 0;
    // Deletes the item and its subtree; selection and caret drop it.
    virtual void DeleteItem(TreeItem item) = 0;
    virtual void DeleteAllItems() = 0;
    virtual void SetItemData(TreeItem item, int data) = 0;
    // -1 for an item without data.
    virtual int GetItemData(TreeItem item) const = 0;
    virtual void SetItemImage(TreeItem item, int image) = 0;
    virtual void SetItemSelectedImage(TreeItem item, int image) = 0;
    virtual void SetItemBold(TreeItem item, bool bold) = 0;
    virtual bool IsItemBold(TreeItem item) const = 0;
    virtual void ExpandItem(TreeItem item) = 0;
    virtual bool IsItemExpanded(TreeItem item) const = 0;
    // Alphabetical, the control's own order.
    virtual void SortChildren(TreeItem parent) = 0;

    // The selected items in display order.
    virtual std::vector<TreeItem> GetSelectedItems() const = 0;
    // Selects the item (keeping others) and makes it the caret.
    virtual void SelectItem(TreeItem item) = 0;
    virtual void ClearSelection() = 0;
    virtual TreeItem GetCaretItem() const = 0;
    // Makes the item the caret without changing the selection.
    virtual void FocusItem(TreeItem item) = 0;
    virtual void Repaint() = 0;
};

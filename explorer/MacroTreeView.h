#pragma once
// The logic of one explorer view: the nodes it shows, rebuilding from its style without losing
// expansion and selection, update batches, and turning input into calls on the nodes (default
// action, commands from a menu or the Delete key, info tips, the banner). The tree window
// feeds it its input and is the ExplorerTree it works on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeNode.h"

class BVFlowline;
class MacroTreeStyle;
class MacroTreeToolCore;

// What the owner of a tool is told with a node command.
struct MacroTreeCommand {
    int command = 0;
    int nodeIndex = -1;
    MacroTreeNode* node = nullptr;
};

class MacroTreeView {
public:
    enum class Key { Tab, Enter, Left, Right, Delete, Other };
    static constexpr int kDefaultAction = 0;
    static constexpr int kDeleteCommand = 3;
    static constexpr int kInfoTipCommand = 6;
    static constexpr int kMultiCommandLimit = 128;

    explicit MacroTreeView(MacroTreeToolCore& tool);
    ~MacroTreeView();
    MacroTreeView(const MacroTreeView&) = delete;
    MacroTreeView& operator=(const MacroTreeView&) = delete;

    void SetStyle(MacroTreeStyle* style) { m_style = style; }
    MacroTreeStyle* GetStyle() const { return m_style; }
    MacroTreeToolCore& GetTool() const { return m_tool; }
    // The tree the view works on; null until its window exists.
    void SetTree(ExplorerTree* tree) { m_tree = tree; }
    ExplorerTree* GetTree() const { return m_tree; }

    // --- Items and nodes
    MacroTreeNode* NodeForItem(TreeItem item) const;
    MacroTreeNode* NodeAt(int index) const;
    int ItemIndex(TreeItem item) const;
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    TreeItem ItemAt(int n) const;
    int CountItems() const;
    TreeItem FindItem(TreeItem start, int depth, int skip, const std::wstring& name, bool noCase) const;
    // Takes the node on success.
    TreeItem InsertOrUpdate(TreeItem parent, TreeItem after, MacroTreeNode* node, const std::wstring& name,
                            std::int32_t images, bool bold, bool expanded);
    void DeleteStale(TreeItem parent, TreeItem last, bool sort);
    void SortChildren(TreeItem item);
    TreeItem FindAncestorOfKind(TreeItem item, const std::wstring& tag, bool kindOf) const;

    // --- Rebuilding
    void Rebuild(bool clear);
    TreeItem Populate(TreeItem parent, TreeItem after, MacroTreeStyle& style);
    void Lock() { ++m_lock; }
    void Unlock();
    bool IsLocked() const { return m_lock != 0; }
    void NotifyProgramChanged(BVFlowline* macro);
    // The selection path of an item and the item a path leads to (null when a level is missing).
    MacroTreePaths SelectionPath(TreeItem item) const;
    TreeItem FollowPath(const MacroTreePaths& paths) const;

    // --- Commands
    bool DoCommand(TreeItem item, int command);
    void CommandOnSelection(int command);
    // The merged menu of the first item and every other selected action node.
    MacroTreeMenu BuildContextMenu(TreeItem first);
    // A key press with its repeat count; false when the key goes on to the tree control.
    bool OnKeyDown(Key key, int repeat, bool shift, bool ctrl);
    // A double click; false when the control handles it (expand or collapse).
    bool OnDoubleClick();
    // The control reports a new item (null when the selection emptied); false when the old
    // item was selected again and nothing reported.
    bool OnSelectionChanged(TreeItem item, TreeItem old);
    std::wstring GetInfoTip(TreeItem item);

    // --- Hot tracking and drags
    TreeItem GetHotItem() const { return m_hot; }
    // Sets the hot item (restoring the old one's images); answers whether the new one shows hot.
    bool SetHotItem(TreeItem item);
    void ClearHot() { m_hot = nullptr; }
    // Begin drag at an item: the text to drag as data, or a tracked drag started.
    enum class DragKind { None, Text, Tracked };
    DragKind BeginDrag(TreeItem item, MacroTreePoint point, std::wstring& text);
    // Mouse move during a tracked drag; false ends it.
    bool TrackDrag(MacroTreePoint screen);
    void EndDrag(MacroTreePoint screen, bool inside);
    bool IsTrackingDrag() const { return m_drag >= 0; }

    // The context record for an item of this view.
    MacroTreeContext MakeContext(TreeItem item);
    int GetPopulateCount() const { return m_rebuilds; }

private:
    void DeleteNodes();
    void RestoreSelection(const MacroTreePaths& paths);

    MacroTreeToolCore& m_tool;
    MacroTreeStyle* m_style = nullptr;
    ExplorerTree* m_tree = nullptr;
    int m_drag = -1;
    MacroTreePoint m_dragStart;
    int m_lock = 0;
    bool m_rebuildPending = false;
    std::uint32_t m_pending = 0;  // 1: the deferred rebuild clears; 2: refresh the flowcharts
    BVFlowline* m_refreshMacro = nullptr;
    bool m_refreshAll = false;
    TreeItem m_hot = nullptr;
    int m_rebuilds = 0;
    std::wstring m_infoTip;
    std::vector<std::unique_ptr<MacroTreeNode>> m_nodes;
};

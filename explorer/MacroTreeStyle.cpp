/*
 * Puts nodes into the view for the styles and settles who owns them. A node belongs to its
 * unique_ptr until the view answers an item; only then is it released, so a failed insertion
 * deletes it or leaves it with the caller.
 */
#include "explorer/MacroTreeStyle.h"

#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"

std::unique_ptr<MacroTreeStyle> MacroTreeStyle::Clone() const {
    return std::make_unique<MacroTreeStyle>();
}

// Wraps before setting the context, so the outermost node gets it. A group is inserted bold and
// then fills itself through AddChildren; any other node is inserted plain and only has stale lines
// under it deleted. A null node answers the old position, so a listing can go on.
TreeItem MacroTreeStyle::AddNode(const MacroTreeContext& context, std::unique_ptr<MacroTreeNode> node, TreeItem parent,
                                 TreeItem after, MacroTreePaths& paths) {
    if (!node) return after;
    if (context.tool) node = context.tool->WrapNode(std::move(node));
    node->SetContext(context);
    if (node->IsGroup()) {
        MacroTreeNode* raw = node.get();
        TreeItem item = raw->AddToTree(parent, after, paths, true);
        if (!item) return nullptr;  // the node is deleted here
        node.release();             // the view owns it now
        raw->AddChildren(item, nullptr, paths);
        return item;
    }
    TreeItem item = node->InsertItem(parent, after, false, false);
    if (!item) return nullptr;
    node.release();
    if (context.view) context.view->DeleteStale(item, nullptr, false);
    return item;
}

// Unlike AddNode, this neither wraps the node, sets its context nor adds children; the caller does
// that around the call.
TreeItem MacroTreeStyle::InsertNode(const MacroTreeContext& context, std::unique_ptr<MacroTreeNode>& node,
                                    TreeItem parent, TreeItem after, bool bold, bool expanded) {
    if (!node) return after;
    TreeItem item = node->InsertItem(parent, after, bold, expanded);
    if (item) node.release();
    return item;
}

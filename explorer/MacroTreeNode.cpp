/*
 * Supplies the default behaviour of a tree line and the host that puts one node in front of
 * another. A node gets its context first, then inserts itself through the view in that context,
 * then fills in its children. The view is handed the node's address, so whoever inserts a node
 * must give up ownership once an item comes back. The host registers itself as the line's node and
 * passes children, drags and drops on to the wrapped node, so both layers must carry the same
 * context.
 */
#include "explorer/MacroTreeNode.h"

#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"

MacroTreeNode::MacroTreeNode(bool group, std::wstring name, std::int32_t images)
    : m_group(group), m_name(std::move(name)), m_images(images) {}

std::unique_ptr<MacroTreeNode> MacroTreeNode::Clone(bool group, const std::wstring& name, std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode>(group, name, images), *this);
}

// Sets the context before wrapping, so the tool's WrapNode sees a node that is ready for use. The
// old address is kept only for comparison: a different result means a new outer node, which needs
// the context as well.
std::unique_ptr<MacroTreeNode> MacroTreeNode::FinishClone(std::unique_ptr<MacroTreeNode> node,
                                                          const MacroTreeNode& source) {
    node->SetContext(source.m_context);
    if (!source.m_context.tool) return node;
    MacroTreeNode* before = node.get();
    std::unique_ptr<MacroTreeNode> wrapped = source.m_context.tool->WrapNode(std::move(node));
    if (wrapped.get() != before) wrapped->SetContext(source.m_context);
    return wrapped;
}

void MacroTreeNode::SetContextFromView(MacroTreeView& view, TreeItem item) {
    SetContext(view.MakeContext(item));
}

static std::wstring Bracketed(const std::wstring& tag) {
    if (!tag.empty() && tag[0] == L'[') return tag;
    return L"[" + tag + L"]";
}

// Searches the whole class path, so a "[Variable][]" node is of kind "Variable" and also of the
// base kind "[]". The brackets stop partial matches: "Var" becomes "[Var]" and is not found there.
bool MacroTreeNode::IsKindOf(const std::wstring& tag) const {
    return GetClassPath().find(Bracketed(tag)) != std::wstring::npos;
}

bool MacroTreeNode::IsExactly(const std::wstring& tag) const {
    return GetClassTag() == Bracketed(tag);
}

TreeItem MacroTreeNode::AddToTree(TreeItem parent, TreeItem after, MacroTreePaths& paths, bool bold) {
    const bool group = IsGroup();
    return InsertItem(parent, after, bold && group, group);
}

// A plain node has no children to add; it only has the view delete stale lines under the item and
// hands the position back unchanged.
TreeItem MacroTreeNode::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    if (m_context.view) {
        if (after)
            m_context.view->DeleteStale(item, after, false);
        else
            m_context.view->DeleteStale(item, nullptr, false);
    }
    return after;
}

// Null means nothing was inserted and the caller still owns the node. Name and images come from
// the virtual getters, so a host's line shows what its wrapped node answers.
TreeItem MacroTreeNode::InsertItem(TreeItem parent, TreeItem after, bool bold, bool expanded) {
    if (!m_context.view) return nullptr;
    return m_context.view->InsertOrUpdate(parent, after, this, GetName(), GetImages(), bold, expanded);
}

// --- MacroTreeNode_Host

MacroTreeNode_Host::MacroTreeNode_Host(std::unique_ptr<MacroTreeNode> wrapped)
    : MacroTreeNode(wrapped->IsGroup(), wrapped->GetName(), wrapped->GetImages()), m_wrapped(std::move(wrapped)) {}

// The inner copy is finished first with the wrapped node's context; finishing the new host then
// passes the host's context down to it through SetContext.
std::unique_ptr<MacroTreeNode> MacroTreeNode_Host::Clone(bool group, const std::wstring& name,
                                                         std::int32_t images) const {
    std::unique_ptr<MacroTreeNode> inner = m_wrapped->Clone(group, name, images);
    return FinishClone(std::make_unique<MacroTreeNode_Host>(std::move(inner)), *this);
}

void MacroTreeNode_Host::SetContext(const MacroTreeContext& context) {
    MacroTreeNode::SetContext(context);
    m_wrapped->SetContext(context);
}

// The first call already reaches the wrapped node through the virtual SetContext. The second lets
// a wrapped kind with its own override of this method run it.
void MacroTreeNode_Host::SetContextFromView(MacroTreeView& view, TreeItem item) {
    MacroTreeNode::SetContextFromView(view, item);
    m_wrapped->SetContextFromView(view, item);
}

TreeItem MacroTreeNode_Host::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    return m_wrapped->AddChildren(item, after, paths);
}
bool MacroTreeNode_Host::BeginOleDrag(MacroTreePoint start, std::wstring& text) {
    return m_wrapped->BeginOleDrag(start, text);
}
bool MacroTreeNode_Host::BeginTrackDrag(MacroTreePoint start) {
    return m_wrapped->BeginTrackDrag(start);
}
bool MacroTreeNode_Host::TrackDrag(MacroTreePoint start, MacroTreePoint screen) {
    return m_wrapped->TrackDrag(start, screen);
}
void MacroTreeNode_Host::EndTrackDrag(MacroTreePoint start, MacroTreePoint screen) {
    m_wrapped->EndTrackDrag(start, screen);
}
void MacroTreeNode_Host::DropOutside(MacroTreePoint start, MacroTreePoint screen) {
    m_wrapped->DropOutside(start, screen);
}
void MacroTreeNode_Host::DropInside(MacroTreePoint start, MacroTreePoint screen) {
    m_wrapped->DropInside(start, screen);
}

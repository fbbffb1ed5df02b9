/*
 * Supports the explorer tests with a tree that can be searched and printed as text, and with nodes
 * and styles that fill it. A style's Populate hands nodes to AddNode one after the other, passing
 * the last item added as the place for the next. Nodes write their commands and default actions to
 * a shared Log, whose callback can decide a line node's answer. Macro nodes keep only a name and
 * look the macro up when they act, so they notice when it has gone.
 */
#include "explorer/ExplorerFixture.h"

namespace explorertest {

// Goes down one level per part: "a/b" finds "a" at the top level, then "b" among its children. Of
// siblings with the same text the first is taken, so a later twin cannot be reached this way.
TreeItem MemoryTree::Find(const std::wstring& path) const {
    TreeItem at = nullptr;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(L'/', start);
        const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        TreeItem found = nullptr;
        for (TreeItem child = GetFirstChild(at); child; child = GetNextSibling(child))
            if (GetItemText(child) == part) {
                found = child;
                break;
            }
        if (!found) return nullptr;
        at = found;
        // Must come before the step to the next part: npos + 1 wraps to 0 and would start the path
        // again.
        if (end == std::wstring::npos) return at;
        start = end + 1;
    }
}

std::wstring MemoryTree::Dump() const {
    std::wstring out;
    // A std::function rather than a plain lambda variable, because the body calls itself by name.
    std::function<void(const Item&, int)> walk = [&](const Item& item, int depth) {
        for (const auto& child : item.children) {
            out += std::wstring(static_cast<size_t>(depth) * 2, L' ') + child->text;
            // Marks keep this order, so a selected, expanded "b" on the second level prints as "
            // b * +".
            if (child->selected) out += L" *";
            if (child->expanded) out += L" +";
            if (child->bold) out += L" !";
            out += L"\n";
            walk(*child, depth + 1);
        }
    };
    walk(m_root, 0);
    return out;
}

std::wstring Log::Joined() const {
    std::wstring out;
    for (const auto& e : events) out += (out.empty() ? L"" : L"|") + e;
    return out;
}

Line Group(const std::wstring& name, std::vector<Line> children) {
    Line line;
    line.name = name;
    line.group = true;
    line.children = std::move(children);
    return line;
}

// The actions flag becomes the node's answer to HasActions and, without a callback, to its default
// action.
Line Leaf(const std::wstring& name, bool actions) {
    Line line;
    line.name = name;
    line.actions = actions;
    return line;
}

// The line is copied with its children, but the log is only pointed to and must outlive the node.
LineNode::LineNode(const Line& line, Log* log)
    : MacroTreeNode(line.group, line.name, MakeTreeImages(line.group ? 12 : 4, line.group ? 12 : 5)),
      m_line(line),
      m_log(log) {
    m_tip = line.tip;
}

// The images argument is not used; the constructor picks images from the new group flag. Children
// and menu come along with the copied line.
std::unique_ptr<MacroTreeNode> LineNode::Clone(bool group, const std::wstring& name, std::int32_t images) const {
    Line line = m_line;
    line.group = group;
    line.name = name;
    return FinishClone(std::make_unique<LineNode>(line, m_log), *this);
}

// Children start at the front of the item, so the after argument is not used. The result is null
// when no child was added.
TreeItem LineNode::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    MacroTreeStyle adder;
    MacroTreeContext context = m_context;
    TreeItem last = nullptr;
    for (const Line& child : m_line.children) {
        std::unique_ptr<MacroTreeNode> node = std::make_unique<LineNode>(child, m_log);
        TreeItem added = adder.AddNode(context, std::move(node), item, last, paths);
        // A null result keeps the previous place, so the next child still follows the last one
        // added.
        if (added) last = added;
    }
    if (m_context.view) m_context.view->DeleteStale(item, last, false);
    return last;
}

bool LineNode::BuildMenu(MacroTreeMenu& menu) {
    for (const auto& entry : m_line.menu) menu.AddItem(entry.text, entry.id, entry.flags);
    return !m_line.menu.empty();
}

// The event is logged before the callback runs, and no member is read afterwards, so the callback
// may rebuild the tree.
bool LineNode::OnCommand(int command) {
    if (m_log) m_log->events.push_back(L"cmd " + std::to_wstring(command) + L" " + m_name);
    if (m_log && m_log->onCommand) return m_log->onCommand(*this, command);
    return true;
}

bool LineNode::OnDefaultAction() {
    if (m_log) m_log->events.push_back(L"default " + m_name);
    // The callback gets 0 here, so only the log text tells a default action from command 0.
    if (m_log && m_log->onCommand) return m_log->onCommand(*this, 0);
    return m_line.actions;
}

// Unlike AddChildren this starts behind the given item, and returns that item when nothing was
// added.
TreeItem LineStyle::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) {
    TreeItem last = after;
    for (const Line& line : *m_lines) {
        TreeItem added = AddNode(context, std::make_unique<LineNode>(line, m_log), parent, last, paths);
        if (added) last = added;
    }
    return last;
}

BVFlowline* TestMacroNode::Find() const {
    return m_context.document ? m_context.document->FindMacro(m_name, true) : nullptr;
}

bool TestMacroNode::BuildMenu(MacroTreeMenu& menu) {
    menu.AddItem(L"Open", 0, MacroTreeMenu::kEnabled);
    menu.AddItem(L"Delete", 3, MacroTreeMenu::kEnabled | MacroTreeMenu::kMulti);
    return true;
}

bool TestMacroNode::OnCommand(int command) {
    BVFlowline* macro = Find();
    if (m_log) m_log->events.push_back(L"cmd " + std::to_wstring(command) + L" " + m_name + (macro ? L"" : L" gone"));
    // "Open" has id 0, so it is logged but answered with false even when the macro exists.
    if (!macro || command != 3) return false;
    // Removal comes before the rebuild, so that the new listing no longer finds the macro.
    m_context.document->RemoveMacro(m_name);
    if (m_context.view) m_context.view->Rebuild(false);
    return true;
}

bool TestMacroNode::OnDefaultAction() {
    BVFlowline* macro = Find();
    if (m_log) m_log->events.push_back(L"default " + m_name + (macro ? L"" : L" gone"));
    return macro != nullptr;
}

void TestMacroNode::GetBannerText(std::wstring& labels, std::wstring& values) {
    // For a missing macro both texts stay as the caller passed them.
    if (!Find()) return;
    labels = L"Macro:\nParameters:";
    values = m_name + L"\n" + std::to_wstring(Find()->GetParamCount());
}

TreeItem TestMacroStyle::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                  MacroTreePaths& paths) {
    if (!context.document) return nullptr;
    auto heading = std::make_unique<MacroTreeNode>(true, L"Macros", MakeTreeImages(0, 0));
    if (context.tool) heading = context.tool->WrapNode(std::move(heading));
    // The context is set after wrapping, because WrapNode may hand back a different node.
    heading->SetContext(context);
    MacroTreeNode* raw = heading.get();
    TreeItem item = raw->AddToTree(parent, after, paths, true);
    if (!item) return nullptr;
    // Ownership is given up only once the item exists; on the early return above, the pointer
    // still frees the node.
    heading.release();
    TreeItem last = nullptr;
    for (int i = 0; i < context.document->GetMacroCount(); ++i) {
        BVFlowline* macro = context.document->GetMacro(i);
        TreeItem added = AddNode(context, std::make_unique<TestMacroNode>(macro->GetName(), m_log), item, last, paths);
        if (added) last = added;
    }
    if (context.view) context.view->DeleteStale(item, last, false);
    // Returns the heading, not the last macro, so that a following sibling can be placed behind
    // it.
    return item;
}

}  // namespace explorertest

/*
 * Lists marked icons as tree leaves and carries out the commands on them. A style adds one group
 * node as a heading; that node's AddChildren walks the document or one of its icon lists and hands
 * each hit to AddMarker, which clones the node into a leaf holding an icon reference. Commands,
 * tips and banners resolve that reference anew, so a leaf whose icon is gone does nothing. Changes
 * go into icon flags or the list first, and then the view is notified or rebuilt. After a rebuild
 * the node itself may no longer exist, so code following one works from copies.
 */
#include "explorer/MacroTreeMarkers.h"

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/CommandRefList.h"
#include "model/ValidatorData.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

constexpr int kCommandsOnLists = 64;  // commands 65 to 67 act without an icon of the node

// Fits node classes whose whole state comes from these three constructor arguments and what
// FinishClone takes from the source. A class with a further constructor argument has to write its
// own Clone.
template <typename Node>
std::unique_ptr<MacroTreeNode> CloneMarker(const Node& source, bool group, const std::wstring& name,
                                           std::int32_t images) {
    return MacroTreeNode::FinishClone(std::make_unique<Node>(group, name, images), source);
}

// Any result other than Yes, including a message box that fails, counts as a no.
bool Ask(std::uint32_t text) {
    return ShowMessageBox(LoadNumberedText(text), MB_YESNO) == IDYES;
}

}  // namespace

// --- MacroTreeNode_Marker

std::unique_ptr<MacroTreeNode> MacroTreeNode_Marker::Clone(bool group, const std::wstring& name,
                                                           std::int32_t images) const {
    return CloneMarker(*this, group, name, images);
}

// Kinds 1 to 14 map to images 23 to 36. Kind -8 shares image 30 with kind 8 (8 + 22), and the
// remaining kinds get image 1. The selected image is the same as the normal one.
std::int32_t MacroTreeNode_Marker::GetKindImages(int kind) {
    int image = 1;
    if (kind >= 1 && kind <= 14)
        image = kind + 22;
    else if (kind == -8)
        image = 30;
    return MakeTreeImages(image, image);
}

std::wstring MacroTreeNode_Marker::MarkerText(BVCommand* icon, const std::wstring& text) {
    std::wstring result = text;
    if (result.empty() && icon) {
        ValidatorList texts;
        icon->GetSearchTexts(texts);
        // The loop stops at the first search text that is not empty. The cut at the line break
        // comes after the choice, so "Load\nfile" gives "Load", and a text that starts with a line
        // break gives an empty result without trying the next one.
        for (int i = 0; i < texts.GetCount() && result.empty(); ++i) result = texts.GetAt(i).text;
    }
    const size_t line = result.find(L'\n');
    if (line != std::wstring::npos) result.erase(line);
    return result;
}

BVCommand* MacroTreeNode_Marker::Resolve(BVFlowline** macro) const {
    // Cleared before the checks, so a caller that passes a macro pointer finds null in it when the
    // node has no document or no reference.
    if (macro) *macro = nullptr;
    if (!m_context.document || !m_ref.IsSet()) return nullptr;
    return m_ref.Resolve(m_context.document, macro);
}

TreeItem MacroTreeNode_Marker::AddMarker(TreeItem item, TreeItem after, BVCommand* icon, const std::wstring& text) {
    if (!icon) return nullptr;
    // The virtual Clone makes the leaf the same class as this node, so it brings the menu and
    // commands of that kind with it.
    std::unique_ptr<MacroTreeNode> leaf = Clone(false, MarkerText(icon, text), GetKindImages(icon->GetKind()));
    if (auto* marker = dynamic_cast<MacroTreeNode_Marker*>(leaf->GetInner())) {
        BVCommandRef ref;
        // The reference is set before the item goes into the tree, so the leaf can resolve its
        // icon from the moment it is inserted.
        ref.Set(icon);
        marker->SetRef(ref);
    }
    MacroTreeNode* raw = leaf.get();
    TreeItem added = raw->InsertItem(item, after, false, false);
    // Once inserted, the leaf is left to the tree and must not be freed here. If the insertion
    // fails, the unique_ptr still owns the leaf and deletes it on return.
    if (added) leaf.release();
    return added;
}

void MacroTreeNode_Marker::Notify(BVFlowline* macro) {
    if (m_context.view) m_context.view->NotifyProgramChanged(macro);
}

void MacroTreeNode_Marker::RebuildAndRepaint() {
    // The context is copied because the rebuild can delete this node; the repaint below then reads
    // the copy and not a member.
    const MacroTreeContext context = m_context;
    if (context.view) context.view->Rebuild(false);
    if (context.document && context.activeMacro) context.document->RefreshViews(context.activeMacro, false);
}

void MacroTreeNode_Marker::ClearEverywhere(int flag) {
    CBrevantoDoc* document = m_context.document;
    if (!document) return;
    // Each step continues from the icon just handled. That works because the loop changes flags
    // and deletes no icon.
    for (BVCommand* icon = FindNextCommandInDocument(document, nullptr, false); icon;
         icon = FindNextCommandInDocument(document, icon, false)) {
        icon->SetFlag(flag, false, 0);
        icon->SetFlag(flag, false, 1);
    }
}

TreeItem MacroTreeNode_Marker::ListFlagged(TreeItem item, int flag, bool secondPartToo) {
    CBrevantoDoc* document = m_context.document;
    TreeItem last = nullptr;
    if (document)
        for (BVCommand* icon = FindNextCommandInDocument(document, nullptr, false); icon;
             icon = FindNextCommandInDocument(document, icon, false))
            if (icon->GetFlag(flag, 0) || (secondPartToo && icon->GetFlag(flag, 1)))
                if (TreeItem added = AddMarker(item, last, icon, std::wstring())) last = added;
    // With leaves placed, DeleteStale gets the last of them and no parent; with none, it gets the
    // parent item instead.
    if (m_context.view) m_context.view->DeleteStale(last ? nullptr : item, last, false);
    return last;
}

bool MacroTreeNode_Marker::BuildMenu(MacroTreeMenu& menu) {
    if (!IsGroup()) menu.AddItem(LoadNumberedText(367), 1, 6);
    return true;
}

// Command 130 disables the icon and 129 enables it again, both on part 0. The icon is used
// unchecked, so callers resolve it first.
bool MacroTreeNode_Marker::CommonCommand(int command, BVCommand* icon, BVFlowline* macro) {
    if (command == 129 || command == 130) {
        icon->SetFlag(kFlagDisabled, command == 130, 0);
        Notify(macro);
        return true;
    }
    return false;
}

bool MacroTreeNode_Marker::OnCommand(int command) {
    BVFlowline* macro = nullptr;
    BVCommand* icon = Resolve(&macro);
    if (!icon) return false;
    if (CommonCommand(command, icon, macro)) return true;
    // Commands 3 and 67 belong to the derived kinds and count as handled here without effect.
    // Whatever else arrives, such as the menu's command 1, goes to the icon.
    if (command != 3 && command != 67 && m_context.document) m_context.document->GoToCommand(nullptr, icon);
    return true;
}

std::wstring MacroTreeNode_Marker::GetInfoTip() {
    BVFlowline* macro = nullptr;
    if (!Resolve(&macro) || !macro) return {};
    return macro->GetName() + L": " + GetName();
}

void MacroTreeNode_Marker::GetBannerText(std::wstring& labels, std::wstring& values) {
    BVFlowline* macro = nullptr;
    BVCommand* icon = Resolve(&macro);
    // When the reference no longer resolves, labels and values stay as the caller passed them.
    if (!icon || !macro) return;
    labels = LoadNumberedText(163);
    values = macro->GetName();
    const std::wstring text = MarkerText(icon, std::wstring());
    // There is one label, for the macro's name; the icon's text on the second line has none.
    if (!text.empty()) values += L"\n" + text;
}

// --- Bookmarks, breakpoints, disabled icons

TreeItem MacroTreeNode_FlagMarker::AddChildren(TreeItem item, TreeItem, MacroTreePaths&) {
    const Marks& marks = GetMarks();
    return ListFlagged(item, marks.flag, marks.secondPartToo);
}

bool MacroTreeNode_FlagMarker::BuildMenu(MacroTreeMenu& menu) {
    const Marks& marks = GetMarks();
    if (!IsGroup())
        for (const MenuEntry& entry : marks.leaf)
            if (entry.text) menu.AddItem(LoadNumberedText(entry.text), entry.command, entry.flags);
    menu.AddItem(LoadNumberedText(33387), 67, marks.clearAllFlags);
    return true;
}

bool MacroTreeNode_FlagMarker::OnCommand(int command) {
    const Marks& marks = GetMarks();
    // Handled before the reference is resolved, because the group heading offers this command too
    // and has no icon. A no to the question still counts as handled.
    if (command == 67) {
        if (Ask(marks.clearQuestion)) {
            ClearEverywhere(marks.flag);
            // Null instead of a macro, since the flags may have changed in several macros.
            Notify(nullptr);
        }
        return true;
    }
    BVFlowline* macro = nullptr;
    BVCommand* icon = Resolve(&macro);
    if (!icon) return false;
    if (command == 3) {
        RemoveMark(icon, macro);
        return true;
    }
    return MacroTreeNode_Marker::OnCommand(command);
}

void MacroTreeNode_FlagMarker::RemoveMark(BVCommand* icon, BVFlowline* macro) {
    // Both parts are cleared because the bookmark and breakpoint lists show an icon when either
    // part has the flag; one left set would bring the leaf back.
    icon->SetFlag(GetMarks().flag, false, 0);
    icon->SetFlag(GetMarks().flag, false, 1);
    Notify(macro);
}

std::unique_ptr<MacroTreeNode> MacroTreeNode_Bookmark::Clone(bool group, const std::wstring& name,
                                                             std::int32_t images) const {
    return CloneMarker(*this, group, name, images);
}

const MacroTreeNode_FlagMarker::Marks& MacroTreeNode_Bookmark::GetMarks() const {
    // The values follow the field order of Marks: flag, second part, question, leaf commands as
    // text, command and menu flags, and last the menu flags of command 67. The table is built once
    // and shared by all nodes of the class.
    static const Marks marks{
        kFlagBookmark, true, 33364, {{367, 1, 6}, {33386, 3, 7}, {241, 129, 11}, {242, 130, 11}}, 6};
    return marks;
}

std::unique_ptr<MacroTreeNode> MacroTreeNode_Breakpoint::Clone(bool group, const std::wstring& name,
                                                               std::int32_t images) const {
    return CloneMarker(*this, group, name, images);
}

const MacroTreeNode_FlagMarker::Marks& MacroTreeNode_Breakpoint::GetMarks() const {
    // Same commands as for bookmarks, but with other menu flags for 3 and 67 and another question.
    static const Marks marks{
        kFlagBreakpoint, true, 33365, {{367, 1, 6}, {33386, 3, 3}, {241, 129, 11}, {242, 130, 11}}, 2};
    return marks;
}

std::unique_ptr<MacroTreeNode> MacroTreeNode_Disabled::Clone(bool group, const std::wstring& name,
                                                             std::int32_t images) const {
    return CloneMarker(*this, group, name, images);
}

const MacroTreeNode_FlagMarker::Marks& MacroTreeNode_Disabled::GetMarks() const {
    // Part 1 is not looked at, which matches commands 129 and 130 writing part 0. There is no 130,
    // as a listed icon is already disabled. Command 3 deletes the icon here, while 67 merely
    // clears the flag and so enables every icon again.
    static const Marks marks{kFlagDisabled, false, 33365, {{367, 1, 6}, {241, 129, 11}, {368, 3, 3}, {}}, 2};
    return marks;
}

void MacroTreeNode_Disabled::RemoveMark(BVCommand* icon, BVFlowline* macro) {
    // An unknown, locked or hidden macro gets a message and keeps its icon.
    if (!macro || macro->IsLocked() || macro->IsBodyHidden()) {
        ShowMessageBox(LoadNumberedText(617), MB_OK);
        return;
    }
    // The icon pointer must not be used after this call; the notification needs just the macro.
    macro->DeleteCommand(icon);
    Notify(macro);
}

// --- Icon lists

std::unique_ptr<MacroTreeNode> MacroTreeNode_Iconlist::Clone(bool group, const std::wstring& name,
                                                             std::int32_t images) const {
    // The list number has to go along: its default is 0, so a leaf cloned without it would remove
    // its entry from list 0.
    return FinishClone(std::make_unique<MacroTreeNode_Iconlist>(group, name, images, m_list), *this);
}

TreeItem MacroTreeNode_Iconlist::AddChildren(TreeItem item, TreeItem, MacroTreePaths&) {
    CBrevantoDoc* document = m_context.document;
    CommandRefList* list = document ? document->GetCommandRefList(m_list) : nullptr;
    TreeItem last = nullptr;
    if (list)
        for (int i = 0; i < list->GetCount(); ++i)
            if (BVCommand* icon = list->GetRef(i).Resolve(document))
                if (TreeItem added = AddMarker(item, last, icon, list->GetText(i))) last = added;
    if (m_context.view) m_context.view->DeleteStale(last ? nullptr : item, last, false);
    return last;
}

bool MacroTreeNode_Iconlist::BuildMenu(MacroTreeMenu& menu) {
    if (!IsGroup()) {
        menu.AddItem(LoadNumberedText(367), 1, 6);
        menu.AddItem(LoadNumberedText(33388), 2, 7);
        menu.AddItem(LoadNumberedText(33386), 3, 7);
        menu.AddItem(LoadNumberedText(241), 129, 11);
        menu.AddItem(LoadNumberedText(242), 130, 11);
    }
    CommandRefList* list = m_context.document ? m_context.document->GetCommandRefList(m_list) : nullptr;
    // The two list commands are added for an empty or missing list as well, but with menu flags 0
    // instead of 6.
    const std::uint32_t flags = list && list->GetCount() > 0 ? 6 : 0;
    menu.AddItem(LoadNumberedText(33389), 66, flags);
    menu.AddItem(LoadNumberedText(33387), 67, flags);
    return true;
}

bool MacroTreeNode_Iconlist::OnCommand(int command) {
    CBrevantoDoc* document = m_context.document;
    CommandRefList* list = document ? document->GetCommandRefList(m_list) : nullptr;
    BVFlowline* macro = nullptr;
    BVCommand* icon = Resolve(&macro);
    // Commands with bit 64 set go on without an icon: 66 is 64 + 2. Commands 2, 3, 129 (128 + 1)
    // and 130 lack the bit and end here, so the cases for 2 and 3 can rely on an icon.
    if (!icon && !(command & kCommandsOnLists)) return false;
    switch (command) {
        case 2:
            icon->SetFlag(kFlagBookmark, true, 0);
            RebuildAndRepaint();
            return true;
        case 3:
            // Takes the entry out of the list and leaves the icon itself alone. It has to come
            // before the rebuild, which can delete this node and m_ref with it.
            if (list) list->Remove(m_ref);
            RebuildAndRepaint();
            return true;
        case 66:
            if (list)
                for (int i = 0; i < list->GetCount(); ++i)
                    if (BVCommand* entry = list->GetRef(i).Resolve(document)) entry->SetFlag(kFlagBookmark, true, 0);
            RebuildAndRepaint();
            return true;
        case 67:
            if (Ask(33365) && list) list->Clear();
            RebuildAndRepaint();
            return true;
        default:
            // Reached without an icon by the other commands with bit 64, such as 65; they count as
            // handled.
            if (!icon) return true;
            return MacroTreeNode_Marker::OnCommand(command);
    }
}

// --- Styles

namespace {

// Adds the group node that heads a marker list; the node class given decides which icons it lists
// and which commands it offers.
template <typename Node>
TreeItem AddMarkerHeading(MacroTreeStyle& style, const MacroTreeContext& context, std::uint32_t text, TreeItem parent,
                          TreeItem after, MacroTreePaths& paths) {
    return style.AddNode(context, std::make_unique<Node>(true, LoadNumberedText(text), MakeTreeImages(0, 0)), parent,
                         after, paths);
}

}  // namespace

std::wstring MacroTreeStyle_Bookmarks::GetTitle() const {
    return LoadNumberedText(33379);
}
TreeItem MacroTreeStyle_Bookmarks::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                            MacroTreePaths& paths) {
    return AddMarkerHeading<MacroTreeNode_Bookmark>(*this, context, 33379, parent, after, paths);
}

std::wstring MacroTreeStyle_Breakpoints::GetTitle() const {
    return LoadNumberedText(33468);
}
TreeItem MacroTreeStyle_Breakpoints::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                              MacroTreePaths& paths) {
    return AddMarkerHeading<MacroTreeNode_Breakpoint>(*this, context, 33468, parent, after, paths);
}

std::wstring MacroTreeStyle_Disabled::GetTitle() const {
    return LoadNumberedText(33623);
}
TreeItem MacroTreeStyle_Disabled::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                           MacroTreePaths& paths) {
    return AddMarkerHeading<MacroTreeNode_Disabled>(*this, context, 33623, parent, after, paths);
}

std::wstring MacroTreeStyle_Iconlist::GetTitle() const {
    return LoadNumberedText(m_variant ? 33474 : 33459);
}
TreeItem MacroTreeStyle_Iconlist::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                           MacroTreePaths& paths) {
    // Built here and not through AddMarkerHeading, because this node also needs the list number.
    // It takes m_kind directly, so overriding GetListKind does not change which list is shown.
    return AddNode(context, std::make_unique<MacroTreeNode_Iconlist>(true, GetTitle(), MakeTreeImages(0, 0), m_kind),
                   parent, after, paths);
}

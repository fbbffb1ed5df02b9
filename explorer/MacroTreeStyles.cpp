/*
 * Lists the built-in functions, the document's macros and the target chips in an explorer tree. A
 * style's Populate creates the heading, if one is needed, and lines are then chained by passing
 * each new item as the position for the next. Functions are added by their heading node, while
 * macros and chips are added by the style itself. After a listing the view is asked to delete
 * stale lines, so the last position must be tracked correctly. Nodes pass to the view on
 * insertion, and raw pointers to them are used only after that has succeeded.
 */
#include "explorer/MacroTreeStyles.h"

#include <algorithm>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "model/BVFlowline.h"
#include "model/BuiltinCatalogue.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"

namespace {

// A heading inserted bold and expanded; the node ends in the view or is deleted.
TreeItem AddHeading(const MacroTreeContext& context, std::unique_ptr<MacroTreeNode> node, TreeItem parent,
                    TreeItem after, MacroTreePaths& paths, MacroTreeNode*& added) {
    if (context.tool) node = context.tool->WrapNode(std::move(node));
    node->SetContext(context);
    // The raw pointer is taken before release. When the answer is null the node is deleted on
    // return, so the caller must not use added then.
    added = node.get();
    TreeItem item = added->AddToTree(parent, after, paths, true);
    if (item) node.release();
    return item;
}

}  // namespace

// --- Functions

MacroTreeNode_Funct::MacroTreeNode_Funct(bool group, const std::wstring& name, std::int32_t images, std::uint8_t kind,
                                         int index)
    : MacroTreeNode_Variable(group, name, images), m_kind(kind), m_index(index) {
    // A negative index marks a heading, which has no catalogue entry and so gets no tip. The last
    // argument picks the text: true for the description used here and in the banner, false for the
    // function's name.
    if (index >= 0) m_tip = GetCatalogueText(kind, index, true);
}

// Kind and index go into the copy, because children, drag text and banner depend on them and not
// on the group flag or the name.
std::unique_ptr<MacroTreeNode> MacroTreeNode_Funct::Clone(bool group, const std::wstring& name,
                                                          std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_Funct>(group, name, images, m_kind, m_index), *this);
}

// Only a heading lists functions; a single function falls back to the base, which adds none.
TreeItem MacroTreeNode_Funct::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    if (m_index >= 0) return MacroTreeNode::AddChildren(item, after, paths);
    MacroTreeStyle adder;
    TreeItem last = nullptr;
    for (int i = 0; i < GetCatalogueCount(m_kind); ++i) {
        auto entry = std::make_unique<MacroTreeNode_Funct>(false, GetCatalogueText(m_kind, i, false),
                                                           MakeTreeImages(13, 13), m_kind, i);
        // A failed insertion leaves last alone, so the next function goes after the last one that
        // worked.
        if (TreeItem added = adder.AddNode(m_context, std::move(entry), item, last, paths)) last = added;
    }
    if (m_context.view) m_context.view->DeleteStale(item, last, false);
    return last;
}

bool MacroTreeNode_Funct::BeginOleDrag(MacroTreePoint, std::wstring& text) {
    // A heading drags its first function.
    text = m_index < 0 ? GetCatalogueText(m_kind, 0, false) : GetName();
    return true;
}

void MacroTreeNode_Funct::GetBannerText(std::wstring& labels, std::wstring& values) {
    // A heading leaves both strings as the caller passed them.
    if (m_index < 0) return;
    labels = LoadNumberedText(33383);
    values = GetCatalogueText(m_kind, m_index, true);
}

std::wstring MacroTreeStyle_Functions::GetTitle() const {
    return LoadNumberedText(33377);
}

// The heading is a group, so AddNode inserts it and then calls its AddChildren, which lists the
// functions of the kind.
TreeItem MacroTreeStyle_Functions::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                            MacroTreePaths& paths) {
    return AddNode(context,
                   std::make_unique<MacroTreeNode_Funct>(true, LoadNumberedText(m_kind == 0 ? 33381 : 33382),
                                                         MakeTreeImages(12, 12), m_kind, -1),
                   parent, after, paths);
}

// --- Macros

std::unique_ptr<MacroTreeNode> MacroTreeNode_Macro::Clone(bool group, const std::wstring& name,
                                                          std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_Macro>(group, name, images), *this);
}

// Looks the macro up by the node's name at each call instead of storing a pointer. The answer is
// null without a document.
BVFlowline* MacroTreeNode_Macro::FindMacro() const {
    return m_context.document ? m_context.document->FindMacro(GetName(), true) : nullptr;
}

std::unique_ptr<MacroTreeNode> MacroTreeNode_MacroFn::Clone(bool group, const std::wstring& name,
                                                            std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_MacroFn>(group, name, images), *this);
}

std::wstring MacroTreeStyle_Macros::GetTitle() const {
    return LoadNumberedText(33378);
}

TreeItem MacroTreeStyle_Macros::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                         MacroTreePaths& paths) {
    CBrevantoDoc* document = context.document;
    if (!document || !context.view) return nullptr;
    // A parent that already has a node serves as the heading, and the macros go straight under it.
    // Otherwise a heading of its own is inserted first.
    const bool nested = parent && context.view->NodeForItem(parent);
    TreeItem under = parent;
    TreeItem last = after;
    TreeItem heading = nullptr;
    if (!nested) {
        std::unique_ptr<MacroTreeNode> node;
        if (m_withMain)
            node = std::make_unique<MacroTreeNode_Macro>(true, LoadNumberedText(163), MakeTreeImages(0, 0));
        else
            node = std::make_unique<MacroTreeNode>(true, LoadNumberedText(163), MakeTreeImages(0, 0));
        MacroTreeNode* added = nullptr;
        heading = AddHeading(context, std::move(node), parent, after, paths, added);
        if (!heading) return nullptr;
        under = heading;
        // The passed position is a sibling of the new heading, not one of its children, so the
        // chain under the heading starts afresh.
        last = nullptr;
    }
    // The main macro first, the others by name in code-unit order (equal names keep their order).
    BVFlowline* main = document->GetFirstMacro();
    // The main macro is left out here and put in front after the sort; otherwise it would be
    // listed twice.
    std::vector<BVFlowline*> macros;
    for (int i = 0; i < document->GetMacroCount(); ++i)
        if (document->GetMacro(i) != main) macros.push_back(document->GetMacro(i));
    // Upper case sorts before lower case: "Zeta" (Z is 90) comes before "alpha" (a is 97).
    std::stable_sort(macros.begin(), macros.end(),
                     [](BVFlowline* a, BVFlowline* b) { return a->GetName() < b->GetName(); });
    if (main) macros.insert(macros.begin(), main);
    MacroTreeContext inner = context;
    for (BVFlowline* macro : macros) {
        const bool isMain = macro == main;
        if (isMain && !m_withMain) continue;
        // The same index serves as normal and selected image, so 8 packs to 0x00080008 and the
        // picture does not change on selection.
        const int image = isMain ? 10 : 8;
        // In a list for calls the "()" is part of the node's name: macro Foo gets a node named
        // "Foo()".
        std::unique_ptr<MacroTreeNode> node;
        if (m_withMain)
            node = std::make_unique<MacroTreeNode_Macro>(false, macro->GetName(), MakeTreeImages(image, image));
        else
            node =
                std::make_unique<MacroTreeNode_MacroFn>(false, macro->GetName() + L"()", MakeTreeImages(image, image));
        if (context.tool) node = context.tool->WrapNode(std::move(node));
        node->SetContext(inner);
        // InsertNode empties node on success, so the address for AddChildren has to be taken
        // first. AddNode would not do here: for a node that is not a group it neither adds
        // children nor shows the active macro in bold.
        MacroTreeNode* raw = node.get();
        TreeItem item = InsertNode(context, node, under, last, macro == context.activeMacro, false);
        // On failure node still owns the object, which is deleted at the end of this pass; last
        // stays valid for the next macro.
        if (!item) continue;
        raw->AddChildren(item, nullptr, paths);
        last = item;
    }
    // Exactly one anchor is passed: the last item or, when there is none, the parent whose lines
    // are all stale.
    context.view->DeleteStale(last ? nullptr : under, last, false);
    return last;
}

// --- Target chips

std::unique_ptr<MacroTreeNode> MacroTreeNode_Chiplist::Clone(bool group, const std::wstring& name,
                                                             std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_Chiplist>(group, name, images), *this);
}

// An empty title is replaced by numbered text 195.
MacroTreeStyle_TargetChips::MacroTreeStyle_TargetChips(std::wstring title, std::wstring filter, bool others,
                                                       ChipNames names)
    : m_title(title.empty() ? LoadNumberedText(195) : std::move(title)),
      m_filter(std::move(filter)),
      m_others(others),
      m_names(std::move(names)) {}

// An empty filter lists every name, whatever others says. With a filter, others turns the result
// round: a matching name is listed for false and dropped for true, so two styles sharing one
// filter split the names between them without overlap. The name must already be in upper case.
bool MacroTreeStyle_TargetChips::Lists(const std::wstring& upperName, const std::wstring& filter, bool others) {
    return filter.empty() || MatchWildcardList(filter, upperName) != others;
}

// Applies the same upper-casing and test as Populate, so the count agrees with the names that
// Populate tries to list.
int MacroTreeStyle_TargetChips::CountMatching(const std::vector<std::wstring>& names, const std::wstring& filter,
                                              bool others) {
    int count = 0;
    for (const std::wstring& name : names) count += Lists(plat::MakeUpper(name), filter, others);
    return count;
}

TreeItem MacroTreeStyle_TargetChips::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                              MacroTreePaths& paths) {
    // Until a population has been counted, the caller's saved selection path is emptied, even when
    // there is no view. A copied style starts at 0 and so does this again.
    if (GetPopulationCount() == 0) paths.clear();
    if (!context.view) return nullptr;
    const bool nested = parent && context.view->NodeForItem(parent);
    // Under an existing node the chips need a line to follow; without one nothing is listed.
    if (nested && !after) return nullptr;
    TreeItem under = parent;
    TreeItem heading = nullptr;
    if (!nested) {
        MacroTreeNode* added = nullptr;
        heading = AddHeading(context, std::make_unique<MacroTreeNode>(true, m_title, MakeTreeImages(0, 0)), parent,
                             after, paths, added);
        if (!heading) return nullptr;
        under = heading;
    }
    TreeItem last = nested ? after : nullptr;
    // Without a name list a style that is not nested still shows its heading, with no chips under
    // it.
    if (m_names)
        for (const std::wstring& name : *m_names) {
            const std::wstring upper = plat::MakeUpper(name);
            if (!Lists(upper, m_filter, m_others)) continue;
            if (TreeItem item =
                    AddNode(context, std::make_unique<MacroTreeNode_Chiplist>(false, upper, MakeTreeImages(6, 6)),
                            under, last, paths))
                last = item;
        }
    // When nested, the parent's other lines belong to the caller, so deleting stale ones is left
    // to it.
    if (!nested) context.view->DeleteStale(last ? nullptr : under, last, false);
    // A nested caller gets its own position back, not the last chip; otherwise the heading is
    // answered, so that the next style can follow it as a sibling.
    return nested ? after : heading;
}

/*
 * Lists a program's variables, constants, parameters and return values in the explorer tree and
 * carries out the menu commands, drags, tips and banner texts on them. A style's Populate inserts
 * a heading or a leaf, and a heading's AddChildren filters the document's variable set or a
 * macro's own records into leaves. An action first works out name, reference and macro from the
 * node's place in the tree and then looks the record up afresh, so the node's context has to be
 * set before it acts. A null macro sends a command to the globals. Changes made by commands end in
 * NotifyChanged, which reports them and rebuilds the tree.
 */
#include "explorer/MacroTreeVariables.h"

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "explorer/VariableMaintenance.h"
#include "model/BVFlowView.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

int GetVariableTypeImage(int type) {
    switch (type) {
        case VAR_BYTE:
            return 13;
        case VAR_INT:
            return 14;
        case VAR_STRING:
            return 16;
        case VAR_FLOAT:
            return 15;
        case VAR_LONG:
            return 19;
        case VAR_BOOL:
            return 22;
        case VAR_UINT16:
            return 18;
        case VAR_UINT32:
            return 20;
        default:
            return 1;
    }
}

// Climbs from the node's item to the root. Variable leaves on the way are put in front, so item x
// below leaf s gives s.x, and the nearest macro heading whose macro the document still holds
// qualifies the result and supplies the macro returned. name stays the node's own plain name while
// reference carries the path. Null means that no macro was found, as for a global.
BVFlowline* MacroTreeNode_Variable::GetReference(MacroTreeNode& node, std::wstring& name, std::wstring& reference) {
    name = reference = node.GetName();
    BVFlowline* macro = nullptr;
    bool macroFound = false;
    const MacroTreeContext& c = node.GetContext();
    if (c.tree && c.item && c.view) {
        for (TreeItem a = c.tree->GetParentItem(c.item); a; a = c.tree->GetParentItem(a)) {
            MacroTreeNode* ancestor = c.view->NodeForItem(a);
            if (!ancestor) continue;
            if (ancestor->IsKindOf(L"Variable") && !ancestor->IsGroup())
                reference = ancestor->GetName() + L"." + reference;
            if (!macroFound && ancestor->IsKindOf(L"Macro")) {
                macro = c.document ? c.document->FindMacro(ancestor->GetName(), true) : nullptr;
                macroFound = macro != nullptr;
                reference = QualifyVarName(reference, ancestor->GetName());
            }
        }
    }
    // Local nodes listed without a macro heading above them take the tool's macro. The kind is
    // read from GetInner because a dialog may have wrapped the node, and the wrapper need not be a
    // VariableKind itself.
    if (!macroFound && node.IsKindOf(L"Variable")) {
        auto* kind = dynamic_cast<MacroTreeNode_VariableKind*>(node.GetInner());
        if (kind && kind->IsLocal() && c.tool) {
            macro = c.tool->GetMacro();
            if (macro) reference = QualifyVarName(reference, macro->GetName());
        }
    }
    return macro;
}

MacroTreeNode_VariableKind::MacroTreeNode_VariableKind(bool group, const std::wstring& name, std::int32_t images,
                                                       bool local)
    : MacroTreeNode_Variable(group, name, images), m_local(local) {}

#define QV_VARIABLE_NODE_CTOR(Kind, local)                                \
    Kind::Kind(bool group, const std::wstring& name, std::int32_t images) \
        : MacroTreeNode_VariableKind(group, name, images, local) {}
QV_VARIABLE_NODE_CTOR(MacroTreeNode_PVar, false)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_GVar, false)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_GConst, false)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_LVar, true)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_LConst, true)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_Param, true)
QV_VARIABLE_NODE_CTOR(MacroTreeNode_Return, true)
#undef QV_VARIABLE_NODE_CTOR

std::wstring MacroTreeNode_VariableKind::GetReference() {
    std::wstring name, reference;
    GetReference(*this, name, reference);
    return reference;
}

TreeItem MacroTreeNode_VariableKind::AddToTree(TreeItem parent, TreeItem after, MacroTreePaths& paths, bool bold) {
    if (!IsGroup()) return InsertItem(parent, after, false, false);
    return InsertItem(parent, after, bold || !parent, true);
}

// --- Listing

TreeItem MacroTreeNode_VariableKind::AddVariableItem(TreeItem item, TreeItem after, Variable& variable, bool chip,
                                                     bool includeLocal, bool constant) {
    // A record that fails a test returns after unchanged, so the caller's chain goes on from the
    // last item really inserted: for records A, B and C with B filtered out, C goes in after A.
    if (variable.IsChipVariable() != chip) return after;
    if (!includeLocal && variable.IsLocal()) return after;
    if (variable.IsConstant() != constant) return after;
    const int image = chip ? 17 : GetTypeImages(variable.GetType());
    std::unique_ptr<MacroTreeNode> leaf = Clone(false, variable.GetName(true), MakeTreeImages(image, image));
    MacroTreeNode* raw = leaf.get();
    // The unique_ptr keeps the leaf until the insert has succeeded, so a failed insert frees it.
    TreeItem added = raw->InsertItem(item, after, false, false);
    if (!added) return after;
    leaf.release();  // the view owns it
    return added;
}

TreeItem MacroTreeNode_VariableKind::FinishListing(TreeItem item, TreeItem last, bool sort) {
    if (!m_context.view) return last;
    // Takes away what an earlier listing left behind the fresh items. With nothing listed there is
    // no last item to start from, so the heading itself is passed. Sorting has to wait, since last
    // marks the end of the fresh items only in insertion order.
    m_context.view->DeleteStale(last ? nullptr : item, last, false);
    if (sort) m_context.view->SortChildren(item);
    return last;
}

TreeItem MacroTreeNode_VariableKind::AddVariablesOf(TreeItem item, const VarManager& set, bool chip, bool constant,
                                                    bool sort) {
    TreeItem last = nullptr;
    for (size_t i = 0; i < set.GetCount(); ++i) {
        TreeItem added = AddVariableItem(item, last, *set.GetAt(i), chip, false, constant);
        last = added;
    }
    return FinishListing(item, last, sort);
}

TreeItem MacroTreeNode_VariableKind::AddVariableArray(TreeItem item, Variable* records, int count, bool chip,
                                                      bool constant, bool sort) {
    TreeItem last = nullptr;
    for (int i = 0; i < count; ++i) last = AddVariableItem(item, last, records[i], chip, true, constant);
    return FinishListing(item, last, sort);
}

BVFlowline* MacroTreeNode_VariableKind::FindListedMacro(TreeItem item) const {
    if (m_context.view) {
        // A heading inside a macro's branch lists that macro, found by the text its item shows; if
        // the document no longer has it, the tool's macro is not tried in its place. Outside such
        // a branch the tool's macro counts.
        if (TreeItem owner = m_context.view->FindAncestorOfKind(item, L"Macro", true)) {
            if (!m_context.document || !m_context.tree) return nullptr;
            return m_context.document->FindMacro(m_context.tree->GetItemText(owner), true);
        }
    }
    return m_context.tool ? m_context.tool->GetMacro() : nullptr;
}

TreeItem MacroTreeNode_PVar::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    if (!IsGroup() || !m_context.document) return after;
    // Chip variables share the document's set with ordinary globals; the chip and constant flags
    // split it between the PVar, GVar and GConst headings.
    return AddVariablesOf(item, m_context.document->GetVarManager(), true, false, true);
}

TreeItem MacroTreeNode_GVar::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    if (!IsGroup() || !m_context.document) return after;
    return AddVariablesOf(item, m_context.document->GetVarManager(), false, false, true);
}

TreeItem MacroTreeNode_GConst::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    if (!IsGroup() || !m_context.document) return after;
    return AddVariablesOf(item, m_context.document->GetVarManager(), false, true, true);
}

TreeItem MacroTreeNode_LVar::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    BVFlowline* macro = IsGroup() ? FindListedMacro(item) : nullptr;
    if (!macro) return after;
    // Local variables and constants lie in one array of the macro; this heading and the LConst one
    // walk it with opposite constant flags.
    return AddVariableArray(item, macro->GetLocal(0), macro->GetLocalCount(), false, false, true);
}

TreeItem MacroTreeNode_LConst::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    BVFlowline* macro = IsGroup() ? FindListedMacro(item) : nullptr;
    if (!macro) return after;
    return AddVariableArray(item, macro->GetLocal(0), macro->GetLocalCount(), false, true, true);
}

TreeItem MacroTreeNode_Param::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    BVFlowline* macro = IsGroup() ? FindListedMacro(item) : nullptr;
    if (!macro) return after;
    // Left unsorted, so the parameters stay in the order the macro holds them.
    return AddVariableArray(item, macro->GetParam(0), macro->GetParamCount(), false, false, false);
}

TreeItem MacroTreeNode_Return::AddChildren(TreeItem item, TreeItem after, MacroTreePaths&) {
    BVFlowline* macro = IsGroup() ? FindListedMacro(item) : nullptr;
    if (!macro) return after;
    return AddVariableArray(item, macro->GetReturnValue(), 1, false, false, false);
}

// --- Menus

void MacroTreeNode_VariableKind::AddSharedMenu(MacroTreeMenu& menu) {
    // The second argument is the command OnCommand switches on: 2 creates, 3 deletes, 65 lists
    // uses and 67 deletes the unreferenced. 4 has no case and reaches the default branch, which
    // edits. A number changed here has to change there too.
    if (!IsGroup()) {
        menu.AddItem(LoadNumberedText(369), 4, 2);
        menu.AddItem(LoadNumberedText(33561), 65, 6);
        menu.AddItem(LoadNumberedText(368), 3, 3);
    }
    menu.AddItem(LoadNumberedText(33384), 2, 2);
    if (IsGroup()) menu.AddItem(LoadNumberedText(33559), 67, 2);
}

bool MacroTreeNode_VariableKind::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    return true;
}

bool MacroTreeNode_Param::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    return true;
}

bool MacroTreeNode_GVar::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    // Command 129 turns a variable into a constant, so it is offered on leaves, which stand for
    // one record; the constant kinds offer the reverse, 130.
    if (!IsGroup()) menu.AddItem(LoadNumberedText(33560), 129, 3);
    return true;
}

bool MacroTreeNode_LVar::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    if (!IsGroup()) menu.AddItem(LoadNumberedText(33560), 129, 3);
    return true;
}

bool MacroTreeNode_GConst::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    if (!IsGroup()) menu.AddItem(LoadNumberedText(33588), 130, 3);
    return true;
}

bool MacroTreeNode_LConst::BuildMenu(MacroTreeMenu& menu) {
    AddSharedMenu(menu);
    if (!IsGroup()) menu.AddItem(LoadNumberedText(33588), 130, 3);
    return true;
}

bool MacroTreeNode_PVar::BuildMenu(MacroTreeMenu& menu) {
    if (!IsGroup()) {
        menu.AddItem(LoadNumberedText(369), 4, 0);
        menu.AddItem(LoadNumberedText(33561), 65, 6);
        menu.AddItem(LoadNumberedText(368), 3, 0);
    }
    menu.AddItem(LoadNumberedText(33384), 2, 0);
    return true;
}

bool MacroTreeNode_Return::BuildMenu(MacroTreeMenu& menu) {
    if (IsGroup()) return false;
    menu.AddItem(LoadNumberedText(369), 4, 2);
    return true;
}

// --- Commands

namespace {

// The program changed: the flowcharts are refreshed and the tree lists the change (both once
// the command's batch ends).
void NotifyChanged(const MacroTreeContext& context, BVFlowline* macro) {
    if (!context.view) return;
    context.view->NotifyProgramChanged(macro);
    context.view->Rebuild(false);
}

// The macro decides between local and global, the node's kind between constant, parameter and
// plain variable. Callers take an empty answer to mean that nothing was created.
std::wstring NewOfKind(MacroTreeNode& node, CBrevantoDoc& document, BVFlowline* macro) {
    if (macro) {
        if (node.IsKindOf(L"LConst")) return NewLocalConstant(document, *macro);
        return NewLocalVariable(document, *macro, node.IsKindOf(L"Param"));
    }
    if (node.IsKindOf(L"GConst")) return NewGlobalConstant(document);
    return NewGlobalVariable(document);
}

Variable* FindRecord(CBrevantoDoc& document, BVFlowline* macro, const std::wstring& name) {
    if (macro) {
        const int index = FindLocalIndex(*macro, name);
        return index < 0 ? nullptr : macro->GetLocal(index);
    }
    return document.GetVarManager().FindVariable(name);
}

}  // namespace

bool MacroTreeNode_VariableKind::OnCommand(int command) {
    CBrevantoDoc* document = m_context.document;
    if (!document) return true;
    std::wstring name, reference;
    BVFlowline* macro = GetReference(*this, name, reference);
    // Binds the variable set to the macro until the function returns, whichever case leaves it.
    BVMacroScope scope(&document->GetVarManager(), macro);
    switch (command) {
        case 2:
            if (!NewOfKind(*this, *document, macro).empty()) NotifyChanged(m_context, macro);
            return true;
        case 3: {
            // Deletion gets the plain name because the macro is passed separately; the qualified
            // reference serves calls that receive no macro, such as ListVariableUses below.
            const bool deleted = macro ? DeleteLocalVariable(*document, *macro, name, true)
                                       : DeleteGlobalVariable(*document, name, true);
            if (deleted) NotifyChanged(m_context, macro);
            return true;
        }
        case 65:
            document->ListVariableUses(reference, macro ? 2 : 5, 1);
            if (m_context.view) m_context.view->Rebuild(false);
            return true;
        case 67: {
            bool deleted = false;
            if (macro) {
                const bool params = IsKindOf(L"Param"), constants = IsKindOf(L"LConst");
                // Exactly one of the three flags ends up true, so a heading clears its own sort
                // alone: Param gives true, false, false; LConst false, true, false; a local
                // variable heading false, false, true.
                deleted = DeleteUnreferencedLocals(*document, *macro, params, constants, !params && !constants);
            } else {
                const bool constants = IsKindOf(L"GConst");
                deleted = DeleteUnreferencedGlobals(*document, constants, !constants);
            }
            if (deleted) NotifyChanged(m_context, macro);
            return true;
        }
        case 129:
        case 130: {
            const bool toConstant = command == 129;
            // Both directions first look for the reference with opposite flags, and a hit stops
            // the conversion with a message before the record is touched.
            if (document->FindVariable(reference, nullptr, nullptr, toConstant, !toConstant)) {
                ShowMessageBox(FormatMessageText(LoadNumberedText(toConstant ? 33586 : 33587), {name}), MB_OK);
                return true;
            }
            Variable* variable = FindRecord(*document, macro, name);
            if (!variable) return true;
            if (toConstant) {
                // A constant needs a value, so a variable without an initial one is refused.
                // Otherwise the initial value carries over: a variable starting at 10 becomes the
                // constant 10.
                if (!variable->IsInitialised()) {
                    ShowMessageBox(FormatMessageText(LoadNumberedText(33589), {name}), MB_OK);
                    return true;
                }
                variable->SetConstantValue(variable->GetInitialValue(), variable->GetValueText(false));
            } else if (variable->IsInitialised()) {
                variable->ClearConstant();
            }
            NotifyChanged(m_context, macro);
            return true;
        }
        // Editing is the default, so the menu's command 4 and other numbers without a case land
        // here. Parameters share EditLocalVariable with the plain locals, and chip variables share
        // EditGlobalVariable with the plain globals. The change is reported only when the editor
        // says there was one.
        default: {
            bool changed = false;
            if (macro) {
                if (IsKindOf(L"Return"))
                    changed = EditReturnValue(*document, *macro);
                else if (IsKindOf(L"LConst"))
                    changed = EditLocalConstant(*document, *macro, name);
                else
                    changed = EditLocalVariable(*document, *macro, name);
            } else {
                changed =
                    IsKindOf(L"GConst") ? EditGlobalConstant(*document, name) : EditGlobalVariable(*document, name);
            }
            if (changed) NotifyChanged(m_context, macro);
            return true;
        }
    }
}

bool MacroTreeNode_VariableKind::OnDefaultAction() {
    if (!IsGroup()) return false;
    CBrevantoDoc* document = m_context.document;
    if (!document) return true;
    std::wstring name, reference;
    BVFlowline* macro = GetReference(*this, name, reference);
    // The inner block ends the macro scope before the rebuild and the refresh, while added
    // outlives it to tell whether anything was created.
    std::wstring added;
    {
        BVMacroScope scope(&document->GetVarManager(), macro);
        added = NewOfKind(*this, *document, macro);
    }
    if (added.empty()) return true;
    if (m_context.view) m_context.view->Rebuild(false);
    if (m_context.activeMacro) document->RefreshViews(m_context.activeMacro, true);
    document->SetProgramModified(true, true);
    return true;
}

// --- Drag, tip and banner

bool MacroTreeNode_VariableKind::BeginOleDrag(MacroTreePoint, std::wstring& text) {
    if (IsGroup()) return false;
    std::wstring name, reference;
    GetReference(*this, name, reference);
    text = reference;
    // Cuts off what stands before the first dot but keeps the dot: Main.count is dragged as
    // .count. A reference without a dot stays whole.
    const size_t dot = text.find(L'.');
    if (dot != std::wstring::npos) text = text.substr(dot);
    // An array size gives way to index 0: .buf[20] becomes .buf[0], which names one element. A
    // string gets no index, nor does a name the lookup can't find. The lookup takes the full
    // reference, since text may have lost its macro by now.
    const size_t bracket = text.find(L'[');
    if (bracket != std::wstring::npos && bracket > 0) {
        text = text.substr(0, bracket);
        if (CBrevantoDoc* document = m_context.document) {
            const Variable* v = document->GetVarManager().LookupVariable(nullptr, reference);
            if (v && v->GetType() != VAR_STRING) text += L"[0]";
        }
    }
    return true;
}

std::wstring MacroTreeNode_VariableKind::GetInfoTip() {
    if (IsGroup() || !m_context.document) return {};
    std::wstring name, reference;
    BVFlowline* macro = GetReference(*this, name, reference);
    VarManager& set = m_context.document->GetVarManager();
    BVMacroScope scope(&set, macro);
    const std::wstring key = StripArrayIndex(reference);
    if (!set.FindVariable(key)) return {};
    // Type and reference make the first line; value and description add lines only when present.
    // With the value 5 and a description the tip has three lines, the second being "= 5".
    std::wstring text = set.GetVarTypeText(key) + L" " + reference;
    if (set.IsInitialised(key)) text += L"\r\n= " + set.GetValueTextOf(key, false);
    const std::wstring description = set.GetDescriptionOf(key);
    if (!description.empty()) text += L"\r\n" + description;
    return text;
}

void MacroTreeNode_VariableKind::GetBannerText(std::wstring& labels, std::wstring& values) {
    if (!m_context.document) return;
    std::wstring name, reference;
    BVFlowline* macro = GetReference(*this, name, reference);
    VarManager& set = m_context.document->GetVarManager();
    BVMacroScope scope(&set, macro);
    const Variable* v = set.FindVariable(StripArrayIndex(reference));
    // Leaves both texts untouched when the variable is gone; SelectionChanged starts them empty,
    // so the banner is then blank.
    if (!v) return;
    std::wstring first = reference;
    const std::wstring valueText = v->GetValueText(false);
    // The value follows the name in brackets: count with the value 5 gives "count = (5)".
    if (!valueText.empty()) first += L" = (" + valueText + L")";
    const std::wstring type =
        v->IsChipVariable() ? LoadNumberedText(203) : GetVarTypeText(v->GetType(), v->GetArraySize());
    labels = LoadNumberedText(390) + L"\n" + LoadNumberedText(391) + L"\n";
    // These lines pair up with those of labels: reference, then type. The description comes third,
    // where labels ends in an empty line.
    values = first + L"\n" + type + L"\n" + v->GetDescription();
}

// --- Styles

BVFlowline* LocalStyleMacro(const MacroTreeContext& context) {
    // The macro set on the tool wins over that of the active flowchart. With neither the result is
    // null, and the local styles below insert nothing.
    if (context.tool && context.tool->GetMacro()) return context.tool->GetMacro();
    return context.activeMacro;
}

// Title and heading are separate parameters because they can differ: the GVar style is titled with
// text 33374 but its heading shows text 222.
template <class Node, int TitleText, int HeadingText, int Image>
std::wstring MacroTreeStyle_VariableHeading<Node, TitleText, HeadingText, Image>::GetTitle() const {
    return LoadNumberedText(TitleText);
}

template <class Node, int TitleText, int HeadingText, int Image>
TreeItem MacroTreeStyle_VariableHeading<Node, TitleText, HeadingText, Image>::Populate(const MacroTreeContext& context,
                                                                                       TreeItem parent, TreeItem after,
                                                                                       MacroTreePaths& paths) {
    const int image = std::is_same_v<Node, MacroTreeNode_PVar> ? 0 : 12;
    return AddNode(context, std::make_unique<Node>(true, LoadNumberedText(HeadingText), MakeTreeImages(image, image)),
                   parent, after, paths);
}

// The member templates are defined in this source file, so other sources that use these styles
// need the explicit instantiations to link; a new heading style needs a line here.
template class MacroTreeStyle_VariableHeading<MacroTreeNode_PVar, 33371, 33371, 3>;
template class MacroTreeStyle_VariableHeading<MacroTreeNode_GConst, 33375, 33375, 4>;
template class MacroTreeStyle_VariableHeading<MacroTreeNode_GVar, 33374, 222, 4>;
template class MacroTreeStyle_VariableHeading<MacroTreeNode_LConst, 33375, 33375, 14>;
template class MacroTreeStyle_VariableHeading<MacroTreeNode_LVar, 33374, 33374, 5>;

std::wstring MacroTreeStyle_LocalParams::GetTitle() const {
    return LoadNumberedText(33376);
}

TreeItem MacroTreeStyle_LocalParams::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                              MacroTreePaths& paths) {
    BVFlowline* macro = LocalStyleMacro(context);
    if (!macro || !context.document) return after;
    // The document's first macro gets the heading only when it has parameters. Other macros get it
    // even while empty, which leaves its menu available for creating the first one.
    if (macro == context.document->GetFirstMacro() && macro->GetParamCount() == 0) return after;
    return AddNode(context,
                   std::make_unique<MacroTreeNode_Param>(true, LoadNumberedText(33376), MakeTreeImages(12, 12)), parent,
                   after, paths);
}

std::wstring MacroTreeStyle_LocalReturn::GetTitle() const {
    return LoadNumberedText(398);
}

TreeItem MacroTreeStyle_LocalReturn::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                              MacroTreePaths& paths) {
    BVFlowline* macro = LocalStyleMacro(context);
    // The document's first macro is given no return entry. Others get a leaf at once rather than a
    // heading, with the image of the return type.
    if (!macro || !context.document || macro == context.document->GetFirstMacro()) return after;
    const int image = GetVariableTypeImage(macro->GetReturnValue()->GetType());
    return AddNode(context, std::make_unique<MacroTreeNode_Return>(false, L"Return", MakeTreeImages(image, image)),
                   parent, after, paths);
}

std::wstring MacroTreeStyle_Globals::GetTitle() const {
    return LoadNumberedText(33372);
}

TreeItem MacroTreeStyle_Globals::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                          MacroTreePaths& paths) {
    if (!context.view) return nullptr;
    if (parent && context.view->NodeForItem(parent)) return after;  // listed at the top level only
    auto node = std::make_unique<MacroTreeNode>(true, LoadNumberedText(33372), MakeTreeImages(0, 0));
    // Wrapping comes before the context is set and the node inserted, because the wrapper is the
    // object the tree will hold.
    if (context.tool) node = context.tool->WrapNode(std::move(node));
    node->SetContext(context);
    MacroTreeNode* raw = node.get();
    TreeItem heading = raw->AddToTree(parent, after, paths, true);
    if (!heading) return nullptr;
    node.release();
    TreeItem last = nullptr;
    if (m_constants) {
        MacroTreeStyle_GlobalConsts constants;
        // The second list goes in behind the first; a null answer keeps last, so what follows
        // still starts from the last known item.
        if (TreeItem item = context.view->Populate(heading, last, constants)) last = item;
    }
    if (m_variables) {
        MacroTreeStyle_GlobalVars variables;
        if (TreeItem item = context.view->Populate(heading, last, variables)) last = item;
    }
    context.view->DeleteStale(last ? nullptr : heading, last, false);
    return heading;
}

std::wstring MacroTreeStyle_Locals::GetTitle() const {
    return LoadNumberedText(33373);
}

TreeItem MacroTreeStyle_Locals::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                         MacroTreePaths& paths) {
    if (!context.view || !context.document) return nullptr;
    BVFlowline* macro = LocalStyleMacro(context);
    if (!macro) return nullptr;
    // Below an item that has a node, the parent itself serves as heading; otherwise a macro
    // heading is made first. Its Macro kind matters: FindListedMacro and GetReference find the
    // macro by climbing to such a heading.
    const bool nested = parent && context.view->NodeForItem(parent);
    TreeItem heading = parent;
    if (!nested) {
        auto node = std::make_unique<MacroTreeNode_Macro>(true, macro->GetName(), MakeTreeImages(8, 8));
        std::unique_ptr<MacroTreeNode> wrapped = std::move(node);
        if (context.tool) wrapped = context.tool->WrapNode(std::move(wrapped));
        wrapped->SetContext(context);
        MacroTreeNode* raw = wrapped.get();
        heading = raw->AddToTree(parent, after, paths, true);
        if (!heading) return nullptr;
        wrapped.release();
    }
    TreeItem last = nullptr;
    auto add = [&](MacroTreeStyle& style) {
        if (TreeItem item = context.view->Populate(heading, last, style)) last = item;
    };
    // A macro whose return type is VAR_NONE gets no Return entry here; LocalReturn adds its own
    // test for the first macro.
    if (m_return && macro->GetReturnValue()->GetType() != VAR_NONE) {
        MacroTreeStyle_LocalReturn style;
        add(style);
    }
    if (m_params) {
        MacroTreeStyle_LocalParams style;
        add(style);
    }
    if (m_constants) {
        MacroTreeStyle_LocalConsts style;
        add(style);
    }
    if (m_variables) {
        MacroTreeStyle_LocalVars style;
        add(style);
    }
    context.view->DeleteStale(last ? nullptr : heading, last, false);
    return heading;
}

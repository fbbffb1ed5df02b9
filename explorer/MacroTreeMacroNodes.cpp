// The macro nodes' commands, menus, tracked drag onto a flowchart, tips and banners.
#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreePaneStyles.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "model/BVFlowline.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "support/LanguageText.h"

namespace {

constexpr int kCursorMacro = 154;
// A tracked drag posts to the main window in a fixed order: the start message, a position with 1
// for each move, then on the drop a position with 0 and the drop message.
constexpr int kMsgDropIcon = 1124;
constexpr int kMsgDragPosition = 1134;
constexpr int kMsgDragStarted = 1144;
constexpr int kCmdMacroCall = 32809;

// Puts y in the high 16 bits and x in the low 16. Going through uint16_t keeps the sign bits of a
// negative x out of the y half: x -5 and y 10 give 0x000AFFFB. A receiver has to sign-extend each
// half again.
long PackMacroPoint(MacroTreePoint p) {
    return static_cast<long>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                             static_cast<std::uint16_t>(p.x));
}

// The macro a node names; the text from "(" on does not count.
BVFlowline* MacroOfNode(const MacroTreeContext& context, const std::wstring& name) {
    if (!context.document) return nullptr;
    // Without a "(" find gives npos and substr keeps the whole name, so "Foo" and "Foo(a)" both
    // look up "Foo".
    return context.document->FindMacro(name.substr(0, name.find(L'(')), true);
}

std::wstring MacroTip(BVFlowline* macro) {
    if (!macro) return {};
    std::wstring tip = macro->GetSignatureText(true, true);
    if (!macro->GetDescription().empty()) tip += L"\n" + macro->GetDescription();
    return tip;
}

// The banner layout pairs labels and values line by line. There are two labels for a known macro,
// so the description, from the third value line on, has none and starts at the left edge.
void MacroBanner(BVFlowline* macro, const std::wstring& name, std::wstring& labels, std::wstring& values) {
    if (!macro) {
        labels = LoadNumberedText(390);
        values = name.substr(0, name.find(L'(')) + L"()";
        return;
    }
    labels = LoadNumberedText(390) + L"\n" + LoadNumberedText(398) + L"\n";
    Variable* result = macro->GetReturnValue();
    // A macro without a return value still gets an empty second line; dropping it would move the
    // description up beside the second label.
    values = macro->GetSignatureText(false, true) + L"\n" +
             (result ? GetVarTypeText(result->GetType(), result->GetArraySize()) : std::wstring()) + L"\n" +
             macro->GetDescription();
}

bool IsFirstMacro(const MacroTreeContext& context, const std::wstring& name) {
    BVFlowline* first = context.document ? context.document->GetFirstMacro() : nullptr;
    return first && first->GetName() == name;
}

}  // namespace

// --- MacroTreeNode_Macro

long MacroTreeNode_Macro::GetDropData() const {
    CBrevantoDoc* document = m_context.document;
    if (!document) return 0;
    // The drop message carries the macro's index in the document, found by name. With no match the
    // result is the macro count, one past the last index.
    for (int i = 0; i < document->GetMacroCount(); ++i)
        if (document->GetMacro(i) && document->GetMacro(i)->GetName() == GetName()) return i;
    return document->GetMacroCount();
}

// Fills a macro's item by running a browse style on it, with the macro set in the tool for that
// time. Groups, unknown macros and a context without view or tool take the base class's way.
TreeItem MacroTreeNode_Macro::AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) {
    BVFlowline* macro = IsGroup() ? nullptr : FindMacro();
    std::unique_ptr<MacroTreeStyle> locals = macro ? MakeExplorerBrowseStyle(6) : nullptr;
    if (!locals || !m_context.view || !m_context.tool) return MacroTreeNode::AddChildren(item, after, paths);
    MacroTreeToolCore& tool = *m_context.tool;
    MacroTreeView& view = *m_context.view;
    BVFlowline* saved = tool.GetMacro();
    // Populate is not told the macro, so it is set in the tool first. The saved one must be put
    // back on every path; a return added in between would leave the tool on this node's macro.
    tool.SetMacro(macro, false);
    TreeItem last = view.Populate(item, nullptr, *locals);
    tool.SetMacro(saved, false);
    view.DeleteStale(last ? nullptr : item, last, false);
    return after;
}

// Group headings and the document's first macro refuse the drag before the cursor changes or a
// message is posted.
bool MacroTreeNode_Macro::BeginTrackDrag(MacroTreePoint) {
    if (IsGroup() || IsFirstMacro(m_context, GetName())) return false;
    GetMacroTreeProgram().SetDragCursor(kCursorMacro);
    GetMacroTreeProgram().PostMainWindowMessage(kMsgDragStarted, 0, 0);
    return true;
}

bool MacroTreeNode_Macro::TrackDrag(MacroTreePoint, MacroTreePoint screen) {
    GetMacroTreeProgram().PostMainWindowMessage(kMsgDragPosition, 1, PackMacroPoint(screen));
    return true;
}

void MacroTreeNode_Macro::DropOutside(MacroTreePoint, MacroTreePoint screen) {
    MacroTreeProgram& program = GetMacroTreeProgram();
    program.SetDragCursor(0);
    // The last position goes out before the drop message, which holds just the command and the
    // macro's index and no coordinates.
    program.PostMainWindowMessage(kMsgDragPosition, 0, PackMacroPoint(screen));
    program.PostMainWindowMessage(kMsgDropIcon, kCmdMacroCall, GetDropData());
}

bool MacroTreeNode_Macro::BuildMenu(MacroTreeMenu& menu) {
    if (!IsGroup()) {
        menu.AddItem(LoadNumberedText(33607), 1, 6);
        menu.AddItem(LoadNumberedText(33385), 129, 6);
        menu.AddItem(LoadNumberedText(33561), 65, 6);
        menu.AddItem(LoadNumberedText(369), 4, 2);
        menu.AddItem(LoadNumberedText(33604), 5, 2);
        // Command 3, which deletes the macro, is not offered for the document's first macro.
        if (!IsFirstMacro(m_context, GetName())) menu.AddItem(LoadNumberedText(368), 3, 3);
    }
    menu.AddItem(LoadNumberedText(33384), 2, 2);
    return true;
}

bool MacroTreeNode_Macro::OnCommand(int command) {
    CBrevantoDoc* document = m_context.document;
    if (!document) return true;
    // A rebuild deletes this node: work from copies.
    const MacroTreeContext context = m_context;
    const std::wstring name = GetName();
    // Both lambdas use the local copies and no member, so refresh still works after rebuild has
    // deleted this node. Reading m_context here would go through a dangling this.
    const auto rebuild = [&] {
        if (context.view) context.view->Rebuild(false);
    };
    const auto refresh = [&] {
        if (context.activeMacro) document->RefreshViews(context.activeMacro, true);
    };
    MacroTreeProgram& program = GetMacroTreeProgram();
    switch (command) {
        case 2:
            program.NewMacro(*document, std::wstring());
            rebuild();
            refresh();
            break;
        case 3:
            program.DeleteMacro(*document, name);
            rebuild();
            refresh();
            break;
        case 4:
            document->FindMacroViewByName(name, -1, true, true);
            // EditCurrentMacro gets no name, so the line before has to bring this node's macro up
            // first.
            program.EditCurrentMacro(*document);
            rebuild();
            refresh();
            break;
        case 5:
            program.NewMacro(*document, name);
            rebuild();
            refresh();
            break;
        case 65:
            document->ListVariableUses(name, 8, 1);
            rebuild();
            break;
        // Command 6 needs its own empty case; in the default it would bring up the macro's view
        // and rebuild the tree.
        case 6:
            break;
        case 129:
            document->FindMacroViewByName(name, 1, true, true);
            rebuild();
            break;
        default:
            document->FindMacroViewByName(name, 0, true, true);
            rebuild();
            break;
    }
    return true;
}

bool MacroTreeNode_Macro::OnDefaultAction() {
    if (!IsGroup()) return false;
    // The command may delete this node through the rebuild, so nothing but the constant result may
    // follow it.
    OnCommand(2);
    return true;
}

std::wstring MacroTreeNode_Macro::GetInfoTip() {
    return MacroTip(MacroOfNode(m_context, GetName()));
}

void MacroTreeNode_Macro::GetBannerText(std::wstring& labels, std::wstring& values) {
    MacroBanner(MacroOfNode(m_context, GetName()), GetName(), labels, values);
}

// --- MacroTreeNode_MacroFn

bool MacroTreeNode_MacroFn::BeginOleDrag(MacroTreePoint, std::wstring& text) {
    // The drag text is the full node name, including any part from "(" on that the macro lookup
    // cuts off.
    text = GetName();
    return true;
}

std::wstring MacroTreeNode_MacroFn::GetInfoTip() {
    return MacroTip(MacroOfNode(m_context, GetName()));
}

void MacroTreeNode_MacroFn::GetBannerText(std::wstring& labels, std::wstring& values) {
    MacroBanner(MacroOfNode(m_context, GetName()), GetName(), labels, values);
}

/*
 * Shows the project's variables in a tree from which the browse dialog picks one.
 * MakeBrowseVarTree configures the tool and puts it in a panel; the tool passes its nodes through
 * WrapNode, which puts variable nodes into a DlgBrowseVarNode. That wrapper sends a default action
 * to the dialog as a pick while in watch mode, and to the wrapped node's usual handling otherwise.
 */
#include "app/ui/VariableBrowser.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include "app/CBrevantoApp.h"
#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/MacroTreeVariables.h"
#include "model/VarManager.h"

DlgBrowseVarNode::DlgBrowseVarNode(std::unique_ptr<MacroTreeNode> wrapped, DlgBrowseVarList& list)
    : MacroTreeNode_Host(std::move(wrapped)), m_list(list) {}

std::unique_ptr<MacroTreeNode> DlgBrowseVarNode::Clone(bool group, const std::wstring& name,
                                                       std::int32_t images) const {
    // The wrapped node's clone comes back through the tool, wrapped again.
    return GetWrapped().Clone(group, name, images);
}

// The first flag is set only for groups, either at the root or when bold is asked for; a variable
// gets false for both flags.
TreeItem DlgBrowseVarNode::AddToTree(TreeItem parent, TreeItem after, MacroTreePaths&, bool bold) {
    const bool group = IsGroup();
    return InsertItem(parent, after, group && (bold || !parent), group);
}

// In watch mode a variable is looked up by its macro and reference and handed to the dialog under
// the node's own name. The variable passed is null when no document is there, so AddPicked has to
// accept that.
bool DlgBrowseVarNode::OnDefaultAction() {
    DlgBrowseVar& dialog = m_list.GetDialog();
    if (IsGroup() || !dialog.IsWatchMode()) return MacroTreeNode_Host::OnDefaultAction();
    MacroTreeNode& inner = *GetInner();
    std::wstring name, reference;
    BVFlowline* macro = MacroTreeNode_Variable::GetReference(inner, name, reference);
    CBrevantoDoc* document = dialog.GetDocument();
    const Variable* variable = document ? document->GetVarManager().LookupVariable(macro, reference) : nullptr;
    dialog.AddPicked(inner.GetName(), variable);
    return true;
}

BVFlowline* DlgBrowseVarList::Source::GetActiveMacro() {
    return CBrevantoApp::GetActiveMacro();
}

DlgBrowseVarList::DlgBrowseVarList(DlgBrowseVar& dialog) : m_dialog(dialog), m_source(dialog) {
    SetDocumentSource(&m_source);
}

DlgBrowseVarList::~DlgBrowseVarList() {
    // Done here, while m_source and this class's overrides still exist; by the time the base
    // destructor runs both are gone.
    Reset();
}

// Ownership passes through: nodes of other kinds come back unchanged, and variable nodes end up
// owned by their wrapper.
std::unique_ptr<MacroTreeNode> DlgBrowseVarList::WrapNode(std::unique_ptr<MacroTreeNode> node) {
    if (!dynamic_cast<MacroTreeNode_Variable*>(node.get())) return node;
    return std::make_unique<DlgBrowseVarNode>(std::move(node), *this);
}

namespace {

// The tool in a panel that lays it out over its whole client area.
class BrowseVarTreePanel : public BrowseVarTree {
public:
    explicit BrowseVarTreePanel(DlgBrowseVar& dialog) : m_tool(dialog) {}
    ~BrowseVarTreePanel() override {
        // The tool is reset before the panel that holds its controls goes. The weak reference is
        // null if the parent has already destroyed the panel, which avoids destroying it twice.
        m_tool.Reset();
        if (m_panel) m_panel->Destroy();
    }
    bool Make(wxWindow* parent) {
        auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 260), wxTAB_TRAVERSAL);
        m_panel = panel;
        if (!m_tool.Create(panel, DlgBrowseVar::kTreeId, true)) return false;
        panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            m_tool.Layout(wxRect(wxPoint(0, 0), m_panel->GetClientSize()));
            event.Skip();
        });
        m_tool.Layout(wxRect(wxPoint(0, 0), panel->GetClientSize()));
        return true;
    }
    DlgBrowseVarList& GetTool() { return m_tool; }
    wxWindow* GetWindow() override { return m_panel.get(); }
    void ActivateSelection() override { m_tool.ActivateSelection(false); }
    // Lists the variables only, in item order; group rows are left out.
    std::vector<std::wstring> ListedNames() override {
        std::vector<std::wstring> names;
        for (int n = 0, count = m_tool.GetItemCount(); n < count; ++n) {
            bool group = false;
            std::wstring text = m_tool.GetSelectedText(n, group);
            if (!group) names.push_back(std::move(text));
        }
        return names;
    }

private:
    DlgBrowseVarList m_tool;
    wxWeakRef<wxPanel> m_panel;
};

}  // namespace

std::unique_ptr<BrowseVarTree> MakeBrowseVarTree(DlgBrowseVar& dialog, wxWindow* parent) {
    auto tree = std::make_unique<BrowseVarTreePanel>(dialog);
    DlgBrowseVarList& tool = tree->GetTool();
    // While the project runs a click picks: hovering selects nothing and opens no menu.
    if (dialog.IsWatchMode()) tool.SetHoverSelect(false);
    BVFlowline* macro = dialog.GetMacro() ? dialog.GetMacro() : CBrevantoApp::GetActiveMacro();
    // The macro, labels and styles are all set before Make creates the controls. The dialog's own
    // macro takes precedence over the active one.
    tool.SetMacro(macro, false);
    tool.SetToolbarLabels(true);
    tool.AddStyle(MacroTreeStyle_Ports(), false);
    tool.AddStyle(MacroTreeStyle_Globals(true, true), true);
    tool.AddStyle(MacroTreeStyle_Locals(true, true, true, true), false);
    // Returning here destroys the tree, and with it the panel made so far.
    if (!tree->Make(parent)) return nullptr;
    return tree;
}

// Null for a null tree or one of another class.
DlgBrowseVarList* GetBrowseVarList(BrowseVarTree* tree) {
    auto* panel = dynamic_cast<BrowseVarTreePanel*>(tree);
    return panel ? &panel->GetTool() : nullptr;
}

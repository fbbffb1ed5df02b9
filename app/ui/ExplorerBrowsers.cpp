/*
 * Puts explorer trees into the icon dialogs and feeds them the program's current document and
 * macro. CreateEmbedded gives a panel's tool its source, macro and styles before Make creates the
 * windows and builds the first view. After that the panel, as the tool's owner, passes default
 * actions and rebuilds on to the dialog's own Owner object, which may be null.
 */
#include "app/ui/ExplorerBrowsers.h"

#include <wx/panel.h>

#include "app/CBrevantoApp.h"
#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/MacroTreePaneStyles.h"
#include "explorer/ui/MacroTreeTool.h"

namespace {

// An explorer tool in a dialog: node default actions go to the dialog as the node's reference.
class EmbeddedExplorer : public wxPanel, public MacroTreeOwner {
public:
    EmbeddedExplorer(icondlg::IconDialogExplorer::Owner* owner) : m_owner(owner) {}
    // The owner is detached before the reset, so that clearing the tool cannot call back into a
    // panel being destroyed.
    ~EmbeddedExplorer() override {
        m_tool.SetOwner(nullptr);
        m_tool.Reset();
    }
    MacroTreeTool& GetTool() { return m_tool; }
    // The panel window has to exist before the tool is created inside it. On false the caller
    // still holds the panel and must destroy it.
    bool Make(wxWindow* parent, int id, const wxRect& rect) {
        if (!wxPanel::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL)) return false;
        m_tool.SetOwner(this);
        if (!m_tool.Create(this, 0, true)) return false;
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            m_tool.Layout(wxRect(wxPoint(0, 0), GetClientSize()));
            event.Skip();
        });
        m_tool.Layout(wxRect(wxPoint(0, 0), GetClientSize()));
        m_tool.RebuildCurrentView();
        return true;
    }
    // Only the default action on a node is handled; false is returned for other commands. A
    // variable is passed on by its reference, another node by its name, along with whether it is a
    // group.
    bool OnTreeCommand(const MacroTreeCommand& command) override {
        if (command.command != MacroTreeView::kDefaultAction || !command.node || !m_owner) return false;
        MacroTreeNode* inner = command.node->GetInner();
        auto* variable = dynamic_cast<MacroTreeNode_Variable*>(inner);
        const std::wstring reference = variable ? variable->GetReference() : inner->GetName();
        return m_owner->OnNodeChosen(reference, inner->IsGroup());
    }
    void OnTreeRebuilt() override {
        if (m_owner) m_owner->OnListsRebuilt();
    }

private:
    icondlg::IconDialogExplorer::Owner* m_owner;
    MacroTreeTool m_tool;
};

}  // namespace

ExplorerDialogBrowsers::ExplorerDialogBrowsers() : m_maker(this) {}

std::unique_ptr<BrowseStyle> ExplorerDialogBrowsers::MakeStyle(icondlg::BrowseList list, BVFlowline*) {
    std::unique_ptr<MacroTreeStyle> style = MakeExplorerBrowseStyle(static_cast<int>(list));
    if (!style) return nullptr;
    return std::make_unique<ExplorerBrowseStyle>(*style);
}

wxWindow* ExplorerDialogBrowsers::CreateEmbedded(wxWindow* parent, int id, const wxRect& rect,
                                                 const std::vector<const BrowseStyle*>& styles, int current,
                                                 BVFlowline* macro, Owner* owner) {
    auto* window = new EmbeddedExplorer(owner);
    MacroTreeTool& tool = window->GetTool();
    tool.SetDocumentSource(this);
    tool.SetMacro(macro, false);
    // Styles of a foreign type are skipped but still counted, so current means the position in the
    // caller's vector. With a foreign style at 1 and current 2, the third entry is selected
    // although it is the tool's second style.
    for (size_t i = 0; i < styles.size(); ++i)
        if (auto* style = dynamic_cast<const ExplorerBrowseStyle*>(styles[i]))
            tool.AddStyle(style->GetStyle(), static_cast<int>(i) == current);
    if (tool.GetStyleCount() == 0 || !window->Make(parent, id, rect)) {
        window->Destroy();
        return nullptr;
    }
    return window;
}

CBrevantoDoc* ExplorerDialogBrowsers::GetDocument() {
    return CBrevantoApp::GetDocument();
}

BVFlowline* ExplorerDialogBrowsers::GetActiveMacro() {
    return CBrevantoApp::GetActiveMacro();
}

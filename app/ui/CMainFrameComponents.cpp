// The main frame's components toolbar and the component dialogs the document opens.
#include <wx/aui/framemanager.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "components/host/ComponentsToolbarContent.h"
#include "components/host/ui/BVComponentsToolbar.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "components/host/ui/DlgKeyMaps.h"
#include "components/host/ui/DlgPinConnections.h"
#include "document/CBrevantoDoc.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

// Docks the components toolbar as a wxAUI pane and turns menu and toolbar command numbers into
// actions on the open document. The methods that use the toolbar test its pointer first, so before
// it is created they do nothing or report false. Its item count decides both whether the bar may
// be shown and whether its commands are enabled. The execute and update methods answer for the
// same commands under matching conditions, so a change to one belongs in the other too.
constexpr const char* kComponentsToolBarPane = "componentstoolbar";
constexpr UINT kCmdKeyMap = 32942;
constexpr UINT kCmdComponentsToolBar = 32799;

}  // namespace

bool CMainFrame::CreateComponentsToolBar() {
    // The application is looked up at each call, so a help request made while there is no
    // application object does nothing.
    SetComponentDialogHelp([](DWORD context) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
    });
    m_componentsToolBar = new BVComponentsToolbar;
    if (!m_componentsToolBar->Create(this, CBrevantoApp::Get() ? CBrevantoApp::Get()->GetLanguageCode() : L""))
        return false;
    // The pane name is the key by which the bar is later found and shown. AddPane does not lay
    // anything out; the pane takes its place at the manager's next Update, which is not called
    // here.
    m_aui.AddPane(m_componentsToolBar, wxAuiPaneInfo()
                                           .Name(kComponentsToolBarPane)
                                           .Caption(wxString(LanguageText(comptb::kToolbarTitleText)))
                                           .ToolbarPane()
                                           .Top()
                                           .Row(1)
                                           .Gripper()
                                           .Show(m_componentsToolBar->GetItemCount() > 0));
    return true;
}

void CMainFrame::ReloadComponentsToolBar() {
    if (!m_componentsToolBar) return;
    // The content is reloaded before the size is asked for, because the best size and the item
    // count both depend on it.
    m_componentsToolBar->Reload();
    wxAuiPaneInfo& info = m_aui.GetPane(m_componentsToolBar);
    if (info.IsOk()) info.BestSize(m_componentsToolBar->GetBestSize()).Show(m_componentsToolBar->GetItemCount() > 0);
    m_aui.Update();
}

bool CMainFrame::IsComponentsToolBarVisible() {
    return IsBarPaneVisible(kComponentsToolBarPane);
}

void CMainFrame::ShowComponentsToolBar(bool show) {
    // A request to show an empty bar becomes a request to hide it.
    ShowBarPane(kComponentsToolBarPane, show && m_componentsToolBar && m_componentsToolBar->GetItemCount() > 0);
}

bool CMainFrame::GetComponentClsid(UINT command, GUID& clsid) {
    return m_componentsToolBar && m_componentsToolBar->FindClsidByCommand(command, &clsid);
}

BVComponent* CMainFrame::AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) {
    return AddComponent(clsid, &document, instance);
}

void CMainFrame::RunPinConnections(CBrevantoDoc& document, BVComponent& component) {
    DlgPinConnections dialog(document, component, this);
    dialog.DoModal();
}

bool CMainFrame::RunKeyMap(CBrevantoDoc& document, void* parent) {
    // The cast from void* adjusts nothing, so the caller must pass a pointer that was a wxWindow*
    // when it was converted. Null makes the frame the parent.
    DlgKeyMaps dialog(document, parent ? static_cast<wxWindow*>(parent) : this);
    return dialog.DoModal() == IDOK;
}

bool CMainFrame::ExecuteComponentCommand(UINT command) {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    if (command == kCmdComponentsToolBar) {
        ShowComponentsToolBar(!IsComponentsToolBarVisible());
        return true;
    }
    if (command == kCmdKeyMap) {
        // A refused command still returns true: the result says whose command it is, not whether
        // it ran.
        if (doc && CanRunWithoutSimulation()) doc->EditKeyMap(nullptr);
        return true;
    }
    if (!ComponentsToolbarContent::IsServedCommand(command)) return false;
    // The menu or bar may be stale: a command refused now does nothing.
    if (doc && GetActiveFlowView() && m_componentsToolBar && m_componentsToolBar->GetItemCount() > 0 &&
        !doc->IsSimulationRunning())
        doc->OnAddComponent(command);
    return true;
}

bool CMainFrame::UpdateComponentCommand(UINT command, wxUpdateUIEvent& event) {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    const bool hasItems = m_componentsToolBar && m_componentsToolBar->GetItemCount() > 0;
    if (command == kCmdComponentsToolBar) {
        event.Enable(hasItems);
        event.Check(hasItems && IsComponentsToolBarVisible());
        return true;
    }
    if (command == kCmdKeyMap) {
        event.Enable(doc && CanRunWithoutSimulation());
        return true;
    }
    if (!ComponentsToolbarContent::IsServedCommand(command)) return false;
    // The same test as in ExecuteComponentCommand, so an enabled item is one that would run.
    event.Enable(doc && GetActiveFlowView() && hasItems && !doc->IsSimulationRunning());
    return true;
}

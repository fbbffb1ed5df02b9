/*
 * Connects the components toolbar, the panel and the document. A toolbar command is checked in
 * ExecuteCommand and handed to the document; AddComponent builds a new component, checks it
 * against the chip and registers it with both panel and document. Components read from a file come
 * through PlaceLoadedComponent instead, which fills in an object the caller already has.
 * CreateToolBar has to run before the bar can be reloaded or shown.
 */
#include "app/ui/FrameComponents.h"

#include <wx/aui/framemanager.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/FrameDialogs.h"
#include "app/ui/FramePanel.h"
#include "app/ui/FramePanes.h"
#include "components/host/BVComponent.h"
#include "components/host/CCustomCode.h"
#include "components/host/CPanelHost.h"
#include "components/host/ComponentsToolbarContent.h"
#include "components/host/Function.h"
#include "components/host/ImageControlRegistration.h"
#include "components/host/ui/BVComponentsToolbar.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "components/host/ui/DlgKeyMaps.h"
#include "components/host/ui/DlgPinConnections.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/BVFlowline.h"
#include "platform/com/ComHolders.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/DesktopAlert.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr const char* kComponentsToolBarPane = "componentstoolbar";
// Both ids lie outside the component range 32825 to 32925, 32942 above it and 32799 below, so each
// is compared by value before IsServedCommand is asked.
constexpr UINT kCmdKeyMap = 32942;
constexpr UINT kCmdComponentsToolBar = 32799;

}  // namespace

bool FrameComponents::CreateToolBar() {
    SetComponentDialogHelp([&owner = m_owner](DWORD context) { owner.ShowHelp(context, 15); });
    m_toolBar = new BVComponentsToolbar;
    if (!m_toolBar->Create(&m_frame, m_owner.GetLanguageCode(), false)) return false;
    // The name given here is the key by which IsBarPaneVisible and ShowBarPane find the bar later,
    // so all three places share the one constant.
    m_panes.GetDockManager().AddPane(m_toolBar, wxAuiPaneInfo()
                                                    .Name(kComponentsToolBarPane)
                                                    .Caption(wxString(LanguageText(comptb::kToolbarTitleText)))
                                                    .ToolbarPane()
                                                    .Top()
                                                    .Row(1)
                                                    .Gripper()
                                                    .Show(m_toolBar->GetItemCount() > 0));
    return true;
}

void FrameComponents::ReloadToolBar() {
    if (!m_toolBar) return;
    m_toolBar->Reload();
    wxAuiPaneInfo& info = m_panes.GetDockManager().GetPane(m_toolBar);
    // The number of buttons may have changed, so the pane is given the bar's new best size; with
    // no buttons left it is hidden. Nothing moves on screen until the Update below.
    if (info.IsOk()) info.BestSize(m_toolBar->GetBestSize()).Show(m_toolBar->GetItemCount() > 0);
    m_panes.GetDockManager().Update();
}

bool FrameComponents::IsComponentsToolBarVisible() {
    return m_panes.IsBarPaneVisible(kComponentsToolBarPane);
}

void FrameComponents::ShowComponentsToolBar(bool show) {
    // A request to show an empty or unmade bar becomes a request to hide it, so no bare strip
    // appears in the frame.
    m_panes.ShowBarPane(kComponentsToolBarPane, show && m_toolBar && m_toolBar->GetItemCount() > 0);
}

bool FrameComponents::GetComponentClsid(UINT command, GUID& clsid) {
    // Before the toolbar exists the answer is false and clsid stays as the caller left it.
    return m_toolBar && m_toolBar->FindClsidByCommand(command, &clsid);
}

void FrameComponents::RunPinConnections(CBrevantoDoc& document, BVComponent& component) {
    DlgPinConnections dialog(document, component, &m_frame);
    dialog.DoModal();
}

bool FrameComponents::RunKeyMap(CBrevantoDoc& document, void* parent) {
    // The cast back from void* makes no pointer adjustment, so the caller must have passed a
    // wxWindow* and not a pointer to some other base of the window. Null puts the dialog over the
    // frame.
    DlgKeyMaps dialog(document, parent ? static_cast<wxWindow*>(parent) : &m_frame);
    return dialog.DoModal() == IDOK;
}

// The result tells whose command it is, not whether it was carried out: a refused component
// command still returns true, which keeps the caller from offering it elsewhere.
bool FrameComponents::ExecuteCommand(UINT command) {
    CBrevantoDoc* doc = m_owner.GetOpenDocument();
    if (command == kCmdComponentsToolBar) {
        ShowComponentsToolBar(!IsComponentsToolBarVisible());
        return true;
    }
    if (command == kCmdKeyMap) {
        if (doc && m_canEdit()) doc->EditKeyMap(nullptr);
        return true;
    }
    if (!ComponentsToolbarContent::IsServedCommand(command)) return false;
    // The menu or bar may be stale: a command refused now does nothing.
    if (doc && m_views.GetActiveFlowView() && m_toolBar && m_toolBar->GetItemCount() > 0 && !doc->IsSimulationRunning())
        doc->OnAddComponent(command);
    return true;
}

// Enables each command under the conditions that ExecuteCommand tests again before acting. A
// condition changed in one of the two belongs in the other as well, or a command would look
// available and do nothing.
bool FrameComponents::UpdateCommand(UINT command, wxUpdateUIEvent& event) {
    CBrevantoDoc* doc = m_owner.GetOpenDocument();
    const bool hasItems = m_toolBar && m_toolBar->GetItemCount() > 0;
    if (command == kCmdComponentsToolBar) {
        event.Enable(hasItems);
        event.Check(hasItems && IsComponentsToolBarVisible());
        return true;
    }
    if (command == kCmdKeyMap) {
        event.Enable(doc && m_canEdit());
        return true;
    }
    if (!ComponentsToolbarContent::IsServedCommand(command)) return false;
    event.Enable(doc && m_views.GetActiveFlowView() && hasItems && !doc->IsSimulationRunning());
    return true;
}

bool FrameComponents::RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions,
                                              bool& isPrivate, void* parent) {
    ::CloseDesktopAlert();
    // The handler keeps a reference to the owner, which therefore has to outlive the handler's use
    // by the dialogs.
    InstallMacroDialogHelp([&owner = m_owner](DWORD topic, UINT command) { owner.ShowHelp(topic, command); });
    macrodlg::DlgNewMacro dialog(&document, &macro, false, false, true,
                                 parent ? static_cast<wxWindow*>(parent) : &m_frame);
    for (const Function* f : functions.GetWorkingList()) dialog.m_componentFunctions.push_back(f->GetName());
    dialog.m_private = isPrivate;
    // Cancelling leaves isPrivate untouched; it is written back after OK, once the dialog has
    // packed its variables.
    if (dialog.DoModal() != IDOK) return false;
    dialog.PackVariables();
    isPrivate = dialog.m_private;
    return true;
}

// Until every check has passed the new component belongs to the local unique_ptr, so each early
// return destroys it and neither the pane nor the document has heard of it.
BVComponent* FrameComponents::AddComponent(const GUID& clsid, CBrevantoDoc* document, LONG instance) {
    RegisterImageControl(m_owner.GetProgramFolder());
    CPanelCreatorPane* pane = m_panel.GetPanelPane();
    if (!pane || !document) {
        ShowMessageBox(L"No panel to attach component to", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // A negative number, such as the default -1, asks the document for the next free one of this
    // class; 0 and above are used as given.
    if (instance < 0) instance = document->NextInstanceNumber(clsid);
    auto component = std::make_unique<BVComponent>(clsid, pane, document, instance);
    // Both checks depend on the document having a device. With a chip whose GetADCCount is 0, for
    // instance, an analogue component is refused with a message, while a digital one passes.
    if (const BVPICDevice* chip = document->GetDevice()) {
        if (!component->HasComponentInterface()) {
            ShowMessageBox(LanguageText(396), MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (component->GetInterface().IsAnalogue() && chip->GetADCCount() == 0) {
            ShowMessageBox(LanguageText(267), MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
    }
    // The plain pointer is taken before the move below, which leaves the unique_ptr empty. The
    // document becomes the owner; the pane and the caller get this pointer without ownership.
    BVComponent* placed = component.get();
    pane->AddComponent(placed);
    document->AddComponent(std::move(component));
    return placed;
}

bool FrameComponents::PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int,
                                           bool) {
    // With no panel pane the document is null too; the control is then still created, but added to
    // no pane. On failure the component is not deleted here, since it remains the caller's.
    CPanelCreatorPane* pane = m_panel.GetPanelPane();
    CBrevantoDoc* document = pane ? pane->GetDocument() : nullptr;
    if (!component->CreateControl(clsid, storage, pane, document, false)) {
        ShowMessageBox(LanguageText(280), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!component->HasComponentInterface()) {
        ShowMessageBox(FormatMessageText(LanguageText(397), {component->FormatName(1)}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (pane) pane->AddComponent(component);
    return true;
}

GUID FrameComponents::MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) {
    return RegistryComponentClasses::Migrate(clsid, report);
}

std::wstring FrameComponents::GetComponentDisplayName(const GUID& clsid) {
    return RegistryComponentClasses::DisplayName(clsid, m_owner.GetLanguageCode());
}

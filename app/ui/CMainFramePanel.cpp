// The main frame's simulation panel: the accessors the document and the frame's commands use,
// the placing of new and loaded components, the panel item commands, and the pane window
// the panel's host makes and the frame docks.
#include <wx/menu.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/MainFramePanes.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelHost.h"
#include "components/host/ImageControlRegistration.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/CBrevantoDoc.h"
#include "platform/com/ComHolders.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"

namespace {

// Menu command numbers as the frame's commands carry them. They are not wx ids: BindPanelCommands
// passes each listed one through plat::ui::WxIdOf before binding it.
enum PanelFrameCommand : int {
    kCmdShowPanel = 32926,
    kCmdShowPanelProperties = 33205,
    kCmdAddText = 32996,
    kCmdAddImage = 32997,
    kCmdAddShape = 32998,
    kCmdAddBevel = 32999,
    kCmdAddLine = 33000,
    kCmdBringSelectionToFront = 33001,
    kCmdSendSelectionToBack = 33002,
    kCmdDuplicateSelection = 33006,
};

// The commands BindPanelCommands binds. A new one needs an entry here, a case in
// UpdatePanelCommand, which decides whether it is known and enabled, and a case in OnPanelCommand,
// which carries it out. kCmdShowPanel is left out because the pane record takes it as its toggle
// command.
constexpr int kPanelFrameCommands[] = {kCmdShowPanelProperties,
                                       kCmdAddText,
                                       kCmdAddImage,
                                       kCmdAddShape,
                                       kCmdAddBevel,
                                       kCmdAddLine,
                                       kCmdBringSelectionToFront,
                                       kCmdSendSelectionToBack,
                                       kCmdDuplicateSelection};

// Gives null both for a null pane and for a pane of another class, so callers need just one test.
CPanelCreatorPaneWnd* PaneWindow(CPanelCreatorPane* pane) {
    return dynamic_cast<CPanelCreatorPaneWnd*>(pane);
}

// Either sign is enough: the pane's own mode is not zero, or its document reports a running
// simulation. No pane counts as not simulating.
bool IsSimulating(CPanelCreatorPane* pane) {
    CBrevantoDoc* doc = pane ? pane->GetDocument() : nullptr;
    return (pane && pane->GetSimulationMode() != 0) || (doc && doc->IsSimulationRunning());
}

}  // namespace

void CMainFrame::RegisterPanelPane() {
    MainFramePane pane;
    pane.name = CPanelCreatorPaneWnd::kPaneName;
    pane.lifetime = MainFramePane::Lifetime::Document;
    // The project's panel, made by its panel host; the pane knows the frame only as its host.
    pane.create = [](plat::ui::PaneHost& host, CBrevantoDoc* doc) -> wxWindow* {
        // No document, another kind of host and a host without a pane all lead to a null window,
        // and so to no pane being made.
        auto* panel = doc ? dynamic_cast<CPanelHost*>(doc->GetPanelHost()) : nullptr;
        CPanelCreatorPaneWnd* window = PaneWindow(panel ? panel->GetPanelPane() : nullptr);
        if (!window || !window->IsWindow()) return nullptr;
        // The frame adds the pane; then it takes the place its record gives.
        window->CallAfter([window, &host] { window->DockInto(host.GetDockManager()); });
        return window;
    };
    pane.info = wxAuiPaneInfo().Caption(wxString(LanguageText(554))).Bottom().BestSize(300, 160).MinSize(100, 50);
    pane.toggleCommand = kCmdShowPanel;
    RegisterMainFramePane(std::move(pane));
}

// The hooks keep the frame and the host as a plain pointer and a reference, so both must live at
// least as long as the panes made here.
void CMainFrame::ConnectPanelHost(CPanelHost& host) {
    RegisterPanelPane();
    host.SetPaneFactory([this, &host]() -> std::unique_ptr<CPanelCreatorPane> {
        auto pane = std::make_unique<CPanelCreatorPaneWnd>(this);
        // The two destroy hooks work in opposite directions. This one lets the host drop its
        // pointer when the pane window is gone; the one set on the host below lets the frame
        // undock a pane that the host is destroying.
        pane->SetDestroyedHook([&host](CPanelCreatorPane* gone) { host.ForgetPane(gone); });
        pane->SetCreatedHook([this](CPanelCreatorPaneWnd& made) { AdoptPanelPane(&made, made.GetDocument()); });
        return pane;
    });
    host.SetDestroyHook([this](CPanelCreatorPane* pane) { ForgetPanelPane(pane); });
    BindPanelCommands();
}

// Called from the created hook for each pane window the factory makes. The document argument is
// not used; m_hasDocumentMenu tells whether a project is already open.
void CMainFrame::AdoptPanelPane(CPanelCreatorPane* pane, CBrevantoDoc*) {
    CPanelCreatorPaneWnd* window = PaneWindow(pane);
    // While a project opens the frame makes its panes itself; a panel replaced in an open
    // project (an imported panel) is docked at once.
    if (!window || !m_hasDocumentMenu) return;
    // Entered under the name that ForgetPanelPane looks up, replacing an earlier entry for a
    // former panel.
    m_panes[CPanelCreatorPaneWnd::kPaneName] = window;
    window->DockInto(m_aui);
}

void CMainFrame::ForgetPanelPane(CPanelCreatorPane* pane) {
    auto it = m_panes.find(CPanelCreatorPaneWnd::kPaneName);
    // Acts only when the map still holds this very pane. When a newer panel has taken the name, a
    // late call for the old one must not undock the new one.
    if (it == m_panes.end() || it->second != PaneWindow(pane)) return;
    // DetachPane only ends the docking and does not destroy the window. The layout closes the gap
    // when Update runs, after the entry is gone.
    m_aui.DetachPane(it->second);
    m_panes.erase(it);
    m_aui.Update();
}

// Null means either no host or a host without a pane. Most of the methods below start from this
// test.
CPanelCreatorPane* CMainFrame::GetPanelPane() {
    return m_panelHost ? m_panelHost->GetPanelPane() : nullptr;
}

bool CMainFrame::CreateDefaultPanel(CBrevantoDoc* document) {
    CPanelHost* host = GetPanelHost();
    // The host gets the frame's present height before it makes the panel, so the value is in place
    // during the creation.
    host->SetFrameHeight(GetSize().GetHeight());
    return host->CreateDefaultPanel(document);
}

bool CMainFrame::LoadPanel(CBrevantoDoc* document, plat::Archive& ar) {
    return GetPanelHost()->LoadPanel(document, ar);
}

bool CMainFrame::SerializePanel(plat::Archive& ar) {
    return m_panelHost && m_panelHost->SerializePanel(ar);
}

// Shows or hides the panel and its properties pane together, whereas ShowPanelProperties changes
// the properties pane alone. False means there is no panel.
bool CMainFrame::ShowPanel(bool show) {
    CPanelCreatorPane* pane = GetPanelPane();
    if (!pane) return false;
    ShowPane(CPanelCreatorPaneWnd::kPaneName, show);
    pane->ShowPropertiesPane(show);
    return true;
}

bool CMainFrame::ShowPanelProperties(bool show) {
    CPanelCreatorPane* pane = GetPanelPane();
    if (!pane) return false;
    pane->ShowPropertiesPane(show);
    return true;
}

bool CMainFrame::IsPanelVisible() {
    return GetPanelPane() && IsPaneVisible(CPanelCreatorPaneWnd::kPaneName);
}

void CMainFrame::DestroyPanel() {
    if (m_panelHost) m_panelHost->DestroyPanel();
}

void CMainFrame::SetPanelSimulationMode(int mode) {
    if (CPanelCreatorPane* pane = GetPanelPane()) pane->SetSimulationMode(mode);
    // The debug windows hear of the mode even when there is no panel. The callback lets them ask
    // for a pane's visibility by name without knowing the frame.
    m_debugWindows->OnRunMode(mode, [this](const std::string& name) { return IsPaneVisible(name); });
}

// Makes a component, checks it against the chip and hands it to the pane and the document. Null
// means the user has been told why nothing was placed.
BVComponent* CMainFrame::AddComponent(const GUID& clsid, CBrevantoDoc* document, LONG instance) {
    RegisterImageControl(CBrevantoApp::GetAppFolder());
    CPanelCreatorPane* pane = GetPanelPane();
    if (!pane || !document) {
        ShowMessageBox(L"No panel to attach component to", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // A negative instance asks for the document's next number for this class; a given one, such as
    // 3, is kept.
    if (instance < 0) instance = document->NextInstanceNumber(clsid);
    auto component = std::make_unique<BVComponent>(clsid, pane, document, instance);
    // Both checks need a chip. Without one the component is placed unchecked. A return from inside
    // this block destroys the component before it reaches either AddComponent call.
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
    // Taken before the move below empties the unique_ptr. The document becomes the owner, while
    // the pane works with the plain pointer.
    BVComponent* placed = component.get();
    pane->AddComponent(placed);
    document->AddComponent(std::move(component));
    return placed;
}

// The component stays with the caller, also when this returns false. Without a pane the control is
// still created, with null pane and document, and just not added to a panel. The last two
// arguments are not used.
bool CMainFrame::PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int, bool) {
    CPanelCreatorPane* pane = GetPanelPane();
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

bool CMainFrame::OnPanelCommand(int command) {
    CPanelCreatorPane* pane = GetPanelPane();
    bool enabled = false, checked = false;
    // False means the command is not a panel command. A disabled one still returns true: it is
    // recognised but does nothing.
    if (!UpdatePanelCommand(command, enabled, checked)) return false;
    if (!enabled || !pane) return true;
    switch (command) {
        case kCmdShowPanelProperties:
            ShowPanelProperties(!pane->IsPropertiesPaneVisible());
            break;
        case kCmdAddText:
            pane->AddText(LanguageText(611));
            break;
        case kCmdAddImage: {
            std::wstring path;
            // A cancelled dialog or an empty path adds no image.
            if (AskOpenFile(L"", L"", 632, path) && !path.empty()) pane->AddImage(path);
            break;
        }
        case kCmdAddShape:
            pane->AddShape(LanguageText(516));
            break;
        case kCmdAddBevel:
            pane->AddBevel(LanguageText(492));
            break;
        case kCmdAddLine:
            pane->AddLine();
            break;
        case kCmdDuplicateSelection:
            pane->Duplicate();
            break;
        case kCmdBringSelectionToFront:
            pane->DoBringToFront();
            break;
        case kCmdSendSelectionToBack:
            pane->DoSendToBack();
            break;
        default:
            break;
    }
    return true;
}

bool CMainFrame::UpdatePanelCommand(int command, bool& enabled, bool& checked) {
    CPanelCreatorPane* pane = GetPanelPane();
    // Adding and reordering items needs a visible panel that is not simulating. With the panel
    // shown and a simulation running, editable is false and the add commands turn grey.
    const bool editable = pane && IsPanelVisible() && !IsSimulating(pane);
    checked = false;
    switch (command) {
        case kCmdShowPanelProperties:
            enabled = pane && pane->HasPropertiesPane();
            checked = pane && pane->IsPropertiesPaneVisible();
            return true;
        case kCmdAddText:
        case kCmdAddImage:
        case kCmdAddShape:
        case kCmdAddBevel:
        case kCmdAddLine:
            enabled = editable;
            return true;
        case kCmdDuplicateSelection:
            enabled = pane && pane->HasSelection();
            return true;
        case kCmdBringSelectionToFront:
        case kCmdSendSelectionToBack:
            // Being editable is not enough here: something must be selected, and it must not be a
            // component.
            enabled = editable && pane->HasSelection() && !pane->IsComponentSelected();
            return true;
        default:
            return false;
    }
}

void CMainFrame::BindPanelCommands() {
    // ConnectPanelHost may be called again; the flag keeps the frame at one set of handlers.
    if (m_panelCommandsBound) return;
    m_panelCommandsBound = true;
    for (int command : kPanelFrameCommands) {
        const int id = plat::ui::WxIdOf(static_cast<UINT>(command));
        // The handler captures the command number itself, since the event carries the wx id.
        Bind(
            wxEVT_MENU, [this, command](wxCommandEvent&) { OnPanelCommand(command); }, id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, command](wxUpdateUIEvent& event) {
                bool enabled = false, checked = false;
                UpdatePanelCommand(command, enabled, checked);
                event.Enable(enabled);
                // One handler form serves plain and checkable items, so the check mark is set only
                // where the item can show it.
                if (event.IsCheckable()) event.Check(checked);
            },
            id);
    }
}

BVPanelCommands* CMainFrame::SimulationViews::GetPanelPane() {
    return m_frame.GetPanelPane();
}

bool CMainFrame::PanelHasFocusedSelection() {
    CPanelCreatorPaneWnd* window = PaneWindow(GetPanelPane());
    // A selection left in the panel while the focus is elsewhere does not count.
    return window && window->HasSelection() && window->HasFocus();
}

void CMainFrame::DeletePanelSelection() {
    if (CPanelCreatorPane* pane = GetPanelPane()) pane->DeleteSelection();
}

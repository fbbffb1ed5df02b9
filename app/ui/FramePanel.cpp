/*
 * Ties the project's panel to the main frame: its docked pane, its properties pane and its menu
 * commands. The first call of GetPanelHost makes the host, registers the pane and binds the
 * commands; until then the queries find no pane and answer false. While a project opens, the frame
 * gets the pane through the registered create function; in an open project AdoptPanelPane docks a
 * new one directly. UpdatePanelCommand decides what is enabled, both for the menu and for
 * OnPanelCommand.
 */
#include "app/ui/FramePanel.h"

#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/ui/FramePanes.h"
#include "app/ui/MainFramePanes.h"
#include "components/host/CPanelHost.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"

namespace {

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

// The commands BindPanelCommands connects. kCmdShowPanel is not among them, as the pane's record
// carries it as its toggle command.
constexpr int kPanelFrameCommands[] = {kCmdShowPanelProperties,
                                       kCmdAddText,
                                       kCmdAddImage,
                                       kCmdAddShape,
                                       kCmdAddBevel,
                                       kCmdAddLine,
                                       kCmdBringSelectionToFront,
                                       kCmdSendSelectionToBack,
                                       kCmdDuplicateSelection};

CPanelCreatorPaneWnd* PaneWindow(CPanelCreatorPane* pane) {
    return dynamic_cast<CPanelCreatorPaneWnd*>(pane);
}

// Either the pane's own simulation mode or a simulation running in its document counts; without a
// pane the answer is false.
bool IsSimulating(CPanelCreatorPane* pane) {
    CBrevantoDoc* doc = pane ? pane->GetDocument() : nullptr;
    return (pane && pane->GetSimulationMode() != 0) || (doc && doc->IsSimulationRunning());
}

}  // namespace

FramePanel::FramePanel(wxWindow& frame, FramePanes& panes, BVProjectDialogs& dialogs,
                       std::function<bool()> isProjectOpen)
    : m_frame(frame), m_panes(panes), m_dialogs(dialogs), m_isProjectOpen(std::move(isProjectOpen)) {}

FramePanel::~FramePanel() = default;

void FramePanel::RegisterPanelPane() {
    MainFramePane pane;
    pane.name = CPanelCreatorPaneWnd::kPaneName;
    pane.lifetime = MainFramePane::Lifetime::Document;
    // The project's panel, made by its panel host; the pane knows the frame only as its host.
    pane.create = [](plat::ui::PaneHost& host, CBrevantoDoc* doc) -> wxWindow* {
        // The host is taken from the document passed in, so the create function needs no pointer
        // to this object.
        auto* panel = doc ? dynamic_cast<CPanelHost*>(doc->GetPanelHost()) : nullptr;
        CPanelCreatorPaneWnd* window = PaneWindow(panel ? panel->GetPanelPane() : nullptr);
        if (!window || !window->IsWindow()) return nullptr;
        // The frame adds the pane; then it takes the place its record gives. Docking makes the
        // properties pane, which takes the focus: the window the user was in keeps it.
        window->CallAfter([window, &host] {
            // The weak reference turns null if the focused window is destroyed during docking, so
            // the focus is not given back to a dead window.
            wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
            window->DockInto(host.GetDockManager());
            if (focus && wxWindow::FindFocus() != focus.get() && focus->IsShownOnScreen()) focus->SetFocus();
        });
        return window;
    };
    pane.info = wxAuiPaneInfo().Caption(wxString(LanguageText(554))).Bottom().BestSize(300, 160).MinSize(100, 50);
    pane.toggleCommand = kCmdShowPanel;
    RegisterMainFramePane(std::move(pane));
}

CPanelHost* FramePanel::GetPanelHost() {
    if (!m_panelHost) {
        m_panelHost = std::make_unique<CPanelHost>(m_frame.GetClientSize().GetHeight());
        ConnectPanelHost(*m_panelHost);
    }
    return m_panelHost.get();
}

// The links run both ways: a destroyed pane makes the host forget it, and the host's destroy hook
// makes the frame forget the pane. The hooks hold this object and the host by address, so both
// must exist whenever a hook runs.
void FramePanel::ConnectPanelHost(CPanelHost& host) {
    RegisterPanelPane();
    host.SetPaneFactory([this, &host]() -> std::unique_ptr<CPanelCreatorPane> {
        auto pane = std::make_unique<CPanelCreatorPaneWnd>(&m_frame);
        pane->SetDestroyedHook([&host](CPanelCreatorPane* gone) { host.ForgetPane(gone); });
        pane->SetCreatedHook([this](CPanelCreatorPaneWnd& made) { AdoptPanelPane(&made); });
        return pane;
    });
    host.SetDestroyHook([this](CPanelCreatorPane* pane) { ForgetPanelPane(pane); });
    BindPanelCommands();
}

void FramePanel::AdoptPanelPane(CPanelCreatorPane* pane) {
    CPanelCreatorPaneWnd* window = PaneWindow(pane);
    // While a project opens the frame makes its panes itself; a panel replaced in an open
    // project (an imported panel) is docked at once.
    if (!window || !m_isProjectOpen()) return;
    // The frame takes the pane before it docks, the same order as in RegisterPanelPane.
    m_panes.AdoptPane(CPanelCreatorPaneWnd::kPaneName, window);
    window->DockInto(m_panes.GetDockManager());
}

void FramePanel::ForgetPanelPane(CPanelCreatorPane* pane) {
    m_panes.ForgetPane(CPanelCreatorPaneWnd::kPaneName, PaneWindow(pane));
}

// Does not make a host, unlike GetPanelHost, so asking for a menu item's state cannot create one.
CPanelCreatorPane* FramePanel::GetPanelPane() {
    return m_panelHost ? m_panelHost->GetPanelPane() : nullptr;
}

bool FramePanel::CreateDefaultPanel(CBrevantoDoc* document) {
    CPanelHost* host = GetPanelHost();
    // The host may have been made when the frame had another size, so the height is set anew
    // before each default panel.
    host->SetFrameHeight(m_frame.GetSize().GetHeight());
    return host->CreateDefaultPanel(document);
}

bool FramePanel::LoadPanel(CBrevantoDoc* document, plat::Archive& ar) {
    return GetPanelHost()->LoadPanel(document, ar);
}

// Saving makes no host: without one nothing is written and the result is false, whereas LoadPanel
// makes it.
bool FramePanel::SerializePanel(plat::Archive& ar) {
    return m_panelHost && m_panelHost->SerializePanel(ar);
}

// The properties pane is shown or hidden along with the panel; ShowPanelProperties changes it
// alone.
bool FramePanel::ShowPanel(bool show) {
    CPanelCreatorPane* pane = GetPanelPane();
    if (!pane) return false;
    m_panes.ShowPane(CPanelCreatorPaneWnd::kPaneName, show);
    pane->ShowPropertiesPane(show);
    return true;
}

bool FramePanel::ShowPanelProperties(bool show) {
    CPanelCreatorPane* pane = GetPanelPane();
    if (!pane) return false;
    pane->ShowPropertiesPane(show);
    return true;
}

bool FramePanel::IsPanelPropertiesVisible() {
    CPanelCreatorPane* pane = GetPanelPane();
    return pane && pane->IsPropertiesPaneVisible();
}

bool FramePanel::IsPanelVisible() {
    return GetPanelPane() && m_panes.IsPaneVisible(CPanelCreatorPaneWnd::kPaneName);
}

// The host itself stays, with its hooks, for the next LoadPanel or CreateDefaultPanel.
void FramePanel::DestroyPanel() {
    if (m_panelHost) m_panelHost->DestroyPanel();
}
// The result says whether the command is one of the panel's, not whether it did something: a
// disabled one still gives true. The state is worked out afresh, so a command sent while the menu
// is out of date follows the same rules.
bool FramePanel::OnPanelCommand(int command) {
    CPanelCreatorPane* pane = GetPanelPane();
    bool enabled = false, checked = false;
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
            if (m_dialogs.AskOpenFile(L"", L"", 632, path) && !path.empty()) pane->AddImage(path);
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

// For an unknown command enabled is left as it came, so callers set it to false first; checked is
// cleared for every command.
bool FramePanel::UpdatePanelCommand(int command, bool& enabled, bool& checked) {
    CPanelCreatorPane* pane = GetPanelPane();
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
            // editable already implies a pane, so the pointer can be used here without another
            // test.
            enabled = editable && pane->HasSelection() && !pane->IsComponentSelected();
            return true;
        default:
            return false;
    }
}

void FramePanel::BindPanelCommands() {
    // Keeps a further call from binding a second set of handlers to the frame.
    if (m_commandsBound) return;
    m_commandsBound = true;
    for (int command : kPanelFrameCommands) {
        const int id = plat::ui::WxIdOf(static_cast<UINT>(command));
        // Each handler holds its own copy of the command number, because the event carries the id
        // that WxIdOf gave for it.
        m_frame.Bind(
            wxEVT_MENU, [this, command](wxCommandEvent&) { OnPanelCommand(command); }, id);
        m_frame.Bind(
            wxEVT_UPDATE_UI,
            [this, command](wxUpdateUIEvent& event) {
                bool enabled = false, checked = false;
                UpdatePanelCommand(command, enabled, checked);
                event.Enable(enabled);
                if (event.IsCheckable()) event.Check(checked);
            },
            id);
    }
}

// False when there is no pane, nothing is selected or the pane does not have the focus.
bool FramePanel::PanelHasFocusedSelection() {
    CPanelCreatorPaneWnd* window = PaneWindow(GetPanelPane());
    return window && window->HasSelection() && window->HasFocus();
}

void FramePanel::DeletePanelSelection() {
    if (CPanelCreatorPane* pane = GetPanelPane()) pane->DeleteSelection();
}

#pragma once
// The program's top-level window: menus, the main toolbar, the status bar, docking panes and
// the notebook in which every macro has its window.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/VNetProjectLink.h"
#include "app/ui/ChipWindows.h"
#include "app/ui/ExplorerPanes.h"
#include "app/ui/FrameBars.h"
#include "app/ui/FrameBuildWindows.h"
#include "app/ui/FrameComponents.h"
#include "app/ui/FrameDialogs.h"
#include "app/ui/FrameMacroViews.h"
#include "app/ui/FrameOwner.h"
#include "app/ui/FramePanel.h"
#include "app/ui/FramePanes.h"
#include "app/ui/FrameSimulationViews.h"
#include "app/ui/WindowPlacements.h"
#include "document/BVDocumentFrame.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ui/DebugWindows.h"
#include "editor/ui/FlowViewHost.h"
#include "model/BVSimulationViews.h"
#include "platform/types.h"

class BVCommandsToolBar;
class BVComponentsToolbar;
class BVFlowline;
class CBrevantoDoc;
class CBrevantoView;
class CChildFrame;
class CCompMsgFrm;
class CPanelCreatorPane;
class CPanelHost;
class BVComponent;
class IconDragRouter;
namespace plat {
class Archive;
}
class wxDialog;
class wxStatusBar;

// The frame holds its windows (menus, bars, notebook, panes) and routes its commands; each role
// it offers the document, the flowchart views and a simulation run is held by an object it
// owns (README's layout section lists them). The document is handed GetDocumentRoles(), the
// views GetFlowViewHost(); callers reach the role holders through the getters below.
class CMainFrame : public wxFrame, private FrameOwner {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the bars, the notebook and the frame's panes; false when one cannot be made.
    bool LoadFrame();

    // What the project document and the flowchart views are handed, each role answered by the
    // object holding it; GetRoleHandlers names them all, the simulation run's roles included.
    const DocumentRoles& GetDocumentRoles() const { return m_documentRoles; }
    FlowViewHost& GetFlowViewHost() { return m_flowViewHost; }
    std::vector<FrameRoleHandler> GetRoleHandlers() const;

    // The role holders.
    FrameDialogs& GetDialogs() { return m_dialogs; }
    FrameMacroViews& GetMacroViews() { return m_views; }
    FramePanes& GetPanes() { return m_panes; }
    FramePanel& GetPanel() { return m_panel; }
    FrameComponents& GetComponents() { return m_components; }
    FrameBuildWindows& GetBuildWindows() { return m_build; }
    FrameBars& GetBars() { return m_bars; }
    ExplorerPanes& GetExplorerPanes() { return *m_explorerPanes; }
    // The watch, call stack and analogue input panes and the C code viewer.
    DebugWindows& GetDebugWindows() { return *m_debugWindows; }
    ChipViewRole& GetChipView() { return m_chip; }

    // The start dialog; after OK the chosen command is posted to the frame.
    void ShowStartDialog();
    // The lock keys are asked again at the next idle pass (a key went down or up, or the
    // program was activated).
    void MarkIndicatorsStale() { m_indicatorsStale = true; }
    // The docking art of the look ("AppSkin" 0-5; another number keeps the art), then the tabs.
    void SetAppLook(int look);
    // The flowchart tabs as the options have them: close button, style and colours.
    void ApplyTabSettings();
    // Reloads the menus from the resource module in use (after a language switch).
    void ReloadMenus();
    // The main window's stored placement ("MainWindow"); saved when the frame closes.
    PersistentPlacement& GetPlacement() { return m_placement; }
    void SavePlacements();
    wxAuiManager& GetAuiManager() { return m_aui; }
    wxAuiToolBar* GetMainToolBar() const { return m_mainToolBar; }
    // The icon toolbar, docked at the left.
    BVCommandsToolBar* GetIconToolBar() const { return m_iconToolBar; }
    IconDragRouter& GetDragRouter() { return *m_dragRouter; }

    // The document template tells the frame about the project (whether it may close: the
    // build windows' CanCloseDocument).
    void OnDocumentOpened(CBrevantoDoc* doc);
    void OnDocumentClosing();
    void OnDocumentTitleChanged();

    // Commands: the frame's own, then the active flowchart view's, then the document's.
    bool ExecuteDocumentCommand(UINT command);
    bool UpdateDocumentCommand(UINT command, wxUpdateUIEvent& event);

    // The macro windows' notebook.
    wxAuiNotebook* GetNotebook() const { return m_notebook; }

private:
    void BuildMainToolBar();
    void BuildStatusBar();
    void BindCommands();
    void UpdateRecentFileMenu();
    // The Window menus' list of the document's macros.
    void UpdateMacroMenus();
    // The document's menu and its accelerators, loaded while a project is open.
    void SetDocumentMenu(UINT menu, UINT accelerators);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnPageClose(wxAuiNotebookEvent& event);
    void OnIdleIndicators(wxIdleEvent& event);
    void OpenProject();
    void OpenRecent(size_t index);
    // No project, or one that neither simulates nor builds.
    bool CanRunWithoutSimulation();
    bool HasRecentFiles() const;
    // The active macro window has one after it: it can start a tab group of its own.
    bool CanMakeTabGroup() const;
    void NewTabGroup(bool vertical);
    // The debug panes shown or hidden since the last layout, laid out together.
    void LayOutDebugPanes();

    wxAuiManager m_aui;
    wxAuiNotebook* m_notebook = nullptr;
    wxAuiToolBar* m_mainToolBar = nullptr;
    bool m_hasDocumentMenu = false;
    bool m_indicatorsStale = true;
    bool m_debugLayoutPending = false;
    UINT m_documentMenu = 426;
    UINT m_documentAccelerators = 128;
    BVCommandsToolBar* m_iconToolBar = nullptr;
    PersistentPlacement m_placement{L"MainWindow"};

    // --- FrameOwner: what the role holders use of the application
    CBrevantoDoc* GetOpenDocument() override;
    void CloseOpenDocument() override;
    void ShowHelp(DWORD context, UINT command) override;
    std::wstring GetLanguageCode() override;
    std::wstring GetProgramFolder() override;
    void ApplySettings(bool initial) override;

    // The role holders, each given only what it works on; declared before those that use them.
    FramePanes m_panes{*this, m_aui};
    FrameDialogs m_dialogs{*this, *this};
    FrameMacroViews m_views{*this, *this,
                            [this](UINT menu, UINT accelerators) { SetDocumentMenu(menu, accelerators); }};
    FrameBars m_bars{*this, m_panes};
    FrameBuildWindows m_build{*this, *this};
    FramePanel m_panel{*this, m_panes, m_dialogs, [this] { return m_hasDocumentMenu; }};
    FrameComponents m_components{*this, *this, m_panes, m_panel, m_views, [this] { return CanRunWithoutSimulation(); }};
    ChipViewRole m_chip{*this};
    VNetFrameLink m_network;
    std::unique_ptr<DebugWindows> m_debugWindows;
    std::unique_ptr<ExplorerPanes> m_explorerPanes;
    FrameSimulationViews m_simulationViews{*m_debugWindows, m_chip, *m_explorerPanes, m_views, m_panel, m_panes};
    DocumentRoles m_documentRoles{m_dialogs,         m_dialogs,       m_views,     *m_explorerPanes, m_chip,
                                  m_simulationViews, *m_debugWindows, m_dialogs,   m_components,     m_network,
                                  m_build,           *m_debugWindows, m_components};
    FlowViewHost m_flowViewHost{m_views, m_views,      *m_explorerPanes, m_dialogs, m_panel,
                                m_bars,  m_components, m_chip,           m_views};
    std::unique_ptr<IconDragRouter> m_dragRouter;
};

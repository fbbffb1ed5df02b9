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
#include "app/ui/MainFlowViewHost.h"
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
// views GetFlowViewHost(); the methods below that only forward are kept for their callers.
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
    void SetStatusText(const std::wstring& text) { m_views.SetStatusText(text); }
    std::wstring GetStatusText() const { return m_views.GetStatusText(); }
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

    // The document template tells the frame about the project. False from
    // CanCloseDocument while a build of the document runs: the build is aborted, and what
    // the caller wanted is done once it has ended.
    using AfterBuild = FrameBuildWindows::AfterBuild;
    bool CanCloseDocument(CBrevantoDoc& doc, AfterBuild then) { return m_build.CanCloseDocument(doc, then); }
    void OnDocumentOpened(CBrevantoDoc* doc);
    void OnDocumentClosing();
    void OnDocumentTitleChanged();

    // Commands: the frame's own, then the active flowchart view's, then the document's.
    bool ExecuteDocumentCommand(UINT command);
    bool UpdateDocumentCommand(UINT command, wxUpdateUIEvent& event);

    // --- Forwarders to the role holders, for the callers that know the frame.
    // Macro windows.
    CChildFrame* CreateChildFrame(BVFlowline* macro) { return m_views.CreateChildFrame(macro); }
    CChildFrame* GetActiveChild() const { return m_views.GetActiveChild(); }
    wxAuiNotebook* GetNotebook() const { return m_notebook; }
    std::vector<CChildFrame*> GetChildFrames() const { return m_views.GetChildFrames(); }
    std::vector<CBrevantoView*> GetFlowViews() { return m_views.GetFlowViews(); }
    CBrevantoView* GetActiveFlowView() { return m_views.GetActiveFlowView(); }
    // The first flowchart view whose window holds the screen point, or null.
    CBrevantoView* FindViewAtPoint(int x, int y) { return m_views.FindViewAtPoint(x, y); }
    BVFlowline* GetActiveMacro() { return m_views.GetActiveMacro(); }
    ViewPlacementList GetViewPlacements() { return m_views.GetViewPlacements(); }
    bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) {
        return m_views.ShowMacroView(macro, viewKind, open, placement);
    }
    void CloseMacroViews(BVFlowline* macro, int viewKind) { m_views.CloseMacroViews(macro, viewKind); }
    bool HasMacroViews(BVFlowline* macro) { return m_views.HasMacroViews(macro); }
    void RefreshViews(BVFlowline* macro, bool relayout) { m_views.RefreshViews(macro, relayout); }
    bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) {
        return m_views.SelectCommandInView(macro, icon, part, whole);
    }
    void SetCaption(const std::wstring& text) { m_views.SetCaption(text); }
    // Panes (registered in MainFramePanes.h), by name.
    bool HasPane(const std::string& name) const { return m_panes.HasPane(name); }
    bool IsPaneVisible(const std::string& name) const { return m_panes.IsPaneVisible(name); }
    bool ShowPane(const std::string& name, bool show) { return m_panes.ShowPane(name, show); }
    wxWindow* GetPane(const std::string& name) const { return m_panes.GetPane(name); }
    // Bars.
    void ShowMainToolBar(bool show) { m_bars.ShowMainToolBar(show); }
    bool IsMainToolBarVisible() { return m_bars.IsMainToolBarVisible(); }
    void ShowIconToolBar(bool show) { m_bars.ShowIconToolBar(show); }
    bool IsIconToolBarVisible() { return m_bars.IsIconToolBarVisible(); }
    // The explorer panes and the chip view.
    void InvalidateExplorer() { m_explorerPanes->InvalidateExplorer(); }
    bool IsExplorerPaneVisible(int pane) { return m_explorerPanes->IsExplorerPaneVisible(pane); }
    void ShowExplorerPane(int pane, bool show) { m_explorerPanes->ShowExplorerPane(pane, show); }
    void ShowExplorerList(int pane, bool show, int page, bool atOnce) {
        m_explorerPanes->ShowExplorerList(pane, show, page, atOnce);
    }
    void ShowExplorerList(int pane, int list) { m_explorerPanes->ShowExplorerList(pane, list); }
    // Each explorer pane marked for a rebuild rebuilds once.
    void IdleUpdateExplorer() { m_explorerPanes->IdleUpdate(); }
    bool IsChipViewVisible() { return m_chip.IsChipViewVisible(); }
    void ShowChipView(bool show) { m_chip.ShowChipView(show); }
    // Dialogs.
    bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) {
        return m_dialogs.AskSaveFile(defaultExt, initialName, filterText, path);
    }
    bool RunCompilerOptions(bool programmerLocked, bool configLocked) {
        return m_dialogs.RunCompilerOptions(programmerLocked, configLocked);
    }
    // The chip and text dialogs of the document; tests answer them.
    using TextDialogRunner = FrameDialogs::TextDialogRunner;
    static void SetTextDialogRunner(TextDialogRunner runner) { FrameDialogs::SetTextDialogRunner(std::move(runner)); }
    static const TextDialogRunner& GetTextDialogRunner() { return FrameDialogs::GetTextDialogRunner(); }
    // The components toolbar and the loaded components.
    BVComponentsToolbar* GetComponentsToolBar() const { return m_components.GetToolBar(); }
    void ReloadComponentsToolBar() { m_components.ReloadToolBar(); }
    bool IsComponentsToolBarVisible() { return m_components.IsComponentsToolBarVisible(); }
    bool GetComponentClsid(UINT command, GUID& clsid) { return m_components.GetComponentClsid(command, clsid); }
    BVComponent* AddComponent(const GUID& clsid, CBrevantoDoc* document, LONG instance = -1) {
        return m_components.AddComponent(clsid, document, instance);
    }
    BVComponent* AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) {
        return m_components.AddComponent(document, clsid, instance);
    }
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) {
        return m_components.MigrateComponentClsid(clsid, report);
    }
    std::wstring GetComponentDisplayName(const GUID& clsid) { return m_components.GetComponentDisplayName(clsid); }
    // The simulation panel.
    CPanelHost* GetPanelHost() { return m_panel.GetPanelHost(); }
    CPanelCreatorPane* GetPanelPane() { return m_panel.GetPanelPane(); }
    bool ShowPanel(bool show) { return m_panel.ShowPanel(show); }
    bool ShowPanelProperties(bool show) { return m_panel.ShowPanelProperties(show); }
    bool IsPanelVisible() { return m_panel.IsPanelVisible(); }
    // The compiler-messages window, made hidden on first use.
    CCompMsgFrm* GetCompilerMessages() { return m_build.GetCompilerMessages(); }
    CCompMsgFrm* GetCompilerMessagesIfMade() const { return m_build.GetCompilerMessagesIfMade(); }
    void DestroyCompilerMessages() { m_build.DestroyCompilerMessages(); }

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

    wxAuiManager m_aui;
    wxAuiNotebook* m_notebook = nullptr;
    wxAuiToolBar* m_mainToolBar = nullptr;
    bool m_hasDocumentMenu = false;
    bool m_indicatorsStale = true;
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
    MainFlowViewHost m_flowViewHost{
        {m_views, m_views, *m_explorerPanes, m_dialogs, m_panel, m_bars, m_components, m_chip, m_views}};
    std::unique_ptr<IconDragRouter> m_dragRouter;
};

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
#include "app/ui/WindowPlacements.h"
#include "document/BVDocumentFrame.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ui/DebugWindows.h"
#include "editor/ui/FlowViewHost.h"
#include "editor/ui/HeadlessFlowViewHost.h"
#include "model/BVSimulationViews.h"
#include "model/HeadlessSimulationViews.h"
#include "platform/types.h"
#include "platform/ui/PaneHost.h"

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

class CMainFrame : public wxFrame, public BVDocumentFrame, public FlowViewHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the bars, the notebook and the frame's panes; false when one cannot be made.
    bool LoadFrame();

    // The start dialog; after OK the chosen command is posted to the frame.
    void ShowStartDialog();
    void SetStatusText(const std::wstring& text) override;
    std::wstring GetStatusText() const;
    // The lock keys are asked again at the next idle pass (a key went down or up, or the
    // program was activated).
    void MarkIndicatorsStale() { m_indicatorsStale = true; }
    void ApplyTabSettings();
    // The first flowchart view whose window holds the screen point, or null.
    CBrevantoView* FindViewAtPoint(int x, int y);
    // Reloads the menus from the resource module in use (after a language switch).
    void ReloadMenus();
    // The main window's stored placement ("MainWindow"); saved when the frame closes.
    PersistentPlacement& GetPlacement() { return m_placement; }
    void SavePlacements();

    // Macro windows.
    CChildFrame* CreateChildFrame(BVFlowline* macro);
    CChildFrame* GetActiveChild() const;
    wxAuiNotebook* GetNotebook() const { return m_notebook; }
    std::vector<CChildFrame*> GetChildFrames() const;

    // Panes (registered in MainFramePanes.h), by name.
    bool HasPane(const std::string& name) const;
    bool IsPaneVisible(const std::string& name) const;
    bool ShowPane(const std::string& name, bool show);
    wxWindow* GetPane(const std::string& name) const;
    wxAuiManager& GetAuiManager() { return m_aui; }

    void ShowMainToolBar(bool show) override;
    bool IsMainToolBarVisible() override;
    wxAuiToolBar* GetMainToolBar() const { return m_mainToolBar; }
    // The icon toolbar, docked at the left.
    void ShowIconToolBar(bool show) override;
    bool IsIconToolBarVisible() override;
    BVCommandsToolBar* GetIconToolBar() const { return m_iconToolBar; }
    IconDragRouter& GetDragRouter() { return *m_dragRouter; }

    // The owner of the simulation panel the project file writes and reads.
    CPanelHost* GetPanelHost();

    // The compiler-messages window, made hidden on first use.
    CCompMsgFrm* GetCompilerMessages();
    CCompMsgFrm* GetCompilerMessagesIfMade() const { return m_compilerMessages; }
    void DestroyCompilerMessages();

    // The document template tells the frame about the project. False from
    // CanCloseDocument while a build of the document runs: the build is aborted, and what
    // the caller wanted is done once it has ended.
    enum class AfterBuild { nothing, closeDocument, closeFrame };
    bool CanCloseDocument(CBrevantoDoc& doc, AfterBuild then);
    void OnDocumentOpened(CBrevantoDoc* doc);
    void OnDocumentClosing();
    void OnDocumentTitleChanged();

    // What a flowchart view asks of its frame.
    std::vector<CBrevantoView*> GetFlowViews() override;
    CBrevantoView* FindViewAtPoint(const wxPoint& screen) override;
    CBrevantoView* GetActiveFlowView() override;
    void SetMainTitle(const std::wstring& text) override { SetCaption(text); }
    void SetViewTitle(CBrevantoView& view, const std::wstring& text) override;
    // The document's and the views' explorer roles: the explorer panes.
    void InvalidateExplorer() override { m_explorerPanes->InvalidateExplorer(); }
    bool IsExplorerPaneVisible(int pane) override { return m_explorerPanes->IsExplorerPaneVisible(pane); }
    void ShowExplorerPane(int pane, bool show) override { m_explorerPanes->ShowExplorerPane(pane, show); }
    void ShowExplorerList(int pane, bool show, int page, bool atOnce) override {
        m_explorerPanes->ShowExplorerList(pane, show, page, atOnce);
    }
    ExplorerPanes& GetExplorerPanes() { return *m_explorerPanes; }
    // Each explorer pane marked for a rebuild rebuilds once.
    void IdleUpdateExplorer() { m_explorerPanes->IdleUpdate(); }
    // The description dialog of the view's macro (MacroWindows.cpp).
    void EditMacroDescription(BVFlowline* macro) override;
    // --- The components toolbar and the component dialogs (CMainFrameComponents.cpp)
    bool IsComponentsToolBarVisible() override;
    void ShowComponentsToolBar(bool show) override;
    BVComponentsToolbar* GetComponentsToolBar() const { return m_componentsToolBar; }
    // Rebuilds the components toolbar from the registry, shows it when it has buttons.
    void ReloadComponentsToolBar();
    bool GetComponentClsid(UINT command, GUID& clsid) override;
    BVComponent* AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) override;
    void RunPinConnections(CBrevantoDoc& document, BVComponent& component) override;
    bool RunKeyMap(CBrevantoDoc& document, void* parent) override;
    // The macro dialog's component mode comes with the macro dialogs: cancelled until then.
    bool RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions, bool& isPrivate,
                                 void* parent) override;
    // The component commands: 32825 to 32925, the key map (32942) and the bar's toggle (32799).
    bool ExecuteComponentCommand(UINT command);
    bool UpdateComponentCommand(UINT command, wxUpdateUIEvent& event);
    bool IsChipViewVisible() override { return m_chip.IsChipViewVisible(); }
    void ShowChipView(bool show) override { m_chip.ShowChipView(show); }
    // A macro window is a notebook page: it always fills the frame's client area.
    void ReshowMainWindow() override;
    bool IsViewFrameMaximized(CBrevantoView&) override { return true; }
    void MaximizeViewFrame(CBrevantoView&) override {}
    void RestoreViewFrame(CBrevantoView&) override {}

    // Commands: the frame's own, then the active flowchart view's, then the document's.
    bool ExecuteDocumentCommand(UINT command);
    bool UpdateDocumentCommand(UINT command, wxUpdateUIEvent& event);

    // What the project document asks of the windows (CMainFrameDocument.cpp).
    // The target chip of the project options; the dialog's other pages come with its own window.
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override;
    // The compiler options dialog for the flags of the target chip.
    bool RunCompilerOptions(bool programmerLocked, bool configLocked);
    bool RunNewMacro(CBrevantoDoc& document, std::wstring& name) override;
    // The macro dialogs (MacroWindows.cpp).
    bool RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool& nameChanged) override;
    bool RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) override;
    bool RunMacroDescription(CBrevantoDoc& document, std::wstring& description) override;
    bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override;
    bool AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override;
    BVFlowline* GetActiveMacro() override;
    ViewPlacementList GetViewPlacements() override;
    bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) override;
    void CloseMacroViews(BVFlowline* macro, int viewKind) override;
    void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) override;
    bool HasMacroViews(BVFlowline* macro) override;
    void RefreshViews(BVFlowline* macro, bool relayout) override;
    bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) override;
    void SetCaption(const std::wstring& text) override;
    void ShowDesktopAlert(const std::wstring& text) override;
    void ShowLoadReport(const std::wstring& text) override;
    BVSimulationViews* GetSimulationViews() override { return &m_simulationViews; }
    // The C program: builds in the compiler-messages window, the document's menu, the wait cursor.
    bool StartBuild(CBrevantoDoc& document, BuildRequest request) override;
    void CloseDesktopAlert() override;
    void SetDocumentMenu(UINT menu, UINT accelerators) override;
    void SetWaitCursor(bool on) override;
    void ApplySettings(bool initial) override;
    // Loaded components: the registry's class migration and display names.
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) override;
    std::wstring GetComponentDisplayName(const GUID& clsid) override;

    // The roles whose windows are not built yet, handed to stand-ins that answer as the
    // headless frame does (GetRoleHandlers names them).
    bool RunExportMacro(CBrevantoDoc& document, std::wstring& name, bool& locked, bool& hidden) override;
    ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                       const NameTaken& takenInImport, std::wstring& newName) override;
    void ShowExplorerList(int pane, int list) override { m_explorerPanes->ShowExplorerList(pane, list); }
    void CreateChipView() override { m_chip.CreateChipView(); }
    void DestroyChipView() override { m_chip.DestroyChipView(); }
    void ShowTargetCallStack(const IcdCallStack& stack) override { m_debugWindows->ShowTargetCallStack(stack); }
    bool IsNetJoined() override { return m_network.IsNetJoined(); }
    void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) override {
        m_network.SendBusMessage(node, protocol, message);
    }
    void RemoveNetNode(const std::wstring& node) override { m_network.RemoveNetNode(node); }
    bool ShowCodeViewer(CBrevantoDoc& d, const CodeBuffer& code) override {
        return m_debugWindows->ShowCodeViewer(d, code);
    }
    // The watch, call stack and analogue input panes and the C code viewer.
    DebugWindows& GetDebugWindows() { return *m_debugWindows; }
    // The document's roles, then the flowchart views' and the simulation run's.
    std::vector<RoleHandler> GetRoleHandlers() const override;

    // --- The simulation panel (CMainFramePanel.cpp) ------------------------------------------
    CPanelCreatorPane* GetPanelPane();
    bool CreateDefaultPanel(CBrevantoDoc* document);
    bool LoadPanel(CBrevantoDoc* document, plat::Archive& ar);
    bool SerializePanel(plat::Archive& ar);
    bool ShowPanel(bool show) override;
    bool ShowPanelProperties(bool show);
    bool IsPanelVisible() override;
    void DestroyPanel();
    // A new component of the class on the panel, owned by the document; null when it cannot
    // be placed.
    BVComponent* AddComponent(const GUID& clsid, CBrevantoDoc* document, LONG instance = -1);
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                              bool converted) override;
    void SetPanelSimulationMode(int mode) override;
    // The panel item commands of the frame (32926, 33205, 32996-33002, 33006); false for
    // another command.
    bool OnPanelCommand(int command);
    bool UpdatePanelCommand(int command, bool& enabled, bool& checked);
    // The bars a print preview puts away and brings back.
    void EnableMenuBar(bool enable) override;
    // Delete in a flowchart view acts on the panel when the panel has the focus.
    bool PanelHasFocusedSelection() override;
    void DeletePanelSelection() override;
    // Registers the panel pane with the frame's panes (once per process).
    static void RegisterPanelPane();

    // The chip and text dialogs of the document; tests answer them.
    using TextDialogRunner = std::function<int(wxDialog& dialog)>;
    static void SetTextDialogRunner(TextDialogRunner runner);
    static const TextDialogRunner& GetTextDialogRunner();

private:
    bool AskFile(bool open, const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                 std::wstring& path);
    // The notebook page of a view; -1 when it has none.
    int PageOfView(CBrevantoView* view) const;

    // A toolbar pane shown or hidden by its pane name.
    void ShowBarPane(const char* name, bool show);
    bool IsBarPaneVisible(const char* name) const;
    void BuildMainToolBar();
    bool CreateComponentsToolBar();
    void BuildStatusBar();
    void BindCommands();
    void CreatePanes(int lifetime, CBrevantoDoc* doc);
    void DestroyPanes(int lifetime);
    void UpdateRecentFileMenu();
    // The Window menus' list of the document's macros.
    void UpdateMacroMenus();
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

    // The frame's answers to a running simulation; the views not built yet are stand-ins.
    class SimulationViews : public BVSimulationViews {
    public:
        explicit SimulationViews(CMainFrame& frame) : m_frame(frame) {}
        void RefreshActiveFlowView() override;
        BVPanelCommands* GetPanelPane() override;
        void UpdateVariableView(VarManager& variables) override {
            m_frame.m_debugWindows->UpdateVariableView(variables);
        }
        void UpdateCallStack(KTE_Core& core) override { m_frame.m_debugWindows->UpdateCallStack(core); }
        void UpdateAnalogueView(AnalogState* analogues) override {
            m_frame.m_debugWindows->UpdateAnalogueView(analogues);
        }
        void SetCallStackViewActive(bool active) override { m_frame.m_debugWindows->SetCallStackViewActive(active); }
        void SetVariableViewActive(bool active) override { m_frame.m_debugWindows->SetVariableViewActive(active); }
        void UpdateChipView() override { m_frame.m_chip.UpdateChipView(); }
        void ShowExplorerList(int pane, int page, int list, int rebuild) override {
            m_frame.m_explorerPanes->ShowExplorerList(pane, page, list, rebuild);
        }

    private:
        CMainFrame& m_frame;
    };
    void OnBuildEnded();

    wxAuiManager m_aui;
    wxAuiNotebook* m_notebook = nullptr;
    wxAuiToolBar* m_mainToolBar = nullptr;
    std::map<std::string, wxWindow*> m_panes;
    CCompMsgFrm* m_compilerMessages = nullptr;
    std::unique_ptr<CPanelHost> m_panelHost;
    // The simulation panel's window and its commands (CMainFramePanel.cpp).
    // Gives the host the pane windows of this frame.
    void ConnectPanelHost(CPanelHost& host);
    void AdoptPanelPane(CPanelCreatorPane* pane, CBrevantoDoc* document);
    void ForgetPanelPane(CPanelCreatorPane* pane);
    void BindPanelCommands();
    bool m_panelCommandsBound = false;
    bool m_hasDocumentMenu = false;
    bool m_indicatorsStale = true;
    UINT m_documentMenu = 426;
    UINT m_documentAccelerators = 128;
    BVCommandsToolBar* m_iconToolBar = nullptr;
    std::unique_ptr<IconDragRouter> m_dragRouter;
    SimulationViews m_simulationViews{*this};
    // The frame as its docking panes see it.
    class PaneHost : public plat::ui::PaneHost {
    public:
        explicit PaneHost(CMainFrame& frame) : m_frame(frame) {}
        wxWindow* GetPaneParent() override { return &m_frame; }
        wxAuiManager& GetDockManager() override { return m_frame.m_aui; }

    private:
        CMainFrame& m_frame;
    };
    PaneHost m_paneHost{*this};
    ChipViewRole m_chip{*this};
    VNetFrameLink m_network;
    BVComponentsToolbar* m_componentsToolBar = nullptr;
    std::unique_ptr<DebugWindows> m_debugWindows;
    std::unique_ptr<ExplorerPanes> m_explorerPanes;
    int m_waitCursors = 0;
    // A close of the document (or of the frame) waiting for the build to end.
    AfterBuild m_afterBuild = AfterBuild::nothing;
    PersistentPlacement m_placement{L"MainWindow"};
};

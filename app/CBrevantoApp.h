#pragma once
// The application object: brings the program up in its fixed order, runs the idle rule,
// intercepts the simulation keys, and is the one place through which the rest of the program
// reaches the open project, the active macro, the flowchart windows and the program folder.
#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppIdle.h"
#include "app/DocumentFilters.h"
#include "app/LanguageChoice.h"
#include "app/QuorvaneCommands.h"
#include "app/SimulationKeys.h"
#include "platform/types.h"
#include "support/ApplicationOptions.h"

class AteAppHost;
class BVFlowline;
class CBrevantoDoc;
class CBrevantoDocManager;
class CBrevantoView;
class CMainFrame;
class CMultiViewSingleDocTemplate;

class CBrevantoApp : public wxApp {
public:
    CBrevantoApp();
    ~CBrevantoApp() override;

    // The running application object; null outside the program (tests of the layers below).
    static CBrevantoApp* Get();

    // The open project, or null.
    static CBrevantoDoc* GetDocument();
    // The macro of the active flowchart window, or null.
    static BVFlowline* GetActiveMacro();
    // The program folder, ending with "/".
    static std::wstring GetAppFolder();
    // A new window for the macro in the open project; null when none is open.
    static CBrevantoView* OpenMacroWindow(BVFlowline* macro);
    static void CollectFlowViews(std::vector<CBrevantoView*>& views, bool firstOfGroupOnly);
    // Refilled on every call; do not keep its contents across another call.
    static std::vector<CBrevantoView*>& GetFlowViews(bool firstOfGroupOnly);
    // index -1: the first view of the macro; 0..3: the first of that view kind; -2, -3...:
    // the second, third... view of the macro.
    static CBrevantoView* FindFlowView(BVFlowline* macro, int index);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    // One idle pass; what the pass itself sends (sizes, menus' states) is no new message.
    bool ProcessIdle() override;
    // An exception that escapes an event handler is reported with the unexpected-error box
    // and the program goes on; the event counts as handled.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    bool OnExceptionInMainLoop() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override {}
    bool OnCmdLineParsed(wxCmdLineParser& parser) override { return true; }

    ApplicationOptions& GetOptions() { return m_options; }
    const std::vector<COLORREF>& GetColourTable() const { return m_colours; }
    // The colour pickers of the Options dialog add custom colours at its front.
    std::vector<COLORREF>& ColourTable() { return m_colours; }
    const std::wstring& GetLanguageCode() const { return m_language.code; }
    const std::wstring& GetHelpFile() const { return m_language.helpPath; }
    const std::wstring& GetVersionText() const { return m_versionText; }
    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    CMultiViewSingleDocTemplate* GetDocTemplate() const { return m_template.get(); }
    CBrevantoDocManager* GetDocManager() const { return m_docManager.get(); }
    RecentFileList& GetRecentFiles() { return m_recentFiles; }
    const QuorvaneCommands& GetCommandLine() const { return m_commands; }
    bool IsOpening() const { return m_opening; }
    void SetOpening(bool opening) { m_opening = opening; }

    // The display options applied again to the frame and every flowchart window; reload: the
    // look and the icon skins are loaded again.
    void ApplySettings(bool reload);
    // Switches the interface language at run time (empty: the default choice again).
    void SetLanguage(const std::wstring& code);
    // Help commands: our own HTML pages in the program folder's "help" folder.
    void OnHelpContents();
    void OnHelpIndex();
    void OnHelpSearch();
    // Compiler options: needs an active flowchart window whose document has a target chip.
    void OnCompilerOptions();
    // The Options dialog on a page (AppOptionsCommand.cpp); true on OK. OnOptions: page 0,
    // then the three size limits read again from the profile.
    bool ShowOptions(int page);
    void OnOptions();
    // The user's component list (the profile's ordered and hidden component classes), modal.
    void OnComponentList();

    // Opens a file as a new, unsaved project of the program's own type with the same base
    // name; neither name joins the recent files.
    void OnOpenAndRename();
    // Shows the web-links pane when there is one.
    void OnWebLinks();

    // The docking workspace of the profile (section "Workspace"): applied when the frame is
    // made and after a project is made or read, saved when the project is closed. Nothing
    // applied: the default layout, and the stored workspace is reset.
    bool LoadWorkspace(CMainFrame* frame);
    void SaveWorkspace(CMainFrame* frame);
    bool ResetWorkspace();

    // Start-up: the installer's outside-tool defaults, and the AVR chips of the program
    // folder's "QVD" chip definitions (in the order the folder lists them).
    void ReadToolDefaults();
    void BuildChipList();
    const std::vector<std::wstring>& GetAvrChips() const { return m_avrChips; }
    // The titles of the folder's chip definitions made for AVR chips.
    static std::vector<std::wstring> ListAvrChips(const std::wstring& folder);
    // The about box: the splash window run modally until its Close button.
    void OnAppAbout();
    // The help book in the help viewer: at the context's section for command 15, else at its
    // contents; a viewer that cannot start is reported.
    void ShowHelp(DWORD data, UINT command);
    // A control's help page in the help viewer, at the place given.
    void ShowHelpPage(const std::wstring& page, const std::wstring& place);
    // Starts the outside viewer of the settings on a file; false (reported) when it cannot start.
    static bool OpenInViewer(const std::wstring& path);

    // Where the document's idle work and the simulation's keys come from (the project
    // document's run control fills them); the project document factory (tests replace it).
    using DocumentIdleWork = std::function<bool(bool messageWaiting)>;
    void SetDocumentIdleWork(DocumentIdleWork work) { m_documentIdle = std::move(work); }
    // The open project's run control from start-up on; a test may put another in (null: the
    // installed one again).
    void SetSimulationKeyTarget(SimulationKeyTarget* target) { m_keyTarget = target ? target : &m_documentKeys; }
    SimulationKeyTarget* GetSimulationKeyTarget() const { return m_keyTarget; }
    using DocumentFactory = std::function<std::unique_ptr<CBrevantoDoc>()>;
    void SetDocumentFactory(DocumentFactory factory);
    const DocumentFactory& GetDocumentFactory() const { return m_factory; }

    AppIdle& GetIdle() { return *m_idle; }
    // The test engine's host: the main window's close handler asks it to hold a close back.
    AteAppHost* GetTestHost() const { return m_ateHost.get(); }
    // Ends the program after the first idle call once the main frame is shown (start-up bench).
    void SetExitAfterFirstIdle(bool exit) { m_exitAfterFirstIdle = exit; }
    // Ends the program at the first idle pass after which no window asks for more idle work
    // (the memory bench reads the program settled).
    void SetExitWhenSettled(bool exit) { m_exitWhenSettled = exit; }

    // Start-up without a main loop (tests): everything InitInstance does; false when the
    // program would end. params are the command-line parameters.
    bool InitInstance(const std::vector<std::wstring>& params);
    // The caller starts the application itself through InitInstance (tests): the framework's
    // start-up call then does nothing, so no start dialog is scheduled behind the caller's back.
    void SetStartedByCaller(bool byCaller) { m_startedByCaller = byCaller; }

private:
    void StartHelpViewer(const std::wstring& address);
    void OnIdleEvent(wxIdleEvent& event);
    // Closes the main frame for the benches' exits, once it is shown and the main loop runs.
    void ExitForBench();
    // While the document's run owes a tick, its own timer wakes the idle pass that is due
    // for it, whatever else the event queue holds; stopped when none is owed.
    void ScheduleRunWake(long dueInMs);
    void InstallHooks();
    void WriteVersionStamp();

    ApplicationOptions m_options;
    std::vector<COLORREF> m_colours;
    std::wstring m_appFolder;
    std::wstring m_versionText;
    LanguageChoice m_language;
    bool m_opening = false;
    QuorvaneCommands m_commands;
    RecentFileList m_recentFiles{8};
    std::unique_ptr<CBrevantoDocManager> m_docManager;
    std::unique_ptr<CMultiViewSingleDocTemplate> m_template;
    CMainFrame* m_mainFrame = nullptr;
    std::unique_ptr<AppIdle> m_idle;
    std::unique_ptr<AteAppHost> m_ateHost;
    int m_exitCode = 0;
    bool m_inIdlePass = false;
    DocumentIdleWork m_documentIdle;
    wxTimer m_runWake;
    DocumentKeyTarget m_documentKeys{[] { return GetDocument(); }};
    SimulationKeyTarget* m_keyTarget = nullptr;
    DocumentFactory m_factory;
    long m_idleCount = 0;
    bool m_exitAfterFirstIdle = false;
    bool m_exitWhenSettled = false;
    // A pass without more idle work starts the timer, passes that go on asking for more stop
    // it: the program ends when it fires (a paint's layout work may come after the first
    // quiet pass).
    std::unique_ptr<wxTimer> m_settleTimer;
    int m_busyPasses = 0;
    bool m_startedByCaller = false;
    // The start-up's splash window while it is shown.
    wxWeakRef<wxWindow> m_splash;
    bool m_exitScheduled = false;
    wxDataFormat m_iconFormat5;
    wxDataFormat m_iconFormat;
    std::vector<CBrevantoView*> m_flowViews;
    std::vector<std::wstring> m_avrChips;
};

wxDECLARE_APP(CBrevantoApp);

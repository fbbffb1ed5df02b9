#include "app/CBrevantoApp.h"

#include <dlfcn.h>
#include <wx/aui/auibook.h>
#include <wx/evtloop.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>

#include "app/AppTables.h"
#include "app/AteAppHost.h"
#include "app/HelpBook.h"
#include "app/WebContent.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CDlgSplash.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/ExplorerBrowsers.h"
#include "app/ui/FrameDialogs.h"
#include "app/ui/VariableBrowser.h"
#include "components/host/BVComponent.h"
#include "components/host/ComponentControlRegistration.h"
#include "components/host/ui/CDlgCustomiseCode.h"
#include "components/host/ui/CPropertiesPane.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/ExternalViewer.h"
#include "document/ProjectDocumentFactory.h"
#include "document/ui/DlgSimulDelay.h"
#include "document/ui/WatchDialogs.h"
#include "editor/FlowPainter.h"
#include "editor/ui/dialogs/EditorIconDialogs.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "engine/KTE_Exception.h"
#include "explorer/ui/ImportWatchDialogs.h"
#include "explorer/ui/VariableDialogs.h"
#include "model/ModelHooks.h"
#include "platform/sys/Sys.h"
#include "platform/sys/ToolProcess.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/FileFunctions.h"
#include "support/FileVersionInfo.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/DesktopAlert.h"
#include "support/ui/LanguageResources.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr std::uint32_t kHelpMissingText = 57680;
constexpr std::uint32_t kHelpViewerFailedText = 57683;

// The virtual-key code of a wx key; 0 for keys the interception does not look at.
int VirtualKeyOf(int wxKey) {
    if (wxKey >= '0' && wxKey <= '9') return wxKey;
    if (wxKey >= WXK_NUMPAD0 && wxKey <= WXK_NUMPAD9) return 96 + (wxKey - WXK_NUMPAD0);
    if (wxKey >= WXK_F1 && wxKey <= WXK_F24) return 112 + (wxKey - WXK_F1);
    if (wxKey == WXK_DELETE || wxKey == WXK_NUMPAD_DELETE) return VK_DELETE_KEY;
    return 0;
}

// A key typed into an open text-entry box (a control's input box, a watch dialog's box) is the
// box's own: such a box reads its keys in a loop of its own, so digits typed there during a run
// are an answer, not keys for the simulation.
bool InTextEntryBox(const wxEvent& event) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* box = window ? dynamic_cast<wxTextEntryDialog*>(wxGetTopLevelParent(window)) : nullptr;
    return box && box->IsModal();
}

// The held keys, so that a key-down of a key already down counts as a repeat.
std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CBrevantoApp);

CBrevantoApp::CBrevantoApp() : m_factory([] { return CreateProjectDocument(); }) {
    SetAppName(wxT("QuorvaneV5"));
    SetAppDisplayName(wxT("Quorvane"));
    m_appFolder = plat::ProgramFolder();
    if (!m_appFolder.empty() && m_appFolder.back() != L'/') m_appFolder += L'/';
    AppIdle::Hooks hooks;
    hooks.refreshPanes = [this] {
        for (CBrevantoView* view : GetFlowViews(false)) view->RequestRelayout();
        if (m_mainFrame) m_mainFrame->GetExplorerPanes().IdleUpdate();
    };
    hooks.documentIdle = [this] {
        CBrevantoDoc* doc = GetDocument();
        if (!doc) {
            ScheduleRunWake(-1);
            return false;
        }
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (m_documentIdle) return m_documentIdle(loop && loop->Pending());
        // The simulation's run: one tick when owed; more idle calls while ticks are owed.
        doc->OnIdle();
        ScheduleRunWake(doc->NextTickIn());
        return doc->WantsMoreIdle();
    };
    hooks.scriptRunning = [] { return KT_ATE::IsScriptLoaded(); };
    hooks.scriptStep = [] { return KT_ATE::Step(); };
    // The script's end closes the program; nobody is there to answer a save question.
    hooks.closeMainWindow = [this] {
        CallAfter([this] {
            if (m_template) m_template->CloseDocument();
            if (m_mainFrame) m_mainFrame->Close();
        });
    };
    m_idle = std::make_unique<AppIdle>(std::move(hooks));
    Bind(wxEVT_IDLE, &CBrevantoApp::OnIdleEvent, this);
    m_runWake.SetOwner(this);
    Bind(
        wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); }, m_runWake.GetId());
}

void CBrevantoApp::ScheduleRunWake(long dueInMs) {
    if (dueInMs < 0) {
        if (m_runWake.IsRunning()) m_runWake.Stop();
        return;
    }
    // The finest period the system's timers offer: 1 ms.
    const int period = static_cast<int>(std::clamp<long>(dueInMs, 1, 1000));
    if (m_runWake.IsRunning() && m_runWake.GetInterval() == period) return;
    m_runWake.Start(period, wxTIMER_CONTINUOUS);
}

CBrevantoApp::~CBrevantoApp() {
    if (KT_ATE::GetHost() == m_ateHost.get()) KT_ATE::SetHost(nullptr);
    if (&GetModelOptions() == &m_options) SetModelOptions(nullptr);
    icondlg::SetHelpHandler({});
    icondlg::SetIconDialogExplorer(nullptr);
    vardlg::SetVariableHelpHandler({});
    CPropertiesPane::SetHelpHandler({});
}

CBrevantoApp* CBrevantoApp::Get() {
    return dynamic_cast<CBrevantoApp*>(wxApp::GetInstance());
}

CBrevantoDoc* CBrevantoApp::GetDocument() {
    CBrevantoApp* app = Get();
    return app && app->m_template ? app->m_template->GetDocument() : nullptr;
}

BVFlowline* CBrevantoApp::GetActiveMacro() {
    CBrevantoApp* app = Get();
    return app && app->m_mainFrame ? app->m_mainFrame->GetMacroViews().GetActiveMacro() : nullptr;
}

std::wstring CBrevantoApp::GetAppFolder() {
    CBrevantoApp* app = Get();
    if (app) return app->m_appFolder;
    std::wstring folder = plat::ProgramFolder();
    return folder.empty() || folder.back() == L'/' ? folder : folder + L'/';
}

CBrevantoView* CBrevantoApp::OpenMacroWindow(BVFlowline* macro) {
    CBrevantoApp* app = Get();
    return app && app->m_mainFrame ? app->m_mainFrame->GetMacroViews().OpenMacroWindow(macro) : nullptr;
}

void CBrevantoApp::CollectFlowViews(std::vector<CBrevantoView*>& views, bool firstOfGroupOnly) {
    views.clear();
    CBrevantoApp* app = Get();
    if (app && app->m_mainFrame) views = app->m_mainFrame->GetMacroViews().ViewsInTabOrder(firstOfGroupOnly);
}

std::vector<CBrevantoView*>& CBrevantoApp::GetFlowViews(bool firstOfGroupOnly) {
    static std::vector<CBrevantoView*> outside;
    CBrevantoApp* app = Get();
    std::vector<CBrevantoView*>& list = app ? app->m_flowViews : outside;
    CollectFlowViews(list, firstOfGroupOnly);
    return list;
}

CBrevantoView* CBrevantoApp::FindFlowView(BVFlowline* macro, int index) {
    CBrevantoApp* app = Get();
    return app && app->m_mainFrame ? app->m_mainFrame->GetMacroViews().FindView(macro, index) : nullptr;
}

void CBrevantoApp::SetDocumentFactory(DocumentFactory factory) {
    m_factory = std::move(factory);
    if (m_template) m_template->SetFactory(m_factory);
}

void CBrevantoApp::InstallHooks() {
    InstallMessageBoxHook();
    if (!m_ateHost) m_ateHost = std::make_unique<AteAppHost>(*this);
    KT_ATE::SetHost(m_ateHost.get());
    KTE_SetTextLoader(&LanguageText);
    SetFileErrorReporter([](const plat::FileException& e) {
        std::wstring text = plat::FromUtf8(e.what());
        if (!e.m_strFileName.empty() && text.find(e.m_strFileName) == std::wstring::npos)
            text = e.m_strFileName + L": " + text;
        ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    });
    // A component's help file opens in the outside viewer of the settings.
    BVComponent::SetHelpHook(
        [this](const std::wstring& page, const std::wstring& place) { ShowHelpPage(page, place); });
    // Customising a component's code: the dialog over the main window, optionally on one macro.
    BVComponent::SetCustomiseCodeHook([this](BVComponent& component, const wchar_t* macro) {
        if (CBrevantoDoc* doc = component.GetDocument()) {
            CDlgCustomiseCode dialog(*doc, component, macro, m_mainFrame);
            dialog.DoModal();
        }
    });
    // A component's property pages open in the property frame over the main window.
    BVComponent::SetPropertyFrameHook(
        [this](IUnknown* control, const std::wstring& caption) { ShowPropertyFrame(m_mainFrame, caption, control); });
    // The properties pane's help button.
    CPropertiesPane::SetHelpHandler([this](DWORD context) { ShowHelp(context, 15); });

    // The icons' property dialogs, asking this application for help.
    static icondlg::EditorIconDialogs iconDialogs;
    SetIconDialogs(&iconDialogs);
    static ExplorerDialogBrowsers browsers;
    icondlg::SetIconDialogExplorer(&browsers);
    icondlg::SetHelpHandler([this](unsigned long data, unsigned command) { ShowHelp(data, command); });
    // The explorer's variable and constant dialogs.
    static ExplorerVariableDialogs variableDialogs;
    SetVariableDialogs(&variableDialogs);
    vardlg::SetVariableHelpHandler([this](unsigned long data, unsigned command) { ShowHelp(data, command); });
    // The macro dialogs' help.
    InstallMacroDialogHelp([this](DWORD data, UINT command) { ShowHelp(data, command); });
    // The elements of an array added to the watch list.
    DlgBrowseVar::SetElementPicker(
        [](std::wstring& name) { return PickWatchElements(CBrevantoApp::GetDocument(), name, wxGetActiveWindow()); });
    // The variable browser lists on the explorer's tree.
    DlgBrowseVar::SetTreeMaker(&MakeBrowseVarTree);

    // The icons, the painter and the views read the application's own settings.
    SetModelOptions(&m_options);
    SetSimulationKeyTarget(&m_documentKeys);
    // A long simulated delay shows its progress window.
    SetDelayWindowFactory(&DlgSimulDelay::Make);
}

bool CBrevantoApp::OpenInViewer(const std::wstring& path) {
    const ViewerSetting viewer = GetViewerSetting();
    const size_t slash = path.find_last_of(L'/');
    const std::wstring folder = slash == std::wstring::npos ? GetAppFolder() : path.substr(0, slash + 1);
    std::wstring why;
    if (plat::StartDetachedProcess(ViewerArguments(viewer, path), folder, why)) return true;
    ShowMessageBox(FormatMessageText(LanguageText(314), {viewer.path + L" " + path}), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

namespace {

struct LanguageRead {
    LanguageChoice choice;
    LanguageArchive archive;
};

// The language's choice and its archive, read without touching a window.
LanguageRead ReadLanguage(const ApplicationOptions& options, const std::wstring& folder) {
    LanguageRead read;
    read.choice = LoadLanguageLibrary(options, folder);
    if (!read.choice.archivePath.empty()) read.archive = ReadLanguageArchive(read.choice.archivePath);
    return read;
}

// Makes the read language the program's; without one, the box.
bool UseLanguage(LanguageRead read, LanguageChoice& language) {
    language = std::move(read.choice);
    if (language.archivePath.empty() || !UseLanguageArchive(std::move(read.archive))) {
        ShowMessageBox(L"No resources could be found", MB_OK);
        return false;
    }
    return true;
}

}  // namespace

void CBrevantoApp::WriteVersionStamp() {
    CFileVersionInfo info;
    WORD major = 0, minor = 0;
    if (info.CreateFromModule(nullptr)) {
        major = info.GetFileVersion(3);
        minor = info.GetFileVersion(2);
        m_versionText = plat::Format(L"%s v%d.%d.%d.%d", info.GetText(VersionText::InternalName), major, minor,
                                     info.GetFileVersion(1), info.GetFileVersion(0));
    }
    const std::wstring stored = AppProfile::GetString(L"Info", L"Version", L"???");
    if (!plat::EqualsNoCase(stored, m_versionText)) AppProfile::WriteInt(L"Info", L"DorizaVezizVer", 0);
    AppProfile::WriteString(L"Info", L"Version", m_versionText);
    AppProfile::WriteInt(L"Info", L"VersionMajor", major);
    AppProfile::WriteInt(L"Info", L"VersionMinor", minor);
    GetStartupGlobals().programVersion = static_cast<DWORD>(major) * 256 + minor;
}

namespace {

// Under a window manager that reports frame extents, wxGTK holds a new window's first show
// back until the extents arrive and then lays the window out once at its placeholder size of
// 2 x 1 pixels, which the menu bar cannot fit into (a Gtk-CRITICAL on every start). A window
// made real before it is shown is shown at once at its own size.
void RealizeBeforeShow(wxWindow& window) {
#ifdef __WXGTK__
    using Realize = void (*)(void*);
    static const auto realize = reinterpret_cast<Realize>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
    if (realize && window.GetHandle()) realize(window.GetHandle());
#endif
}

}  // namespace

bool CBrevantoApp::InitInstance(const std::vector<std::wstring>& params) {
    InstallHooks();
    WriteVersionStamp();
    HandWebSettings(m_options);
    ReadToolDefaults();
    BuildChipList();
    StartupGlobals& globals = GetStartupGlobals();
    globals.iconAreaWidth = 250;
    globals.iconAreaHeight = 100;
    globals.iconAreaGap = 60;
    m_opening = false;
    ResolveCharSet(m_options);
    m_colours = BuildColourTable();
    // The language archive is read on a worker thread (with a copy of the options, which read
    // themselves on first use) while the splash window is made; the splash shows its pictures
    // once the archive is the program's.
    plat::ui::ResourceModule::PrepareDecoders();
    std::future<LanguageRead> reading = std::async(
        std::launch::async, [options = m_options, folder = m_appFolder] { return ReadLanguage(options, folder); });
    CDlgSplash* splash = m_startedByCaller ? nullptr : new CDlgSplash(nullptr);
    UseLanguage(reading.get(), m_language);
    if (splash) {
        splash->SetAutoClose(true);
        splash->Show();
        m_splash = splash;
    }
    m_recentFiles.ReadList();
    // The program folder's component controls register themselves before a project is read.
    RegisterComponentControls(m_appFolder);
    m_docManager = std::make_unique<CBrevantoDocManager>();
    m_idleCount = 0;
    m_template = std::make_unique<CMultiViewSingleDocTemplate>(m_factory);

    m_mainFrame = new CMainFrame;
    if (!m_mainFrame->LoadFrame()) {
        m_mainFrame->Destroy();
        m_mainFrame = nullptr;
        return false;
    }
    m_template->SetFrame(m_mainFrame);
    SetTopWindow(m_mainFrame);
    m_mainFrame->DragAcceptFiles(true);
    m_mainFrame->Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
        if (e.GetNumberOfFiles() > 0 && m_template) m_template->OpenDocumentFile(e.GetFiles()[0].ToStdWstring());
    });
    m_mainFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == m_mainFrame) {
            if (m_template) m_template->SetFrame(nullptr);
            m_mainFrame = nullptr;
        }
        e.Skip();
    });
    // The main window's stored placement; without one it starts maximised.
    RealizeBeforeShow(*m_mainFrame);
    m_mainFrame->Show();
    if (!m_mainFrame->GetPlacement().Restore(false, false)) m_mainFrame->Maximize();

    ParseCommandLine(m_commands, params);
    if (m_commands.m_strFileName.empty()) m_commands.m_nShellCommand = CCommandLineInfo::FileNothing;
    if (m_commands.m_nShellCommand == CCommandLineInfo::FileOpen) {
        if (!m_template->OpenDocumentFile(m_commands.m_strFileName)) return false;
    }
    m_iconFormat = wxDataFormat(wxT("Quorvane Icons"));
    m_iconFormat5 = wxDataFormat(wxT("Quorvanev5 Icons"));
    return true;
}

bool CBrevantoApp::OnInit() {
    if (m_startedByCaller) return true;
    std::vector<std::wstring> params;
    for (int i = 1; i < argc; ++i) params.push_back(argv[i].ToStdWstring());
    if (!InitInstance(params)) {
        if (m_mainFrame) m_mainFrame->Destroy();
        return false;
    }
    // The end of start-up closes the splash.
    CallAfter([this] {
        if (m_splash) m_splash->Destroy();
    });
    if (m_commands.m_nShellCommand != CCommandLineInfo::FileNothing || m_exitAfterFirstIdle || m_exitWhenSettled)
        return true;
    if (!m_commands.m_scriptName.empty()) {
        // A batch run waits for nobody: a script that cannot be read is reported on the
        // standard error and the program ends with a failure.
        if (m_ateHost) m_ateHost->SetBoxesToStandardError(true);
        const bool loaded = KT_ATE::Load(m_commands.m_scriptName, m_commands.m_scriptArgument);
        if (m_ateHost) m_ateHost->SetBoxesToStandardError(false);
        if (!loaded) {
            m_exitCode = 1;
            CallAfter([this] {
                if (m_mainFrame) m_mainFrame->Close(true);
            });
        }
        return true;
    }
    CallAfter([this] {
        if (m_mainFrame) m_mainFrame->ShowStartDialog();
    });
    return true;
}

int CBrevantoApp::OnRun() {
    const int code = wxApp::OnRun();
    // A script that ended with an error ends the program with a failure.
    return KT_ATE::EndedWithError() || m_exitCode ? 1 : code;
}

int CBrevantoApp::OnExit() {
    if (m_template) m_template->CloseDocument();
    m_template.reset();
    return wxApp::OnExit();
}

void CBrevantoApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (...) {
        ShowUnexpectedErrorBox();
    }
}

bool CBrevantoApp::OnExceptionInMainLoop() {
    // What escaped past the handlers (a deferred call, say): the same box, and the loop goes on.
    ShowUnexpectedErrorBox();
    return true;
}

int CBrevantoApp::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // The count restarts with a message from outside, not with the events an idle pass sends
    // itself (they would ask for idle passes for ever).
    if (!m_inIdlePass && type != wxEVT_IDLE && type != wxEVT_UPDATE_UI) m_idleCount = 0;
    if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return -1;
    if (m_mainFrame) m_mainFrame->MarkIndicatorsStale();
    auto& keyEvent = static_cast<wxKeyEvent&>(event);
    const int vk = VirtualKeyOf(keyEvent.GetKeyCode());
    if (!vk || InTextEntryBox(event)) return -1;
    KeyInput key;
    key.down = type == wxEVT_KEY_DOWN;
    key.key = vk;
    key.shift = keyEvent.ShiftDown();
    key.control = keyEvent.ControlDown();
    key.flags = keyEvent.GetRawKeyFlags();
    if (key.down)
        key.repeat = !HeldKeys().insert(vk).second;
    else
        HeldKeys().erase(vk);
    bool onFlowView = false;
    if (vk == VK_DELETE_KEY) {
        BVFlowline* macro = GetActiveMacro();
        for (int i = -1; macro; --i) {
            CBrevantoView* view = FindFlowView(macro, i);
            if (!view) break;
            if (view == event.GetEventObject()) {
                onFlowView = true;
                break;
            }
        }
    }
    switch (RouteKey(key, GetDocument() != nullptr, m_keyTarget, onFlowView)) {
        case KeyRoute::Consumed:
            return 1;
        case KeyRoute::DeliverDirect:
        case KeyRoute::PassOn:
        default:
            // Delete reaches the focused window itself: the frame keeps no accelerator for it.
            return -1;
    }
}

bool CBrevantoApp::ProcessIdle() {
    m_inIdlePass = true;
    const bool more = wxApp::ProcessIdle();
    m_inIdlePass = false;
    if (m_exitWhenSettled) {
        // The first pass after a message always asks for one more: idle work asks on.
        m_busyPasses = more ? m_busyPasses + 1 : 0;
        if (m_busyPasses > 1 && m_settleTimer) {
            m_settleTimer->Stop();
        } else if (!more && (!m_settleTimer || !m_settleTimer->IsRunning())) {
            // Made once the toolkit runs: a timer made before it never fires.
            if (!m_settleTimer) {
                m_settleTimer = std::make_unique<wxTimer>();
                m_settleTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ExitForBench(); });
            }
            m_settleTimer->StartOnce(300);
        }
    }
    return more;
}

void CBrevantoApp::OnIdleEvent(wxIdleEvent& event) {
    event.Skip();
    if (m_idle->OnIdle(m_idleCount++, plat::TickCount())) event.RequestMore();
    if (m_exitAfterFirstIdle) ExitForBench();
}

void CBrevantoApp::ExitForBench() {
    // Only the main loop's idle counts: a message box's own loop (one shown while a project
    // given at start opens, say) holds a dialog on its stack that closing the frame under it
    // would destroy.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!m_exitScheduled && loop && loop->IsMain() && m_mainFrame && m_mainFrame->IsShownOnScreen()) {
        m_exitScheduled = true;
        std::fflush(stdout);
        m_mainFrame->Close(true);
    }
}

void CBrevantoApp::SetLanguage(const std::wstring& code) {
    if (code.empty()) {
        const std::wstring archive = m_language.archivePath;
        m_language = LoadLanguageLibrary(m_options, m_appFolder);
        m_language.archivePath = archive;
        return;
    }
    const std::wstring path = m_appFolder + LanguageLibraryFileName(code);
    if (LanguageArchiveLoads(path) && UseLanguageArchive(path)) {
        m_language.code = code;
        m_language.archivePath = path;
        m_language.helpPath = ChooseHelpFile(m_appFolder, code);
    } else {
        ShowMessageBox(L"No resources for <" + code + L"> could be found", MB_OK);
        m_language = LoadLanguageLibrary(m_options, m_appFolder);
        if (!m_language.archivePath.empty()) UseLanguageArchive(m_language.archivePath);
    }
    AppProfile::WriteString(L"Info", L"CurrentLanguage", m_language.code);
    if (m_mainFrame) m_mainFrame->ReloadMenus();
}

void CBrevantoApp::ApplySettings(bool reload) {
    if (m_mainFrame && reload) m_mainFrame->SetAppLook(static_cast<int>(m_options.GetAppSkin()));
    ResolveCharSet(m_options);
    for (CBrevantoView* view : std::vector<CBrevantoView*>(GetFlowViews(false))) {
        if (reload && view->GetPainter()) view->GetPainter()->ClearSkins();
        view->SetDrawingSizeFromExtent();
        view->RefreshViewsOfSameFlowline(reload);
    }
}

void CBrevantoApp::ShowHelp(DWORD data, UINT command) {
    CloseDesktopAlert();
    std::error_code ec;
    const std::wstring& path = m_language.helpPath;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(plat::ToUtf8(path)), ec)) {
        if (!m_mainFrame) return;
        std::wstring text = LanguageText(kHelpMissingText);
        if (text.empty()) text = L"The help pages are not installed (%1).";
        // The wide message field, not the zoom field beside it.
        m_mainFrame->wxFrame::SetStatusText(wxString(FormatMessageText(text, {path})), 0);
        return;
    }
    StartHelpViewer(HelpBookAddress(path, data, command));
}

void CBrevantoApp::ShowHelpPage(const std::wstring& page, const std::wstring& place) {
    CloseDesktopAlert();
    StartHelpViewer(HelpPageAddress(page, place));
}

void CBrevantoApp::StartHelpViewer(const std::wstring& address) {
    const std::vector<std::wstring> viewer = HelpViewerArguments(address);
    std::wstring why;
    if (plat::StartDetachedProcess(viewer, m_appFolder, why)) return;
    std::wstring text = LanguageText(kHelpViewerFailedText);
    if (text.empty()) text = L"The help viewer %1 could not be started (%2).";
    ShowMessageBox(FormatMessageText(text, {viewer.front(), why}), MB_OK | MB_ICONEXCLAMATION);
}

void CBrevantoApp::OnCompilerOptions() {
    ::CloseDesktopAlert();
    CMainFrame* frame = GetMainFrame();
    CBrevantoDoc* document = GetDocument();
    if (!frame || !frame->GetMacroViews().GetActiveFlowView() || !document || !document->GetDevice()) return;
    const BVPICDevice* chip = document->GetDevice();
    frame->GetDialogs().RunCompilerOptions(chip->HasProgrammerOverride(), chip->HasConfigOverride());
}

void CBrevantoApp::OnAppAbout() {
    ::CloseDesktopAlert();
    CDlgSplash about(GetMainFrame());
    about.ShowModal();
}

void CBrevantoApp::OnHelpContents() {
    ShowHelp(0, 1);
}
void CBrevantoApp::OnHelpIndex() {
    ShowHelp(0, 2);
}
void CBrevantoApp::OnHelpSearch() {
    ShowHelp(0, 3);
}

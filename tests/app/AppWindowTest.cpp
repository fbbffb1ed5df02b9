// The application's windows in this process, on the virtual display: one application object
// for the whole program (wxWidgets starts once), started as the program starts it, with a
// project document of the test's own.
#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DocumentBuildHost.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ToolkitChooser.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/DlgStartApp.h"
#include "app/ui/MainFramePanes.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "model/BVFlowline.h"
#include "model/DocFixture.h"
#include "platform/text/Text.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Gui.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/TestLog.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"

namespace {

using apptest::Frame;
using apptest::Template;

// A project of two macros; a file opens when it exists.
class FakeProject : public qvfix::TestDoc {
public:
    FakeProject() {
        Add(&main);
        Add(&flash);
    }
    bool OnNewDocument() override { return true; }
    bool CheckProjectFile(const std::wstring&) override { return true; }
    bool OnOpenDocument(const std::wstring& path) override {
        m_path = path;
        return std::filesystem::exists(plat::ToUtf8(path));
    }
    bool OnSaveDocument(const std::wstring& path) override {
        m_path = path;
        saved = true;
        return true;
    }
    bool IsModified() const override { return modified; }
    void SetModifiedFlag(bool m) override { modified = m; }
    std::wstring GetPathName() const override { return m_path; }
    std::wstring GetTitle() const override { return L"fake"; }

    qvfix::TestMacro main{L"Main"};
    qvfix::TestMacro flash{L"Flash"};
    bool modified = false, saved = false;
    std::wstring m_path;
};

CBrevantoApp* g_app = nullptr;

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plat::ui::PrepareGuiEnvironment();
        g_app = new CBrevantoApp;
        // The framework's start-up would run the program's own start (and its start dialog).
        g_app->SetStartedByCaller(true);
        m_session = new plat::ui::GuiSession(g_app);
        ASSERT_TRUE(m_session->IsOk()) << "wxWidgets did not start (no display?)";
        wxInitAllImageHandlers();
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
                ADD_FAILURE_AT(file.utf8_str(), line)
                    << "wxWidgets assertion " << cond.utf8_str() << ": " << msg.utf8_str();
            });
        m_loop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(m_loop);
        KT_ATE::SetRunning(true);  // boxes are logged, not shown
        g_app->SetDocumentFactory([] { return std::make_unique<FakeProject>(); });
        // The catalogue asks a closed loopback port, never the maker's server.
        AppProfile::WriteString(L"Web", L"Server", L"http://127.0.0.1:1");
        // Help opens in a viewer that shows nothing: the tests start no browser.
        AppProfile::WriteString(L"Help", L"Viewer", L"/bin/true");
        ASSERT_TRUE(g_app->InitInstance({}));
    }
    void TearDown() override {
        if (g_app->GetDocTemplate()) g_app->GetDocTemplate()->CloseDocument();
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        wxTheApp->ProcessIdle();
        wxEventLoopBase::SetActive(nullptr);
        delete m_loop;
        delete m_session;
        KT_ATE::SetRunning(false);
    }

private:
    plat::ui::GuiSession* m_session = nullptr;
    wxGUIEventLoop* m_loop = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Each test starts with the panes as they are created (the explorer and web-links panes
// hidden), not with the layout an earlier test of the process left in the profile, nor with
// the first run's default layout, which narrows the flowchart windows.
class WorkspacePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        AppProfile::WriteString(L"Workspace", L"Dockable",
                                L"<root>\n<pane id='33240' visible='0' />\n<pane id='33011' visible='0' />\n</root>\n");
        AppProfile::WriteInt(L"Workspace", L"WorkspaceLoading", 257);
    }
};

[[maybe_unused]] const bool g_workspacePerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkspacePerTest);
    return true;
}();

using apptest::PumpOnce;
using apptest::PumpUntil;

// Runs show() (a modal loop); act() is called every 20 ms inside it until it returns true. A
// dialog still open after the time is ended with -999.
int WithModal(wxDialog& dialog, const std::function<int()>& show, const std::function<bool()>& act,
              int timeoutMs = qvtest::kHangMs) {
    wxTimer timer;
    wxStopWatch watch;
    bool done = false, timedOut = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!dialog.IsModal()) return;
        if (!done) done = act();
        if (watch.Time() > timeoutMs) {
            timedOut = true;
            dialog.EndModal(-999);
        }
    });
    timer.Start(20);
    const int result = show();
    timer.Stop();
    EXPECT_FALSE(timedOut) << "the dialog had to be ended by the watchdog";
    return result;
}

// A timer due again each time the events before it have run, as any short timer is on a
// loaded machine (the toolkit's own yield never returns then). Should a pump lose its bound,
// the timer relents after 30 s so that the fault fails the test instead of hanging it.
class AlwaysDueTimer {
public:
    AlwaysDueTimer() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ++fired;
            if (!relented) wxMilliSleep(8);
        });
        m_timer.Start(5);
        m_watchdog = std::thread([this] {
            for (int waited = 0; waited < 30000 && !m_finished; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!m_finished) relented = true;
        });
    }
    ~AlwaysDueTimer() { Stop(); }
    void Stop() {
        m_finished = true;
        if (m_watchdog.joinable()) m_watchdog.join();
        m_timer.Stop();
    }

    std::atomic<bool> relented{false};
    int fired = 0;

private:
    wxTimer m_timer;
    std::atomic<bool> m_finished{false};
    std::thread m_watchdog;
};

// A bounded wait of the window tests ends in its time even while a timer is always due.
TEST(GuiPumpTest, AWaitEndsInItsTimeWhileATimerIsAlwaysDue) {
    AlwaysDueTimer timer;
    EXPECT_FALSE(PumpUntil([] { return false; }, 500));
    timer.Stop();
    EXPECT_FALSE(timer.relented) << "the wait ended only when the timer relented";
    // Due while the wait ran (how often depends on the machine's speed).
    EXPECT_GE(timer.fired, 1);
}

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_app->GetMainFrame(), nullptr);
        m_project = dir / "demo.qvf";
        std::ofstream(m_project) << "project";
    }
    void TearDown() override {
        Template().CloseDocument();
        g_app->SetDocumentFactory([] { return std::make_unique<FakeProject>(); });
        g_app->SetDocumentIdleWork({});
        PumpOnce();
    }
    FakeProject* Open() {
        auto* doc = dynamic_cast<FakeProject*>(Template().OpenDocumentFile(plat::FromUtf8(m_project.string())));
        PumpOnce();
        return doc;
    }
    qvtest::TempDir dir;
    std::filesystem::path m_project;
};

TEST_F(AppWindowTest, MainFrameIsUpWithItsMenusToolbarAndStatusBar) {
    ASSERT_TRUE(PumpUntil([] { return Frame().IsShownOnScreen(); }));
    ASSERT_NE(Frame().GetMenuBar(), nullptr);
    EXPECT_EQ(Frame().GetMenuBar()->GetMenuLabelText(0), "File");
    EXPECT_NE(Frame().GetMenuBar()->FindItem(plat::ui::WxIdOf(0xE101)), nullptr);
    EXPECT_EQ(Frame().GetMenuBar()->FindItem(plat::ui::WxIdOf(0xE102)), nullptr);  // no project: menu 128
    EXPECT_TRUE(Frame().GetBars().IsMainToolBarVisible());
    EXPECT_EQ(Frame().GetMainToolBar()->GetId(), 128);
    Frame().GetMacroViews().SetStatusText(L"ready");
    EXPECT_EQ(Frame().GetMacroViews().GetStatusText(), L"ready");
    EXPECT_EQ(g_app->GetColourTable().size(), 64u);
    EXPECT_EQ(AppProfile::GetString(L"Info", L"CurrentLanguage"), g_app->GetLanguageCode());
}

TEST_F(AppWindowTest, OpeningAProjectShowsItsMacroWindowAndTheProjectMenu) {
    FakeProject* doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CBrevantoApp::GetDocument(), doc);
    ASSERT_EQ(Frame().GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(Frame().GetNotebook()->GetPageText(0), "Main");
    EXPECT_EQ(CBrevantoApp::GetActiveMacro(), &doc->main);
    EXPECT_NE(Frame().GetMenuBar()->FindItem(plat::ui::WxIdOf(0xE102)), nullptr);
    EXPECT_EQ(g_app->GetRecentFiles().GetFiles().front(), plat::FromUtf8(m_project.string()));
    Template().CloseDocument();
    EXPECT_EQ(CBrevantoApp::GetDocument(), nullptr);
    EXPECT_EQ(Frame().GetNotebook()->GetPageCount(), 0u);
    EXPECT_EQ(Frame().GetMenuBar()->FindItem(plat::ui::WxIdOf(0xE102)), nullptr);
}

TEST_F(AppWindowTest, WithoutAProjectDocumentTheOpenIsReportedAndNothingOpens) {
    g_app->SetDocumentFactory([] { return std::unique_ptr<CBrevantoDoc>(); });
    EXPECT_EQ(Template().OpenDocumentFile(plat::FromUtf8(m_project.string())), nullptr);
    EXPECT_EQ(Template().OpenDocumentFile({}), nullptr);
    EXPECT_EQ(CBrevantoApp::GetDocument(), nullptr);
    EXPECT_EQ(Frame().GetNotebook()->GetPageCount(), 0u);
    // A file the document cannot read opens nothing either.
    g_app->SetDocumentFactory([] { return std::make_unique<FakeProject>(); });
    EXPECT_EQ(Template().OpenDocumentFile(plat::FromUtf8((dir / "missing.qvf").string())), nullptr);
}

TEST_F(AppWindowTest, FindFlowViewCountsTheWindowsOfAMacro) {
    FakeProject* doc = Open();
    ASSERT_NE(doc, nullptr);
    CBrevantoView* first = CBrevantoApp::FindFlowView(&doc->main, -1);
    CBrevantoView* second = CBrevantoApp::OpenMacroWindow(&doc->main);
    CBrevantoView* flash = CBrevantoApp::OpenMacroWindow(&doc->flash);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->main, -2), second);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->main, -3), nullptr);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->main, 0), first);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->main, 1), nullptr);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->flash, -1), flash);
    EXPECT_EQ(CBrevantoApp::FindFlowView(&doc->flash, -2), nullptr);
    EXPECT_EQ(CBrevantoApp::GetFlowViews(false).size(), 3u);
    EXPECT_EQ(CBrevantoApp::GetFlowViews(true).size(), 1u);  // one tab group: its shown page
    EXPECT_EQ(CBrevantoApp::GetActiveMacro(), &doc->flash);
}

TEST_F(AppWindowTest, TheMacroListMenuNamesTheMacros) {
    FakeProject* doc = Open();
    ASSERT_NE(doc, nullptr);
    wxMenu* menu = nullptr;
    ASSERT_NE(Frame().GetMenuBar()->FindItem(2048, &menu), nullptr);
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    Frame().GetEventHandler()->ProcessEvent(open);
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->FindItem(2049)->GetItemLabelText(), "Flash");
    // Choosing it opens a window of that macro.
    wxCommandEvent choose(wxEVT_MENU, 2049);
    Frame().GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(CBrevantoApp::GetActiveMacro(), &doc->flash);
}

// The toolkit's own file chooser of File > Open, answered as a user answers it once it is on
// the screen: a path typed and Return chooses that file, Escape cancels. A chooser still open
// after the time is cancelled and fails the test.
TEST_F(AppWindowTest, TheToolkitsFileChooserTakesATypedPathAndEscape) {
    const apptest::ToolkitChooser toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    const auto there = dir / "there.qvf";
    std::ofstream(there) << "project";
    const struct {
        std::filesystem::path typed;  // empty: Escape
        bool chosen;
    } cases[] = {{there, true}, {{}, false}};
    CBrevantoDocManager& manager = *g_app->GetDocManager();
    manager.SetInitialFolder(plat::FromUtf8(dir.path().string()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.empty() ? std::string("Escape") : c.typed.string());
        wxUIActionSimulator sim;
        bool answered = false, timedOut = false;
        wxStopWatch watch;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            void* chooser = toolkit.Chooser();
            if (!chooser) return;
            if (watch.Time() > qvtest::kHangMs) {
                timedOut = true;
                toolkit.Cancel(chooser);
                return;
            }
            if (answered) return;
            answered = true;
            if (c.typed.empty()) {
                sim.Char(WXK_ESCAPE);
                return;
            }
            sim.Text(c.typed.string().c_str());
            sim.Char(WXK_RETURN);
        });
        timer.Start(20);
        std::wstring name;
        const bool chosen = manager.DoPromptFileName(name, 0, 0, true);
        timer.Stop();
        EXPECT_FALSE(timedOut) << "the chooser did not close";
        EXPECT_TRUE(answered) << "no chooser was shown";
        EXPECT_EQ(chosen, c.chosen);
        if (c.chosen) {
            EXPECT_EQ(name, plat::FromUtf8(c.typed.string()));
        }
    }
    manager.SetInitialFolder({});
}

// File > Save As of a project through the toolkit's own save chooser, answered as a user
// answers it once it is on the screen and takes typing: a name typed over the proposed one, a
// path typed over the whole name for another folder, the name of a file that exists (the
// chooser asks whether to replace it; Return replaces), Escape. A chooser or question still
// open after the time is cancelled and fails the test.
class SaveAsChooserInProgram : public apptest::ProgramProjectTest {};

TEST_F(SaveAsChooserInProgram, TheToolkitsSaveChooserSavesTheProjectUnderTheTypedName) {
    const apptest::ToolkitChooser toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    const std::filesystem::path other = dir / "other";
    std::filesystem::create_directories(other);
    std::ofstream(other / "Taken.qvf") << "not a project";
    CBrevantoDoc* doc = OpenExampleCopy("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    const struct {
        std::string typed;            // empty: Escape
        bool wholeName;               // Ctrl+A first (the chooser selects the proposed name's stem only)
        bool replaceAsked;            // the file exists: the chooser asks, Return replaces it
        std::filesystem::path start;  // the folder the chooser shows: the project's
        std::filesystem::path saved;  // the project's file afterwards
    } cases[] = {
        {"Copy", false, false, dir.path(), dir / "Copy.qvf"},
        {(other / "Elsewhere.qvf").string(), true, false, dir.path(), other / "Elsewhere.qvf"},
        {"Taken", false, true, other, other / "Taken.qvf"},
        {"", false, false, other, other / "Taken.qvf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.empty() ? std::string("Escape") : c.typed);
        wxUIActionSimulator sim;
        bool typed = false, asked = false, timedOut = false;
        std::string shownFolder;
        wxStopWatch watch;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            void* chooser = toolkit.Chooser();
            void* question = toolkit.Question();
            if (watch.Time() > qvtest::kHangMs) {
                timedOut = true;
                if (question || chooser) toolkit.Cancel(question ? question : chooser);
                return;
            }
            if (question && !asked) {
                asked = true;
                if (c.replaceAsked)
                    sim.Char(WXK_RETURN);  // the question's default: replace
                else
                    toolkit.Cancel(question);
                return;
            }
            if (!chooser) return;
            // A question not expected was cancelled: the chooser is cancelled too.
            if (asked && !c.replaceAsked && !question) {
                toolkit.Cancel(chooser);
                return;
            }
            if (typed || !toolkit.TakesTyping(chooser)) return;
            typed = true;
            shownFolder = toolkit.Folder(chooser);
            if (c.typed.empty()) {
                sim.Char(WXK_ESCAPE);
                return;
            }
            if (c.wholeName) sim.Char('a', wxMOD_CONTROL);
            sim.Text(c.typed.c_str());
            sim.Char(WXK_RETURN);
        });
        timer.Start(20);
        apptest::ChooseCommand(Frame(), 0xE104);  // File > Save As
        timer.Stop();
        EXPECT_FALSE(timedOut) << "the chooser did not close";
        EXPECT_TRUE(typed) << "no chooser took typing";
        EXPECT_EQ(asked, c.replaceAsked);
        EXPECT_EQ(shownFolder, c.start.string());
        EXPECT_EQ(plat::ToUtf8(doc->GetPathName()), c.saved.string());
        EXPECT_EQ(Frame().GetTitle().utf8_string(), c.saved.filename().string() + " - Quorvane V5");
        EXPECT_FALSE(doc->IsModified());
    }
    // Each file is the project as saved (the existing one replaced).
    const std::vector<unsigned char> saved = qvtest::ReadAll(dir / "Copy.qvf");
    EXPECT_GT(saved.size(), 512u);
    EXPECT_EQ(qvtest::ReadAll(other / "Elsewhere.qvf"), saved);
    EXPECT_EQ(qvtest::ReadAll(other / "Taken.qvf"), saved);
    for (const std::wstring& m : messages) ADD_FAILURE() << plat::ToUtf8(m);
}

TEST_F(AppWindowTest, OpenAndSaveDialogsGetTheProjectFilters) {
    std::vector<wxString> wildcards;
    std::vector<long> styles;
    // A dialog answered here makes no toolkit chooser (one made and gone before it has read
    // its folder complains on a busy machine).
    const apptest::ToolkitChooser toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    int choosersMade = 0;
    CBrevantoDocManager::SetDialogRunner([&](FileDialogRequest& d, wxString& path) {
        choosersMade += toolkit.AnyChooserMade();
        wildcards.push_back(d.GetWildcard());
        styles.push_back(d.GetWindowStyle());
        path = wxString::FromUTF8((std::filesystem::path(d.GetDirectory().utf8_string()) / "chosen").string());
        return wildcards.size() == 1 ? wxID_CANCEL : wxID_OK;
    });
    CBrevantoDocManager& manager = *g_app->GetDocManager();
    manager.SetInitialFolder(plat::FromUtf8(dir.path().string()));
    std::wstring name = L"before";
    EXPECT_FALSE(manager.DoPromptFileName(name, 0, 0, true));
    EXPECT_EQ(name, L"before");
    EXPECT_TRUE(manager.DoPromptFileName(name, 0, 0, false));
    EXPECT_EQ(name, plat::FromUtf8((dir / "chosen.qvf").string()));
    EXPECT_TRUE(manager.PromptFileName(name, 0, 0, true));
    CBrevantoDocManager::SetDialogRunner({});
    manager.SetInitialFolder({});
    EXPECT_EQ(choosersMade, 0);
    ASSERT_EQ(wildcards.size(), 3u);
    for (const wxString& w : wildcards) EXPECT_EQ(w, "Quorvane Project (*.qvf)|*.qvf|All Files (*.*)|*.*");
    EXPECT_TRUE(styles[0] & wxFD_OPEN);
    EXPECT_TRUE(styles[1] & wxFD_SAVE);
    EXPECT_TRUE(styles[1] & wxFD_OVERWRITE_PROMPT);
}

TEST_F(AppWindowTest, StartDialogOffersNewOpenAndTheRecentFiles) {
    const std::wstring longPath =
        L"/very/long/folder/name/that/does/not/fit/into/the/list/box/at/all/of/the/start/"
        L"dialog/anywhere/project.qvf";
    AppProfile::WriteString(L"Recent File List", nullptr, nullptr);
    AppProfile::WriteString(L"Recent File List", L"File1", L"/tmp/one.qvf");
    AppProfile::WriteString(L"Recent File List", L"File2", L"");
    AppProfile::WriteString(L"Recent File List", L"File3", longPath);
    {
        DlgStartApp dialog(&Frame());
        const int result = WithModal(
            dialog, [&] { return dialog.DoModal(); },
            [&] {
                wxCommandEvent ok(wxEVT_BUTTON, 1);
                dialog.GetEventHandler()->ProcessEvent(ok);
                return true;
            });
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(dialog.IsOpenChosen());  // the new project is ticked at start
        EXPECT_EQ(dialog.GetListedFiles(), (std::vector<std::wstring>{L"/tmp/one.qvf", longPath}));
    }
    {
        DlgStartApp dialog(&Frame());
        wxString shown;
        const int result = WithModal(
            dialog, [&] { return dialog.DoModal(); },
            [&] {
                auto* list = dynamic_cast<wxListBox*>(dialog.GetDlgItem(1002));
                if (!list || list->GetCount() != 3) return false;
                // The first entry opens a project through the file chooser: it names no new one.
                EXPECT_EQ(list->GetString(0), "Open a project from a folder...");
                shown = list->GetString(2);
                list->SetSelection(2);
                wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, 1002);
                dclick.SetEventObject(list);
                list->GetEventHandler()->ProcessEvent(dclick);
                return true;
            });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(dialog.IsOpenChosen());
        EXPECT_EQ(dialog.GetCommand(), 0xE111);
        EXPECT_LT(shown.length(), longPath.size());
        EXPECT_TRUE(shown.Contains(wxString::FromUTF8("\xE2\x80\xA6")) || shown.Contains("..."));
        EXPECT_TRUE(shown.EndsWith("project.qvf"));
    }
    AppProfile::WriteString(L"Recent File List", nullptr, nullptr);
}

TEST_F(AppWindowTest, DeleteReachesAnEditControlOfAPane) {
    MainFramePane pane;
    pane.name = "testedit";
    pane.create = [](plat::ui::PaneHost& host, CBrevantoDoc*) -> wxWindow* {
        return new wxTextCtrl(host.GetPaneParent(), wxID_ANY, "abc");
    };
    pane.info.Caption("Edit").Left().BestSize(200, 100).Show();
    pane.toggleCommand = 33225;
    RegisterMainFramePane(pane);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Frame().GetPanes().HasPane("testedit"));
    EXPECT_TRUE(Frame().GetPanes().IsPaneVisible("testedit"));
    auto* edit = dynamic_cast<wxTextCtrl*>(Frame().GetPanes().GetPane("testedit"));
    ASSERT_NE(edit, nullptr);
    Frame().Raise();
    edit->SetFocus();
    edit->SetInsertionPoint(0);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; })) << "no focus for the edit control";
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    EXPECT_TRUE(PumpUntil([&] { return edit->GetValue() == "bc"; }, qvtest::kHangMs)) << edit->GetValue().ToStdString();
    // The pane's command hides and shows it.
    wxCommandEvent toggle(wxEVT_MENU, plat::ui::WxIdOf(33225));
    Frame().GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(Frame().GetPanes().IsPaneVisible("testedit"));
    Template().CloseDocument();
    EXPECT_FALSE(Frame().GetPanes().HasPane("testedit"));
    UnregisterMainFramePane("testedit");
}

TEST_F(AppWindowTest, IdleCallsGoOnWithoutInputWhileTheSimulationOwesTicks) {
    ASSERT_NE(Open(), nullptr);
    int calls = 0;
    g_app->SetDocumentIdleWork([&](bool) { return ++calls < 300; });
    // Only idle events: a run goes on by itself as long as ticks are owed.
    wxStopWatch watch;
    while (calls < 300 && watch.Time() < 5000) {
        wxIdleEvent idle;
        wxTheApp->ProcessEvent(idle);
        if (!idle.MoreRequested()) break;
    }
    EXPECT_EQ(calls, 300);
    wxIdleEvent after;
    wxTheApp->ProcessEvent(after);
    EXPECT_FALSE(after.MoreRequested());
}

TEST_F(AppWindowTest, ALanguageSwitchReloadsTheMenus) {
    const std::wstring initial = g_app->GetLanguageCode();
    const auto archive = std::filesystem::path(plat::ToUtf8(apptest::ProgramFolder())) / "QuorZZTS.zip";
    apptest::WriteLanguageArchive(archive, "Neues Projekt", {{"menus.xrc", R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxMenuBar" name="128">
    <object class="wxMenu" name="60001"><label>&amp;Datei</label>
      <object class="wxMenuItem" name="cmd57601"><label>&amp;Öffnen</label></object></object>
  </object>
</resource>)"}});
    g_app->SetLanguage(L"ZZTS");
    EXPECT_EQ(g_app->GetLanguageCode(), L"ZZTS");
    EXPECT_EQ(Frame().GetMenuBar()->GetMenuLabelText(0), "Datei");
    EXPECT_EQ(AppProfile::GetString(L"Info", L"CurrentLanguage"), L"ZZTS");
    g_app->SetLanguage(L"ENGB");
    std::filesystem::remove(archive);
    EXPECT_EQ(Frame().GetMenuBar()->GetMenuLabelText(0), "File");
    g_app->SetLanguage(L"NONE");  // no such archive: the default choice again
    EXPECT_EQ(g_app->GetLanguageCode(), initial);
}

// The real project document through the program's own windows: a new project asks for its
// chip, is saved, opened again, and its macro windows follow the document's requests.
TEST_F(AppWindowTest, NewAndOpenedProjectsWorkThroughTheMainFrame) {
    g_app->SetDocumentFactory([] { return CreateProjectDocument(); });
    std::vector<wxString> offered;
    FrameDialogs::SetTextDialogRunner([&](wxDialog& d) {
        if (auto* options = dynamic_cast<DlgProjectOptions*>(&d)) {
            // The chip is chosen in the real dialog, shown modally, within a bounded time.
            wxTimer timer;
            int ticks = 0;
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (!options->IsModal()) return;
                if (++ticks > 200) return options->EndModal(wxID_CANCEL);
                DlgProjectOptions_Target* target = options->GetTargetPage();
                if (!target) return;
                if (offered.empty())
                    for (const ChipListView& view : target->GetViews().views)
                        for (const std::wstring& name : ChipsOfView(view, options->GetHost().knownChips))
                            offered.push_back(wxString(name));
                target->SelectChip(L"ATTINY85");
                if (target->GetSelectedChip() == L"ATTINY85") options->OnOK();
            });
            timer.Start(20);
            const int result = options->ShowModal();
            timer.Stop();
            return result;
        }
        return static_cast<int>(wxID_OK);
    });
    CBrevantoDoc* doc = Template().OpenDocumentFile({});
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(std::find(offered.begin(), offered.end(), wxString("ATMEGA328P")), offered.end());
    ASSERT_NE(doc->GetDevice(), nullptr);
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATTINY85");
    ASSERT_NE(doc->GetRoles(), nullptr);
    EXPECT_EQ(&doc->GetRoles()->views, &Frame().GetDocumentRoles().views);
    ASSERT_EQ(Frame().GetNotebook()->GetPageCount(), 1u);
    BVFlowline* main = doc->GetFirstMacro();
    // The views the document asks for.
    EXPECT_TRUE(Frame().GetMacroViews().HasMacroViews(main));
    Frame().GetMacroViews().CloseMacroViews(main, -1);
    EXPECT_EQ(Frame().GetNotebook()->GetPageCount(), 0u);
    EXPECT_FALSE(Frame().GetMacroViews().ShowMacroView(main, -1, false, nullptr));
    EXPECT_TRUE(Frame().GetMacroViews().ShowMacroView(main, -1, true, nullptr));
    const ViewPlacementList placements = Frame().GetMacroViews().GetViewPlacements();
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].macroName, L"Main");
    Frame().GetMacroViews().SetCaption(L"demo *");
    EXPECT_EQ(Frame().GetTitle(), "demo * - Quorvane V5");
    // The file choosers take the document's filter text and extension.
    wxString wildcard;
    const apptest::ToolkitChooser toolkit;
    bool chooserMade = true;
    CBrevantoDocManager::SetDialogRunner([&](FileDialogRequest& d, wxString& chosen) {
        chooserMade = toolkit.AnyChooserMade();
        wildcard = d.GetWildcard();
        chosen = wxString::FromUTF8((dir / "macro").string());
        return wxID_OK;
    });
    std::wstring path;
    EXPECT_TRUE(Frame().GetDialogs().AskSaveFile(L"QVM", L"Main", 298, path));
    EXPECT_EQ(wildcard, "Macro files (*.qvm)|*.qvm");
    EXPECT_FALSE(chooserMade);
    EXPECT_EQ(path, plat::FromUtf8((dir / "macro.qvm").string()));
    CBrevantoDocManager::SetDialogRunner({});
    // Saved and opened again, with the chip and the macro window.
    const std::wstring file = plat::FromUtf8((dir / "real.qvf").string());
    ASSERT_TRUE(Template().DoSave(file, false));
    Template().CloseDocument();
    CBrevantoDoc* again = Template().OpenDocumentFile(file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDevice()->GetRequestedName(), L"ATTINY85");
    EXPECT_EQ(Frame().GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(Frame().GetNotebook()->GetPageText(0), "Main");
    FrameDialogs::SetTextDialogRunner({});
}

class WindowHost : public CompilerBuildHost {
public:
    WindowHost() {
        main.AppendCommand(&icon);
        doc.Add(&main);
    }
    // As the plain header ends.
    std::wstring GetHeaderText() override { return L"// Quorvane test header\n\n"; }
    std::wstring GetCFilePath() override { return folder + L"/prog.c"; }
    std::wstring ExpandToolSwitches(const std::wstring& arg, bool) override {
        std::wstring out = arg;
        for (size_t at; (at = out.find(L"%d")) != std::wstring::npos;) out.replace(at, 2, folder);
        for (size_t at; (at = out.find(L"%f")) != std::wstring::npos;) out.replace(at, 2, L"prog");
        return out;
    }
    std::wstring GetDocumentFolder() override { return folder; }
    int CompareTimeStamps(int, int) override { return -1; }
    void StampTime(int) override {}
    CommandRefList* GetErrorList() override { return &doc.lists[0]; }
    BVProject* GetProject() override { return &doc; }
    void GoToCommand(BVCommand* i) override { shown = i; }

    class Icon : public BVCommand {
    public:
        bool IsActive(int) const override { return true; }
    };
    Icon& icon = *new Icon();
    qvfix::TestMacro main{L"Main"};
    qvfix::TestDoc doc;
    std::wstring folder;
    BVCommand* shown = nullptr;
};

// The compiler-messages window building the host's program in the folder with a compiler of
// the test's, a shell script given the C file; no link or programming step.
CCompMsgFrm* CompileWith(WindowHost& host, const std::filesystem::path& folder, const std::string& script) {
    host.folder = plat::FromUtf8(folder.string());
    const auto tool = folder / "cc.sh";
    std::ofstream(tool) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    AppProfile::WriteString(L"Compiler", L"Compiler", plat::FromUtf8(tool.string()));
    AppProfile::WriteString(L"Compiler", L"CompilerSwitches", L"\"%d/%f.c\"");
    CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessages();
    if (!window) return nullptr;
    window->SetHost(&host);
    window->GetBuild().linkStep = window->GetBuild().programStep = false;
    return window;
}

TEST_F(AppWindowTest, CompilerMessagesShowTheBuildAndMarkTheFailingIcon) {
    WindowHost host;
    CCompMsgFrm* window =
        CompileWith(host, dir.path(), "echo building\nsleep 0.2\necho \"prog.c:42: error: x undeclared\"\nexit 1\n");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsShown());
    CodeSpan span;
    span.command = {host.main.GetId(), host.icon.GetId()};
    span.startLine = 42;
    span.lineCount = 1;
    window->GetBuild().code.AddSpan(span);
    bool finished = false, success = true;
    window->StartBuild([&](CCompMsgFrm*, bool ok, void*) { finished = true, success = ok; }, nullptr);
    EXPECT_TRUE(window->IsShown());
    bool sawBuildingFirst = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto lines = window->GetLines();
            for (const auto& l : lines) sawBuildingFirst = sawBuildingFirst || (l == L"building" && !finished);
            return finished;
        },
        qvtest::kHangMs));
    EXPECT_FALSE(success);
    EXPECT_TRUE(sawBuildingFirst || window->GetList()->GetLineCount() > 0);
    ASSERT_EQ(host.doc.lists[0].GetCount(), 1);
    EXPECT_EQ(host.doc.lists[0].GetRef(0), span.command);
    CCompMsgLines* list = window->GetList();
    int errorLine = -1;
    for (int i = 0; i < list->GetLineCount(); ++i)
        if (list->GetLineText(i).Contains("x undeclared") && errorLine < 0) errorLine = i;
    ASSERT_GE(errorLine, 0);
    EXPECT_EQ(list->GetLineText(0), "// Quorvane test header");
    EXPECT_EQ(list->GetColumnTitle(), "Errors");
    // The log beside the project holds the list.
    std::ifstream log(dir / "prog.msg.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("x undeclared"), std::string::npos);
    // A double click on the line shows its icon.
    EXPECT_EQ(window->GetBuild().FindCommandInText(list->GetLineText(errorLine).ToStdWstring()), &host.icon);
    window->OnOK();
    EXPECT_FALSE(window->IsShown());
    window->SetHost(nullptr);
    AppProfile::WriteString(L"Compiler", nullptr, nullptr);
}

// The window keeps painting and taking input while the outside tool runs, in slices: with a
// timer always due the build still reads the tool's output and ends.
TEST_F(AppWindowTest, CompilerMessagesBuildEndsWhileATimerIsAlwaysDue) {
    WindowHost host;
    CCompMsgFrm* window = CompileWith(host, dir.path(), "echo building\nsleep 0.5\necho built\nexit 0\n");
    ASSERT_NE(window, nullptr);

    bool finished = false, success = false;
    AlwaysDueTimer timer;
    window->StartBuild([&](CCompMsgFrm*, bool ok, void*) { finished = true, success = ok; }, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return finished; }, qvtest::kHangMs));
    timer.Stop();
    EXPECT_FALSE(timer.relented) << "the build ended only when the timer relented";
    EXPECT_TRUE(success);
    const auto lines = window->GetLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"built"), lines.end());
    window->OnOK();
    window->SetHost(nullptr);
    AppProfile::WriteString(L"Compiler", nullptr, nullptr);
}

// The real project document with an example project copied into the test's folder.
class MainFrameTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        AppProfile::WriteString(L"Compiler", nullptr, nullptr);
        g_app->SetDocumentFactory([] { return CreateProjectDocument(); });
    }
    void TearDown() override {
        AppProfile::WriteString(L"Compiler", nullptr, nullptr);
        AppWindowTest::TearDown();
    }
    CBrevantoDoc* OpenExample(const char* name) {
        const auto from =
            std::filesystem::path(plat::ToUtf8(apptest::ProgramFolder())) / "examples" / (std::string(name) + ".qvf");
        example = dir / (std::string(name) + ".qvf");
        std::filesystem::copy_file(from, example);
        CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(example.string()));
        PumpOnce();
        return doc;
    }
    // Shown, laid out and in front.
    CBrevantoView* ReadyView() {
        Frame().Raise();
        CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView();
        if (!view || !view->GetMacro()) return nullptr;
        const std::vector<BVCommand*> icons = view->GetMacro()->GetCommands();
        if (icons.size() < 2) return nullptr;
        const bool ready = PumpUntil([&] {
            const RECT r = view->GetPainter() ? view->GetPainter()->GetIconRect(icons[1]) : RECT{};
            return view->IsShownOnScreen() && view->GetClientSize().x > 100 && r.right > r.left && r.top != r.bottom;
        });
        if (!ready) {
            const RECT r = view->GetPainter() ? view->GetPainter()->GetIconRect(icons[1]) : RECT{};
            ADD_FAILURE() << "shown " << view->IsShownOnScreen() << " width " << view->GetClientSize().x << " icon "
                          << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        return ready ? view : nullptr;
    }
    static wxPoint ScreenOf(CBrevantoView* view, POINT logical) {
        view->LogicalToDevice(&logical, 1);
        return view->ClientToScreen(wxPoint(logical.x, logical.y));
    }
    // Runs the frame's menu command as a click on its item does.
    static void Choose(UINT command) { apptest::ChooseCommand(Frame(), command); }
    static bool IsEnabled(UINT command) {
        wxUpdateUIEvent event(plat::ui::WxIdOf(command));
        Frame().UpdateDocumentCommand(command, event);
        return event.GetEnabled();
    }
    std::filesystem::path example;
};

TEST_F(MainFrameTest, AnExampleProjectShowsItsFlowchartTheProjectMenuAndTheIconToolbar) {
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(Frame().GetNotebook()->GetPageCount(), 1u);
    CBrevantoView* view = ReadyView();
    ASSERT_NE(view, nullptr) << "the macro window shows no laid-out flowchart";
    EXPECT_EQ(view->GetHost(), &Frame().GetFlowViewHost());
    EXPECT_EQ(Frame().GetMacroViews().GetFlowViews().size(), Frame().GetNotebook()->GetPageCount());
    // Every icon of the macro has its place in the view.
    for (BVCommand* icon : view->GetMacro()->GetCommands()) {
        const RECT r = view->GetPainter()->GetIconRect(icon);
        EXPECT_GT(r.right, r.left);
    }
    // The document's own menu, its items showing their keys.
    wxMenuBar* bar = Frame().GetMenuBar();
    EXPECT_NE(bar->FindItem(plat::ui::WxIdOf(32959)), nullptr);
    EXPECT_NE(bar->FindItem(plat::ui::WxIdOf(32783)), nullptr);
    wxMenuItem* copy = bar->FindItem(plat::ui::WxIdOf(57634));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetItemLabel().AfterFirst('\t'), "Ctrl+C");
    // The icon toolbar is docked at the left; its command hides and shows it.
    ASSERT_NE(Frame().GetIconToolBar(), nullptr);
    EXPECT_TRUE(Frame().GetBars().IsIconToolBarVisible());
    EXPECT_EQ(Frame().GetAuiManager().GetPane(Frame().GetIconToolBar()).dock_direction, wxAUI_DOCK_LEFT);
    Choose(32798);
    EXPECT_FALSE(Frame().GetBars().IsIconToolBarVisible());
    Choose(32798);
    EXPECT_TRUE(Frame().GetBars().IsIconToolBarVisible());
    // A command the view handles reaches it through the frame: zoom.
    Choose(32956);
    EXPECT_EQ(view->GetZoom(), 50);
    Choose(32954);
    EXPECT_EQ(view->GetZoom(), 100);
    // A refresh the document asks for lays the views out again; the project's stored zoom
    // comes back with the window.
    Frame().GetMacroViews().RefreshViews(nullptr, true);
    const ViewPlacementList placements = Frame().GetMacroViews().GetViewPlacements();
    ASSERT_FALSE(placements.empty());
    EXPECT_EQ(placements[0].zoom, 100);
}

TEST_F(MainFrameTest, AnIconDraggedFromTheIconToolbarLandsInTheFlowchartAndUndoTakesItBack) {
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    CBrevantoView* view = ReadyView();
    ASSERT_NE(view, nullptr);
    BVFlowline* macro = view->GetMacro();
    const std::vector<BVCommand*> icons = macro->GetCommands();
    const size_t count = icons.size();
    BVCommandsToolBar* toolbar = Frame().GetIconToolBar();
    ASSERT_TRUE(PumpUntil([&] { return toolbar->IsShownOnScreen(); }));
    const wxRect button = toolbar->GetButtonRect(10);
    const wxPoint from = toolbar->ClientToScreen(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    const RECT a = view->GetPainter()->GetIconRect(icons[0]);
    const RECT b = view->GetPainter()->GetIconRect(icons[1]);
    // Between the two icons (the chart's y axis points up).
    const wxPoint to =
        ScreenOf(view, POINT{(a.left + a.right) / 2, (std::min(a.top, a.bottom) + std::max(b.top, b.bottom)) / 2});
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    PumpUntil([] { return false; }, 50);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetHeldCommand() == 32810; }, qvtest::kHangMs));
    for (int i = 1; i <= 12; ++i) {
        sim.MouseMove(from + (to - from) * i / 12);
        PumpUntil([] { return false; }, 15);
    }
    ASSERT_TRUE(PumpUntil([&] { return view->GetInsertMarker().IsShown(); }, qvtest::kHangMs));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return macro->GetCommands().size() == count + 1; }, qvtest::kHangMs));
    // The new icon is a calculation, right after the icon at the marker.
    const std::vector<BVCommand*> after = macro->GetCommands();
    BVCommand* added = nullptr;
    for (size_t i = 0; i < after.size() && !added; ++i)
        if (i >= icons.size() || after[i] != icons[i]) added = after[i];
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetKind(), kKindCalculation);
    EXPECT_EQ(after[1], added);
    EXPECT_TRUE(doc->IsModified());
    // Undo from the menu goes to the document.
    EXPECT_TRUE(IsEnabled(57643));
    Choose(57643);
    EXPECT_EQ(Frame().GetMacroViews().GetActiveFlowView()->GetMacro()->GetCommands().size(), count);
}

TEST_F(MainFrameTest, CompileChosenFromTheMenuBuildsTheProjectInTheCompilerMessagesWindow) {
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(IsEnabled(32959));
    // While the build runs (inside the window's own event handling) the build commands are off.
    bool sawBusy = false, enabledWhileBusy = false;
    wxTimer probe;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessagesIfMade();
        if (!window || !window->GetBuild().IsBusy()) return;
        sawBusy = true;
        enabledWhileBusy = enabledWhileBusy || IsEnabled(32959) || IsEnabled(32792);
    });
    probe.Start(20);
    Choose(32959);
    CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessagesIfMade();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    // Asked for and not yet begun is busy too: a second build chosen now would be dropped.
    EXPECT_TRUE(window->IsBusy());
    EXPECT_FALSE(IsEnabled(32792));
    const wxString done = wxString(LanguageText(33354));
    ASSERT_TRUE(PumpUntil([&] { return !window->GetBuild().IsBusy() && window->GetList()->GetColumnTitle() == done; },
                          qvtest::kHangMs))
        << window->GetList()->GetAllText();
    probe.Stop();
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(enabledWhileBusy);
    EXPECT_TRUE(IsEnabled(32959));
    const auto hex = dir / "Blink.hex";
    EXPECT_TRUE(std::filesystem::is_regular_file(hex)) << window->GetList()->GetAllText();
    EXPECT_TRUE(window->GetList()->GetAllText().Contains("avr-compile.sh"));
    // The list starts with the program's header, and the log beside the project holds it all.
    DocumentBuildHost host(*doc);
    std::vector<std::wstring> header;
    AppendMessageText(header, host.GetHeaderText(), false, false);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(window->GetList()->GetLineText(0), wxString(header[0]));
    EXPECT_TRUE(window->GetList()->GetLineText(0).StartsWith("File name:"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Blink.msg.txt"));
}

TEST_F(MainFrameTest, ClosingTheProjectDuringABuildStopsTheBuildAndClosesAfterIt) {
    const auto tool = dir / "slow.sh";
    std::ofstream(tool) << "#!/bin/sh\necho working\nsleep 30\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    AppProfile::WriteString(L"Compiler", L"Compiler", plat::FromUtf8(tool.string()));
    AppProfile::WriteString(L"Compiler", L"CompilerSwitches", L"");
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    bool tried = false, closed = true, stillOpen = false;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessagesIfMade();
        if (tried || !window || !window->GetBuild().IsBusy() || !window->GetList()->GetAllText().Contains("working"))
            return;
        tried = true;
        closed = Template().CloseDocument();
        stillOpen = CBrevantoApp::GetDocument() == doc;
    });
    closer.Start(20);
    wxStopWatch watch;
    Choose(32959);
    ASSERT_TRUE(PumpUntil([] { return CBrevantoApp::GetDocument() == nullptr; }, qvtest::kHangMs));
    closer.Stop();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(stillOpen);
    EXPECT_LT(watch.Time(), 20000);
    EXPECT_EQ(Frame().GetNotebook()->GetPageCount(), 0u);
}

// Any program can put a block in the icons' private format on the clipboard: a damaged one
// pasted from the menu ends in the unexpected-error box, the document as it was and the
// program still running; and so does any exception that escapes a command's handler.
TEST_F(MainFrameTest, ADamagedIconBlockPastesNothingAndEscapedExceptionsEndInTheErrorBox) {
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    CBrevantoView* view = ReadyView();
    ASSERT_NE(view, nullptr);
    BVFlowline* macro = view->GetMacro();
    const size_t count = macro->GetCommands().size();
    macro->SelectCommand(macro->GetCommands()[1]);
    const std::vector<std::uint8_t> block = macro->WriteSelectionBlock(nullptr);
    macro->ClearSelection();
    ASSERT_GT(block.size(), 40u);
    const std::vector<std::uint8_t> before = doc->GetCurrentSnapshot();
    ASSERT_FALSE(doc->IsModified());
    const std::wstring box = L"AfxMessageBox: " + LanguageText(283);

    std::vector<std::uint8_t> half(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2));
    std::vector<std::uint8_t> unknownClass = block;
    unknownClass[29] = 'X';  // the first icon's class name: count, class tag, schema, length, name
    for (const auto& damaged : {half, unknownClass}) {
        ASSERT_TRUE(plat::ui::PutOnClipboard({{L"Quorvanev5 Icons", damaged}}, L"damaged"));
        PumpOnce();
        KT_ATE::ClearUnwrittenLog();
        Choose(57637);
        PumpOnce();
        EXPECT_NE(KT_ATE::GetUnwrittenLog().find(box), std::wstring::npos) << plat::ToUtf8(KT_ATE::GetUnwrittenLog());
        EXPECT_EQ(macro->GetCommands().size(), count);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(doc->GetCurrentSnapshot() == before);
    }
    // The same block whole still pastes.
    ASSERT_TRUE(plat::ui::PutOnClipboard({{L"Quorvanev5 Icons", block}}, L"whole"));
    PumpOnce();
    Choose(57637);
    EXPECT_EQ(macro->GetCommands().size(), count + 1);
    EXPECT_TRUE(doc->IsModified());

    // Another handler's exception, a menu command's and a queued event's: the same box.
    wxEvtHandler handler;
    handler.Bind(wxEVT_MENU, [](wxCommandEvent&) { throw std::runtime_error("escaped"); });
    handler.Bind(wxEVT_THREAD, [](wxThreadEvent&) { throw 7; });
    KT_ATE::ClearUnwrittenLog();
    wxCommandEvent menu(wxEVT_MENU, 1);
    handler.ProcessEvent(menu);
    wxQueueEvent(&handler, new wxThreadEvent(wxEVT_THREAD, 1));
    ASSERT_TRUE(PumpUntil([&] {
        const std::wstring& log = KT_ATE::GetUnwrittenLog();
        const size_t first = log.find(box);
        return first != std::wstring::npos && log.find(box, first + box.size()) != std::wstring::npos;
    }));
    EXPECT_TRUE(Frame().IsShown());
}

TEST_F(MainFrameTest, TheOutsideViewerOfTheSettingsOpensAFile) {
    const auto viewer = dir / "viewer.sh";
    const auto seen = dir / "seen.txt";
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << seen.string() << ".part\"\nmv \"" << seen.string()
                          << ".part\" \"" << seen.string() << "\"\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    AppProfile::WriteString(L"Compiler", L"Viewer", plat::FromUtf8(viewer.string()));
    AppProfile::WriteString(L"Compiler", L"ViewerSwitches", L"--one \"two words\"");
    const auto help = dir / "Help" / "my control.chm";
    std::filesystem::create_directories(help.parent_path());
    std::ofstream(help) << "help";
    EXPECT_TRUE(CBrevantoApp::OpenInViewer(plat::FromUtf8(help.string())));
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(seen); }, qvtest::kHangMs));
    std::ifstream in(seen);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "--one|two words|" + help.string() + "|");
    // A viewer that cannot be started is reported.
    AppProfile::WriteString(L"Compiler", L"Viewer", plat::FromUtf8((dir / "missing").string()));
    EXPECT_FALSE(CBrevantoApp::OpenInViewer(plat::FromUtf8(help.string())));
}

}  // namespace

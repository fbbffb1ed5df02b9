// The running program's main frame with the shipped example projects (real documents), as a
// user meets it: the flowchart view's right-click pop-up and its following of a run, opening
// files, the build's views. Pop-ups and boxes are answered by bounded timers and hooks.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVTreeWalk.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/DesktopAlert.h"

namespace {

using apptest::PumpUntil;

// The icon of the macro that shows the simulation highlight (null when none does).
BVCommand* Highlighted(BVFlowline* macro) {
    for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (icon->GetFlag(kFlagHighlighted, 0) || icon->GetFlag(kFlagHighlighted, 1)) return icon;
    return nullptr;
}

CMainFrame& Frame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}
CMultiViewSingleDocTemplate& Template() {
    return *CBrevantoApp::Get()->GetDocTemplate();
}

void Choose(UINT command) {
    apptest::ChooseCommand(Frame(), command);
}

class RunningProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CBrevantoApp::Get(), nullptr);
        ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
        m_factory = CBrevantoApp::Get()->GetDocumentFactory();
        CBrevantoApp::Get()->SetDocumentFactory([] { return CreateProjectDocument(); });
        KT_ATE::SetRunning(false);
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(plat::ToUtf8(text));
            return IDNO;
        });
    }
    void TearDown() override {
        if (CBrevantoDoc* doc = CBrevantoApp::GetDocument(); doc && doc->IsSimulationRunning()) Choose(kCmdStop);
        if (CBrevantoApp::GetDocument()) CBrevantoApp::GetDocument()->SetModifiedFlag(false);
        Template().CloseDocument();
        CBrevantoApp::Get()->SetDocumentFactory(m_factory);
        apptest::PumpOnce();
        SetMessageBoxHook(nullptr);
        KT_ATE::SetRunning(true);
    }

    // The example copied into the test's folder and opened; its flowchart view on screen.
    CBrevantoDoc* OpenExample(const std::string& name) {
        const std::filesystem::path source = plat::ToUtf8(apptest::ProgramFolder()) + "examples/" + name;
        const std::filesystem::path copy = dir / name;
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(copy.string()));
        if (!doc) return nullptr;
        Frame().Raise();
        view = Frame().GetActiveFlowView();
        if (!view || !PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().y > 100; }))
            return nullptr;
        // The pointer in the view and a click on its empty right edge: the view has the input.
        const wxSize client = view->GetClientSize();
        sim.MouseMove(view->ClientToScreen(wxPoint(client.x - 10, client.y / 2)));
        PumpUntil([] { return false; }, 200);
        sim.MouseClick();
        view->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == view; }, 2000);
        PumpUntil([] { return false; }, 300);
        return doc;
    }
    // A point on the icon's own picture, near its top (a loop's rectangle holds its body).
    wxPoint ScreenCentre(BVCommand* icon) const {
        const RECT r = view->GetPainter()->GetIconRect(icon);
        POINT p{(r.left + r.right) / 2, r.top + (r.bottom > r.top ? 12 : -12)};
        view->LogicalToDevice(&p, 1);
        return view->ClientToScreen(wxPoint(p.x, p.y));
    }

    // Right-clicks the icon; once the real pop-up is open, types the keys into it. A pop-up
    // still open after the time is closed with Escape and the test fails.
    void ChooseFromPopup(BVCommand* icon, const std::vector<int>& keys) {
        bool opened = false, closed = false, timedOut = false;
        wxStopWatch watch;
        size_t typed = 0;
        int openTicks = 0;
        auto onOpen = [&](wxMenuEvent& e) {
            if (e.GetMenu() && !e.GetMenu()->GetParent()) opened = true;
            e.Skip();
        };
        auto onClose = [&](wxMenuEvent& e) {
            if (opened) closed = true;
            e.Skip();
        };
        int contextEvents = 0;
        auto onContext = [&](wxContextMenuEvent& e) {
            ++contextEvents;
            e.Skip();
        };
        view->Bind(wxEVT_CONTEXT_MENU, onContext);
        view->Bind(wxEVT_MENU_OPEN, onOpen);
        view->Bind(wxEVT_MENU_CLOSE, onClose);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The keys once the pop-up has had the keyboard for a moment.
            if (opened && !closed && ++openTicks > 3 && typed < keys.size()) sim.Char(keys[typed++]);
            if (!closed && watch.Time() > 6000) {
                timedOut = true;
                sim.Char(WXK_ESCAPE);
            }
        });
        timer.Start(100);
        sim.MouseMove(ScreenCentre(icon));
        PumpUntil([] { return false; }, 50);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return closed; }, 9000)) << "the pop-up did not open or close";
        timer.Stop();
        view->Unbind(wxEVT_CONTEXT_MENU, onContext);
        EXPECT_EQ(contextEvents, 1);
        view->Unbind(wxEVT_MENU_OPEN, onOpen);
        view->Unbind(wxEVT_MENU_CLOSE, onClose);
        EXPECT_FALSE(timedOut) << "the pop-up had to be closed by the watchdog";
        PumpUntil([] { return false; }, 50);
    }

    // The icon's rectangle on the screen.
    wxRect ScreenRect(BVCommand* icon) const {
        const RECT r = view->GetPainter()->GetIconRect(icon);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        view->LogicalToDevice(corners, 2);
        const wxPoint topLeft = view->ClientToScreen(wxPoint(corners[0].x, corners[0].y));
        return wxRect(topLeft, wxSize(corners[1].x - corners[0].x, corners[1].y - corners[0].y));
    }

    static constexpr UINT kCmdRun = 32783, kCmdStop = 32785;
    qvtest::TempDir dir;
    CBrevantoApp::DocumentFactory m_factory;
    wxUIActionSimulator sim;
    std::vector<std::string> messages;
    CBrevantoView* view = nullptr;
};

TEST_F(RunningProgramTest, TheRightClickPopupRunsItsCommandsOnTheIconUnderTheMouse) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    std::vector<BVCommand*> icons = main->GetCommands();
    ASSERT_GE(icons.size(), 3u);
    BVCommand* loop = nullptr;
    BVCommand* code = nullptr;
    for (BVCommand* icon : icons) {
        if (dynamic_cast<BVLoopCmd*>(icon)) loop = icon;
        if (dynamic_cast<BVCCodeCmd*>(icon)) code = icon;
    }
    ASSERT_TRUE(loop && code);

    // Toggle Breakpoint by its mnemonic, on the icon clicked.
    ChooseFromPopup(loop, {'b'});
    EXPECT_TRUE(loop->HasBreakpoint(0, nullptr));
    EXPECT_FALSE(code->HasBreakpoint(0, nullptr));

    // Delete removes the clicked icon only.
    ChooseFromPopup(code, {'d'});
    const std::vector<BVCommand*> after = main->GetCommands();
    ASSERT_EQ(after.size(), icons.size() - 1);
    EXPECT_EQ(std::find(after.begin(), after.end(), code), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), loop), after.end());
    EXPECT_TRUE(doc->IsModified());

    // Escape closes it and nothing changes.
    ChooseFromPopup(loop, {WXK_ESCAPE});
    EXPECT_EQ(main->GetCommands().size(), after.size());
    EXPECT_TRUE(loop->HasBreakpoint(0, nullptr));
}

TEST_F(RunningProgramTest, AFileThatIsNoProjectLeavesTheOpenProjectOpenAndSaysWhy) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    std::ofstream(dir / "notes.qvf") << "some notes, not a project";
    struct Case {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {{dir / "notes.qvf", "not a project file"}, {dir / "missing.qvf", "does not exist"}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(Template().OpenDocumentFile(plat::FromUtf8(c.file.string())), nullptr) << c.file;
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_NE(messages[0].find("could not be opened"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_EQ(CBrevantoApp::GetDocument(), doc);
        EXPECT_EQ(Frame().GetActiveFlowView(), view);
        EXPECT_EQ(view->GetMacro(), doc->GetFirstMacro());
    }
}

TEST_F(RunningProgramTest, AtAChosenSpeedTheViewFollowsTheRunAndScrollsToTheNextIcon) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    // 10 steps a second, and zoomed in so that the loop's body does not fit the view.
    doc->SetSimulationSpeed(7);
    view->SetZoom(400);
    view->SetDrawingSizeFromExtent();
    view->Refresh(true);
    PumpUntil([] { return false; }, 200);
    BVCommand* first = main->GetFirstCommand();
    const int firstTop = ScreenRect(first).y;
    int hidden = 0;

    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << messages.size();
    // Several icons are highlighted in turn; each one the view shows when it is highlighted,
    // drawn differently from when it is not.
    std::vector<BVCommand*> seen;
    bool scrolled = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            BVCommand* icon = Highlighted(main);
            if (!icon) return false;
            if (std::find(seen.begin(), seen.end(), icon) == seen.end()) seen.push_back(icon);
            hidden += !view->IsCommandVisible(icon, false, false);
            scrolled = scrolled || ScreenRect(first).y != firstTop;
            return seen.size() >= 4 && scrolled;
        },
        15000))
        << seen.size() << " icons highlighted, scrolled " << scrolled;
    EXPECT_EQ(hidden, 0) << "highlighted icons out of sight";
    EXPECT_TRUE(doc->IsSimulationRunning());

    // Stopped: the highlight is taken away.
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_EQ(Highlighted(main), nullptr);
}

TEST_F(RunningProgramTest, AtFullSpeedNoIconStaysMarkedAsTheNextOne) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    doc->SetSimulationSpeed(0);
    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] {
        return doc->IsSimulationRunning() && doc->GetExecContext() && doc->GetExecContext()->GetStepCount() > 100;
    }));
    EXPECT_EQ(Highlighted(main), nullptr);
}

TEST_F(RunningProgramTest, TheAlertAtTheEndOfARunIsReadable) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); }));
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    KtDesktopAlertWnd* alert = GetDesktopAlert();
    ASSERT_NE(alert, nullptr);
    wxStaticText* label = nullptr;
    for (wxWindow* child : alert->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) label = text;
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->GetLabel().Find("Simulation stopped"), wxNOT_FOUND) << label->GetLabel();
    // Once its animation has ended it is drawn in full.
    wxStopWatch shown;
    ASSERT_TRUE(PumpUntil([&] { return alert->IsShownOnScreen() && shown.Time() > 800; }));
    alert->Update();
    const wxImage picture = apptest::GrabScreen(label->GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    // The text's pixels stand out from the background around them.
    auto luma = [&](int x, int y) {
        return (picture.GetRed(x, y) * 299 + picture.GetGreen(x, y) * 587 + picture.GetBlue(x, y) * 114) / 1000;
    };
    const int background = luma(0, 0);
    int contrasting = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) contrasting += std::abs(luma(x, y) - background) > 100;
    EXPECT_GT(contrasting, 30) << "background luminance " << background;
}

TEST_F(RunningProgramTest, TheHelpCommandsTellTheirMessageInTheWideStatusField) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    wxStatusBar* bar = Frame().GetStatusBar();
    ASSERT_NE(bar, nullptr);
    for (UINT command : {57670u, 57667u, 57669u}) {
        bar->SetStatusText(wxString(), 0);
        const wxString zoom = bar->GetStatusText(1);
        Choose(command);
        EXPECT_NE(bar->GetStatusText(0).Find("help pages"), wxNOT_FOUND) << command << ": " << bar->GetStatusText(0);
        EXPECT_EQ(bar->GetStatusText(1), zoom) << command;
    }
}

}  // namespace

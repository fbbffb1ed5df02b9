// A run that drives a control on the panel, in the running program under the toolkit's own
// event loop (no test pumping): it goes on by itself without any input, its control's repaints
// are drawn once a frame rather than once a call, and a control that asks for a repaint in
// every call of a long loop leaves the menus and the stop command working.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "common/FileOpens.h"
#include "components/host/BVComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/pwm/PWMTexts.h"
#include "controls/servo/ServoTexts.h"
#include "document/CBrevantoDoc.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

// The toolkit's event loop, as the program's main loop runs it, until the condition holds
// (looked at every everyMs) or timeoutMs passed; whether it held.
bool LoopUntil(const std::function<bool()>& condition, int timeoutMs, int everyMs) {
    if (condition()) return true;
    wxGUIEventLoop loop;
    wxStopWatch watch;
    bool met = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        met = met || condition();
        if (met || watch.Time() > timeoutMs) loop.Exit();
    });
    timer.Start(everyMs);
    loop.Run();
    timer.Stop();
    return met;
}

class PanelRunControlProgramTest : public apptest::ControlProgramFixture {
protected:
    // A new project with a PWM output whose duty changes at every turn of a loop of the
    // iterations; the panel's window.
    CPanelCreatorPaneWnd* MakeDutyLoop(long iterations) {
        CBrevantoDoc* doc = NewProject();
        EXPECT_NE(doc, nullptr) << Messages();
        if (!doc) return nullptr;
        BVComponent* output = Place(*doc, kOutputs, pwm::kClsidPWM);
        EXPECT_NE(output, nullptr);
        if (!output) return nullptr;
        qvexamples::Global(*doc, L"i", VAR_LONG);
        qvexamples::Global(*doc, L"d", VAR_BYTE);
        BVFlowline* main = doc->GetFirstMacro();
        CallMacro(main, output, L"PWM_Enable");
        BVFlowline* body = qvexamples::WhileLoop(main, (L"i < " + std::to_wstring(iterations)).c_str())->GetBody();
        CallMacro(body, output, L"PWM_SetDutyCycle", {L"d"});
        qvexamples::Calc(body, {L"d = d + 1", L"i = i + 1"});
        auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        Frame().Raise();
        EXPECT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
        return window;
    }
};

// Each call of the loop asks for a repaint. The run reaches its end with nothing but its own
// pacing to wake it (the loop looks at it once a second), and the panel is painted far fewer
// times than the control asked.
TEST_F(PanelRunControlProgramTest, ALoopOfRepaintingCallsRunsToItsEndByItselfAndPaintsOnceAFrame) {
    constexpr long kIterations = 3000;
    CPanelCreatorPaneWnd* window = MakeDutyLoop(kIterations);
    ASSERT_NE(window, nullptr);
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    int paints = 0;
    auto onPaint = [&](wxPaintEvent& event) {
        if (doc->IsSimulationRunning()) ++paints;
        event.Skip();
    };
    window->Bind(wxEVT_PAINT, onPaint);
    messages.clear();
    apptest::ChooseCommand(Frame(), kCmdRun);
    ASSERT_TRUE(doc->IsSimulationRunning()) << Messages();
    const bool ended = LoopUntil([&] { return !doc->IsSimulationRunning(); }, 60000, 1000);
    window->Unbind(wxEVT_PAINT, onPaint);
    if (!ended) StopRun(*doc);
    ASSERT_TRUE(ended) << "the run stood still";
    EXPECT_GE(doc->GetLastStepCount(), static_cast<std::uint32_t>(kIterations));
    EXPECT_LT(paints * 10, kIterations) << paints << " paints";
    EXPECT_TRUE(messages.empty()) << Messages();
}

// A control that asks for a repaint in every call of a loop of a million turns: the File
// menu opens while it runs, and the stop command, queued as a menu sends it, stops it.
TEST_F(PanelRunControlProgramTest, ALongLoopOfRepaintingCallsLeavesTheMenusAndStopWorking) {
    CPanelCreatorPaneWnd* window = MakeDutyLoop(1000000);
    ASSERT_NE(window, nullptr);
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    messages.clear();
    apptest::ChooseCommand(Frame(), kCmdRun);
    ASSERT_TRUE(doc->IsSimulationRunning()) << Messages();
    wxStopWatch running;
    LoopUntil([&] { return running.Time() > 500; }, 2000, 20);

    bool opened = false, closed = false;
    auto onOpen = [&](wxMenuEvent& e) {
        opened = true;
        e.Skip();
    };
    auto onClose = [&](wxMenuEvent& e) {
        closed = true;
        e.Skip();
    };
    Frame().Bind(wxEVT_MENU_OPEN, onOpen);
    Frame().Bind(wxEVT_MENU_CLOSE, onClose);
    std::vector<long> waits;
    for (int attempt = 0; attempt < 3; ++attempt) {
        opened = closed = false;
        wxStopWatch watch;
        sim.Char('f', wxMOD_ALT);
        const bool shown = LoopUntil([&] { return opened; }, 5000, 5);
        waits.push_back(shown ? watch.Time() : 5000);
        sim.Char(WXK_ESCAPE);
        LoopUntil([&] { return closed; }, 5000, 5);
    }
    Frame().Unbind(wxEVT_MENU_OPEN, onOpen);
    Frame().Unbind(wxEVT_MENU_CLOSE, onClose);
    EXPECT_TRUE(doc->IsSimulationRunning()) << "the loop ended early";

    auto* stop = new wxCommandEvent(wxEVT_MENU, plat::ui::WxIdOf(kCmdStop));
    stop->SetEventObject(&Frame());
    wxQueueEvent(Frame().GetEventHandler(), stop);
    const bool stopped = LoopUntil([&] { return !doc->IsSimulationRunning(); }, 10000, 20);
    if (!stopped) StopRun(*doc);
    EXPECT_TRUE(stopped) << "the queued stop did not stop the run";
    // Each opening is seen within the bounded wait; the times are printed, not held to a limit.
    for (long wait : waits) EXPECT_LT(wait, 5000) << "the File menu did not open during the run";
    std::printf("the File menu opened after %ld, %ld and %ld ms\n", waits[0], waits[1], waits[2]);
}

// Opening a project and starting its run read each placed control's code file at most once,
// however many keys and blocks the controls look up in it.
TEST_F(PanelRunControlProgramTest, OpeningAndStartingAProjectReadEachCodeFileAtMostOnce) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    std::vector<BVComponent*> placed;
    for (const CLSID& clsid : {pwm::kClsidPWM, servo::kClsidServo, pwm::kClsidPWM}) {
        placed.push_back(Place(*doc, kOutputs, clsid));
        ASSERT_NE(placed.back(), nullptr);
    }
    Connect(*doc, placed[1], {{0, qvexamples::kPortB, 1}});
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, placed[0], L"PWM_SetDutyCycle", {L"100"});
    CallMacro(main, placed[1], L"Servo_SetPosition", {L"0", L"200"});
    qvtest::FileOpens opens;
    std::vector<std::string> files;
    for (BVComponent* c : placed) {
        const std::string path = plat::ToUtf8(c->GetCodeFilePath());
        if (std::find(files.begin(), files.end(), path) != files.end()) continue;
        files.push_back(path);
        ASSERT_TRUE(opens.Watch(path)) << path;
    }
    ASSERT_EQ(files.size(), 2u);
    doc = SaveAndReopen(*doc, "two-kinds.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 3);
    for (const auto& [file, n] : opens.Take()) EXPECT_LE(n, 1) << file << " opened at the project's open";
    ASSERT_TRUE(doc->StartSimulation(false)) << Messages();
    for (const auto& [file, n] : opens.Take()) EXPECT_LE(n, 1) << file << " opened at the run's start";
    EXPECT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

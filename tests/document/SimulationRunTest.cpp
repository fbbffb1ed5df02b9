// The run's own rules: which idle passes take a tick and redraw the components, the clock
// reads of a full-speed slice, the stop report's lines, and a run driven through its host.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/DocumentTexts.h"
#include "document/ProjectFixture.h"
#include "document/SimulationRun.h"
#include "document/SliceClock.h"
#include "model/BVExecContext.h"
#include "model/VarManager.h"

TEST(SimulationRun, OwedTicksAreTakenAtTheirIntervalOnly) {
    struct Case {
        DWORD interval;
        std::vector<DWORD> passes;  // the clock at each idle pass
        std::vector<bool> taken;
    };
    const Case cases[] = {
        {0, {5, 5, 6, 7}, {true, true, false, false}},  // full speed: each owed tick at once
        {100, {1000, 1050, 1099, 1100, 1150, 1250}, {false, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        SimulationRun run;
        run.PaceFrom(c.interval, 1000);
        run.OweTick();
        run.OweTick();
        std::vector<bool> taken;
        for (DWORD now : c.passes) taken.push_back(run.TakeDueTick(now));
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(run.GetPendingTicks(), 0u);
    }
}

// When the run's own timer is to wake the next idle pass: at the owed tick's time, never
// without a tick owed or a run.
TEST(SimulationRun, TheNextTickIsDueAtItsIntervalWhileOneIsOwed) {
    struct Case {
        const char* what;
        bool running;
        DWORD interval, owed, now;
        long dueIn;
    };
    const Case cases[] = {
        {"full speed", true, 0, 1, 1000, 0},         {"paced, early", true, 100, 1, 1030, 70},
        {"paced, on time", true, 100, 1, 1100, 0},   {"paced, late", true, 100, 1, 1400, 0},
        {"the clock wrapped", true, 100, 1, 999, 0}, {"nothing owed", true, 0, 0, 1000, -1},
        {"stopped", false, 0, 1, 1000, -1},
    };
    for (const Case& c : cases) {
        SimulationRun run;
        run.SetRunning(c.running);
        run.PaceFrom(c.interval, 1000);
        run.SetPendingTicks(c.owed);
        EXPECT_EQ(run.NextTickIn(c.now), c.dueIn) << c.what;
    }
}

TEST(SimulationRun, AnEmptyQueueIdlesAgainAndRedrawsTheComponentsEvery20Ms) {
    SimulationRun run;
    bool waiting = false;
    run.SetMessageQueueProbe([&] { return waiting; });
    // Nothing owed: the pass ends with a redraw and no further idling.
    run.BeginIdlePass();
    EXPECT_TRUE(run.TakeComponentRedraw(100));
    EXPECT_FALSE(run.WantsMoreIdle());

    run.OweTick();
    run.BeginIdlePass();
    EXPECT_TRUE(run.TakeComponentRedraw(100));
    EXPECT_TRUE(run.WantsMoreIdle());
    EXPECT_FALSE(run.TakeComponentRedraw(119));
    EXPECT_TRUE(run.TakeComponentRedraw(120));
    // A waiting message redraws at once and lets the messages run first.
    waiting = true;
    run.BeginIdlePass();
    EXPECT_TRUE(run.TakeComponentRedraw(121));
    EXPECT_FALSE(run.WantsMoreIdle());
}

TEST(SimulationRun, TheBudgetOverrideWinsOverTheSettingAndTheFullRefreshComesEvery750Ms) {
    SimulationRun run;
    run.ChooseSliceBudget(30);
    EXPECT_EQ(run.GetSliceBudget(), 30u);
    run.SetSliceBudgetOverride(5);
    run.ChooseSliceBudget(30);
    EXPECT_EQ(run.GetSliceBudget(), 5u);

    EXPECT_FALSE(run.TakeFullRefresh(750));
    EXPECT_TRUE(run.TakeFullRefresh(751));
    EXPECT_FALSE(run.TakeFullRefresh(1501));
    EXPECT_TRUE(run.TakeFullRefresh(1502));
}

TEST(SimulationRun, TheStopReportGivesTheTimeAndTheRateWhenOneCanBeMeasured) {
    SimulationRun run;
    run.MarkStart(10000);
    run.OweTick();
    run.StopClock(11500);
    EXPECT_EQ(run.GetElapsed(), 1500u);
    EXPECT_EQ(run.GetPendingTicks(), 0u);
    const std::wstring head = DocText(218) + L"\r\n" + DocText(33370, {L"1500"});
    EXPECT_EQ(run.Report(3000), head + L"\r\nAt 2000.00 Ips");
    EXPECT_EQ(run.GetLastStepCount(), 3000u);
    EXPECT_EQ(run.GetStopReport(), head + L"\r\nAt 2000.00 Ips");
    // No steps, or no measurable time: no rate line.
    EXPECT_EQ(SimulationRun::FormatStopReport(1500, 0), head);
    EXPECT_EQ(SimulationRun::FormatStopReport(0, 10), DocText(218) + L"\r\n" + DocText(33370, {L"0"}));
}

TEST(SliceClock, TheStrideDoublesWhileTheClockStandsAndHalvesWhenItJumps) {
    DWORD now = 0;
    const std::function<DWORD()> tick = [&] { return now; };
    std::uint32_t stride = 1;
    SliceClock clock(stride, tick, 30);
    EXPECT_EQ(clock.First(), 1u);
    std::vector<std::uint32_t> reads;
    for (int i = 0; i < 14; ++i) reads.push_back(clock.Read());  // the clock stands
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 4096, 4096}));
    now = 1;
    EXPECT_EQ(clock.Read(), 4096u);  // moved by 1 ms: kept
    now = 5;
    EXPECT_EQ(clock.Read(), 2048u);  // moved by more: halved
    now = 28;
    EXPECT_EQ(clock.Read(), 64u);  // the last 3 ms of the budget: at most 64
    EXPECT_FALSE(clock.IsOver());
    now = 30;
    EXPECT_EQ(clock.Read(), 0u);
    EXPECT_TRUE(clock.IsOver());
    // The stride outlives the slice; a short budget starts near.
    EXPECT_EQ(stride, 64u);
    stride = 1000;
    SliceClock small(stride, tick, 2);
    EXPECT_EQ(small.First(), 64u);
}

TEST(SliceClock, BlocksOfIconsAreGrantedWhatEachReadAllows) {
    DWORD now = 100;
    const std::function<DWORD()> tick = [&] { return now; };
    std::uint32_t stride = 8;
    SliceClock clock(stride, tick, 30);
    EXPECT_EQ(clock.MoreIcons(), 16u);
    EXPECT_EQ(clock.MoreIcons(), 32u);
    EXPECT_EQ(clock.TakeGranted(), 48u);
    EXPECT_EQ(clock.TakeGranted(), 0u);
    now = 130;
    EXPECT_EQ(clock.MoreIcons(), 0u);
    EXPECT_TRUE(clock.IsOver());
}

namespace {

// A host that ticks the run itself and records what the run asked of it.
class RecordingRunHost final : public SimulationRun::Host {
public:
    RecordingRunHost(SimulationRun& run, LONG speed) : m_run(run), m_speed(speed) {}
    const std::function<DWORD()>& Clock() override { return clock; }
    void RedrawComponents() override { ++redraws; }
    void ShowRunError(const std::wstring& text) override { errors.push_back(text); }
    void StopRun() override {
        stops.push_back(m_run.BeginStop());
        m_run.StopClock(now);
        steps = m_run.EndContext();
    }
    void Tick() override {
        ticks.push_back(now);
        m_run.Tick(*this, m_speed);
    }

    DWORD now = 100;
    std::function<DWORD()> clock = [this] { return now; };
    int redraws = 0;
    std::vector<DWORD> ticks;
    std::vector<SimulationRun::StopKind> stops;
    std::vector<std::wstring> errors;
    std::uint32_t steps = 0;

private:
    SimulationRun& m_run;
    LONG m_speed;
};

// A document whose icons see the test's run as the document's own.
class RunOfItsOwnDocument final : public CBrevantoDoc {
public:
    bool IsSimulationRunning() const override { return run && run->IsRunning(); }
    BVExecContext* GetExecContext() override { return run ? run->GetContext() : nullptr; }
    const SimulationRun* run = nullptr;
};

}  // namespace

namespace qvdoc {

// From the start to the stop the run needs nothing of the document but its host: paced
// ticks of one step each, a redraw after every pass, one stop at the program's end.
TEST_F(ProjectTest, ARunGoesFromItsStartToItsStopThroughItsHost) {
    auto own = std::make_unique<RunOfItsOwnDocument>();
    RunOfItsOwnDocument& project = *own;
    Attach(project);
    ASSERT_TRUE(project.OnNewDocument());
    doc = std::move(own);
    doc->GetVarManager().AddVariable(L"x", VAR_BYTE, L"");
    AddCalculation(*doc->GetFirstMacro(), {L"x = 1"});
    AddCalculation(*doc->GetFirstMacro(), {L"x = x + 1"});
    const LONG speed = 5;  // the speed list's "50": a tick every 20 ms
    SimulationRun run;
    project.run = &run;
    RecordingRunHost host(run, speed);
    ASSERT_EQ(run.Prepare(std::make_unique<BVExecContext>(doc.get(), false, nullptr)), nullptr);
    run.Arm(true, host.now);
    run.Begin();
    ASSERT_TRUE(run.IsPaused());
    ASSERT_TRUE(run.Go(speed, true, host.clock));
    EXPECT_FALSE(run.IsPaused());
    EXPECT_EQ(run.GetTickInterval(), 20u);
    for (int pass = 0; pass < 100 && host.stops.empty(); ++pass) {
        host.now += 10;
        run.IdlePass(host, speed);
    }
    ASSERT_EQ(host.stops, std::vector<SimulationRun::StopKind>{SimulationRun::StopKind::Report});
    // One icon a tick at a chosen speed: the start, the two calculations, the end.
    ASSERT_EQ(host.ticks.size(), 4u);
    for (size_t i = 0; i < host.ticks.size(); ++i) EXPECT_EQ(host.ticks[i], 120u + 20u * i);
    EXPECT_GT(host.steps, 0u);
    EXPECT_EQ(run.GetElapsed(), host.ticks.back() - 100u);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(run.GetContext(), nullptr);
    EXPECT_TRUE(host.errors.empty());
    // Every pass that took a tick ended with a redraw.
    EXPECT_GE(host.redraws, static_cast<int>(host.ticks.size()));
    // Stopping again finds nothing to report.
    EXPECT_EQ(run.BeginStop(), SimulationRun::StopKind::Idle);
    project.run = nullptr;
}

}  // namespace qvdoc

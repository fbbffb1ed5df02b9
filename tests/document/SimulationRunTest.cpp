// The run's own rules: which idle passes take a tick and redraw the components, the clock
// reads of a full-speed slice, and the stop report's lines.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/DocumentTexts.h"
#include "document/SimulationRun.h"
#include "document/SliceClock.h"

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

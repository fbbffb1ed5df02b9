/*
 * Checks two pieces of app logic without opening a window: the idle handler's choice of work and
 * of asking for another idle call, and the routing of intercepted keys during a simulation. The
 * idle tests set flags on a probe, pass the call count and a millisecond clock by hand, and read
 * counters raised by the hooks. The key test runs a table of cases against a recording target,
 * then repeats one key with no target and with the target installed in the running app.
 */
#include <gtest/gtest.h>

#include "app/AppIdle.h"
#include "app/CBrevantoApp.h"
#include "app/SimulationKeys.h"

namespace {

// The hooks capture this, so a probe must stay where it was built: a copy would still count into
// the original. Hooks are positional, and the ticks-owed and script hooks have the same shape, so
// swapping them would still compile.
struct IdleProbe {
    int refreshes = 0, steps = 0, closes = 0;
    bool ticksOwed = false, script = false, scriptHasMore = true;
    AppIdle idle{AppIdle::Hooks{[this] { ++refreshes; }, [this] { return ticksOwed; }, [this] { return script; },
                                [this] {
                                    ++steps;
                                    return scriptHasMore;
                                },
                                [this] { ++closes; }}};
};

TEST(AppIdleTest, AsksForMoreWhileTicksAreOwedAndOnTheFirstCallOnly) {
    IdleProbe p;
    EXPECT_TRUE(p.idle.OnIdle(0, 1000));   // first call after a message
    EXPECT_FALSE(p.idle.OnIdle(1, 1001));  // quiet queue, no simulation
    p.ticksOwed = true;
    // The count starts at 2, so the true result comes from the owed ticks and not from the
    // first-call rule.
    for (long n = 2; n < 50; ++n) EXPECT_TRUE(p.idle.OnIdle(n, 1001 + static_cast<std::uint32_t>(n)));
    EXPECT_TRUE(p.idle.GetMoreIdle());
    p.ticksOwed = false;
    EXPECT_FALSE(p.idle.OnIdle(50, 1100));
}

TEST(AppIdleTest, RefreshesAtMostEveryHundredMillisecondsAcrossTheWrap) {
    IdleProbe p;
    p.idle.OnIdle(0, 0xFFFFFF00u);
    EXPECT_EQ(p.refreshes, 1);
    p.idle.OnIdle(1, 0xFFFFFF64u);  // exactly 100 ms: not yet
    EXPECT_EQ(p.refreshes, 1);
    // Unsigned subtraction carries over the wrap: 5 - 0xFFFFFF00 is 261. The interval runs from
    // the last refresh, as the call at 100 ms made none.
    p.idle.OnIdle(2, 5);  // wrapped, 261 ms later
    EXPECT_EQ(p.refreshes, 2);
}

TEST(AppIdleTest, ScriptStepsOnlyWhileTheSimulationAsksNothingAndClosesAtItsEnd) {
    IdleProbe p;
    p.script = true;
    p.ticksOwed = true;
    // Counts 3 to 5 keep the first-call rule out of the results. Owed ticks hold the script back,
    // so no step is counted yet.
    EXPECT_TRUE(p.idle.OnIdle(3, 10));
    EXPECT_EQ(p.steps, 0);
    p.ticksOwed = false;
    EXPECT_TRUE(p.idle.OnIdle(4, 20));
    EXPECT_EQ(p.steps, 1);
    p.scriptHasMore = false;
    // This call still runs a step; the step hook's false answer triggers the close and ends the
    // request for more idle time.
    EXPECT_FALSE(p.idle.OnIdle(5, 30));
    EXPECT_EQ(p.closes, 1);
}

// Records each call as a short token with a trailing space, so one string comparison checks which
// calls came, their order and that there were no extras.
class KeyLog : public SimulationKeyTarget {
public:
    bool IsSimulationRunning() const override { return running; }
    bool IsWatchBusy() const override { return busy; }
    void OnSimulatedKeyDown(int key, unsigned) override { log += "D" + std::to_string(key) + " "; }
    void OnSimulatedKeyUp(int key, unsigned) override { log += "U" + std::to_string(key) + " "; }
    void OnSimStepInto() override { log += "into "; }
    void OnSimStepOver() override { log += "over "; }
    void OnSimRun() override { log += "run "; }
    bool running = true, busy = false;
    std::string log;
};

TEST(SimulationKeysTest, RoutesOfTheInterceptedKeys) {
    struct Case {
        KeyInput key;
        bool doc, running, busy, onView;
        KeyRoute route;
        std::string log;
    } cases[] = {
        {{true, 46}, true, true, false, false, KeyRoute::DeliverDirect, ""},
        {{true, 46}, true, false, false, true, KeyRoute::PassOn, ""},
        {{true, 53}, true, true, false, false, KeyRoute::Consumed, "D53 "},
        {{true, 53, true}, true, true, false, false, KeyRoute::Consumed, ""},  // repeat swallowed
        {{false, 53}, true, true, false, false, KeyRoute::Consumed, "U53 "},
        {{true, 100}, true, true, false, false, KeyRoute::Consumed, "D100 "},  // numeric pad 4
        {{true, 53}, true, true, true, false, KeyRoute::PassOn, ""},           // a watch dialog is open
        {{true, 53}, true, false, false, false, KeyRoute::PassOn, ""},
        {{true, 119}, true, true, false, false, KeyRoute::Consumed, "into "},
        {{true, 119, false, true}, true, true, false, false, KeyRoute::Consumed, "over "},
        {{true, 119, false, true, true}, true, true, false, false, KeyRoute::PassOn, ""},
        {{true, 116}, true, true, false, false, KeyRoute::Consumed, "run "},
        {{true, 116, false, false, true}, true, true, false, false, KeyRoute::PassOn, ""},
        {{true, 112}, false, false, false, false, KeyRoute::Consumed, ""},
        {{true, 112}, true, false, false, false, KeyRoute::PassOn, ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        // A fresh target per row keeps one case's calls out of the next log.
        KeyLog target;
        target.running = c.running;
        target.busy = c.busy;
        EXPECT_EQ(RouteKey(c.key, c.doc, &target, c.onView), c.route) << "row " << row;
        EXPECT_EQ(target.log, c.log) << "row " << row;
        ++row;
    }
    KeyInput digit{true, 49};
    EXPECT_EQ(RouteKey(digit, true, nullptr, false), KeyRoute::PassOn);
    // The program's installed target: the open project's run control, which runs nothing here.
    SimulationKeyTarget* installed = CBrevantoApp::Get() ? CBrevantoApp::Get()->GetSimulationKeyTarget() : nullptr;
    // A null installed target also fails here, and the assert leaves the test before the pointer
    // is used below.
    ASSERT_NE(dynamic_cast<DocumentKeyTarget*>(installed), nullptr);
    EXPECT_FALSE(installed->IsSimulationRunning());
    EXPECT_EQ(RouteKey(digit, true, installed, false), KeyRoute::PassOn);
}

}  // namespace

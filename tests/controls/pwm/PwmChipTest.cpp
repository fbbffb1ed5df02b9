// The PWM control's C on a simulated ATmega328P: the period and the high time measured on the
// output pin in cycles are the simulation's period and duty for the same settings, on both
// channels, for the 8-bit and the 10-bit duty and after a change of period and divider, at two
// clocks; and the same calls made on the control give the period and duty figures its panel
// shows.
#include <cmath>
#include <cstdio>

#include "controls/harness/ChipRun.h"
#include "controls/pwm/PWMTexts.h"
#include "controls/pwm/PwmLogic.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class PwmChipTest : public controltest::ControlFixture {
protected:
    PwmChipTest() : ControlFixture(L"QV5_AVR_PWM.so", pwm::kClsidPWM) {}

    struct Wave {
        std::uint64_t period = 0, high = 0;
    };
    // The last whole period the pin shows before the cycle.
    static Wave Measure(const ChipRun& run, int bit, std::uint64_t before) {
        Wave w;
        const std::vector<PinChange> line = run.Changes('D', bit);
        for (size_t i = 0; i + 2 < line.size(); ++i) {
            if (line[i].level != 1 || line[i + 2].level != 1 || line[i + 2].cycle > before) continue;
            w.high = line[i + 1].cycle - line[i].cycle;
            w.period = line[i + 2].cycle - line[i].cycle;
        }
        return w;
    }
    // The simulation's figures in cycles of the clock.
    static double SimCycles(float microseconds, std::uint32_t clock) { return microseconds * clock / 1e6; }
};

TEST_F(PwmChipTest, PeriodAndDutyOnThePinAreTheSimulationsFigures) {
    for (const std::uint32_t clock : {16000000u, 8000000u})
        for (const int channel : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << " at " << clock);
            plat::ComPtr<IUnknown> o = Create();
            IQuorvaneComponentV5Ptr c(o.Get());
            SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
            SetInstance(c, 1);
            IDispatch* d = Dispatch(o.Get()).Get();
            vb::PutIntegerProperty(d, L"PwmChannel", static_cast<std::int16_t>(channel));
            vb::PutIntegerProperty(d, L"Pr2", 99);
            vb::PutIntegerProperty(d, L"PrescalerIdx", 1);  // "8"
            ASSERT_EQ(c.MacroCodeOverride(L"%e"), L"8");
            ChipRun::Options options;
            options.clock = clock;
            ChipRun run(options);
            run.Declare("volatile KT_UINT8 mark;");
            run.AddComponent(c, L"PWM1");
            run.Main(
                "\tQVD_PWM1_PWM_SetDutyCycle(50);\n\tQVD_PWM1_PWM_Enable();\n\t_delay_ms(1);\n\tmark = 1;\n"
                "\tQVD_PWM1_PWM_SetDutyCycle10bit(2, 0);\n\tQVD_PWM1_PWM_ChangePeriod(255, 1);\n\t_delay_ms(1);\n");
            ASSERT_TRUE(run.Run()) << run.Log();
            const int bit = channel == 1 ? 3 : 5;
            const float period = pwm::PeriodMicroseconds(99, 1, 1.0f / clock, 8);
            const Wave first = Measure(run, bit, run.Cycles(1000));
            EXPECT_NEAR(static_cast<double>(first.period), SimCycles(period, clock), 0.5);
            EXPECT_NEAR(static_cast<double>(first.high), SimCycles(period, clock) * 50 / 100, 0.5);
            // The 10-bit duty's top bits (128) of 256 counts undivided.
            const float after = pwm::PeriodMicroseconds(255, 1, 1.0f / clock, 1);
            const Wave second = Measure(run, bit, run.Now());
            EXPECT_NEAR(static_cast<double>(second.period), SimCycles(after, clock), 0.5);
            EXPECT_NEAR(static_cast<double>(second.high), SimCycles(after, clock) * pwm::TenBitDuty(2, 0) / 256, 0.5);
        }
}

// ChangePeriod's divider (a byte) selects the timer's clock: timer 2 (channel 1) divides by 1,
// 8, 32, 64 or 128, timer 0 (channel 2) by 1, 8 or 64; a period of 10 counts is then 10 times
// the divider in cycles.
TEST_F(PwmChipTest, EachDividerOfChangePeriodSetsThePeriod) {
    const struct {
        int channel, divider;
    } cases[] = {{1, 1}, {1, 8}, {1, 32}, {1, 64}, {1, 128}, {2, 1}, {2, 8}, {2, 64}};
    for (const auto& [channel, divider] : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << " divider " << divider);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 16000000);
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"PwmChannel", static_cast<std::int16_t>(channel));
        ChipRun run;
        run.AddComponent(c, L"PWM1");
        run.Main("\tQVD_PWM1_PWM_SetDutyCycle(5);\n\tQVD_PWM1_PWM_Enable();\n\tQVD_PWM1_PWM_ChangePeriod(9, " +
                 std::to_string(divider) + ");\n\t_delay_ms(3);\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        // Within a cycle or two: the simulator's compare output may take its edge a cycle late.
        EXPECT_NEAR(static_cast<double>(Measure(run, channel == 1 ? 3 : 5, run.Now()).period), 10.0 * divider, 2.0);
    }
}

// The figures the simulation's panel shows: its period in microseconds and its duty in percent.
struct PwmShown {
    double microseconds = -1;
    int percent = -1;
};
PwmShown PwmShownFigures(IQuorvaneViewV5* view) {
    plat::RecordingDC dc(400, 400);
    EXPECT_EQ(view->Draw(&dc, 0, 0), S_OK);
    PwmShown shown;
    for (const plat::RecordedCall& call : dc.Calls()) {
        const std::string text = plat::ToUtf8(call.text);
        double value = 0;
        char unit[3] = {};
        if (std::sscanf(text.c_str(), "Period = %lf %2s", &value, unit) == 2)
            shown.microseconds = std::string(unit) == "ms" ? value * 1000 : value;
        int percent = 0;
        if (std::sscanf(text.c_str(), "Dutycycle = %d", &percent) == 1) shown.percent = percent;
    }
    return shown;
}

TEST_F(PwmChipTest, TheSameCallsGiveOnThePinThePeriodAndDutyThePanelShows) {
    // Each case: the page's period register and divider, then the calls of two phases.
    struct Phase {
        LONG macro;
        std::vector<BYTE> arguments;
        std::string c;
    };
    const struct {
        std::int16_t pr2, prescalerIdx;
        std::vector<Phase> first, second;
    } cases[] = {
        {99,
         1,
         {{2, {50}, "PWM_SetDutyCycle(50)"}, {0, {}, "PWM_Enable()"}},
         {{4, {2, 0}, "PWM_SetDutyCycle10bit(2, 0)"}, {3, {255, 1}, "PWM_ChangePeriod(255, 1)"}}},
        {199,
         2,
         {{0, {}, "PWM_Enable()"}, {2, {30}, "PWM_SetDutyCycle(30)"}},
         {{3, {63, 8}, "PWM_ChangePeriod(63, 8)"}, {4, {0, 200}, "PWM_SetDutyCycle10bit(0, 200)"}}},
    };
    for (const std::uint32_t clock : {16000000u, 8000000u})
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << "period register " << k.pr2 << " at " << clock);
            plat::ComPtr<IUnknown> o = Create();
            IQuorvaneComponentV5Ptr c(o.Get());
            SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
            SetInstance(c, 1);
            IDispatch* d = Dispatch(o.Get()).Get();
            vb::PutIntegerProperty(d, L"PwmChannel", 1);
            vb::PutIntegerProperty(d, L"Pr2", k.pr2);
            vb::PutIntegerProperty(d, L"PrescalerIdx", k.prescalerIdx);
            c.StartSimulation();
            std::string body;
            PwmShown shown[2];
            for (int phase = 0; phase < 2; ++phase) {
                for (const Phase& call : phase == 0 ? k.first : k.second) {
                    c.SimMacroCall(call.macro, call.arguments);
                    body += "\tQVD_PWM1_" + call.c + ";\n";
                }
                c.Refresh();
                shown[phase] = PwmShownFigures(View(o.Get()).Get());
                body += "\t_delay_ms(10);\n" + std::string(phase == 0 ? "\tmark = 1;\n" : "");
            }
            c.StopSimulation();
            ChipRun::Options options;
            options.clock = clock;
            ChipRun run(options);
            run.Declare("volatile KT_UINT8 mark;");
            run.AddComponent(c, L"PWM1");
            run.Main(body);
            ASSERT_TRUE(run.Run()) << run.Log();
            const Wave waves[2] = {Measure(run, 3, run.Cycles(10000)), Measure(run, 3, run.Now() - run.Cycles(1000))};
            for (int phase = 0; phase < 2; ++phase) {
                SCOPED_TRACE(phase);
                ASSERT_GT(waves[phase].period, 0u);
                ASSERT_GE(shown[phase].microseconds, 0);
                // The panel rounds to a hundredth of a microsecond and to a whole percent.
                EXPECT_NEAR(run.Microseconds(waves[phase].period), shown[phase].microseconds, 0.0051);
                EXPECT_NEAR(100.0 * waves[phase].high / waves[phase].period, shown[phase].percent, 0.5);
            }
        }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// The servo control's C on a simulated ATmega328P: each channel's pulse, measured on its pin in
// cycles, is the trim and position's width that the code file gives from the control's own
// counts and trims, once per 20 ms frame; positions set by macros change it.
#include <cstdlib>
#include <string>

#include "controls/harness/ChipRun.h"
#include "controls/servo/ServoTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class ServoChipTest : public controltest::ControlFixture {
protected:
    ServoChipTest() : ControlFixture(L"QV5_AVR_Servo.so", servo::kClsidServo) {}

    // The high pulses the chip drives on the pin: their starts and lengths in cycles.
    static std::vector<std::pair<std::uint64_t, std::uint64_t>> Pulses(const ChipRun& run, int bit) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        const std::vector<PinChange> line = run.Changes('B', bit);
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i].level == 1 && line[i].driven && line[i + 1].level == 0)
                out.push_back({line[i].cycle, line[i + 1].cycle - line[i].cycle});
        return out;
    }
};

TEST_F(ServoChipTest, PulseWidthsInCyclesAreTheTrimAndPositionFigures) {
    for (const std::uint32_t clock : {16000000u, 20000000u}) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"ServoCount", 1);
        // Channel 0 on PB1 with "+100us", channel 1 on PB2 without trim.
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"ChannelData0", 0 + 16);
        for (LONG i = 0; i < 2; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i + 1);
        }
        const long count320 = std::stol(c.MacroCodeOverride(L"%i"));
        const long count625 = std::stol(c.MacroCodeOverride(L"%a")) * 256 + std::stol(c.MacroCodeOverride(L"%b"));
        auto width = [&](long trim, long position) { return trim * count320 / 64 + position * count320 * 25 / 2040; };
        ChipRun::Options options;
        options.clock = clock;
        ChipRun run(options);
        run.AddComponent(c, L"SV1");
        run.Main(
            "\tQVD_SV1_Servo_SetPosition(0, 0);\n\tQVD_SV1_Servo_SetPosition(1, 255);\n"
            "\tQVD_SV1_Servo_Enable();\n\t_delay_ms(45);\n\tQVD_SV1_Servo_SetPosition(1, 128);\n"
            "\t_delay_ms(40);\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        const auto zero = Pulses(run, 1), one = Pulses(run, 2);
        ASSERT_GE(zero.size(), 3u);
        ASSERT_GE(one.size(), 3u);
        // At most a cycle of the instruction the interrupt waits for.
        for (const auto& p : zero) EXPECT_LE(std::labs(static_cast<long>(p.second) - width(220, 0)), 1);
        EXPECT_LE(std::labs(static_cast<long>(one[0].second) - width(200, 255)), 1);
        EXPECT_LE(std::labs(static_cast<long>(one.back().second) - width(200, 128)), 1);
        // One pulse a channel per frame of eight slots of four 625 us counts.
        EXPECT_LE(std::labs(static_cast<long>(zero[1].first - zero[0].first) - 32 * count625), 1);
        EXPECT_LE(std::labs(static_cast<long>(one[0].first - zero[0].first) - 4 * count625), 1);
        EXPECT_NEAR(run.Microseconds(width(200, 0)), 1000.0, 1.0);
    }
}

// On a DORN target with the module's pin unconnected the compile stops at the #error.
TEST_F(ServoChipTest, AnUnconnectedDornModuleStopsTheCompile) {
    qvtest::TempDir dir;
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, true));
    SetInstance(c, 1);
    ChipRun run;
    run.AddComponent(c, L"SV1");
    run.Main("");
    EXPECT_FALSE(run.Build());
    EXPECT_NE(run.Log().find("Error: Module must be defined"), std::string::npos) << run.Log();
}

// The same position calls in the simulation and on the chip: each MoveToPosition's result (1
// once the position is reached, a step at a time), a channel past the last ignored.
TEST_F(ServoChipTest, MoveToPositionStepsAsTheSimulationDoes) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 16000000);
    SetInstance(c, 1);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"ServoCount", 1);
    for (LONG i = 0; i < 2; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i + 1);
    }
    // Macro indices 2 SetPosition, 4 MoveToPosition, 5 SetPositionWait.
    const struct {
        LONG index;
        BYTE channel, position;
    } calls[] = {{2, 0, 100}, {4, 0, 103}, {4, 0, 103}, {4, 0, 103}, {4, 0, 103}, {4, 0, 101},
                 {4, 0, 101}, {4, 0, 101}, {5, 1, 7},   {4, 1, 5},   {4, 1, 5},   {4, 1, 5},
                 {4, 9, 5},   {2, 8, 1},   {4, 8, 1},   {4, 0, 0},   {4, 0, 255}, {4, 1, 5}};
    std::vector<LONG> simulated;
    std::string body = "\tKT_UINT8 n = 0;\n";
    const char* const names[] = {"", "", "Servo_SetPosition", "", "Servo_MoveToPosition", "Servo_SetPositionWait"};
    c.StartSimulation();
    for (const auto& k : calls) {
        const LONG result = c.SimMacroCall(k.index, {k.channel, k.position}).result;
        const std::string call = std::string("QVD_SV1_") + names[k.index] + "(" + std::to_string(k.channel) + ", " +
                                 std::to_string(k.position) + ")";
        if (k.index == 4) {
            simulated.push_back(result);
            body += "\tgot[n++] = " + call + ";\n";
        } else {
            body += "\t" + call + ";\n";
        }
    }
    c.StopSimulation();
    ASSERT_EQ(simulated[3], 1);  // 100 to 103 in three steps
    ChipRun run;
    run.Declare("volatile KT_UINT8 got[" + std::to_string(simulated.size()) + "];");
    run.AddComponent(c, L"SV1");
    run.Main(body);
    ASSERT_TRUE(run.Run()) << run.Log();
    for (size_t i = 0; i < simulated.size(); ++i)
        EXPECT_EQ(static_cast<LONG>(run.Unsigned("got", 1, i)), simulated[i]) << "MoveToPosition " << i;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

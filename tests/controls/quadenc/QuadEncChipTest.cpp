// The quadrature encoder's C on a simulated ATmega328P, channel A on PC0 and B on PC1 with
// their pull-ups: the test turns the encoder two whole cycles one way (A leading), the program
// polling Update, then one cycle back (B leading) once the program says it has read the count.
#include "controls/harness/ChipRun.h"
#include "controls/quadenc/QuadEncTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class QuadEncChipTest : public controltest::ControlFixture {
protected:
    QuadEncChipTest() : ControlFixture(L"QV5_AVR_QuadEnc.so", quadenc::kClsidQuadEnc) {}
};

// The levels (A, B) of the steps from 11 with A leading; the other way is the list reversed.
constexpr int kUp[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

void Turn(ChipRun& run, std::uint64_t from, int steps, bool up) {
    for (int i = 0; i < steps; ++i) {
        const int s = up ? i % 4 : 2 - i % 4;  // down from 11: 10, 00, 01, 11
        const int* levels = kUp[(s + 4) % 4];
        const std::uint64_t at = from + run.Cycles(200.0 * (i + 1));
        run.Drive('C', 0, levels[0], at);
        run.Drive('C', 1, levels[1], at);
    }
}

TEST_F(QuadEncChipTest, ItCountsUpThenDown) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    c.PutPort(0, 2);
    c.PutBit(0, 0);
    c.PutPort(1, 2);
    c.PutBit(1, 1);
    ChipRun run;
    run.Declare("volatile KT_SINT16 up = -100, down = -100;\nvolatile KT_UINT16 turns;");
    run.AddComponent(c, L"QE1");
    // PB5 high: the first count is read.
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
             "\tDDRB |= 1 << 5;\n"
             "\tfor (turns = 0; turns < 4000; turns++) {\n\t\tQVD_QE1_Update();\n\t\t_delay_us(1);\n\t}\n"
             "\tup = QVD_QE1_GetCount();\n\tPORTB |= 1 << 5;\n"
             "\tfor (turns = 0; turns < 4000; turns++) {\n\t\tQVD_QE1_Update();\n\t\t_delay_us(1);\n\t}\n"
             "\tdown = QVD_QE1_GetCount();\n");
    Turn(run, run.Cycles(100), 8, true);
    run.OnPinChange([](ChipRun& r, const PinChange& p) {
        if (p.port == 'B' && p.bit == 5 && p.level == 1) Turn(r, p.cycle, 4, false);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Signed("up", 2), 8);
    EXPECT_EQ(run.Signed("down", 2), 4);
    EXPECT_TRUE(boxes.empty());
}

// Five steps up, ResetCount: the count reads 0, and two steps down from there read -2.
TEST_F(QuadEncChipTest, ResetCountStartsTheCountAgainFromZero) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    c.PutPort(0, 2);
    c.PutBit(0, 0);
    c.PutPort(1, 2);
    c.PutBit(1, 1);
    ChipRun run;
    run.Declare("volatile KT_SINT16 before = -100, reset = -100, after = -100;\nvolatile KT_UINT16 turns;");
    run.AddComponent(c, L"QE1");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
             "\tDDRB |= 1 << 5;\n"
             "\tfor (turns = 0; turns < 3000; turns++) {\n\t\tQVD_QE1_Update();\n\t\t_delay_us(1);\n\t}\n"
             "\tbefore = QVD_QE1_GetCount();\n\tQVD_QE1_ResetCount();\n\treset = QVD_QE1_GetCount();\n"
             "\tPORTB |= 1 << 5;\n"
             "\tfor (turns = 0; turns < 3000; turns++) {\n\t\tQVD_QE1_Update();\n\t\t_delay_us(1);\n\t}\n"
             "\tafter = QVD_QE1_GetCount();\n");
    Turn(run, run.Cycles(100), 5, true);
    run.OnPinChange([](ChipRun& r, const PinChange& p) {
        // Down from the fifth step's levels (A 0, B 1): 11, then 10.
        if (p.port != 'B' || p.bit != 5 || p.level != 1) return;
        r.Drive('C', 0, 1, p.cycle + r.Cycles(200));
        r.Drive('C', 1, 0, p.cycle + r.Cycles(400));
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Signed("before", 2), 5);
    EXPECT_EQ(run.Signed("reset", 2), 0);
    EXPECT_EQ(run.Signed("after", 2), -2);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// The quad display's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after every SHOW_DIGIT the anode and segment ports hold the levels the
// simulation gives for the same call.
#include "controls/7seg4/7seg4Texts.h"
#include "controls/harness/ControlCode.h"
#include "tests/controls/framework/segments/SegmentFixture.h"

namespace {

class Seg4AvrTest : public segtest::SegmentFixture {
protected:
    Seg4AvrTest() : SegmentFixture(L"QV5_AVR_7seg4.so", sevenseg4::kClsidled7seg4) {}
};

TEST_F(Seg4AvrTest, ThePortsHoldTheSimulatedLevelsAfterEveryShowDigit) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    // The anodes on PORTC bits 3 to 0, the segments on PORTB bits 0 to 7.
    Connect(c, 0, 4, 2, 3, -1);
    Connect(c, 4, 8, 1, 0, 1);
    const std::string program = controlcode::ComponentProgram(c, L"QUAD");
    c.StartSimulation();
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    for (int digit = 0; digit <= 4; ++digit) {
        for (int value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200}) {
            const int point = (value + digit) % 2;
            ASSERT_EQ(MacroCall(c, 0, segtest::Arguments({digit, value, point})).hr, S_OK);
            const std::vector<bool> v = Levels(c);
            int bits = 0;
            for (int i = 0; i < 4; ++i) bits |= v[static_cast<size_t>(i)] ? 0x100 << (3 - i) : 0;
            for (int j = 0; j < 8; ++j) bits |= v[static_cast<size_t>(4 + j)] ? 1 << j : 0;
            expected.push_back(bits);
            rows.push_back(controlcode::CallThenRead("QVD_QUAD_SHOW_DIGIT(" + std::to_string(digit) + ", " +
                                                         std::to_string(value) + ", " + std::to_string(point) + ");",
                                                     "PORTB | ((PORTC & 0x0F) << 8)"));
        }
    }
    const avrrun::Outcome run = avrrun::RunRows(program, rows, "-Wno-unused-function");
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << "call " << i;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

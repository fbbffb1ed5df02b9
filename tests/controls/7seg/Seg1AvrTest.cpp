// The single display's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after every SHOW_DIGIT and CLEAR_DIGIT the common pin and the segment port
// hold the levels the simulation gives for the same call, common anode and common cathode.
#include "controls/7seg/7segTexts.h"
#include "controls/harness/ControlCode.h"
#include "tests/controls/framework/segments/SegmentFixture.h"

namespace {

class Seg1AvrTest : public segtest::SegmentFixture {
protected:
    Seg1AvrTest() : SegmentFixture(L"QV5_AVR_7seg.so", sevenseg::kClsidled7seg) {}
};

TEST_F(Seg1AvrTest, ThePortsHoldTheSimulatedLevelsAfterEveryCall) {
    std::string program;
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    // The segments on PORTB bits 0 to 7, the common pin on PORTC bit 3: one display of each
    // polarity.
    for (LONG anode : {1, 0}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, static_cast<UINT>(2 - anode));
        Put(o.Get(), L"CommonAnode", anode);
        Connect(c, 0, 1, 2, 3, 1);
        Connect(c, 1, 8, 1, 0, 1);
        const std::string name = anode ? "ANODE" : "CATHODE";
        program += controlcode::ComponentProgram(c, plat::FromUtf8(name));
        c.StartSimulation();
        auto levels = [&] {
            const std::vector<bool> v = Levels(c);
            int bits = v[0] ? 0x100 : 0;
            for (int j = 0; j < 8; ++j) bits |= v[static_cast<size_t>(1 + j)] ? 1 << j : 0;
            return bits;
        };
        const std::string read = "PORTB | (((PORTC >> 3) & 1) << 8)";
        for (int value = 0; value <= 10; ++value) {
            const int point = value % 2;
            ASSERT_EQ(MacroCall(c, 0, segtest::Arguments({value, point})).hr, S_OK);
            expected.push_back(levels());
            rows.push_back(controlcode::CallThenRead(
                "QVD_" + name + "_SHOW_DIGIT(" + std::to_string(value) + ", " + std::to_string(point) + ");", read));
            if (value % 3 == 0) {
                ASSERT_EQ(MacroCall(c, 1, {}).hr, S_OK);
                expected.push_back(levels());
                rows.push_back(controlcode::CallThenRead("QVD_" + name + "_CLEAR_DIGIT();", read));
            }
        }
    }
    rows.push_back(controlcode::CallThenRead("", "DDRB | ((DDRC & 0x08) << 5)"));
    const avrrun::Outcome run = avrrun::RunRows(program, rows, "-Wno-unused-function");
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << "call " << i;
    EXPECT_EQ(run.values.back().Int(), 0x1FF) << "every pin an output";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

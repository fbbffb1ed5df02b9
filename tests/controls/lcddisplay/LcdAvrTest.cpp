// The character LCD's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after each macro that drives the six lines, PORTB's bits 0..5 equal the pins
// the simulation gives after the same call.
#include "controls/framework/MacroArguments.h"
#include "controls/harness/ControlCode.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class LcdAvrTest : public controltest::ControlFixture {
protected:
    LcdAvrTest() : ControlFixture(L"QV5_AVR_LCDDisplay.so", lcd::kClsidLCDDisplay) {}
};

TEST_F(LcdAvrTest, TheLinesEqualTheSimulatedPinsAfterEveryMacroThatDrivesThem) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    c.StartSimulation();
    std::vector<BYTE> hi(kMacroStringField, 0);
    hi[0] = 'H';
    hi[1] = 'i';
    struct Call {
        LONG macro;
        std::vector<BYTE> arguments;
        const char* c;
    };
    const Call calls[] = {
        {1, {}, "QVD_LCD1_START();"},
        {3, {'H'}, "QVD_LCD1_PRINT_ASCII('H');"},
        {0, {0x0A, 16}, "QVD_LCD1_RAW_SEND(0x0A, 16);"},
        {4, {0x0C}, "QVD_LCD1_COMMAND(0x0C);"},
        {5, {0, 2, 0, 0}, "QVD_LCD1_CURSOR(2, 0);"},
        {6, {0xFF, 0xFB}, "QVD_LCD1_PRINT_NUM(-5);"},
        {7, hi, "QVD_LCD1_PRINT_STR(hi, 3);"},
        {2, {}, "QVD_LCD1_CLEAR();"},
    };
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    for (const Call& k : calls) {
        c.SimMacroCall(k.macro, k.arguments);
        std::vector<bool> pins;
        plat::ReadBoolArray(c.SimReadPins().parray, pins);
        int bits = 0;
        for (size_t i = 0; i < pins.size(); ++i) bits |= pins[i] ? 1 << i : 0;
        expected.push_back(bits);
        rows.push_back(controlcode::CallThenRead(k.c, "PORTB & 0x3F"));
    }
    rows.push_back(controlcode::CallThenRead("", "DDRB"));
    const avrrun::Outcome run = controlcode::Run(c, L"LCD1", rows, "static KT_CHAR hi[3] = \"Hi\";");
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << calls[i].c;
    EXPECT_EQ(run.values.back().Int(), 0x3F) << "the six lines are outputs";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

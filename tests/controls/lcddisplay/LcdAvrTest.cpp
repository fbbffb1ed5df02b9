// The character LCD's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after each macro that drives the six lines, PORTB's bits 0..5 equal the pins
// the simulation gives after the same call; and the display memory of simavr's own text module
// on those lines is the simulation's.
extern "C" {
#include <simavr/avr_ioport.h>
#include <simavr/parts/hd44780.h>
#include <simavr/sim_avr.h>
}

#include "controls/framework/MacroArguments.h"
#include "controls/harness/ChipRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/lcddisplay/LcdScreen.h"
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

TEST_F(LcdAvrTest, TheModuleKeepsTheTextTheSimulationShows) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    controlcode::ChipRun run;
    run.Declare("static KT_CHAR hello[6] = \"Hello\";");
    run.AddComponent(c, L"LCD1");
    run.Main("QVD_LCD1_START(); QVD_LCD1_PRINT_STR(hello, 6); QVD_LCD1_CURSOR(3, 1); QVD_LCD1_PRINT_NUM(-123);");
    // The simulator's own text module on the six lines: PORTB 0..3 its D4..D7, 4 register
    // select, 5 enable; its read/write line stays low.
    hd44780_t module{};
    run.OnStart([&](controlcode::ChipRun&, avr_t* avr) {
        hd44780_init(avr, &module, 16, 2);
        const int lines[6] = {IRQ_HD44780_D4, IRQ_HD44780_D5, IRQ_HD44780_D6,
                              IRQ_HD44780_D7, IRQ_HD44780_RS, IRQ_HD44780_E};
        for (int bit = 0; bit < 6; ++bit)
            avr_connect_irq(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), bit), module.irq + lines[bit]);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    // The simulation of the same calls.
    lcd::Screen s;
    LONG cycles = 0;
    s.SetGeometry(1);
    s.Begin(cycles);
    s.PrintString({'H', 'e', 'l', 'l', 'o', 0}, cycles);
    s.Cursor(3, 1, cycles);
    s.PrintNumber(-123, cycles);
    // The sixteen cells of each line the display shows: line 1 of the simulation's memory
    // starts at 40, the module's at address 0x40.
    for (int line = 0; line < 2; ++line) {
        for (int column = 0; column < 16; ++column) {
            const size_t cell = static_cast<size_t>(40 * line + column);
            const int shown = s.text[cell] == 0 ? ' ' : s.text[cell];
            EXPECT_EQ(module.vram[static_cast<size_t>(0x40 * line + column)], shown) << line << ", " << column;
        }
    }
    EXPECT_EQ(std::string(s.text.begin(), s.text.begin() + 5), "Hello");
    EXPECT_EQ(std::string(s.text.begin() + 43, s.text.begin() + 47), "-123");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

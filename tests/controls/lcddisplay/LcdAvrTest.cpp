// The character LCD's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after each macro that drives the six lines, PORTB's bits 0..5 equal the pins
// the simulation gives after the same call; and what the module takes at each fall of its
// enable line, read as a 4-bit text module keeps it, is the simulation's display memory.
#include <array>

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
    // Each transfer: register select and the data lines when enable falls.
    std::vector<std::pair<int, int>> transfers;
    bool enable = false;
    run.OnPinChange([&](controlcode::ChipRun& r, const controlcode::PinChange& p) {
        if (p.port != 'B' || p.bit != 5) return;
        if (enable && p.level == 0) {
            int v = 0;
            for (int b = 0; b < 4; ++b) v |= r.Level('B', b) << b;
            transfers.emplace_back(r.Level('B', 4), v);
        }
        enable = p.level != 0;
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    // The start: three 3s and a 2 (into 4-bit transfers), then bytes in two halves.
    ASSERT_GE(transfers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(transfers[i].second, i < 3 ? 3 : 2) << i;
    ASSERT_EQ((transfers.size() - 4) % 2, 0u);
    std::array<int, 128> memory{};
    int address = 0;
    for (size_t i = 4; i < transfers.size(); i += 2) {
        ASSERT_EQ(transfers[i].first, transfers[i + 1].first);
        const int b = transfers[i].second << 4 | transfers[i + 1].second;
        if (transfers[i].first) {
            memory[static_cast<size_t>(address)] = b;
            address = address == 0x27 ? 0x40 : address == 0x67 ? 0 : address + 1;
        } else if (b & 0x80) {
            address = b & 0x7F;
        } else if (b == 0x01) {
            memory.fill(' ');
            address = 0;
        } else if (b == 0x02) {
            address = 0;
        }
    }
    // The simulation of the same calls.
    lcd::Screen s;
    LONG cycles = 0;
    s.SetGeometry(1);
    s.Begin(cycles);
    s.PrintString({'H', 'e', 'l', 'l', 'o', 0}, cycles);
    s.Cursor(3, 1, cycles);
    s.PrintNumber(-123, cycles);
    for (int i = 0; i < lcd::kCells; ++i) {
        const int shown = s.text[static_cast<size_t>(i)] == 0 ? ' ' : s.text[static_cast<size_t>(i)];
        EXPECT_EQ(memory[static_cast<size_t>(i < 40 ? i : i + 24)], shown) << "cell " << i;
    }
    EXPECT_EQ(std::string(s.text.begin(), s.text.begin() + 5), "Hello");
    EXPECT_EQ(std::string(s.text.begin() + 43, s.text.begin() + 47), "-123");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

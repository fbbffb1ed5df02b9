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
#include "controls/framework/PropertyAccess.h"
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

// The bytes the module takes on PORTB 0..5 from the cycle on: a transfer when enable (bit 5)
// falls, its data lines 0..3 and register select 4; two transfers, the high half first, a byte.
struct TakenByte {
    int value;
    bool data;
    bool operator==(const TakenByte&) const = default;
    friend void PrintTo(const TakenByte& b, std::ostream* os) {
        *os << (b.data ? "data 0x" : "command 0x") << std::hex << b.value;
    }
};
std::vector<TakenByte> BytesTaken(const std::vector<controlcode::PinChange>& changes, std::uint64_t from) {
    int lines = 0;
    std::vector<int> transfers;
    for (const controlcode::PinChange& p : changes) {
        if (p.port != 'B' || p.bit > 5) continue;
        const int before = lines;
        lines = p.level ? lines | 1 << p.bit : lines & ~(1 << p.bit);
        if (p.cycle >= from && p.bit == 5 && (before & 0x20) && !p.level) transfers.push_back(lines & 0x1F);
    }
    std::vector<TakenByte> bytes;
    for (size_t i = 0; i + 1 < transfers.size(); i += 2)
        bytes.push_back({(transfers[i] & 15) << 4 | (transfers[i + 1] & 15), (transfers[i] & 16) != 0});
    return bytes;
}

// RAM_WRITE sets the character generator address of its character (eight rows each, so
// character n from n * 8), writes the eight rows as data, and goes back to the display position.
TEST_F(LcdAvrTest, RamWriteFillsTheCharacterGeneratorRowsOfItsCharacter) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    controlcode::ChipRun run;
    run.AddComponent(c, L"LCD1");
    // D0 rises to mark the end of the start-up.
    run.Main(
        "QVD_LCD1_START(); DDRD |= 1; PORTD |= 1;"
        "QVD_LCD1_RAM_WRITE(0, 1, 2, 3, 4, 5, 6, 7, 8);"
        "QVD_LCD1_RAM_WRITE(1, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18);"
        "QVD_LCD1_RAM_WRITE(7, 0x1F, 0, 0x1F, 0, 0x1F, 0, 0x1F, 0);");
    ASSERT_TRUE(run.Run()) << run.Log();
    const std::vector<controlcode::PinChange> mark = run.Changes('D', 0);
    ASSERT_FALSE(mark.empty());
    const struct {
        int address;
        std::vector<int> rows;
    } characters[] = {{0x40, {1, 2, 3, 4, 5, 6, 7, 8}},
                      {0x48, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}},
                      {0x78, {0x1F, 0, 0x1F, 0, 0x1F, 0, 0x1F, 0}}};
    std::vector<TakenByte> expected;
    for (const auto& [address, rows] : characters) {
        expected.push_back({address, false});
        for (int row : rows) expected.push_back({row, true});
        expected.push_back({0x80, false});  // back to position 0
    }
    EXPECT_EQ(BytesTaken(run.PinChanges(), mark.back().cycle), expected);
}

// On a 20 x 4 display the cursor's lines start at the module's addresses 0x00, 0x40, 0x14 and
// 0x54 (its third line continues the first, its fourth the second).
TEST_F(LcdAvrTest, TheCursorOfAFourLineDisplayGoesToEachLinesStart) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"LCDsize", 3);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    controlcode::ChipRun run;
    run.AddComponent(c, L"LCD1");
    run.Main(
        "QVD_LCD1_START();"
        "QVD_LCD1_CURSOR(2, 1); QVD_LCD1_PRINT_ASCII('B');"
        "QVD_LCD1_CURSOR(3, 2); QVD_LCD1_PRINT_ASCII('C');"
        "QVD_LCD1_CURSOR(4, 3); QVD_LCD1_PRINT_ASCII('D');"
        "QVD_LCD1_CURSOR(1, 0); QVD_LCD1_PRINT_ASCII('A');");
    hd44780_t module{};
    run.OnStart([&](controlcode::ChipRun&, avr_t* avr) {
        hd44780_init(avr, &module, 20, 4);
        const int lines[6] = {IRQ_HD44780_D4, IRQ_HD44780_D5, IRQ_HD44780_D6,
                              IRQ_HD44780_D7, IRQ_HD44780_RS, IRQ_HD44780_E};
        for (int bit = 0; bit < 6; ++bit)
            avr_connect_irq(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), bit), module.irq + lines[bit]);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    const struct {
        int address;
        char shown;
    } cells[] = {{0x01, 'A'}, {0x42, 'B'}, {0x17, 'C'}, {0x58, 'D'}};
    for (const auto& [address, shown] : cells) EXPECT_EQ(module.vram[static_cast<size_t>(address)], shown) << address;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

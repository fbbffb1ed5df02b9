// The character LCD QV5_AVR_LCDDisplay.so through its interfaces: its pins, macros and
// placeholders, the macros' simulation (display memory, cursor, shift, pins and cycles), its
// picture drawn into a bitmap cell by cell, its properties and its property bag.
#include <string>

#include "controls/framework/MacroArguments.h"
#include "controls/lcddisplay/LcdScreen.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using plat::ComVariant;

enum Macro { RawSend, Start, Clear, PrintAscii, Command, Cursor, PrintNum, PrintStr, Scroll, ClearLine, RamWrite };

class LcdControlTest : public controltest::ControlFixture {
protected:
    LcdControlTest() : ControlFixture(L"QV5_AVR_LCDDisplay.so", lcd::kClsidLCDDisplay) {}

    LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }

    // A display with the target set, running.
    plat::ComPtr<IUnknown> Running(LONG clock = 16000000) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        c.PutClockSpeed(clock);
        c.StartSimulation();
        return o;
    }
    static std::vector<BYTE> Text(const std::string& s) {
        std::vector<BYTE> block(kMacroStringField, 0);
        std::copy(s.begin(), s.end(), block.begin());
        return block;
    }
    static std::vector<BYTE> Short(int v) { return {static_cast<BYTE>((v >> 8) & 255), static_cast<BYTE>(v & 255)}; }
    static std::vector<BYTE> Shorts(int x, int y) {
        std::vector<BYTE> b = Short(x), second = Short(y);
        b.insert(b.end(), second.begin(), second.end());
        return b;
    }

    // True when the cell's rectangle holds a pixel of the text colour (black).
    static bool Written(const plat::Bitmap& b, int x, int y, int width, int height) {
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i)
                if (ColourAt(b, i, j) == 0) return true;
        return false;
    }
};

TEST_F(LcdControlTest, ANewDisplayHasSixPinsAndElevenMacrosOnceTheVersionIsSet) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 6);
    const wchar_t* names[] = {L"Data1", L"Data2", L"Data3", L"Data4", L"RS", L"Enable"};
    for (LONG i = 0; i < 6; ++i) {
        EXPECT_EQ(c.PinName(i), names[i]);
        EXPECT_EQ(c.Direction(i), 1);
        EXPECT_EQ(c.DesiredPort(i), 1);
        EXPECT_EQ(c.DesiredBit(i), i);
        EXPECT_FALSE(c.PortMandatory(i));
        EXPECT_EQ(c.BitMandatory(i), i >= 4) << i;
        EXPECT_EQ(c.GetPort(i), -1);
    }
    EXPECT_EQ(c.DesiredPort(6), 0);
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.VNodeCount(), 0);
    EXPECT_EQ(c.Description(), L"LCD");
    EXPECT_TRUE(Redraw(c));
    EXPECT_FALSE(Redraw(c));
    c.PutQuorVaneVersion(0x0503);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"iVersionMajor"), 5);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"iVersionMinor"), 3);
    EXPECT_EQ(c.Description(), L"LCD Display");
    const std::vector<std::wstring> macros = c.MacroNames();
    ASSERT_EQ(macros.size(), 11u);
    EXPECT_EQ(macros[0], L"RawSend|RAW_SEND|void");
    EXPECT_EQ(macros[10], L"RAM_Write|RAM_WRITE|void");
    EXPECT_EQ(c.MacroParameters(0), (std::vector<std::wstring>{L"in|IN|KT_UINT8", L"mask|MASK|KT_UINT8"}));
    EXPECT_EQ(c.MacroParameters(5), (std::vector<std::wstring>{L"x|X|KT_SINT16", L"y|Y|KT_SINT16"}));
    EXPECT_EQ(c.MacroParameters(7), std::vector<std::wstring>{L"String|STRING|KT_STRING"});
    // Past the twenty texts the parameters keep their own names.
    EXPECT_EQ(c.MacroParameters(10).at(0), L"INDEX|INDEX|KT_UINT8");
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"VERSION_STRING"), L"v5.0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LcdControlTest, PlaceholdersNameEachPinSPortAndBitAndTheSize) {
    qvtest::TempDir dir;
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 3);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    Put(o.Get(), L"LCDsize", 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%a%b%h %n %o"), L"LCD_3_b0 4 20");
    EXPECT_EQ(c.MacroCodeOverride(L"%c%i%d%j%e%k%f%l%g%m"), L"b1b2b3b4b5");
    // Every occurrence, and an unconnected pin's "0" and bit -1.
    c.PutPort(5, -1);
    c.PutBit(5, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%g%m %a%a"), L"0-1 LCD_3_LCD_3_");
    // Port B bit 2 of a 16-bit target is port "a" bit 10.
    c.PutQvdFilename(DeviceFile(dir, 16, false));
    c.PutBit(2, 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%d%j"), L"a10");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LcdControlTest, EachMacroReportsItsCyclesAndDrivesThePins) {
    // The clear waits 2 ms past its command (ClockSpeed / 4 x 2 / 1000 x 2 + the command's
    // cycles + 18); a start adds five commands and a clear to its own wait.
    struct Case {
        LONG clock;
        Macro macro;
        std::vector<BYTE> arguments;
        LONG cycles;
    };
    const Case cases[] = {
        {20000000, RawSend, {5, 0}, 25052},
        {20000000, Command, {2}, 25059},
        {20000000, PrintAscii, {'A'}, 25060},
        {20000000, Cursor, Shorts(3, 1), 24},
        {20000000, PrintStr, Text("Hi"), 50112},
        {20000000, PrintNum, Short(123), 75180},
        {20000000, Clear, {}, 45077},
        {20000000, Start, {}, 180405},
        {20000000, Scroll, {'L', 1}, 0},
        {20000000, ClearLine, {0}, 0},
        {20000000, RamWrite, {}, 0},
        {4000000, RawSend, {5, 0}, 5052},
        {4000000, Command, {2}, 5059},
        {48000000, Clear, {}, 108077},
        {48000000, Start, {}, 432405},
    };
    plat::ComPtr<IUnknown> display = Running();
    IQuorvaneComponentV5Ptr target(display.Get());
    for (const Case& k : cases) {
        target.PutClockSpeed(k.clock);
        const auto r = target.SimMacroCall(k.macro, k.arguments);
        EXPECT_EQ(r.cycles, k.cycles) << k.clock << " macro " << k.macro;
    }
    // RAW_SEND: IN's low four bits on Data1..Data4, MASK 16 on RS and 32 on Enable.
    plat::ComPtr<IUnknown> o = Running();
    IQuorvaneComponentV5Ptr c(o.Get());
    const auto r = c.SimMacroCall(RawSend, {0xFA, 16});
    EXPECT_EQ(r.AffectedPins(), (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
    std::vector<bool> pins;
    plat::ReadBoolArray(c.SimReadPins().parray, pins);
    EXPECT_EQ(pins, (std::vector<bool>{false, true, false, true, true, false}));
    // A scroll touches no pins.
    EXPECT_TRUE(c.SimMacroCall(Scroll, {'R', 1}).AffectedPins().empty());
    // Ids beyond the table: the message, the cycles untouched.
    LONG result = 5, cycles = 9;
    ComVariant affected, none = ComVariant::Array(VT_UI1, plat::MakeByteArray({}));
    ASSERT_EQ(c.Get()->SimMacroCall(11, none, &result, &affected, &cycles), S_OK);
    EXPECT_EQ(cycles, 9);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error in <SimMacroCall>"});
}

TEST_F(LcdControlTest, TheDisplayMemoryFollowsTheMacros) {
    lcd::Screen s;
    LONG cycles = 0;
    s.SetGeometry(1);  // 16 x 2
    // 81 characters from a cleared display: the 81st overwrites the first.
    for (int i = 0; i < 81; ++i) s.PrintAscii(i == 80 ? 'Z' : 'a', cycles);
    EXPECT_EQ(s.text[0], 'Z');
    EXPECT_EQ(s.cursor, 1);
    // The same byte again leaves the cell clean.
    s.dirty.fill(false);
    s.redraw = false;
    s.cursor = 1;
    s.PrintAscii('a', cycles);
    EXPECT_FALSE(s.dirty[1]);
    EXPECT_FALSE(s.redraw);
    // Minus five from the bytes 255, 251 of host version 5.
    s.Start();
    s.PrintNumber(static_cast<std::int16_t>(255 * 256 + 251 - 65536), cycles);
    EXPECT_EQ(std::string(s.text.begin(), s.text.begin() + 3), std::string("-5\0", 3));
    // Cursor positions: 20 x 4 puts (3, 2) at 23; 16 x 2 reduces (50, 1) to 10; a negative x
    // is clipped to the line's start.
    s.SetGeometry(3);
    s.Cursor(3, 2, cycles);
    EXPECT_EQ(s.cursor, 23);
    EXPECT_EQ(lcd::PlaceOf(23, 20).row, 2);
    EXPECT_EQ(lcd::PlaceOf(23, 20).column, 3);
    s.SetGeometry(1);
    s.Cursor(50, 1, cycles);
    EXPECT_EQ(s.cursor, 10);
    s.Cursor(-3, 1, cycles);
    EXPECT_EQ(s.cursor, 40);
    // Scrolling left by one from 0 gives 39; right by one from 39 gives 0.
    s.Scroll('L', 1);
    EXPECT_EQ(s.shift, 39);
    EXPECT_EQ(lcd::ScreenColumn(s.shift, 1, 40), 0);
    EXPECT_EQ(lcd::ScreenColumn(s.shift, 0, 40), 39);
    s.Scroll('r', 1);
    EXPECT_EQ(s.shift, 0);
    s.Scroll('x', 5);
    EXPECT_EQ(s.shift, 0);
    // Line 1 of 20 x 4 is 40..59; line 1 of a one-line display runs to index 79, not past it.
    s.SetGeometry(3);
    s.Start();
    s.ClearLine(1);
    EXPECT_EQ(s.text[39], 0);
    EXPECT_EQ(s.text[40], ' ');
    EXPECT_EQ(s.text[59], ' ');
    EXPECT_EQ(s.text[60], 0);
    EXPECT_EQ(s.cursor, 40);
    s.SetGeometry(0);
    s.Start();
    s.ClearLine(1);
    EXPECT_EQ(s.text[79], ' ');
    EXPECT_EQ(s.text[39], 0);
    // A string without its closing zero fails the call.
    EXPECT_THROW(s.PrintString(std::vector<BYTE>(4, 'x'), cycles), plat::ComError);
}

// CLEAR_LINE on a 20 x 4 display: screen rows 0, 1, 2 and 3 are the memory cells from 0, 40,
// 20 and 60, twenty each; the line's cells become spaces, the others stay, and the cursor goes
// to the line's first cell.
TEST_F(LcdControlTest, ClearLineBlanksTheLinesCellsOnAFourLineDisplay) {
    const struct { int line, start; } lines[] = {{0, 0}, {1, 40}, {2, 20}, {3, 60}};
    for (const auto& [line, start] : lines) {
        SCOPED_TRACE(line);
        lcd::Screen s;
        s.SetGeometry(3);
        s.Start();
        s.text.fill('x');
        s.ClearLine(line);
        for (int i = 0; i < lcd::kCells; ++i)
            EXPECT_EQ(s.text[static_cast<size_t>(i)], i >= start && i < start + 20 ? ' ' : 'x') << i;
        EXPECT_EQ(s.cursor, start);
    }
}

// Each block of the display memory lands on its screen row: four lines of 20 hold rows 0, 2, 1
// and 3; two of 40 rows 0 and 1; one line of 80 is all row 0.
TEST(LcdLayout, EachMemoryIndexHasItsScreenRowAndColumn) {
    const struct {
        int index, rowLength, row, column;
    } cases[] = {{0, 20, 0, 0},  {19, 20, 0, 19}, {20, 20, 2, 0},  {39, 20, 2, 19}, {40, 20, 1, 0},  {59, 20, 1, 19},
                 {60, 20, 3, 0}, {79, 20, 3, 19}, {39, 40, 0, 39}, {40, 40, 1, 0},  {79, 40, 1, 39}, {79, 80, 0, 79}};
    for (const auto& k : cases) {
        const lcd::Place p = lcd::PlaceOf(k.index, k.rowLength);
        EXPECT_EQ(p.row, k.row) << k.index << " of " << k.rowLength;
        EXPECT_EQ(p.column, k.column) << k.index << " of " << k.rowLength;
    }
}

// The code the first screen row shows at a column: the memory cell the layout and the shift put there.
BYTE ShownOnTheFirstRow(const lcd::Screen& s, int column) {
    const int length = s.Layout().rowLength;
    for (int i = 0; i < lcd::kCells; ++i) {
        const lcd::Place p = lcd::PlaceOf(i, length);
        if (p.row == 0 && lcd::ScreenColumn(s.shift, p.column, length) == column) return s.text[i];
    }
    return 0;
}

// One character more than a line shows, then a scroll to the left: where the line of display
// memory is longer than the display, that character comes into the last column; where it is not,
// the line turns round and its first character shows there.
TEST_F(LcdControlTest, ACharacterPastTheLastColumnScrollsIntoView) {
    struct Size {
        LONG code;
        int columns, rowLength;
    };
    const Size sizes[] = {{0, 16, 80}, {1, 16, 40}, {2, 20, 40}, {3, 20, 20}, {4, 40, 40}, {5, 16, 20},
                          {6, 8, 80},  {7, 8, 40},  {8, 8, 20},  {9, 20, 80}, {10, 40, 80}};
    for (const Size& k : sizes) {
        SCOPED_TRACE(k.code);
        lcd::Screen s;
        LONG cycles = 0;
        s.SetGeometry(k.code);
        s.Start();
        ASSERT_EQ(s.Layout().columns, k.columns);
        for (int i = 0; i < k.columns; ++i) s.PrintAscii(i == 0 ? 'A' : 'a', cycles);
        s.PrintAscii('Z', cycles);
        EXPECT_EQ(ShownOnTheFirstRow(s, 0), 'A');
        EXPECT_EQ(ShownOnTheFirstRow(s, k.columns - 1), 'a');
        s.Scroll('L', 1);
        EXPECT_EQ(ShownOnTheFirstRow(s, k.columns - 1), k.columns < k.rowLength ? 'Z' : 'A');
        EXPECT_EQ(ShownOnTheFirstRow(s, 0), 'a');
    }
}

TEST_F(LcdControlTest, ThePictureShowsEachCellOfTheMemory) {
    plat::ComPtr<IUnknown> o = Running();
    IQuorvaneComponentV5Ptr c(o.Get());
    const SIZE e = Extent(o.Get());
    EXPECT_EQ(e.cx, 274);
    EXPECT_EQ(e.cy, 46);
    c.SimMacroCall(PrintStr, Text("Hello"));
    c.SimMacroCall(Cursor, Shorts(3, 1));
    c.SimMacroCall(PrintAscii, {'W'});
    // A text longer than the display wraps through the memory; control codes show blank.
    c.SimMacroCall(Cursor, Shorts(8, 1));
    c.SimMacroCall(PrintStr, Text(std::string("\x01\x1f") + std::string(40, 'q')));
    EXPECT_TRUE(Redraw(c));
    c.Refresh();
    const auto picture = Render(o.Get());
    // Grey margins and gaps, cells of the background colour.
    EXPECT_EQ(ColourAt(*picture, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(ColourAt(*picture, 51, 30), RGB(128, 128, 128));
    EXPECT_EQ(ColourAt(*picture, 53, 24), RGB(192, 192, 192));
    EXPECT_EQ(ColourAt(*picture, 53 + 14, 24 + 19), RGB(192, 192, 192));
    EXPECT_EQ(ColourAt(*picture, 53 + 15, 24), RGB(128, 128, 128));
    // Row 0: "Hello" then the wrapped q's from index 0 of line 1 (buffer 40 + 8 .. 79, 0 ..).
    for (int column = 0; column < 16; ++column) {
        const bool row0Written = column < 10;  // the wrap overwrote "Hello" with q's
        const bool row1Written = column == 3 || column >= 10;
        EXPECT_EQ(Written(*picture, 2 + column * 17, 2, 15, 20), row0Written) << "row 0 column " << column;
        EXPECT_EQ(Written(*picture, 2 + column * 17, 24, 15, 20), row1Written) << "row 1 column " << column;
    }
    // A cleared line is painted at once, without a refresh.
    c.SimMacroCall(ClearLine, {1});
    EXPECT_FALSE(Redraw(c));
    const auto cleared = Render(o.Get());
    for (int column = 0; column < 16; ++column) EXPECT_FALSE(Written(*cleared, 2 + column * 17, 24, 15, 20)) << column;
    EXPECT_TRUE(Written(*cleared, 2, 2, 15, 20));
    // A shift left by one shows buffer column 1 in screen column 0.
    c.SimMacroCall(Clear, {});
    c.SimMacroCall(PrintStr, Text("A"));
    c.SimMacroCall(Scroll, {'L', 1});
    c.Refresh();
    const auto shifted = Render(o.Get());
    EXPECT_FALSE(Written(*shifted, 2, 2, 15, 20));
    c.SimMacroCall(Cursor, Shorts(1, 0));
    c.SimMacroCall(PrintAscii, {'B'});
    c.Refresh();
    EXPECT_TRUE(Written(*Render(o.Get()), 2, 2, 15, 20));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LcdControlTest, SizesColoursAndTheBag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    // Sizes outside the table are refused.
    for (LONG bad : {11, -1}) Put(o.Get(), L"LCDsize", bad);
    EXPECT_EQ(Long(o.Get(), L"LCDsize"), 1);
    struct Case {
        LONG size, textSize;
        SIZE extent;
    };
    for (const Case& k :
         {Case{8, 20, {138, 90}}, Case{4, 10, {402, 28}}, Case{0, 30, {354, 32}}, Case{3, 25, {402, 110}}}) {
        Put(o.Get(), L"LCDsize", k.size);
        Put(o.Get(), L"TextSize", k.textSize);
        EXPECT_EQ(Extent(o.Get()).cx, k.extent.cx) << k.size;
        EXPECT_EQ(Extent(o.Get()).cy, k.extent.cy) << k.size;
    }
    // A text size without a cell keeps the cells it had.
    Put(o.Get(), L"TextSize", 12);
    EXPECT_EQ(Extent(o.Get()).cx, 402);
    Put(o.Get(), L"TextSize", 25);
    Put(o.Get(), L"TextColour", 3);
    Put(o.Get(), L"BackColour", 5);
    c.PutPort(4, 2);
    c.PutBit(4, 6);
    const auto picture = Render(o.Get());
    EXPECT_EQ(ColourAt(*picture, 2, 2), RGB(255, 255, 0));

    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> back = Create();
    Control(back.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(Long(back.Get(), L"LCDsize"), 3);
    EXPECT_EQ(Long(back.Get(), L"TextSize"), 25);
    EXPECT_EQ(Long(back.Get(), L"TextColour"), 3);
    EXPECT_EQ(Long(back.Get(), L"BackColour"), 5);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(back.Get()).GetPort(4), 2);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(back.Get()).GetBit(4), 6);
    EXPECT_EQ(Extent(back.Get()).cx, 402);
    // A damaged size loads as 16 x 2; missing keys as a new display's values.
    ComVariant size = ComVariant::Long(99);
    plat::ComBstr key(L"LCDSize");
    ASSERT_EQ(bag->Write(key.Get(), &size), S_OK);
    plat::ComPtr<IUnknown> damaged = Create();
    Control(damaged.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(Long(damaged.Get(), L"LCDsize"), 1);
    EXPECT_EQ(Extent(damaged.Get()).cx, (18 + 2) * 16 + 2);
    plat::ComPtr<IUnknown> fresh = Create();
    Control(fresh.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(Long(fresh.Get(), L"TextColour"), 1);
    EXPECT_EQ(Extent(fresh.Get()).cx, 274);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(fresh.Get()).GetPort(0), -1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

TEST_F(LcdControlTest, CustomImagesWrittenAreIgnoredAndNoneAreRead) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    for (const wchar_t* entry : {L"0;/tmp/a.png", L"", L"no slot"}) c.WriteCustomImages(0, entry);
    EXPECT_EQ(c.ReadCustomImages(0), L"");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// The graphical LCD QV5_AVR_gLCD.so through its interfaces: the board's code file (pins,
// macros, settings), a board change, the placeholders and the font as C, the drawing macros
// on the pixel buffer, the picture drawn into a bitmap and the property bag.
#include <iterator>
#include <string>

#include "controls/framework/MacroArguments.h"
#include "controls/glcd/GlcdPixels.h"
#include "controls/glcd/GlcdTexts.h"
#include "controls/harness/ControlCode.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using plat::ComVariant;

// The values are the macros' positions in the board's code file, passed as ids to SimMacroCall, so
// the order must follow that file. Print is 4, matching the PRINT entry found at index 4 below;
// Back is 10, which makes 11 the first id past the table.
enum Macro { SendCommand, SendData, Start, Clear, Print, PrintNumber, Plot, Line, Box, Fore, Back };

class GlcdControlTest : public controltest::ControlFixture {
protected:
    GlcdControlTest() : ControlFixture(L"QV5_AVR_gLCD.so", glcd::kClsidgLCD) {}

    void Put(IUnknown* o, const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(Dispatch(o).Get(), name, v); }
    std::int16_t Get(IUnknown* o, const wchar_t* name) { return vb::GetIntegerProperty(Dispatch(o).Get(), name); }

    // Builds Print's argument block: a zero-filled string field of fixed length, then the tail
    // with x, y, scale and the transparent flag. The tail must start at the same offset whatever
    // the text's length. The copy does not check the length, so s must fit within
    // kMacroStringField.
    static std::vector<BYTE> Text(const std::string& s, std::vector<BYTE> tail) {
        std::vector<BYTE> block(kMacroStringField, 0);
        std::copy(s.begin(), s.end(), block.begin());
        block.insert(block.end(), tail.begin(), tail.end());
        return block;
    }
};

TEST_F(GlcdControlTest, TheBoardsCodeFileGivesPinsMacrosAndSettings) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Before any code file: six placeholder pins and nothing else.
    EXPECT_EQ(c.PinCount(), 0);
    // The pin count is 0, yet indexes up to 5 still answer, with the name XX and direction 2.
    EXPECT_EQ(c.PinName(5), L"XX");
    EXPECT_EQ(c.Direction(5), 2);
    EXPECT_EQ(c.Description(), L"");
    EXPECT_EQ(c.ComponentVersion(), 1283);
    // The file number is the board number plus one: board 0 reads file 1, and further down board 4
    // reads 5 and board 6 reads 7.
    EXPECT_EQ(plat::ToPath(c.CodeFilename()).filename().string(), "QV5_AVR_gLCD_1.c");
    EXPECT_FALSE(c.MacroIsFunction(0));
    EXPECT_TRUE(boxes.empty());
    // Setting the target is what brings in the code file here; the pins, macros and description
    // checked next were empty before it.
    SetTarget(c);
    EXPECT_EQ(c.PinCount(), 4);
    EXPECT_EQ(c.PinName(0), L"CS");
    EXPECT_EQ(c.PinName(3), L"RESET");
    // Index 4 lies past the four real pins and is still a placeholder.
    EXPECT_EQ(c.PinName(4), L"XX");
    EXPECT_EQ(c.Description(), L"Graphical LCD TK712");
    EXPECT_FALSE(c.MultipleAllowed());
    const std::vector<std::wstring> macros = c.MacroNames();
    ASSERT_EQ(macros.size(), 11u);
    EXPECT_EQ(macros[4], L"PRINT|PRINT|void");
    // Parameter 0 is the text, so X comes at index 1. Its type depends on the board: KT_UINT8
    // here, KT_UINT16 for the wide board 4 below.
    EXPECT_EQ(c.MacroParameters(4).at(1), L"X|X|KT_UINT8");
    // Every connected pin is needed: the placeholders count too.
    for (LONG i = 0; i < 6; ++i) {
        // All six indexes get a bit equal to their own index, so that the board change below can
        // show which connection went where.
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    EXPECT_TRUE(c.ConnectedOK());
    // Software mode makes the first two pins mandatory.
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_TRUE(c.BitMandatory(1));
    Put(o.Get(), L"prop_bSW", 2);
    EXPECT_FALSE(c.BitMandatory(1));
    // Board 4 reads file 5: six pins in another order; a connection follows its pin's name.
    Put(o.Get(), L"prop_iBoardType", 4);
    EXPECT_EQ(plat::ToPath(c.CodeFilename()).filename().string(), "QV5_AVR_gLCD_5.c");
    EXPECT_EQ(c.PinCount(), 6);
    EXPECT_EQ(c.MacroParameters(6).at(0), L"X|X|KT_UINT16");
    const wchar_t* names[] = {L"CS", L"DC", L"CLK", L"SDA", L"RESET", L"LED"};
    // CS, CLK, SDA and RESET held bits 0 to 3 on the old board and keep them at their new
    // positions. DC and LED have no pin of the same name there, so they start unconnected at -1;
    // bits 4 and 5, given to the placeholders, are not handed on to them.
    const LONG bits[] = {0, -1, 1, 2, 3, -1};
    for (LONG i = 0; i < 6; ++i) {
        EXPECT_EQ(c.PinName(i), names[i]);
        EXPECT_EQ(c.GetBit(i), bits[i]) << names[i];
    }
    Put(o.Get(), L"prop_iBoardType", 6);
    EXPECT_EQ(plat::ToPath(c.CodeFilename()).filename().string(), "QV5_AVR_gLCD_7.c");
    // A board outside the seven is refused.
    Put(o.Get(), L"prop_iBoardType", 7);
    // The refused value leaves the last accepted board in place, and no message box is shown.
    EXPECT_EQ(Get(o.Get(), L"prop_iBoardType"), 6);
    EXPECT_TRUE(boxes.empty());
}

// The default font: five column bytes for each code from 32 to 126.
TEST_F(GlcdControlTest, TheDefaultFontHoldsEveryGlyph) {
    // Each string is one glyph, two hexadecimal digits per column from left to right, with bit 0
    // as the top row. For "A", 7E lights rows 1 to 6 of the left column and 09 lights rows 0 and 3
    // of the middle ones.
    static const char* const kGlyphs[] = {
        "0000000000", "00065F0600", "0703000703", "247E247E24", "242B6A1200", "6313086463", "3649562050", "0007030000",
        "003E410000", "00413E0000", "083E1C3E08", "08083E0808", "00E0600000", "0808080808", "0060600000", "2010080402",
        "3E5149453E", "00427F4000", "6251494946", "2249494936", "1814127F10", "2F49494931", "3C4A494930", "0171090503",
        "3649494936", "064949291E", "006C6C0000", "00EC6C0000", "0814224100", "2424242424", "0041221408", "0201590906",
        "3E415D551E", "7E0909097E", "7F49494936", "3E41414122", "7F4141413E", "7F49494941", "7F09090901", "3E4149497A",
        "7F0808087F", "00417F4100", "304040403F", "7F08142241", "7F40404040", "7F0204027F", "7F0204087F", "3E4141413E",
        "7F09090906", "3E4151215E", "7F09091966", "2649494932", "01017F0101", "3F4040403F", "1F2040201F", "3F403C403F",
        "6314081463", "0708700807", "7149454300", "007F414100", "0204081020", "0041417F00", "0402010204", "8080808080",
        "0003070000", "2054545478", "7F44444438", "3844444428", "384444447F", "3854545418", "087E090900", "18A4A4A47C",
        "7F04047800", "00007D0000", "4080847D00", "7F10284400", "00007F4000", "7C04180478", "7C04047800", "3844444438",
        "FC44444438", "38444444FC", "4478440408", "0854545420", "043E442400", "3C40207C00", "1C2040201C", "3C6030603C",
        "6C10106C00", "9CA0603C00", "6454544C00", "083E414100", "00007F0000", "0041413E08", "0201020100"};
    // Codes 32 to 126 make 126 - 32 + 1 = 95 glyphs; a string lost or added in the table stops the
    // build here.
    static_assert(std::size(kGlyphs) == 95);
    std::wstring expected;
    // With its line end each glyph takes 12 characters, so glyph n starts at 12 * n in the font
    // text.
    for (const char* g : kGlyphs) expected += plat::FromUtf8(g) + L"\r\n";
    EXPECT_EQ(glcd::DefaultFont(), expected);
}

TEST_F(GlcdControlTest, PlaceholdersAndTheFontAsC) {
    qvtest::TempDir dir;
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 3);
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    Put(o.Get(), L"prop_iForeColour", 224);
    // Port 1 bit 2 on the first pin gives "b2"; the second pin is not connected and gives "0-1".
    // Then come the background (252 by default), the foreground just set and the channel.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b%c %d%e %j %k %l"), L"gLCD_3 b2 0-1 252 224 1");
    Put(o.Get(), L"prop_iHW_Channel", 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%l"), L"2");
    Put(o.Get(), L"prop_bSW", 1);
    // Software mode overrides the channel: 2 is still stored, but the code receives 0.
    EXPECT_EQ(c.MacroCodeOverride(L"%l"), L"0");
    c.PutQvdFilename(DeviceFile(dir, 16, false));
    EXPECT_EQ(c.MacroCodeOverride(L"%e %w%x"), L"-9 0-9");

    // The 95 glyphs are split twelve to a block: block 0 holds codes 32 to 43, block 5 starts at
    // 92, and block 7 holds the last eleven, 116 to 126.
    const std::array<std::wstring, 8> blocks = glcd::FontToC(glcd::DefaultFont());
    EXPECT_EQ(c.MacroCodeOverride(L"%m"), blocks[0]);
    EXPECT_EQ(blocks[0].substr(0, 2), L"{\n");
    // Takes the first glyph's line: the search starts at 2 to skip the opening brace and its line
    // end, and the same 2 is subtracted to turn the position into a length.
    const std::wstring first = blocks[0].substr(2, blocks[0].find(L'\n', 2) - 2);
    EXPECT_EQ(first, L"    0x00 , 0x00 , 0x00 , 0x00 , 0x00 , " + std::wstring(6, L' ') + L"// 32 = <space>");
    // The block's last glyph has no comma after it; nine spaces replace the " , " and six spaces
    // of the other lines, which keeps the comments in one column.
    EXPECT_NE(blocks[0].find(L"    0x08 , 0x08 , 0x3E , 0x08 , 0x08         // 43 = +\n};"), std::wstring::npos);
    EXPECT_EQ(blocks[0].substr(blocks[0].size() - 2), L"};");
    EXPECT_NE(blocks[0].find(L"// 37 = %\n"), std::wstring::npos);
    // The backslash has to be spelled out: in C, one at the end of a // comment joins the next
    // line to it, and glyph 93 would vanish from the table.
    EXPECT_NE(blocks[5].find(L"// 92 = <backslash>\n"), std::wstring::npos);
    EXPECT_NE(blocks[7].find(L"// 126 = ~\n};"), std::wstring::npos);
    // Every block compiles as a table of five-byte glyphs.
    std::string source = "#pragma GCC diagnostic ignored \"-Wmissing-braces\"\n";
    // The bytes are one flat list without inner braces, which is valid for a [][5] array but draws
    // the warning switched off above.
    for (size_t b = 0; b < blocks.size(); ++b)
        source += "const unsigned char font" + std::to_string(b) + "[][5] = " + plat::ToUtf8(blocks[b]) + "\n";
    std::string log;
    EXPECT_TRUE(avrrun::CompileOnly(source, log)) << log;

    // Only hexadecimal pairs reach the C: a placeholder or other text in a custom font is 00.
    std::wstring custom = glcd::DefaultFont();
    // The ten characters replace the first glyph's digits and are read as five pairs: %m, %x, "},
    // ZZ and 3e. Only the last is hexadecimal, so the line becomes four 0x00 and 0x3e, with its
    // lower case kept.
    custom.replace(0, 10, L"%m%x\"}ZZ3e");
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"prop_sCustomFont", custom);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"prop_bCustomFont", true);
    const std::wstring code = c.MacroCodeOverride(L"%m");
    EXPECT_EQ(code.substr(0, code.find(L"      //")), L"{\n    0x00 , 0x00 , 0x00 , 0x00 , 0x3e , ");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlcdControlTest, TheDrawingMacrosOnThePixelBuffer) {
    glcd::Pixels p;
    p.LoadGlyphs(glcd::DefaultFont());
    p.SetBoard(0);
    p.fore = 255;
    // Passes only if exactly the given pixels have the foreground 255: each one is looked up, and
    // the count over columns and rows 0 to 10 rules out extras. A point listed twice would make it
    // fail, and pixels beyond 10 are not seen.
    auto lit = [&p](std::initializer_list<std::pair<int, int>> points) {
        int count = 0;
        for (int y = 0; y <= 10; ++y)
            for (int x = 0; x <= 10; ++x) count += p.At(x, y) == 255;
        for (auto [x, y] : points)
            if (p.At(x, y) != 255) return false;
        return count == static_cast<int>(points.size());
    };
    // Halfway points are pinned in both directions. Here x = 2 lies at 1.5 and takes row 2; in the
    // next line x = 1 lies at 0.5 and stays on row 0. Rounding halves always up or always down
    // would break one of the two.
    p.Line(0, 0, 4, 3);
    EXPECT_TRUE(lit({{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}}));
    p.Clear();
    p.Line(0, 0, 2, 1);
    EXPECT_TRUE(lit({{0, 0}, {1, 0}, {2, 1}}));
    p.Clear();
    p.Line(0, 0, 1, 3);
    EXPECT_TRUE(lit({{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
    p.Clear();
    p.Line(4, 4, 4, 4);
    EXPECT_TRUE(lit({{4, 4}}));
    // A box with both flags clear: the edges and a cleared inside; a reversed filled box
    // draws nothing; its outline only the two vertical edges.
    p.back = 7;
    p.Clear();
    p.Box(0, 0, 2, 2, false, false);
    EXPECT_TRUE(lit({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(p.At(1, 1), 7);
    p.Clear();
    p.Box(10, 1, 5, 3, false, true);
    EXPECT_TRUE(lit({}));
    // The buffer is not cleared first, since the filled box before it must have left it empty. The
    // last flag selects filling.
    p.Box(10, 1, 5, 3, true, false);
    EXPECT_TRUE(lit({{10, 1}, {10, 2}, {10, 3}, {5, 1}, {5, 2}, {5, 3}}));
    // "AB" at scale 0: two 6 x 8 cells, each with a clear sixth column; scale 2 doubles both.
    for (auto [scale, width, height] : {std::tuple{0, 6, 8}, {2, 12, 16}, {1, 12, 8}, {3, 6, 16}}) {
        // Bit 0 of the scale doubles the width and bit 1 the height, so 1 gives 12 x 8 cells and 2
        // gives 12 x 16, as the 2 in the print calls does below.
        p.Clear();
        p.DrawText({'A', 'B'}, 0, 0, scale, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x < 2 * width && y < height;
                if (!inside) {
                    EXPECT_EQ(p.At(x, y), 7) << scale << " " << x << "," << y;
                }
            }
        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(p.At(width - 1, y), 7) << "gap column, scale " << scale;
        }
        // The row works out as 6 at height 8 and 12 at height 16, both glyph row 6, the lowest one
        // lit in 7E.
        EXPECT_EQ(p.At(0, height - 2 * (height / 8)), 255) << "A's left column, scale " << scale;
    }
    // Transparent text keeps what lay under it; a code outside 32..126 draws a space.
    p.Clear();
    p.Set(5, 0, 99);
    // Code 200 is drawn as a space in the first cell, whose sixth column is x = 5. With the flag
    // at 1 the 99 there survives; opaque text would have set it to the background.
    p.DrawText({200, 'A'}, 0, 0, 0, 1);
    EXPECT_EQ(p.At(5, 0), 99);
    EXPECT_EQ(p.At(0, 0), 7);
    // The code packs three bits of red, three of green and two of blue: 1 * 32 + 2 * 4 + 3 = 43.
    EXPECT_EQ(glcd::CodeOfLevels(1, 2, 3), 43);
    // Levels too high are limited, not masked: 7 * 32 + 3 * 4 + 3 would not reach 255, but 7 * 32
    // + 7 * 4 + 3 does, while masking 9 would leave 37.
    EXPECT_EQ(glcd::CodeOfLevels(9, 9, 9), 255);
    EXPECT_EQ(glcd::ColourOfCode(glcd::kBlank), RGB(36, 36, 85));
}

TEST_F(GlcdControlTest, MacrosDrawAndThePictureShowsEachPixel) {
    for (int board = 0; board < glcd::kBoards; ++board) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        Put(o.Get(), L"prop_iBoardType", static_cast<std::int16_t>(board));
        // Code 3 is full blue without red or green.
        Put(o.Get(), L"prop_iBackColour", 3);
        // Each board's highest column and row, and whether a coordinate takes two bytes.
        static constexpr struct {
            int maxX, maxY;
            bool wide;
        } kBoardsSeen[] = {{129, 129, false}, {127, 127, false}, {131, 175, false}, {128, 128, false},
                           {240, 320, true},  {640, 480, true},  {176, 220, false}};
        static_assert(std::size(kBoardsSeen) == glcd::kBoards);
        const int maxX = kBoardsSeen[board].maxX, maxY = kBoardsSeen[board].maxY;
        const bool wide = kBoardsSeen[board].wide;
        // Coordinates go in as one byte each, or on wide boards as two with the high byte first: x
        // = 320 becomes 1, 64.
        auto xy = [wide](int x, int y) {
            if (!wide) return std::vector<BYTE>{static_cast<BYTE>(x), static_cast<BYTE>(y)};
            return std::vector<BYTE>{static_cast<BYTE>(x >> 8), static_cast<BYTE>(x), static_cast<BYTE>(y >> 8),
                                     static_cast<BYTE>(y)};
        };
        // A new board's screen is blank.
        EXPECT_EQ(Extent(o.Get()).cx, maxX + 1 + 16) << board;
        EXPECT_EQ(Extent(o.Get()).cy, maxY + 1 + 28) << board;
        EXPECT_EQ(ColourAt(*Render(o.Get()), 8 + maxX, 20 + maxY), RGB(36, 36, 85)) << board;
        c.StartSimulation();
        EXPECT_EQ(c.SimMacroCall(Start, {}).result, 0);
        EXPECT_TRUE(Redraw(c));
        // White on blue: a point, and "-1" at double size from the number 255, 255.
        c.SimMacroCall(Fore, {9, 9, 9});
        // Choosing a colour changes no pixel, so no redraw is due.
        EXPECT_FALSE(Redraw(c));
        std::vector<BYTE> plot = xy(maxX, maxY);
        c.SimMacroCall(Plot, plot);
        // One column past the edge is ignored, so the expected picture below has no counterpart
        // for this call.
        c.SimMacroCall(Plot, xy(maxX + 1, 0));
        EXPECT_TRUE(Redraw(c));
        // The number is a signed 16-bit value, so 255, 255 is read as -1. The position, scale 2
        // and a clear transparent flag follow.
        std::vector<BYTE> number{255, 255};
        for (BYTE b : xy(0, 0)) number.push_back(b);
        number.insert(number.end(), {2, 0});
        c.SimMacroCall(PrintNumber, number);
        std::vector<BYTE> tail = xy(30, 20);
        tail.insert(tail.end(), {0, 0});
        // 65 characters: the first 64 are drawn, the call does not fail.
        c.SimMacroCall(Print, Text(std::string(65, 'I'), tail));
        c.Refresh();
        const auto picture = Render(o.Get());
        glcd::Pixels expected;
        expected.LoadGlyphs(glcd::DefaultFont());
        expected.SetBoard(board);
        // The background has to be set before Clear, which fills the buffer with it. The drawing
        // then follows the order of the macro calls, so that overlaps come out alike.
        expected.back = 3;
        expected.Clear();
        expected.fore = 255;
        expected.Set(maxX, maxY, 255);
        expected.DrawText({'-', '1'}, 0, 0, 2, 0);
        expected.DrawText(std::vector<int>(64, 'I'), 30, 20, 0, 0);
        int wrong = 0;
        // Mismatches are counted, not reported one by one: board 5 alone has 641 x 481 pixels.
        for (int y = 0; y <= maxY; ++y)
            for (int x = 0; x <= maxX; ++x)
                wrong += ColourAt(*picture, 8 + x, 20 + y) != glcd::ColourOfCode(expected.At(x, y));
        EXPECT_EQ(wrong, 0) << "board " << board;
        EXPECT_EQ(ColourAt(*picture, 8 + maxX, 20 + maxY), RGB(255, 255, 255));
    }
    // At double size each pixel is 2 x 2.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    Put(o.Get(), L"prop_iSimSize", 1);
    EXPECT_EQ(Extent(o.Get()).cx, 2 * 130 + 16);
    c.SimMacroCall(Start, {});
    c.SimMacroCall(Fore, {7, 0, 0});
    // A line with equal ends is the single point (3, 4), shown at columns 6 and 7 and rows 8 and
    // 9. The neighbours at columns 5 and 8 must keep the default background.
    c.SimMacroCall(Line, {3, 4, 3, 4});
    const auto picture = Render(o.Get());
    for (auto [x, y] : {std::pair{6, 8}, {7, 8}, {6, 9}, {7, 9}})
        EXPECT_EQ(ColourAt(*picture, 8 + x, 20 + y), RGB(255, 0, 0));
    EXPECT_EQ(ColourAt(*picture, 8 + 8, 20 + 8), glcd::ColourOfCode(252));
    EXPECT_EQ(ColourAt(*picture, 8 + 5, 20 + 8), glcd::ColourOfCode(252));
    // Ids past the table do nothing and leave the result.
    LONG result = 5, cycles = 0;
    ComVariant affected, none = ComVariant::Array(VT_UI1, plat::MakeByteArray({}));
    // The call goes to the interface itself so that the preset 5 can be seen to survive. The
    // eleven macros have ids 0 to 10.
    ASSERT_EQ(c.Get()->SimMacroCall(11, none, &result, &affected, &cycles), S_OK);
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlcdControlTest, TheBagKeepsTheSettingsAndThePins) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    Put(o.Get(), L"prop_iBoardType", 5);
    Put(o.Get(), L"prop_iForeColour", 28);
    Put(o.Get(), L"prop_iSimSize", 1);
    // Index 4 is RESET on board 5. The connection is made after the board is chosen, because a
    // board change reorders the pins.
    c.PutPort(4, 2);
    c.PutBit(4, 7);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> back = Create();
    Control(back.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr b(back.Get());
    EXPECT_EQ(Get(back.Get(), L"prop_iBoardType"), 5);
    EXPECT_EQ(Get(back.Get(), L"prop_iForeColour"), 28);
    // No target is set on the second control, so loading the bag alone has to bring back the six
    // pins.
    EXPECT_EQ(b.PinCount(), 6);
    EXPECT_EQ(b.PinName(4), L"RESET");
    EXPECT_EQ(b.GetPort(4), 2);
    EXPECT_EQ(b.GetBit(4), 7);
    EXPECT_EQ(Extent(back.Get()).cx, 2 * 641 + 16);
    // Damaged or missing values: the board as 0, the simulation size as Double.
    plat::ComPtr<plat::PropertyBag> damaged = plat::PropertyBag::Create();
    ComVariant board = ComVariant::Long(9);
    plat::ComBstr key(L"prop_iBoardType");
    ASSERT_EQ(damaged->Write(key.Get(), &board), S_OK);
    plat::ComPtr<IUnknown> d = Create();
    Control(d.Get())->LoadFromBag(damaged.Get());
    EXPECT_EQ(Get(d.Get(), L"prop_iBoardType"), 0);
    // A missing size loads as 1, although a newly created control draws at single size.
    EXPECT_EQ(Get(d.Get(), L"prop_iSimSize"), 1);
    EXPECT_EQ(Get(d.Get(), L"prop_iHW_Channel"), 1);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(d.Get()).Get(), L"prop_sCustomFont"), glcd::DefaultFont());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlcdControlTest, EveryBoardsCodeCompilesForTheChip) {
    for (int board = 0; board < glcd::kBoards; ++board) {
        for (std::int16_t software : {1, 0}) {
            plat::ComPtr<IUnknown> o = Create();
            IQuorvaneComponentV5Ptr c(o.Get());
            SetTarget(c);
            SetInstance(c, 1);
            Put(o.Get(), L"prop_iBoardType", static_cast<std::int16_t>(board));
            Put(o.Get(), L"prop_bSW", software);
            for (LONG i = 0; i < c.PinCount(); ++i) {
                c.PutPort(i, 1);
                // Each pin gets a real bit, because an unconnected one would put -1 into the
                // generated code.
                c.PutBit(i, c.DesiredBit(i));
            }
            std::string calls;
            // Each of the eleven macros is called once. PRINT takes the array's size, 4, right
            // after the text, ahead of x and y.
            for (const char* call :
                 {"START();", "CLEAR();", "PRINT(text, 4, 3, 4, 2, 0);", "PRINT_NUMBER(-123, 1, 2, 0, 1);",
                  "PLOT(5, 6);", "LINE(0, 0, 20, 7);", "BOX(1, 2, 30, 40, 0, 1);", "SET_FORE_COLOUR(1, 2, 3);",
                  "SET_BACK_COLOUR(7, 7, 3);", "SEND_COMMAND(0x29);", "SEND_DATA(1);"})
                calls += std::string("\tQVD_G1_") + call + "\n";
            const std::string source = avrrun::IncludeLines() + controlcode::ComponentProgram(c, L"G1") +
                                       "static KT_CHAR text[4] = \"Abc\";\nint main(void)\n{\n" + calls +
                                       "\treturn 0;\n}\n";
            // The SPI channel by both names of its registers (SPCR, and SPCR0 of the 324P).
            for (const char* mcu : {"atmega328p", "atmega324p"}) {
                std::string log;
                // Expecting without asserting lets all 28 combinations of board, mode and chip
                // report their own compiler log.
                EXPECT_TRUE(avrrun::CompileOnly(source, log, mcu))
                    << mcu << " board " << board << " software " << software << "\n"
                    << log;
            }
        }
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

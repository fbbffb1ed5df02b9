// Styled text blocks: shared font sets released in any order, runs from plain and
// marked-up text, measuring with fixed cells, and drawing with line numbers, styles, an
// upward y axis and the clip box.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/TextBlock.h"
#include "editor/TextMetrics.h"
#include "platform/gfx/RecordingDC.h"

namespace {

// Compares addresses only and never reads through the pointer, so it can also be asked about a set
// that has already been destroyed.
bool Live(const FontSet* set) {
    const auto sets = FontSet::LiveSets();
    return std::find(sets.begin(), sets.end(), set) != sets.end();
}

TEST(FontSetTest, BlocksOfOneFaceAndSizeShareOneSet) {
    // Held by pointer so that one block can be destroyed in the middle of the test while the other
    // still holds the set.
    auto first = std::make_unique<TextBlock>();
    auto second = std::make_unique<TextBlock>();
    const FontSet* set = first->GetFontSet();
    ASSERT_EQ(set, second->GetFontSet());
    EXPECT_EQ(set->GetFace(), L"Courier New");
    EXPECT_EQ(set->GetSize(), 100);
    EXPECT_TRUE(set->IsFixedPitch());
    // The counts are compared with this starting value, not with fixed numbers, so other holders
    // of the same set do not upset the test.
    const int refs = set->GetRefCount();
    first.reset();
    EXPECT_TRUE(Live(set));
    EXPECT_EQ(set->GetRefCount(), refs - 1);
    // A copy holds its own reference.
    TextBlock copy(*second);
    EXPECT_EQ(copy.GetFontSet(), set);
    EXPECT_EQ(set->GetRefCount(), refs);
    // The face is compared with case.
    copy.SetFontFace(L"courier new", 100);
    EXPECT_NE(copy.GetFontSet(), set);
    EXPECT_EQ(copy.GetFontSet()->GetFace(), L"courier new");
}

TEST(FontSetTest, SetsMadeBetweenOthersGoInAnyOrder) {
    const std::vector<std::wstring> faces{L"Face A", L"Face B", L"Face C"};
    // Each row gives the order in which the blocks go, as indexes into faces. With the newest set
    // at the front of the live list, 0 is the last of the three, 1 the middle one and 2 the first,
    // so the rows begin the removal at each of these places.
    const std::vector<std::vector<int>> orders{{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders) {
        std::vector<std::unique_ptr<TextBlock>> blocks;
        std::vector<const FontSet*> sets;
        for (const auto& face : faces) {
            blocks.push_back(std::make_unique<TextBlock>());
            blocks.back()->SetFontFace(face, 90);
            sets.push_back(blocks.back()->GetFontSet());
        }
        // Newest first.
        const auto live = FontSet::LiveSets();
        // Sets made elsewhere may be live too, so only the three at the front are looked at.
        ASSERT_GE(live.size(), 3u);
        EXPECT_EQ(live[0], sets[2]);
        EXPECT_EQ(live[1], sets[1]);
        EXPECT_EQ(live[2], sets[0]);
        for (std::size_t i = 0; i < order.size(); ++i) {
            blocks[static_cast<std::size_t>(order[i])].reset();
            // After step i the sets at positions 0 to i of the order are gone and the later ones
            // remain. For {1, 0, 2} at i = 0, sets[1] is gone while sets[0] and sets[2] live. No
            // set is made inside this loop, so a released address cannot come back as a new set
            // and look live.
            for (std::size_t j = 0; j < order.size(); ++j)
                EXPECT_EQ(Live(sets[static_cast<std::size_t>(order[j])]), j > i);
        }
        // Asked for again, a set is made anew.
        TextBlock again;
        again.SetFontFace(faces[0], 90);
        // One reference means that this block is the only holder.
        EXPECT_EQ(again.GetFontSet()->GetRefCount(), 1);
    }
}

TEST(FontSetTest, SizeFromAnExistingFont) {
    struct Case {
        LONG height;
        // The size is height * 720 / 96: -16 gives -120, and -13 gives -97.5, which is expected as
        // -98, rounded away from zero. Height 0 does not give size 0 but 100.
        int size;
    };
    // Tenths of a point at 96 pixels an inch; a negative height gives a negative size.
    for (const Case c : {Case{-16, -120}, Case{16, 120}, Case{0, 100}, Case{-13, -98}}) {
        plat::LogFont lf;
        lf.lfHeight = c.height;
        lf.lfFaceName = L"Tahoma";
        plat::Font font(lf);
        TextBlock block;
        block.SetFont(&font);
        EXPECT_EQ(block.GetFontSet()->GetSize(), c.size) << c.height;
        EXPECT_EQ(block.GetFontSet()->GetFace(), L"Tahoma");
    }
    TextBlock block;
    const FontSet* before = block.GetFontSet();
    // A null font leaves the block with the set it had.
    block.SetFont(nullptr);
    EXPECT_EQ(block.GetFontSet(), before);
}

// The parts of a run that the tests compare as a whole; colour and position are left out and
// checked separately.
struct Piece {
    std::wstring text;
    int style;
    bool endsLine;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> Runs(const TextBlock& block) {
    std::vector<Piece> out;
    for (const TextRun& r : block.GetRuns()) out.push_back({r.text, r.style, r.endsLine});
    return out;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Piece. Each wide character is narrowed to one char, which keeps ASCII text
// readable but not other text.
void PrintTo(const Piece& r, std::ostream* os) {
    *os << "{'" << std::string(r.text.begin(), r.text.end()) << "', " << r.style << (r.endsLine ? ", ends" : "") << "}";
}

TEST(TextBlockTest, PlainTextRuns) {
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<Piece> runs;
        // Counts line feeds, not visible lines: "a\r\n\tb" gives 1, because the open line holding
        // "b" is not counted.
        int lines;
    };
    const std::vector<Case> cases{
        {"cr, lf and tab", L"a\r\n\tb", {{L"a", 0, true}, {L"    b", 0, false}}, 1},
        {"two line feeds", L"\n\n", {{L"", 0, true}, {L"", 0, true}}, 2},
        {"empty", L"", {}, 0},
        {"a lone carriage return", L"\r", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBlock block;
        block.AddText(0x12345678, 3, c.text);
        // The zeros in the table are only placeholders; the text is added with style 3, so each
        // expected run takes that style.
        std::vector<Piece> expected = c.runs;
        for (Piece& r : expected) r.style = 3;
        EXPECT_EQ(Runs(block), expected);
        EXPECT_EQ(block.GetLineCount(), c.lines);
        for (const TextRun& r : block.GetRuns()) EXPECT_EQ(r.colour, 0x345678u);  // top byte cleared
    }
    // An open line goes on with the next text.
    TextBlock block;
    block.AddText(0, 0, L"ab");
    block.AddText(0xFF, 1, L"cd\nef");
    EXPECT_EQ(Runs(block), (std::vector<Piece>{{L"ab", 0, false}, {L"cd", 1, true}, {L"ef", 1, false}}));
    EXPECT_EQ(block.GetLineCount(), 1);
    block.Clear();
    EXPECT_TRUE(block.GetRuns().empty());
    EXPECT_EQ(block.GetLineCount(), 0);
}

TEST(TextBlockTest, Markup) {
    struct Case {
        std::wstring text;
        std::vector<Piece> runs;
    };
    // The style is a sum of bits: bold 1, italic 2, underline 4, so [b][i] gives 3. Closing bold
    // also ends an italic opened inside it, hence style 0 for "q". An unknown tag stays as text, a
    // closing tag without its opening vanishes, and a bracket that is never closed drops the rest
    // of the text.
    const std::vector<Case> cases{
        {L"x[b]y[/b]z", {{L"x", 0, false}, {L"y", 1, false}, {L"z", 0, false}}},
        {L"x[B]y[/b]z", {{L"x", 0, false}, {L"y", 1, false}, {L"z", 0, false}}},
        {L"[b][i]p[/b]q", {{L"p", 3, false}, {L"q", 0, false}}},
        {L"[u]under[/U]", {{L"under", 4, false}}},
        {L"a[x]b", {{L"a[x]b", 0, false}}},
        {L"a[/u]b", {{L"ab", 0, false}}},
        {L"a[b", {{L"a", 0, false}}},
        {L"a[[b]c", {{L"a[", 0, false}, {L"c", 1, false}}},
        {L"[b]one\ntwo[/b]", {{L"one", 1, true}, {L"two", 1, false}}},
        // A second bold opening changes nothing; its closing ends only itself.
        {L"[b]x[b]y[/b]z", {{L"xy", 1, false}, {L"z", 1, false}}},
    };
    for (const Case& c : cases) {
        TextBlock block;
        block.AddMarkupText(c.text);
        EXPECT_EQ(Runs(block), c.runs) << std::string(c.text.begin(), c.text.end());
    }
}

class DrawTest : public ::testing::Test {
protected:
    DrawTest() : dc(800, 600) {
        block.SetMetrics(&cells);
        // Left off so that the recorder holds drawing calls without the state changes around them;
        // a test that wants those turns them on again.
        dc.Recorder().RecordStateChanges(false);
    }
    // Returns copies, so a result stays usable after the recorder is cleared.
    std::vector<plat::RecordedCall> Calls(const std::string& name) const {
        std::vector<plat::RecordedCall> out;
        for (const auto& c : dc.Calls())
            if (c.name == name) out.push_back(c);
        return out;
    }
    // Declared before the block that is given its address, so it is destroyed after the block.
    FixedCellMetrics cells{8, 16};
    TextBlock block;
    plat::RecordingDC dc;
};

TEST_F(DrawTest, MeasuresWithFixedCellsAndMargins) {
    block.AddText(0, 0, L"abc\nlonger line\n\nx");
    block.SetMargin(0, 5);
    block.SetMargin(1, 40);
    block.SetMargin(2, 3);
    block.SetMargin(7, 99);  // ignored
    const SIZE all = block.GetExtent(dc);
    // The margins 5 + 40 + 3 make 48, and the widest line has 11 cells of 8. The height counts
    // four lines, including the empty one and the open last one.
    EXPECT_EQ(all.cx, 48 + 11 * 8);
    EXPECT_EQ(all.cy, 4 * 16);
    EXPECT_EQ(block.GetMeasuredLineHeight(), 16);
    EXPECT_EQ(block.GetRuns()[1].x, 48);
    EXPECT_EQ(block.GetRuns()[1].y, 16);
    const SIZE first = block.GetLinesExtent(0, 1);
    EXPECT_EQ(first.cx, 48 + 3 * 8);
    EXPECT_EQ(first.cy, 16);
    const SIZE lastTwo = block.GetLinesExtent(2, -1);
    EXPECT_EQ(lastTwo.cx, 48 + 8);
    EXPECT_EQ(lastTwo.cy, 32);
    EXPECT_EQ(block.GetLineHeight(dc), 16);
}

TEST_F(DrawTest, LineNumbersStylesAndColours) {
    block.SetMargin(1, 40);
    block.AddText(0xFF, 0, L"one\n");
    block.AddText(0xFF00, 9, L"two");  // style 9 is font 1: bold
    // Unusual values, so that a Draw that failed to restore the DC would show up below.
    dc.SetTextColor(0x123456);
    dc.SetBkMode(plat::OPAQUE);
    const plat::Font* font = &dc.GetFont();
    block.Draw(dc, 10, 20, 0, -1);
    const auto numbers = Calls("DrawText");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].text, L"    1  ");
    EXPECT_EQ(numbers[1].text, L"    2  ");
    EXPECT_EQ(numbers[0].args[0], 10);
    EXPECT_EQ(numbers[1].args[1], 36);
    const auto lines = Calls("TextLine");
    // Each line number leaves a TextLine record as well as its DrawText, so numbers and text
    // alternate: the text is at indexes 1 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].detail.find("#303030"), std::string::npos);
    EXPECT_EQ(lines[1].text, L"one");
    EXPECT_EQ(lines[1].args[0], 50);
    // Colours are recorded as the hex of the whole value, with red in the low byte, so 0xFF reads
    // #0000ff.
    EXPECT_NE(lines[1].detail.find("#0000ff"), std::string::npos);
    EXPECT_EQ(lines[3].text, L"two");
    EXPECT_NE(lines[3].detail.find("#00ff00"), std::string::npos);
    // The DC gets back what it had.
    EXPECT_EQ(&dc.GetFont(), font);
    EXPECT_EQ(dc.GetTextColor(), 0x123456u);
    EXPECT_EQ(dc.GetBkMode(), plat::OPAQUE);
}

TEST_F(DrawTest, StyleBitsChooseTheFont) {
    // The low three bits choose the font: 9 & 7 is 1, plain bold, while 6 is 2 + 4, italic and
    // underlined without bold.
    block.AddText(0, 9, L"bold");
    block.AddText(0, 6, L"italic underlined");
    dc.Recorder().RecordStateChanges(true);
    block.Draw(dc, 0, 0, 0, -1);
    // The runs drew with the set's fonts 1 and 6.
    EXPECT_EQ(block.GetFontSet()->GetFont(9).GetLogFont().lfWeight, plat::FW_BOLD);
    EXPECT_EQ(block.GetFontSet()->GetFont(1).GetLogFont().lfItalic, 0);
    EXPECT_EQ(block.GetFontSet()->GetFont(6).GetLogFont().lfItalic, 1);
    EXPECT_EQ(block.GetFontSet()->GetFont(6).GetLogFont().lfUnderline, 1);
    EXPECT_EQ(block.GetFontSet()->GetFont(6).GetLogFont().lfWeight, plat::FW_NORMAL);
    const auto lines = Calls("TextLine");
    ASSERT_EQ(lines.size(), 2u);
    // One line: the second run follows the first by its cells.
    EXPECT_EQ(lines[1].args[0], lines[0].args[0] + 4 * 8);
}

TEST_F(DrawTest, UpwardYAndTheClipBox) {
    for (int i = 0; i < 10; ++i) block.AddText(0, 0, L"line " + std::to_wstring(i) + L"\n");
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    // The negative extent turns the y axis upward: logical -100 is recorded as device 100, and
    // later lines go further down.
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(0, 0);
    // Logical y from 0 down to -600; the block starts at y = -100.
    block.Draw(dc, 0, -100, 0, -1);
    auto lines = Calls("TextLine");
    ASSERT_EQ(lines.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].args[1], 100 + 16 * i);
    // Only the lines that meet the clip box are drawn.
    dc.Recorder().Clear();
    dc.IntersectClipRect(RECT{0, -140, 800, -170});
    block.Draw(dc, 0, -100, 0, -1);
    lines = Calls("TextLine");
    // Lines 2 (-132 .. -148) to 4 (-164 .. -180) meet -140 .. -170.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, L"line 2");
    // A line cut by the clip box is still drawn from its own top, 132, not from the box's edge at
    // 140.
    EXPECT_EQ(lines[0].args[1], 132);
    EXPECT_EQ(lines[2].text, L"line 4");
    // An end line stops earlier.
    dc.SelectClipRect(nullptr);
    dc.Recorder().Clear();
    block.Draw(dc, 0, -100, 0, 3);
    EXPECT_EQ(Calls("TextLine").size(), 3u);
}

}  // namespace

// Geometry of each drawing command on the recording back end (identity mapping, so the
// recorded device coordinates are the skin's own), and the DC state object.
#include <gtest/gtest.h>

#include "editor/DCState.h"
#include "editor/Render.h"
#include "platform/gfx/RecordingDC.h"

namespace {

using Args = std::vector<int>;

class SkinCommands : public ::testing::Test {
protected:
    // Draws the icon "i" of a skin whose icon holds the given elements.
    const std::vector<plat::RecordedCall>& Draw(const std::wstring& body, POINT origin = {}) {
        EXPECT_TRUE(r.LoadText(L"<root><icon name=\"i\">" + body + L"</icon></root>"));
        dc.Recorder().Clear();
        EXPECT_TRUE(r.DrawIcon(L"i", L"", origin, &dc));
        return dc.Calls();
    }
    Render r;
    plat::RecordingDC dc;
};

TEST_F(SkinCommands, LinesContinueFromTheCurrentPoint) {
    auto& calls = Draw(
        LR"(<line x0="0" y0="0" x1="10" y1="20"/><line x1="30"/>
                          <block><var name="x0" value="5"/><line x1="7" y1="8"/></block>)");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (Args{0, 0, 10, 20}));
    EXPECT_EQ(calls[1].args, (Args{10, 20, 30, 20}));  // y1 defaults to the current point
    EXPECT_EQ(calls[2].args, (Args{5, 20, 7, 8}));     // a "var" named x0 supplies the start
    EXPECT_EQ(r.GetCurrentPoint(), (POINT{7, 8}));
    // The current point survives between draw calls.
    auto& next = Draw(L"<line x1=\"1\" y1=\"1\"/>");
    EXPECT_EQ(next[0].args, (Args{7, 8, 1, 1}));
}

TEST_F(SkinCommands, LinesAndOffsets) {
    auto& calls = Draw(
        LR"(<var name="H" value="100"/><block x="100" y="1000"><lines x0="0" y0="0" x1="50" y1="0" y0i="-H/4" y1i="-H/4" count="3"/></block>)",
        POINT{1, 2});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (Args{101, 1002, 151, 1002}));
    EXPECT_EQ(calls[2].args, (Args{101, 952, 151, 952}));
    EXPECT_EQ(r.GetCurrentPoint(), (POINT{50, -75}));  // one step below the last line, no offset
}

TEST_F(SkinCommands, StarCornersAlternate) {
    auto& calls = Draw(L"<star x0=\"-10\" y0=\"50\" x1=\"-40\" y1=\"20\" points=\"5\" size=\"9\"/>");
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].args, (Args{-25, 50, -28, 39}));  // top centre, then an inner corner
    EXPECT_EQ(calls[1].args, (Args{-28, 39, -39, 39}));  // outer radius 15 left of centre -25
    EXPECT_NEAR(calls[9].args[2], -25, 1);               // back at its start (truncated)
    EXPECT_EQ(calls[9].args[3], 50);
    auto& few = Draw(L"<star x0=\"0\" y0=\"10\" x1=\"10\" y1=\"0\" points=\"1\"/>");
    EXPECT_EQ(few.size(), 4u);  // held to 2 points
}

TEST_F(SkinCommands, SineWavesAlternateAndNegativeWavesFlip) {
    auto& calls = Draw(L"<sine x0=\"0\" y0=\"0\" x1=\"100\" y1=\"0\" waves=\"2\" size=\"10\"/>");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (Args{0, 0, 16, 10, 33, 10, 50, 0}));
    EXPECT_EQ(calls[1].args, (Args{50, 0, 66, -10, 83, -10, 100, 0}));
    auto& flipped = Draw(L"<sine x0=\"0\" y0=\"0\" x1=\"100\" y1=\"0\" waves=\"-2\" size=\"10\"/>");
    EXPECT_EQ(flipped[0].args, (Args{0, 0, 16, -10, 33, -10, 50, 0}));
    auto& tiny = Draw(L"<sine x0=\"0\" y0=\"0\" x1=\"1\" y1=\"0\" waves=\"4\" size=\"10\"/>");
    EXPECT_TRUE(tiny.empty());
    EXPECT_EQ(r.GetCurrentPoint(), (POINT{1, 0}));
}

TEST_F(SkinCommands, ShapesBezierArcAndAnchors) {
    auto& calls = Draw(
        LR"(<rectangle x0="1" y0="2" x1="3" y1="4"/>
        <roundrect x0="0" y0="0" x1="40" y1="-40" xr="5" yr="6"/>
        <ellipse x0="-5" y0="5" x1="5" y1="-5"/>
        <line x0="0" y0="0" x1="10" y1="0"/>
        <bezier x1="20" y2="5" x3="30" y3="-5"/>
        <arc bx0="0" by0="0" bx1="10" by1="-10" x0="10" y0="-5" x1="5" y1="0"/>
        <anchor name="in" x="0" y="0"/>)");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].args, (Args{1, 2, 3, 4}));
    EXPECT_EQ(calls[1].args, (Args{0, -40, 40, 0, 5, 6}));
    EXPECT_EQ(calls[2].args, (Args{-5, -5, 5, 5}));
    EXPECT_EQ(calls[4].args, (Args{10, 0, 20, 0, 10, 5, 30, -5}));  // missing points take the current one
    EXPECT_EQ(calls[5].name, "Arc");
    EXPECT_EQ(r.GetCurrentPoint(), (POINT{5, 0}));
    r.SetDrawFlags(Render::kAnchors, Render::kAnchors);
    dc.Recorder().Clear();
    r.DrawIcon(L"i", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Calls().back().args, (Args{-8, -8, 8, 8}));
}

TEST_F(SkinCommands, FillsAndBlocksSelectTheirPenAndBrush) {
    auto& calls = Draw(
        LR"(<fill back="0x0000FF" fore="0xFF0000" pen="3" pattern="1"><line x0="0" y0="0" x1="1" y1="1"/></fill>
        <fill fore="-1"><rectangle x0="0" y0="0" x1="1" y1="1"/></fill>
        <block pen="2"><rectangle x0="0" y0="0" x1="1" y1="1"/></block>
        <block back="-1" pattern="2"><rectangle x0="0" y0="0" x1="1" y1="1"/></block>)");
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[0].name, "BeginPath");
    EXPECT_EQ(calls[1].detail, "path");
    EXPECT_EQ(calls[2].name, "CloseFigure");
    EXPECT_EQ(calls[4].ToString(), "StrokeAndFillPath() [pen solid 3 #ff0000; brush hatch 5 #0000ff]");
    EXPECT_EQ(calls[9].detail, "pen null; brush solid #ffffff");
    EXPECT_EQ(calls[10].detail, "pen solid 2 #000000; brush solid #ffffff");  // a block's missing fore is 0
    EXPECT_EQ(calls[11].detail, "pen solid 1 #000000; brush null");
}

TEST_F(SkinCommands, TextBoxes) {
    const int lineHeight = dc.GetTextExtent(L"ABC").cy;
    // Bounded in x without y: word ellipsis, centred in the box.
    auto& bounded = Draw(L"<text x0=\"0\" y0=\"0\" x1=\"100\" string=\"'[b]word[/b]'\" xalign=\"1\"/>");
    ASSERT_GE(bounded.size(), 2u);
    EXPECT_EQ(bounded[0].text, L"word");
    EXPECT_EQ(bounded[0].detail, "format 0x40841");  // centre, word ellipsis, expand tabs, no prefix
    EXPECT_EQ(bounded[0].args, (Args{0, -lineHeight, 100, 0}));
    // Unbounded: the box is the text's width, centred on x0 and moved up for yalign.
    auto& centred =
        Draw(L"<var name=\"if\" value=\"Yes\"/><text x0=\"50\" y0=\"0\" string=\"if\" xalign=\"1\" yalign=\"1\"/>");
    const int width = dc.GetTextExtent(L"Yes").cx;
    EXPECT_EQ(centred[0].text, L"Yes");
    EXPECT_EQ(centred[0].detail, "format 0x941");
    EXPECT_EQ(centred[0].args[0], 50 - width / 2);
    EXPECT_EQ(centred[0].args[2], 50 - width / 2 + width);
    // Two lines high keeps three of four lines.
    auto& cut = Draw(L"<text x0=\"0\" y0=\"0\" x1=\"500\" y1=\"" + std::to_wstring(-2 * lineHeight) +
                     L"\" string=\"'one\ntwo\nthree\nfour'\"/>");
    EXPECT_EQ(cut[0].text, L"one\ntwo\nthree");
    // Word wrap breaks at spaces; a single long word stays whole.
    auto& wrapped = Draw(L"<text x0=\"0\" y0=\"0\" x1=\"" + std::to_wstring(dc.GetTextExtent(L"aaa bbb").cx + 1) +
                         L"\" string=\"'aaa bbb ccc dddddddddddddd'\" wrap=\"1\"/>");
    EXPECT_EQ(wrapped[0].text, L"aaa bbb\nccc\ndddddddddddddd");
    // Texts need the text flag; bound 0 lifts both bounds.
    r.SetDrawFlags(0, Render::kText);
    EXPECT_TRUE(Draw(L"<text x0=\"0\" y0=\"0\" string=\"'x'\"/>").empty());
    r.SetDrawFlags(Render::kText, Render::kText);
    auto& unbound = Draw(L"<text x0=\"0\" y0=\"0\" x1=\"5\" y1=\"-1\" bound=\"0\" string=\"'long text'\"/>");
    EXPECT_EQ(unbound[0].detail, "format 0x40840");
    EXPECT_EQ(unbound[0].args[2], dc.GetTextExtent(L"long text").cx);
}

TEST_F(SkinCommands, StyledTextsDrawThroughTheirBlock) {
    struct Block : TextBlock {
        std::vector<POINT>* seen;
        explicit Block(std::vector<POINT>* s) : seen(s) {}
        std::unique_ptr<TextBlock> Clone() const override { return std::make_unique<Block>(seen); }
        void Draw(plat::DC&, int x, int y, int first, int end) const override { seen->push_back({x, y}); }
    };
    std::vector<POINT> seen;
    r.LoadText(
        L"<root><icon name=\"i\"><styled name=\"'source'\" x0=\"X\" y0=\"Y\"/><styled name=\"'none'\"/></icon></root>");
    r.SetStyledText(L"source", Block(&seen));
    r.SetNumber(L"X", 4, 1);
    r.SetNumber(L"Y", -6, 1);
    r.SetDrawFlags(0, 0xF);  // no flag needed
    r.DrawIcon(L"i", L"", POINT{10, 10}, &dc);
    EXPECT_EQ(seen, (std::vector<POINT>{{14, 4}}));
}

TEST(DCStateTest, PutsBackWhatTheDCHadInOrder) {
    plat::RecordingDC dc;
    dc.Recorder().RecordStateChanges(true);
    {
        DCState state(&dc);
        plat::LogFont lf;
        lf.lfHeight = -20;
        state.SetFont(std::make_unique<plat::Font>(lf), plat::TRANSPARENT, plat::TA_BASELINE);
        state.SelectBrush(0xFF, 0);
        state.SelectBrush(0xFF00, 1);  // a second brush replaces the first
        state.SelectPen(2, 0xFF0000);
        state.SelectPen(1, -1);
        EXPECT_TRUE(dc.GetPen().IsNull());
        dc.Recorder().Clear();
    }
    std::vector<std::string> names;
    for (const auto& c : dc.Calls()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SelectFont", "SetBkMode", "SetTextAlign", "SelectPen", "SelectBrush"}));
    EXPECT_EQ(&dc.GetBrush(), &plat::Brush::WhiteBrush());  // the one before the first
    EXPECT_EQ(&dc.GetPen(), &plat::Pen::BlackPen());
    EXPECT_EQ(&dc.GetFont(), &plat::Font::DefaultFont());
    EXPECT_EQ(dc.GetBkMode(), plat::OPAQUE);
    EXPECT_EQ(dc.GetTextAlign(), 0u);
    DCState nothing(nullptr);
    nothing.SelectPen(1, 0);  // without a DC nothing happens
}

}  // namespace

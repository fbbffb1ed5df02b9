// Drawing and geometry of the panel items through the recording canvas: shape kinds, bevel
// styles, the line's hit test with its asymmetric tolerance, text fitting and font scaling,
// image aspect fitting, and the panel's background, picture and grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "common/TestSupport.h"
#include "components/host/CPanelBevel.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "platform/text/Text.h"

using paneltest::PanelTest;
using paneltest::TestOwner;

namespace {

// The drawing calls (not state changes) as text.
std::vector<std::string> Drawn(CPanelItem& item) {
    plat::RecordingDC dc;
    EXPECT_TRUE(item.Draw(dc) || dynamic_cast<CPanelImage*>(&item));
    std::vector<std::string> out;
    for (const auto& call : dc.Calls()) out.push_back(call.ToString());
    return out;
}

class PanelDrawTest : public PanelTest {};

TEST_F(PanelDrawTest, ShapeKindsDrawInTheRectangleOrItsShorterSquare) {
    struct Case {
        std::wstring kind;
        std::string call;
    };
    const std::string style = " [pen solid 1 #000000; brush solid #ffffff]";
    const Case cases[] = {
        {L"Circle", "Ellipse(10,20,50,60)" + style},
        {L"Square", "Rectangle(10,20,50,60)" + style},
        {L"Ellipse", "Ellipse(10,20,110,60)" + style},
        {L"Rectangle", "Rectangle(10,20,110,60)" + style},
        {L"Rounded rectangle", "RoundRect(10,20,110,60,50,50)" + style},
        {L"Rounded square", "RoundRect(10,20,50,60,50,50)" + style},
    };
    CPanelShape shape(nullptr, POINT{10, 20}, 100, 40);
    for (const Case& c : cases) {
        shape.SetShapeKind(c.kind, true);
        EXPECT_EQ(Drawn(shape), std::vector<std::string>{c.call}) << std::string(c.kind.begin(), c.kind.end());
    }
    // A kind of another language library draws nothing and is shown as stored.
    shape.SetShapeKind(L"Kreis", true);
    EXPECT_TRUE(Drawn(shape).empty());
    EXPECT_EQ(shape.FindProperty(kPropShapeKind)->GetText(), L"Kreis");
    // Hidden items draw nothing.
    shape.SetShapeKind(L"Circle", true);
    shape.SetHidden(true);
    EXPECT_TRUE(Drawn(shape).empty());
}

TEST_F(PanelDrawTest, ShapePenBrushAndColourNumbers) {
    CPanelShape shape(nullptr, POINT{0, 0}, 20, 20);
    EXPECT_EQ(shape.GetPen().lopnStyle, 0x11000u);
    EXPECT_EQ(shape.GetLineStyleText(), L"Solid");  // judged by the style bits
    shape.SetLineStyleText(L"Dashed", true);
    shape.SetLineWidth(0, true);  // a width of 0 is allowed
    shape.SetFillStyleText(L"None", true);
    EXPECT_EQ(shape.GetPen().lopnStyle, 1u);
    EXPECT_EQ(Drawn(shape), (std::vector<std::string>{"Rectangle(0,0,20,20) [pen dash 1 #000000; brush null]"}));

    LOGPEN dotted = shape.GetPen();
    dotted.lopnStyle = 2;
    shape.SetPen(dotted);
    EXPECT_EQ(shape.GetLineStyleText(), L"");
    shape.SetLineStyleText(L"Gestrichelt", true);  // not a style: the pen keeps its style
    EXPECT_EQ(shape.GetPen().lopnStyle, 2u);

    // Odd numbers address the line colour, even numbers the fill colour.
    shape.SetColour(1, RGB(1, 0, 0));
    shape.SetColour(3, RGB(2, 0, 0));
    shape.SetColour(0, RGB(0, 3, 0));
    shape.SetColour(-2, RGB(0, 4, 0));
    EXPECT_EQ(shape.GetLineColour(), RGB(2, 0, 0));
    EXPECT_EQ(shape.GetFillColour(), RGB(0, 4, 0));
    EXPECT_EQ(static_cast<CPanelColorProperty*>(shape.FindProperty(kPropShapeFillColour))->GetColor(), RGB(0, 4, 0));

    // Grid edits compare with the current value and mark the item modified.
    TestOwner owner;
    shape.SetOwnerWnd(&owner);
    shape.FindProperty(kPropShapeKind)->SetValueFromUser(std::wstring(L"Ellipse"));
    EXPECT_EQ(shape.GetShapeKind(), L"Ellipse");
    EXPECT_TRUE(shape.IsModified());
    EXPECT_EQ(owner.repaints, 1);
}

TEST_F(PanelDrawTest, BevelStylesDrawOnTheGrownRectangle) {
    const std::string dark = " [pen solid 1 #808080]", light = " [pen solid 1 #ffffff]";
    struct Case {
        std::wstring style;
        std::vector<std::string> calls;
    };
    // The item is (10, 10)-(30, 20); R is (9, 9)-(31, 21).
    const Case cases[] = {
        {L"Sunken",
         {"Line(9,9,9,21)" + dark, "Line(9,21,31,21)" + light, "Line(31,21,31,9)" + light, "Line(31,9,9,9)" + dark}},
        {L"Raised",
         {"Line(9,9,9,21)" + light, "Line(9,21,31,21)" + dark, "Line(31,21,31,9)" + dark, "Line(31,9,9,9)" + light}},
        {L"Frame",
         {"Rectangle(9,9,31,21) [pen solid 1 #808080; brush null]",
          "Rectangle(10,10,32,22) [pen solid 1 #ffffff; brush null]"}},
        {L"Top edge", {"Line(9,9,31,9)" + dark, "Line(10,10,32,10)" + light}},
        {L"Left edge", {"Line(9,9,9,21)" + dark, "Line(10,10,10,22)" + light}},
        {L"Versenkt", {}},
    };
    CPanelBevel bevel(nullptr, POINT{10, 10}, 20, 10);
    for (const Case& c : cases) {
        bevel.SetStyle(c.style);
        EXPECT_EQ(Drawn(bevel), c.calls) << std::string(c.style.begin(), c.style.end());
    }
    EXPECT_EQ(bevel.FindProperty(kPropBevelStyle)->GetText(), L"Versenkt");
    bevel.SetColour(1, RGB(1, 1, 1));
    bevel.SetColour(2, RGB(2, 2, 2));
    EXPECT_EQ(bevel.GetColour1(), RGB(1, 1, 1));
    EXPECT_EQ(bevel.GetColour2(), RGB(2, 2, 2));
}

TEST_F(PanelDrawTest, LineHitTestTolerance) {
    CPanelLine line(nullptr);
    struct Case {
        POINT start, end, p;
        bool hit;
    };
    const Case cases[] = {
        // Horizontal: from 8 above to 7 below, not beyond the ends but for the end squares.
        {{0, 100}, {100, 100}, {50, 92}, true},
        {{0, 100}, {100, 100}, {50, 91}, false},
        {{0, 100}, {100, 100}, {50, 107}, true},
        {{0, 100}, {100, 100}, {50, 108}, false},
        {{0, 100}, {100, 100}, {-2, 100}, true},  // the start's square
        {{0, 100}, {100, 100}, {-3, 100}, false},
        // The squares reach 2 pixels left of and above the point and 3 right of and below it.
        {{0, 100}, {100, 100}, {103, 103}, true},  // the end's square
        {{0, 100}, {100, 100}, {104, 100}, false},
        // Vertical: from 8 left to 7 right.
        {{50, 0}, {50, 100}, {42, 50}, true},
        {{50, 0}, {50, 100}, {41, 50}, false},
        {{50, 0}, {50, 100}, {57, 50}, true},
        {{50, 0}, {50, 100}, {58, 50}, false},
        // Diagonal: distance from the segment.
        {{0, 0}, {100, 100}, {50, 55}, true},
        {{0, 0}, {100, 100}, {50, 62}, false},
        // Coinciding points: only the 3-pixel square around them.
        {{20, 20}, {20, 20}, {23, 23}, true},
        {{20, 20}, {20, 20}, {18, 18}, true},
        {{20, 20}, {20, 20}, {17, 20}, false},
        {{20, 20}, {20, 20}, {24, 20}, false},
        {{20, 20}, {20, 20}, {20, 26}, false},
    };
    for (const Case& c : cases) {
        line.SetStart(c.start);
        line.SetEnd(c.end);
        EXPECT_EQ(line.HitTest(c.p), c.hit) << "(" << c.start.x << "," << c.start.y << ")-(" << c.end.x << ","
                                            << c.end.y << ") at " << c.p.x << "," << c.p.y;
    }
    // The rectangle test follows the segment and never answers 2.
    line.SetStart(POINT{0, 0});
    line.SetEnd(POINT{100, 100});
    EXPECT_EQ(line.IntersectsRect(RECT{40, 40, 200, 200}), 1);
    EXPECT_EQ(line.IntersectsRect(RECT{60, 0, 100, 30}), 0);
}

TEST_F(PanelDrawTest, LineMovesByItsStartPoint) {
    CPanelLine line(nullptr);
    EXPECT_EQ(line.GetPosition(), (POINT{100, 100}));
    EXPECT_EQ(line.SetPosition(POINT{10, 30}), (POINT{100, 100}));
    EXPECT_EQ(line.GetEnd(), (POINT{10, 130}));
    EXPECT_EQ(line.FindProperty(kPropLineEndY)->GetInteger(), 130);
    CPanelLine copy(line);
    EXPECT_EQ(copy.GetStart(), (POINT{35, 55}));
    EXPECT_EQ(copy.GetEnd(), (POINT{35, 155}));
    EXPECT_EQ(copy.FindProperty(kPropLineStartX)->GetInteger(), 35);
    line.SetWidth(3);
    line.SetColour(7, RGB(0, 0, 255));
    EXPECT_EQ(Drawn(line), (std::vector<std::string>{"Line(10,30,10,130) [pen solid 3 #ff0000]"}));
    // The coordinate entries accept nothing below 0.
    line.FindProperty(kPropLineStartX)->SetValueFromUser(LONG{-20});
    EXPECT_EQ(line.GetStart().x, 0);
}

TEST_F(PanelDrawTest, TextFitsItsTextAndScalesItsFontWhenSized) {
    TestOwner owner;
    CPanelText text(&owner, POINT{5, 5});
    text.SetText(L"Pump");
    const SIZE natural = text.GetSize();
    ASSERT_GT(natural.cx, 0);
    ASSERT_GT(natural.cy, 0);
    EXPECT_FALSE(text.IsSizable());
    const LONG height = text.GetFont().lfHeight;

    // Less than a grid step in both directions while snapping: only a move.
    text.SetRect(RECT{20, 30, 20 + natural.cx + 7, 30 + natural.cy + 7});
    EXPECT_EQ(text.GetPosition(), (POINT{20, 30}));
    EXPECT_EQ(text.GetSize(), natural);
    EXPECT_EQ(text.GetFont().lfHeight, height);

    // Twice as wide at the same height: the height ratio decides, the font stays, the item
    // goes back to the width of its text.
    text.SetRect(RECT{20, 30, 20 + 2 * natural.cx, 30 + natural.cy});
    EXPECT_EQ(text.GetFont().lfHeight, height);
    EXPECT_EQ(text.GetSize(), natural);

    // Twice as wide and high: the font height doubles.
    text.SetRect(RECT{20, 30, 20 + 2 * natural.cx, 30 + 2 * natural.cy});
    EXPECT_EQ(text.GetFont().lfHeight, 2 * height);
    EXPECT_GT(text.GetSize().cx, natural.cx);

    // Narrower by less than a grid step: a move while snapping, a smaller font without.
    const SIZE now = text.GetSize();
    const LONG before = text.GetFont().lfHeight;
    text.SetRect(RECT{20, 30, 20 + now.cx - 5, 30 + now.cy});
    EXPECT_EQ(text.GetFont().lfHeight, before);
    owner.snap = false;
    text.SetRect(RECT{20, 30, 20 + now.cx - 5, 30 + now.cy});
    EXPECT_EQ(text.GetFont().lfHeight, (now.cx - 5) * before / now.cx);

    // An empty text has no extent to scale from: sizing it is a move.
    CPanelText empty(&owner, POINT{0, 0});
    empty.SetText(L"");
    const LONG emptyHeight = empty.GetFont().lfHeight;
    empty.SetRect(RECT{4, 4, 90, 90});
    EXPECT_EQ(empty.GetPosition(), (POINT{4, 4}));
    EXPECT_EQ(empty.GetFont().lfHeight, emptyHeight);
}

TEST_F(PanelDrawTest, TextFontEntryAndColourNumbers) {
    TestOwner owner;
    CPanelText text(&owner, POINT{0, 0});
    text.SetText(L"Level");
    const SIZE natural = text.GetSize();
    auto* font = static_cast<CPanelFontProperty*>(text.FindProperty(kPropFont));
    ASSERT_TRUE(font);

    // The same font again changes nothing.
    font->SetLogFont(text.GetFont());
    font->NotifyChanged();
    EXPECT_FALSE(text.IsModified());

    LOGFONT bigger = text.GetFont();
    bigger.lfHeight = -30;
    font->SetLogFont(bigger);
    font->NotifyChanged();
    EXPECT_TRUE(text.IsModified());
    EXPECT_GT(text.GetSize().cy, natural.cy);  // resized to the text at once

    text.SetColour(12345, RGB(0, 128, 0));
    EXPECT_EQ(text.GetColour(-1), RGB(0, 128, 0));
    EXPECT_EQ(static_cast<CPanelColorProperty*>(text.FindProperty(kPropTextColour))->GetColor(), RGB(0, 128, 0));

    const std::vector<std::string> calls = Drawn(text);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("TextOut(0,0", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find("'Level'"), std::string::npos);
    EXPECT_NE(calls[1].find("#008000"), std::string::npos) << calls[1];

    // Without a window the text is stored unmeasured.
    owner.window = false;
    const SIZE unmeasured = text.GetSize();
    text.SetText(L"A much longer text than before");
    EXPECT_EQ(text.GetSize(), unmeasured);
    EXPECT_EQ(text.GetText(), L"A much longer text than before");
}

TEST_F(PanelDrawTest, ImageAspectFitting) {
    struct Case {
        int W, H;   // picture
        LONG w, h;  // item
        bool stretch, keep;
        SIZE drawn;
    };
    const Case cases[] = {
        {40, 20, 100, 300, true, true, {100, 50}},  // wide picture, tall item: full width, at the top
        {20, 40, 300, 100, true, true, {50, 100}},  // tall picture, wide item: full height, at the left
        {30, 30, 100, 60, true, true, {60, 60}},    // square: the shorter side
        {30, 30, 60, 100, true, true, {60, 60}},
        {40, 20, 300, 100, true, true, {200, 100}},   // wide picture, wider item: full height
        {40, 20, 100, 300, true, false, {100, 300}},  // stretched into the rectangle
        {40, 20, 100, 300, false, false, {40, 20}},   // natural size
    };
    for (const Case& c : cases) {
        CPanelImage image(nullptr, POINT{7, 9}, 10, 10);
        KTImage& picture = image;
        ASSERT_TRUE(picture.Create(c.W, c.H));
        image.SetStretch(true);
        image.SetKeepAspect(c.keep);
        image.SetSize(SIZE{c.w, c.h});
        image.SetStretch(c.stretch);
        const RECT r = image.GetDrawRect();
        EXPECT_EQ(r.left, 7);
        EXPECT_EQ(r.top, 9);
        EXPECT_EQ((SIZE{r.right - r.left, r.bottom - r.top}), c.drawn)
            << c.W << "x" << c.H << " in " << c.w << "x" << c.h;
        const std::vector<std::string> calls = Drawn(image);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], "StretchBlt(7,9," + std::to_string(c.drawn.cx) + "," + std::to_string(c.drawn.cy) +
                                ",0,0," + std::to_string(c.W) + "," + std::to_string(c.H) + ") [" +
                                std::to_string(c.W) + "x" + std::to_string(c.H) + "]");
    }
}

TEST_F(PanelDrawTest, ImageStretchSwitchesSizingAndKeepAspect) {
    CPanelImage image(nullptr, POINT{0, 0}, 10, 10);
    EXPECT_EQ(image.GetSize(), (SIZE{10, 10}));  // no picture, not stretched
    EXPECT_FALSE(image.IsSizable());
    EXPECT_FALSE(image.FindProperty(kPropImageKeepAspect)->IsEnabled());
    EXPECT_FALSE(image.FindProperty(kPropText)->IsVisible());
    EXPECT_TRUE(Drawn(image).empty());

    KTImage& picture = image;
    ASSERT_TRUE(picture.Create(16, 12));
    picture.SetHasAlpha(true);
    image.FindProperty(kPropImageStretch)->SetValueFromUser(true);
    EXPECT_TRUE(image.IsSizable());
    EXPECT_TRUE(image.FindProperty(kPropImageKeepAspect)->IsEnabled());
    image.SetSize(SIZE{80, 40});
    // A picture with an alpha channel is blended.
    EXPECT_EQ(Drawn(image), (std::vector<std::string>{"AlphaBlend(0,0,80,40,0,0,16,12) [16x12 alpha 255]"}));
    image.FindProperty(kPropImageStretch)->SetValueFromUser(false);
    EXPECT_EQ(image.GetSize(), (SIZE{16, 12}));
    EXPECT_FALSE(image.FindProperty(kPropImageKeepAspect)->IsEnabled());
}

TEST_F(PanelDrawTest, PanelPaintsColourPictureGridAndItemsBottomUp) {
    CPanelCreatorPane pane;
    pane.InitBackground(L"Panel");
    CPanelCreator& back = pane.GetBackground();
    back.SetBackColour(RGB(10, 20, 30));
    back.SetGridSize(SIZE{10, 15});
    pane.AppendItem(std::make_unique<CPanelShape>(&pane, POINT{1, 1}, 5, 5));  // the head: on top
    pane.AppendItem(std::make_unique<CPanelLine>(&pane));
    pane.GetItems()[0]->SetModified(true);

    plat::RecordingDC dc;
    pane.Paint(dc, SIZE{25, 20});
    std::vector<std::string> calls;
    for (const auto& call : dc.Calls()) calls.push_back(call.ToString());
    const std::vector<std::string> expected = {"FillRect(0,0,25,20) [brush solid #d8e9ec]",
                                               "FillRect(0,0,25,20) [brush solid #1e140a]",
                                               "SetPixel(0,0) [#000000]",
                                               "SetPixel(10,0) [#000000]",
                                               "SetPixel(20,0) [#000000]",
                                               "SetPixel(0,15) [#000000]",
                                               "SetPixel(10,15) [#000000]",
                                               "SetPixel(20,15) [#000000]",
                                               "Line(100,100,100,200) [pen solid 1 #000000]",
                                               "Rectangle(1,1,6,6) [pen solid 1 #000000; brush solid #ffffff]"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(pane.GetItems()[0]->IsModified());  // collected by the painting

    // A centred picture larger than the panel is drawn from (0, 0); a tiled one repeats.
    KTImage picture;
    ASSERT_TRUE(picture.Create(20, 8));
    back.SetShowGrid(false);
    struct Case {
        std::wstring mode;
        std::vector<std::string> copies;
    };
    const Case cases[] = {
        {L"Centre", {"AlphaBlend(0,6,20,8,0,0,20,8) [20x8 alpha 255]"}},
        {L"Stretch", {"AlphaBlend(0,0,15,20,0,0,20,8) [20x8 alpha 255]"}},
        {L"Tile",
         {"AlphaBlend(0,0,20,8,0,0,20,8) [20x8 alpha 255]", "AlphaBlend(0,8,20,8,0,0,20,8) [20x8 alpha 255]",
          "AlphaBlend(0,16,20,8,0,0,20,8) [20x8 alpha 255]"}},
        {L"None", {}},
    };
    qvtest::TempDir dir;
    const std::wstring path = plat::FromPath(dir / "back.png");
    {
        const std::vector<BYTE> png = picture.SavePng();
        qvtest::WriteAll(dir / "back.png", std::vector<unsigned char>(png.begin(), png.end()));
    }
    ASSERT_EQ(back.LoadBackgroundImage(path), 1);
    for (const Case& c : cases) {
        back.SetImageMode(c.mode);
        plat::RecordingDC canvas;
        pane.Paint(canvas, SIZE{15, 20});
        std::vector<std::string> copies;
        for (const auto& call : canvas.Calls())
            if (call.name != "FillRect" && call.name != "Line" && call.name != "Rectangle")
                copies.push_back(call.ToString());
        // The picture of a PNG file has its alpha channel: it is blended.
        EXPECT_EQ(copies, c.copies) << std::string(c.mode.begin(), c.mode.end());
    }
}

}  // namespace

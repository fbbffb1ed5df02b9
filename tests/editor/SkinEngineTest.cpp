// The skin engine: indexes, variable levels, draw flags, measuring, variable definitions,
// anchors, settings, and skins that try to make it crash or hang.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/Render.h"
#include "editor/SkinFixture.h"
#include "platform/gfx/RecordingDC.h"
#include "support/XMLTag.h"

namespace {

// Duplicate names and wrongly cased elements on purpose. The rectangles under "A" start at x0 1, 9
// and 3, so the number found tells which definition the index picked.
const wchar_t* const kIndexSkin =
    LR"(<root>
    <icon name="A" part="main0"><rectangle x0="1" y0="0" x1="2" y1="0"/></icon>
    <icon name="A" part="main0"><rectangle x0="9" y0="0" x1="9" y1="0"/></icon>
    <icon name="A"><rectangle x0="3" y0="0" x1="4" y1="0"/></icon>
    <ICON name="B"><rectangle x0="0" y0="0" x1="1" y1="1"/></ICON>
    <icon name="AVeryLongIconName" part="sub0"><rectangle x0="5" y0="0" x1="6" y1="0"/></icon>
    <template name="t"><rectangle x0="1" y0="1" x1="1" y1="1"/></template>
    <template name="t"><rectangle x0="2" y0="2" x1="2" y1="2"/></template>
    <TEMPLATE name="u"><rectangle x0="0" y0="0" x1="0" y1="0"/></TEMPLATE>
    <icon name="C"><template name="t"/><template name="u"/></icon>
    <setting name="area" width="W*2"/>
    <setting name="area" width="1"/>
  </root>)";

// Identifies an icon by the x0 of its first child; -1 stands for no icon or no x0. An icon passed
// here needs at least one child element.
double FirstX(XMLTag* icon) {
    return icon ? std::stod(icon->firstChild->GetAttribute(L"x0", L"-1")) : -1;
}

TEST(SkinIndex, FirstIconLastTemplateExactElementNames) {
    Render r;
    ASSERT_TRUE(r.LoadText(kIndexSkin));
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"A", L"main0")), 1);  // the first definition wins
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"A", L"")), 3);       // no part: the empty part
    // Parts separated by "|" are tried as alternatives: "main1" has no entry for A, so "main0"
    // supplies the 1. With "main1|sub0" neither matches, and the A without a part is not used
    // instead.
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"A", L"main1|main0")), 1);
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"A", L"main1|sub0")), -1);
    EXPECT_EQ(r.FindIcon(r.GetRoot(), L"B", L""), nullptr);  // "ICON" is not indexed
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"AVeryLongIconName", L"main0|sub0")), 5);
    EXPECT_EQ(FirstX(r.FindIcon(r.GetRoot(), L"AVeryLongIconName", L"")), 5);  // any part
    EXPECT_EQ(r.FindIcon(r.GetRoot(), L"AVeryLongIconName", L"main0"), nullptr);
    plat::RecordingDC dc;
    ASSERT_TRUE(r.DrawIcon(L"C", L"", POINT{}, &dc));
    ASSERT_EQ(dc.Calls().size(), 1u);  // the last "t"; "TEMPLATE" is not indexed
    EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_FALSE(r.DrawIcon(L"Z", L"", POINT{}, &dc));
    EXPECT_FALSE(r.DrawIcon(L"C", L"", POINT{}, nullptr));  // no DC at all
    // The setting's width is an expression, W*2, worked out when asked for: 21 * 2 = 42. The later
    // "area" with width 1 loses, as the later icon does.
    r.SetNumber(L"W", 21, 3);
    EXPECT_DOUBLE_EQ(r.GetSetting(L"area", L"width", Render::Value(5)).number, 42);
    // A missing attribute and a missing setting both give the caller's default, while an empty
    // setting name throws.
    EXPECT_DOUBLE_EQ(r.GetSetting(L"area", L"gap", Render::Value(5)).number, 5);
    EXPECT_DOUBLE_EQ(r.GetSetting(L"shadow", L"x", Render::Value(6)).number, 6);
    EXPECT_THROW(r.GetSetting(L"", L"x", Render::Value()), std::invalid_argument);
}

TEST(SkinVariables, LevelsKeysAndConstants) {
    Render r;
    r.SetNumber(L"x", 3, 3);
    r.SetNumber(L"x", 1, 0);
    // The constant mark belongs to the level, and a lookup reports the mark of the level that
    // supplied the value. Level 0 hides level 3 here, so x is 1 and not constant until level 0 is
    // cleared; then it is 3 and constant.
    r.SetLevelConstant(true, 3);
    Render::Value v;
    bool constant = true;
    ASSERT_TRUE(r.GetVariable(L"x", v, constant));
    EXPECT_EQ(v.number, 1);
    EXPECT_FALSE(constant);
    r.ClearLevel(0);
    ASSERT_TRUE(r.GetVariable(L"x", v, constant));
    EXPECT_EQ(v.number, 3);
    EXPECT_TRUE(constant);
    // Names agreeing in their first 11 characters share one key.
    r.SetString(L"abcdefghijkXX", L"first", 1);
    // Overwrites the value set just above, because both names shorten to "abcdefghijk".
    r.SetString(L"abcdefghijkYY", L"second", 1);
    ASSERT_TRUE(r.GetVariable(L"abcdefghijk", v, constant));
    EXPECT_EQ(v.text, L"second");
    // Names compare with case; levels above 3 are ignored.
    EXPECT_FALSE(r.GetVariable(L"X", v, constant));
    r.SetNumber(L"y", 9, 4);
    EXPECT_FALSE(r.GetVariable(L"y", v, constant));
    // A level out of range reads as level 0, whereas the write to level 4 above is dropped.
    EXPECT_EQ(&r.GetLevel(7), &r.GetLevel(0));
    // Snapshots of a level can be kept and replayed.
    r.SetNumber(L"Ix", 5, 0);
    // Held by value, not by reference, so that clearing level 0 on the next line leaves the
    // snapshot intact.
    const Render::VariableMap snapshot = r.GetLevel(0);
    r.ClearLevel(0);
    r.SetLevel(0, snapshot);
    ASSERT_TRUE(r.GetVariable(L"Ix", v, constant));
    EXPECT_EQ(v.number, 5);
    // Replaying over other values replaces them, and names the snapshot lacks are gone.
    r.SetNumber(L"Ix", 6, 0);
    r.SetNumber(L"extra", 1, 0);
    r.SetLevel(0, snapshot);
    ASSERT_TRUE(r.GetVariable(L"Ix", v, constant));
    EXPECT_EQ(v.number, 5);
    EXPECT_FALSE(r.GetVariable(L"extra", v, constant));
    EXPECT_EQ(r.GetLevel(0).GetCount(), 1);
    EXPECT_EQ(r.GetColour(4), 0u);
    r.SetColour(3, 0x123456);
    // Level 3 still holds x = 3 at this point, so the failed lookup below shows that clearing
    // empties the higher levels too.
    r.Clear();
    EXPECT_EQ(r.GetColour(3), 0x123456u);  // settings outlive the skin
    EXPECT_FALSE(r.GetVariable(L"x", v, constant));
}

// Shared by the drawing and the measuring test. Each element has coordinates of its own size, so a
// wrong inclusion shows in the box: 1000 would come from the untaken "if", 600 or 500 from the
// floating rectangle. Tview has no value here, so the line is not hidden.
const wchar_t* const kFlagSkin =
    LR"(<root>
    <icon name="i">
      <anchor name="first" x="50" y="-50"/>
      <rectangle x0="10" y0="-10" x1="20" y1="-30" hidden="1"/>
      <rectangle x0="-500" y0="500" x1="600" y1="-600" floating="1"/>
      <line x0="0" y0="0" x1="1" y1="1" hidden="Tview"/>
      <block x="100" y="100" back="0xFF">
        <ellipse x0="1" y0="2" x1="3" y1="-4"/>
        <anchor name="inner" x="5" y="6"/>
      </block>
      <text x0="0" y0="0" string="'t'"/>
      <icon name="'blank'" x0="0" y0="0"/>
      <if cond="0"><rectangle x0="1000" y0="0" x1="1000" y1="0"/></if>
      <else x="-1000"><rectangle x0="1" y0="2" x1="1" y1="2"/></else>
      <var name="v1" value="12.5"/>
      <macro name="m1" value="v1 * 2"/>
      <ifnot cond="0"><var name="v2" value="word"/></ifnot>
    </icon>
  </root>)";

TEST(SkinPass, DrawFlagsChooseWhatIsDrawn) {
    Render r;
    ASSERT_TRUE(r.LoadText(kFlagSkin));
    plat::RecordingDC dc;
    ASSERT_TRUE(r.DrawIcon(L"i", L"", POINT{}, &dc));
    EXPECT_EQ(dc.Names(), (std::vector<std::string>{"Rectangle", "Line", "Ellipse", "DrawText", "TextLine",
                                                    "StretchBlt", "Rectangle"}));
    EXPECT_EQ(dc.Calls()[2].detail, "pen solid 1 #000000; brush solid #0000ff");  // the block's brush
    // The branch's x offset applies to its contents: 1 - 1000 = -999.
    EXPECT_EQ(dc.Calls()[6].args, (std::vector<int>{-999, 2, -999, 2}));          // the else branch
    EXPECT_EQ(&dc.GetBrush(), &plat::Brush::WhiteBrush());                        // put back
    dc.Recorder().Clear();
    // The second argument selects which flags change, the first gives their new values. The mask
    // 0xF therefore turns text, bitmaps and anchors off as well as turning shapes on.
    r.SetDrawFlags(Render::kShapes, 0xF);
    r.DrawIcon(L"i", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Names(), (std::vector<std::string>{"Rectangle", "Line", "Ellipse", "Rectangle"}));
    dc.Recorder().Clear();
    r.SetDrawFlags(Render::kText | Render::kAnchors, 0xF);
    r.DrawIcon(L"i", L"", POINT{}, &dc);
    // Without shapes, blocks draw nothing, not even the anchors inside them.
    EXPECT_EQ(dc.Names(), (std::vector<std::string>{"Ellipse", "DrawText", "TextLine"}));
    // This ellipse is the mark of anchor "first", not the block's own: 8 either side of (50, -50)
    // gives 42 .. 58 and -58 .. -42.
    EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{42, -58, 58, -42}));
}

TEST(SkinPass, MeasureFindAndEvaluate) {
    Render r;
    ASSERT_TRUE(r.LoadText(kFlagSkin));
    RECT box;
    // Measuring works without a DC for this skin.
    ASSERT_TRUE(r.MeasureIcon(L"i", L"", box, nullptr));
    // The anchor adds (0, 0), the hidden rectangle counts, the floating one does not;
    // the block's ellipse lies at (101 .. 103, 104 .. 96); the else branch at -999.
    EXPECT_EQ(box.left, -999);
    EXPECT_EQ(box.right, 103);
    // The block's ellipse sets the top, 100 + 2, as y grows upwards. Its anchor at 106 is higher
    // but does not stretch the box.
    EXPECT_EQ(box.top, 102);
    // Comes from the hidden rectangle's y1.
    EXPECT_EQ(box.bottom, -30);
    // A failed measurement also empties the box, so nothing of the previous result is left in it.
    EXPECT_FALSE(r.MeasureIcon(L"none", L"", box, nullptr));
    EXPECT_EQ(box, RECT{});

    POINT p;
    ASSERT_TRUE(r.FindAnchor(L"i", L"", L"inner", p));
    // An anchor inside a block is reported with the block's offset added: (100 + 5, 100 + 6).
    EXPECT_EQ(p, (POINT{105, 106}));
    // Results are scaled first, then moved: x is 50 * 2 + 1000 = 1100 and y is -50 * -1 + 2000 =
    // 2050.
    r.SetTransform(POINT{1000, 2000}, 2, -1, 0);
    ASSERT_TRUE(r.FindAnchor(L"i", L"", L"first", p));
    EXPECT_EQ(p, (POINT{1100, 2050}));
    r.ResetTransform();
    EXPECT_FALSE(r.FindAnchor(L"i", L"", L"missing", p));

    // Evaluating leaves the icon's variables in the engine, where GetVariable can read them
    // afterwards. m1 is then v1 * 2 = 25, and v2, a word that names no variable, keeps its text
    // with the number 0.
    ASSERT_TRUE(r.EvaluateIcon(L"i", L"", 2));
    Render::Value v;
    bool constant;
    ASSERT_TRUE(r.GetVariable(L"v1", v, constant));
    EXPECT_EQ(v.number, 12.5);
    EXPECT_EQ(v.text, L"12.5");
    ASSERT_TRUE(r.GetVariable(L"m1", v, constant));
    EXPECT_EQ(v.number, 25);
    ASSERT_TRUE(r.GetVariable(L"v2", v, constant));
    EXPECT_EQ(v.number, 0);
    EXPECT_EQ(v.text, L"word");
    // "always" is not set by the icon, so the default comes back, just as it does for an icon that
    // does not exist.
    EXPECT_DOUBLE_EQ(r.GetIconNumber(L"i", L"", L"always", 4), 4);
    EXPECT_DOUBLE_EQ(r.GetIconNumber(L"none", L"", L"always", 3), 3);
}

// Each failed load returns false without throwing, and settings then fall back to their defaults.
// The same engine must still load a proper skin afterwards.
TEST(SkinLoad, FailuresLeaveTheEngineEmpty) {
    Render r;
    EXPECT_FALSE(r.LoadText(L"just text, no element"));
    EXPECT_FALSE(r.IsLoaded());
    EXPECT_FALSE(r.LoadFile(L"/nonexistent/skin.xml"));
    EXPECT_FALSE(r.LoadResource(1, L"TEXT"));
    RECT box;
    EXPECT_FALSE(r.MeasureIcon(L"i", L"", box, nullptr));
    EXPECT_EQ(r.GetSetting(L"area", L"width", Render::Value(250)).number, 250);
    ASSERT_TRUE(r.LoadResource(33461, L"TEXT"));
    EXPECT_EQ(r.GetSetting(L"shadow", L"x", Render::Value()).number, 8);
    EXPECT_EQ(r.GetSetting(L"shadow", L"y", Render::Value()).number, -8);
    XMLTag* info = r.GetRoot()->FindChild(L"info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetAttribute(L"name", L""), L"Flowchart icons");
    ASSERT_TRUE(r.LoadResource(33462, L"TEXT"));
    // The root is fetched again because the second load has replaced the first skin.
    EXPECT_EQ(r.GetRoot()->FindChild(L"info")->GetAttribute(L"style", L""), L"source");
}

TEST(SkinBuiltin, AnchorsAndSizesOfTheFlowchartIcons) {
    Render r;
    ASSERT_TRUE(r.LoadResource(33461, L"TEXT"));
    // The skin's geometry is written in variables such as H and Dy1, so the painter's constants
    // and the icon's variables must be set before anchors or boxes are asked for.
    qvtest::SetPainterConstants(r);
    qvtest::SetIconVariables(r, 11);
    POINT p;
    ASSERT_TRUE(r.FindAnchor(L"BVCalculationCmd", L"main0", L"out", p));
    EXPECT_EQ(p, (POINT{0, -130}));  // Dy1 - H
    ASSERT_TRUE(r.FindAnchor(L"BVDecisionCmd", L"main0", L"hout", p));
    EXPECT_EQ(p, (POINT{125, -96}));
    RECT box;
    ASSERT_TRUE(r.MeasureIcon(L"BVHiddenCmd", L"main0", box, nullptr));
    // In the order left, top, right, bottom: 250 wide and 75 high, with top above bottom because y
    // grows upwards.
    EXPECT_EQ(box, (RECT{-125, 25, 125, -50}));
    // The comment icon's macros move and name its annotation.
    ASSERT_TRUE(r.EvaluateIcon(L"BVCommentCmd", L"main0", 0));
    Render::Value v;
    bool constant;
    ASSERT_TRUE(r.GetVariable(L"anno_i", v, constant));
    EXPECT_EQ(v.text, L"comment");
    ASSERT_TRUE(r.GetVariable(L"anno_x", v, constant));
    EXPECT_EQ(v.number, 50);
}

TEST(SkinHostile, DeepHugeAndRecursiveSkinsEnd) {
    std::wstring deep = L"<root><icon name=\"deep\">";
    // Deeper than the skin's bound, within the reader's.
    for (int i = 0; i < 240; ++i) deep += L"<block x=\"1\">";
    // Sits inside all 240 blocks, so it would be recorded if the nesting bound failed to stop the
    // pass.
    deep += L"<rectangle x0=\"0\" y0=\"0\" x1=\"1\" y1=\"1\"/>";
    for (int i = 0; i < 240; ++i) deep += L"</block>";
    deep +=
        LR"(</icon>
      <template name="t"><template name="t"/><template name="t"/><line x1="1" y1="1"/></template>
      <template name="LongTemplateName"><template name="LongTemplateName"/></template>
      <icon name="rec"><template name="t"/><template name="LongTemplateName"/></icon>
      <icon name="huge">
        <lines x1="1" y1="1" count="1e12"/>
        <sine x0="0" y0="0" x1="1e9" y1="0" waves="1e12" size="1e300"/>
        <rectangle x0="-1e300" y0="1e300" x1="0/0" y1="1e308*10"/>
        <star x0="-2e9" y0="2e9" x1="2e9" y1="-2e9" points="1e9" size="1e20" angle="1e30"/>
        <text x0="0" y0="0" x1="1" y1="-1e9" string="'a b c d e f g h'" wrap="1" xalign="-7"/>
        <roundrect x0="0" y0="0" x1="2e9" y1="-2e9" xr="1e12" yr="-1e12"/>
        <arc bx0="0" by0="0" bx1="1" by1="1" x0="0" y0="0" x1="0" y1="0"/>
        <tile name="'blank'" x0="-1e9" y0="1e9" x1="1e9" y1="-1e9" xpad="-23" ypad="-23"/>
        <bitmap name="'blank'" x0="0" y0="0" x1="1e9" y1="-1e9" mask="0xC0C0C0"/>
        <bitmap name="'x'" file="'/nonexistent.png'" x0="70000" y0="0"/>
      </icon>
    </root>)";
    Render r;
    ASSERT_TRUE(r.LoadText(deep));
    plat::RecordingDC dc;
    // True means that the icon was found, not that something was drawn.
    EXPECT_TRUE(r.DrawIcon(L"deep", L"", POINT{}, &dc));
    EXPECT_TRUE(dc.Calls().empty());  // past the nesting bound nothing is drawn
    RECT box;
    EXPECT_TRUE(r.MeasureIcon(L"deep", L"", box, &dc));
    // Template "t" uses itself twice, so without a bound its expansions would double at every
    // level.
    EXPECT_TRUE(r.DrawIcon(L"rec", L"", POINT{}, &dc));
    EXPECT_TRUE(r.EvaluateIcon(L"deep", L"", 0));
    POINT p;
    // The name matches no anchor, so the search cannot stop early and has to get through the whole
    // recursion.
    EXPECT_FALSE(r.FindAnchor(L"rec", L"", L"none", p));
    dc.Recorder().Clear();
    EXPECT_TRUE(r.DrawIcon(L"huge", L"", POINT{}, &dc));
    EXPECT_LT(dc.Calls().size(), static_cast<std::size_t>(Render::kWorkBudget));
    // The recording DC merely notes its calls; this one rasterises, so the extreme coordinates go
    // through real drawing too.
    plat::ImageDC image(64, 64);
    plat::RecordingDC unused;
    EXPECT_TRUE(r.DrawIcon(L"huge", L"", POINT{32, 32}, &image));
    EXPECT_TRUE(r.MeasureIcon(L"huge", L"", box, &image));
}

}  // namespace

namespace {

// Counts the skin functions a pass calls: one per expansion of the macro below.
class CountingRender : public Render {
public:
    int calls = 0;
    // Answers every function name with 1, so ":f" in the macro always has a value and each
    // expansion that reaches it is counted.
    Value CallFunction(std::wstring_view) override {
        ++calls;
        return Value(1);
    }
};

// Both skins would run practically without end if followed literally. The lower limits matter as
// well: they show that work was cut short, not refused.
TEST(SkinHostile, OneCallDoesAFewThousandStepsAtMost) {
    CountingRender r;
    ASSERT_TRUE(
        r.LoadText(LR"(<root>
      <macro name="m" value="m + m + :f"/>
      <icon name="self"><line x0="m" y0="0" x1="1" y1="1"/></icon>
      <icon name="many"><lines x0="0" y0="0" x1="100" y1="100" x1i="1" count="1e12"/></icon>
    </root>)"));
    plat::RecordingDC dc;
    // A macro that uses itself twice: its expansions stop within the call's budget.
    ASSERT_TRUE(r.DrawIcon(L"self", L"", POINT{}, &dc));
    // Each expansion of m asks for two more, so n levels would need about 2^n of them; 20 levels
    // already pass a million.
    EXPECT_GT(r.calls, 0);
    EXPECT_LT(r.calls, 10000);
    // A count of a million millions: the lines drawn stop within the call's budget.
    dc.Recorder().Clear();
    ASSERT_TRUE(r.DrawIcon(L"many", L"", POINT{}, &dc));
    EXPECT_GT(dc.Calls().size(), 100u);
    EXPECT_LT(dc.Calls().size(), 2000u);
}

}  // namespace

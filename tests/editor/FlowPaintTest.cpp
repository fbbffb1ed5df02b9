// Painting through the recording back end: the pen and brush for each icon state, the
// shadow pass and its option bit, disabled branches and the connector after them, marks,
// and culling of a branch outside the clip box.
#include <algorithm>

#include "editor/PainterFixture.h"

namespace {

using namespace paintertest;

// The calls whose name is given, in order.
std::vector<plat::RecordedCall> Named(const plat::RecordingDC& dc, const std::string& name) {
    std::vector<plat::RecordedCall> out;
    for (const auto& c : dc.Calls())
        if (c.name == name) out.push_back(c);
    return out;
}

class PaintTest : public PainterTest {
protected:
    void PaintAll(BVFlowline& macro, bool shadow = false) {
        Layout(macro);
        dc.Recorder().Clear();
        painter.Paint(&macro, POINT{0, 0}, &dc, shadow);
    }
};

TEST_F(PaintTest, PenAndBrushFollowTheIconsState) {
    struct Case {
        const char* what;
        bool selected, disabled;
        const char* detail;
    };
    // Icon colour 0xAAFFFF, selection 0xFFFFC0 (derived), disabled the average of white
    // and the icon colour by the option's formula.
    const Case cases[] = {
        {"normal", false, false, "pen solid 1 #000000; brush solid #aaffff"},
        {"selected", true, false, "pen solid 6 #000000; brush solid #ffffc0"},
        {"disabled", false, true, "pen solid 1 #557f7f; brush hatch 5 #d4fefe"},
        {"disabled and selected", true, true, "pen solid 6 #000000; brush hatch 5 #d4fefe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* icon = new TestIcon();
        icon->SetFlag(kFlagSelected, c.selected, 0);
        icon->SetFlag(kFlagDisabled, c.disabled, 0);
        auto macro = MakeMacro({icon});
        PaintAll(*macro);
        const auto rectangles = Named(dc, "Rectangle");
        ASSERT_EQ(rectangles.size(), 1u) << dc.Dump();
        EXPECT_EQ(rectangles[0].detail, c.detail);
        // The calculation icon's box: W wide, H tall, its top one icon and a gap down.
        EXPECT_EQ(rectangles[0].args, (std::vector<int>{375, 200, 625, 300}));
    }
}

TEST_F(PaintTest, TheShadowPassNeedsItsOptionBitAndDrawsShapesOnly) {
    auto* icon = new TestIcon(L"BVCalculationCmd", L"x = 1");
    icon->SetFlag(kFlagBookmark, true, 0);
    auto macro = MakeMacro({icon});
    options.SetTextInsideIcons(1);
    PaintAll(*macro, true);
    ASSERT_FALSE(dc.Calls().empty());
    for (const auto& call : dc.Calls()) {
        EXPECT_NE(call.name, "TextLine") << call.ToString();
        EXPECT_NE(call.name, "RoundRect") << "no marks or annotation boxes: " << call.ToString();
        if (call.name == "Rectangle") {
            EXPECT_EQ(call.detail, "pen solid 3 #cfcfcf; brush solid #9f9f9f");
        }
        if (call.name == "Line" && call.detail != "path") {
            EXPECT_EQ(call.detail, "pen solid 3 #cfcfcf");
        }
    }
    painter.SetOptions(0, kPaintShadowsAllowed);
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, true);
    EXPECT_TRUE(dc.Calls().empty());
    // The normal pass still draws.
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    EXPECT_FALSE(Named(dc, "Rectangle").empty());
}

TEST_F(PaintTest, AnIconInADisabledLoopIsHatchedAndSoIsTheConnectorAfterIt) {
    auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
    auto macro = MakeMacro({loop});
    auto* inner = new TestIcon();
    AddToBranch(loop->GetBranch(0), {inner});
    loop->SetFlag(kFlagDisabled, true, 0);
    PaintAll(*macro);
    const auto rectangles = Named(dc, "Rectangle");
    ASSERT_EQ(rectangles.size(), 1u);
    EXPECT_EQ(rectangles[0].detail, "pen solid 1 #557f7f; brush hatch 5 #d4fefe");
    // The connector from the inner icon's out anchor down to the body's hidden end: half
    // the BackColor option (0xFFD7BB), byte by byte.
    const IconLayout& il = L(inner);
    const POINT out = dc.LPtoDP(POINT{il.origin.x, il.origin.y - 100});
    bool found = false;
    for (const auto& line : Named(dc, "Line"))
        if (line.args[0] == out.x && line.args[1] == out.y) {
            EXPECT_EQ(line.detail, "pen solid 1 #7f6b5d");
            found = true;
        }
    EXPECT_TRUE(found) << dc.Dump();
    // The connector above the loop comes from an enabled icon.
    const POINT in = dc.LPtoDP(POINT{0, L(loop).origin.y});
    for (const auto& line : Named(dc, "Line"))
        if (line.args[2] == in.x && line.args[3] == in.y) {
            EXPECT_EQ(line.detail, "pen solid 1 #000000");
        }
}

TEST_F(PaintTest, BookmarkAndBreakpointBothShow) {
    auto* icon = new TestIcon();
    icon->SetFlag(kFlagBookmark, true, 0);
    icon->SetFlag(kFlagBreakpoint, true, 0);
    auto macro = MakeMacro({icon});
    PaintAll(*macro);
    const auto marks = Named(dc, "RoundRect");
    const auto dots = Named(dc, "Ellipse");
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(marks[0].detail, "pen solid 1 #000000; brush solid #e0a040");
    EXPECT_EQ(dots[0].detail, "pen solid 1 #000000; brush solid #1919c0");
    // Both beside the icon's top left, the built-in skin placing them from the icon origin.
    EXPECT_EQ(marks[0].args[0], 500 - 125 - 30);
    EXPECT_EQ(dots[0].args[0], 500 - 125 - 20);
}

TEST_F(PaintTest, HighlightBorderAndInsertMarker) {
    auto* icon = new TestIcon();
    icon->SetFlag(kFlagHighlighted, true, 0);
    icon->SetFlag(kFlagFocused, true, 0);
    auto macro = MakeMacro({icon});
    PaintAll(*macro);
    const auto borders = Named(dc, "RoundRect");
    ASSERT_EQ(borders.size(), 1u);
    // An outline: the icon under it stays visible.
    EXPECT_EQ(borders[0].detail, "pen solid 6 #1919c0; brush null");
    // The head widened to W, inflated by half a gap: (-155, 30) .. (155, -130) from the origin.
    EXPECT_EQ(std::vector<int>(borders[0].args.begin(), borders[0].args.begin() + 4),
              (std::vector<int>{500 - 155, 40 + 160 - 30, 500 + 155, 40 + 160 + 130}));
    const std::size_t lines = Named(dc, "Line").size();
    painter.SetOptions(kPaintInsertMarker, kPaintInsertMarker);
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    // The insert marker is three more lines at the icon's "ins" anchor.
    EXPECT_EQ(Named(dc, "Line").size(), lines + 3);
}

TEST_F(PaintTest, ABranchOutsideTheClipBoxIsNotDrawn) {
    auto* outer = new TestBranchIcon(2);
    auto macro = MakeMacro({outer});
    auto* inner = new TestBranchIcon(2);
    AddToBranch(outer->GetBranch(0), {inner});
    auto* seen = new TestIcon();
    auto* hidden = new TestIcon();
    AddToBranch(inner->GetBranch(0), {seen});
    AddToBranch(outer->GetBranch(1), {hidden});
    Layout(*macro);
    ASSERT_GT(L(hidden).origin.x, 700);
    dc.IntersectClipRect(RECT{-300, 100, 300, -3000});
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    int iconBoxes = 0;
    for (const auto& r : Named(dc, "Rectangle"))
        if (r.args[2] - r.args[0] == 250) ++iconBoxes;
    EXPECT_EQ(iconBoxes, 1);
    // The flow goes on below the joint: the end icon is drawn.
    const POINT end = dc.LPtoDP(L(macro->GetLastCommand()).origin);
    bool endDrawn = false;
    for (const auto& l : Named(dc, "Line"))
        if (l.args[1] == end.y || l.args[3] == end.y) endDrawn = true;
    EXPECT_TRUE(endDrawn);
    // Without culling everything is drawn.
    painter.SetOptions(0, kPaintCullToClip);
    EXPECT_TRUE(painter.IsVisible(POINT{5000, 5000}, RECT{0, 0, 1, -1}));
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    iconBoxes = 0;
    for (const auto& r : Named(dc, "Rectangle"))
        if (r.args[2] - r.args[0] == 250) ++iconBoxes;
    EXPECT_EQ(iconBoxes, 2);
}

TEST_F(PaintTest, ALoopWithItsTextAtTheTailPaintsItsAnnotationThere) {
    auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
    loop->textAtTail = true;
    struct LoopText : TestBranchIcon {
        using TestBranchIcon::TestBranchIcon;
        std::wstring GetIconText() const override { return L"while x"; }
    };
    auto* texted = new LoopText(1, L"BVLoopCmd", kKindLoop);
    texted->textAtTail = true;
    auto macro = MakeMacro({texted});
    delete loop;
    PaintAll(*macro);
    const IconLayout& l = L(texted);
    ASSERT_FALSE(IsEmptyRect(l.annotation));
    // The annotation box's fill starts at the tail origin's height, not the head's.
    const auto texts = Named(dc, "DrawText");
    bool atTail = false;
    const POINT tail = dc.LPtoDP(l.TailOrigin());
    for (const auto& t : texts)
        if (t.text == L"while x" && t.args[1] >= tail.y - 5) atTail = true;
    EXPECT_TRUE(atTail) << dc.Dump();
}

TEST_F(PaintTest, AScreenfulOfALongMacroPaintsAsAWalkOverEveryIcon) {
    // Plain icons, a decision with icons in both branches, disabled icons, a loop with its
    // text at the tail and one with its body: a window anywhere in it.
    std::vector<BVCommand*> icons;
    std::vector<BVFlowline*> branches;
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 3; ++i) {
            auto* plain =
                new TestIcon(i == 1 ? L"BVDelayCmd" : L"BVCalculationCmd", L"x = " + std::to_wstring(round * 3 + i));
            if ((round + i) % 7 == 0) plain->SetFlag(kFlagDisabled, true, 0);
            icons.push_back(plain);
        }
        auto* decision = new TestBranchIcon(2);
        AddToBranch(decision->GetBranch(0), {new TestIcon(L"BVCalculationCmd", L"y = 1")});
        AddToBranch(decision->GetBranch(1), {new TestIcon(L"BVOutputCmd", L"y = 2"), new TestIcon()});
        if (round % 5 == 2) decision->SetFlag(kFlagDisabled, true, 0);
        auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
        loop->textAtTail = round % 2 == 0;
        AddToBranch(loop->GetBranch(0), {new TestIcon(L"BVCalculationCmd", L"i = i + 1")});
        icons.insert(icons.end(), {decision, loop});
        branches.insert(branches.end(), {decision->GetBranch(0), decision->GetBranch(1), loop->GetBranch(0)});
    }
    auto macro = MakeMacro(icons);
    branches.push_back(macro.get());
    Layout(*macro);
    const RECT extent = painter.GetExtent();
    ASSERT_LT(extent.bottom, -20000);
    // Windows of 3,000 units: the top, inside, across the end, past it; each pass, the
    // shadow one moved by its offset.
    std::vector<LONG> tops = {0, -2950, -9000, -14321, extent.bottom + 1500, extent.bottom - 4000};
    // Windows whose grown clip box just misses a decision or a loop, from below and above:
    // their parts and connectors reach further than the icon's bounds.
    for (std::size_t at : {std::size_t{23}, std::size_t{44}}) {
        const IconLayout& l = L(icons[at]);
        tops.push_back(l.bounds.top + 30 + 3000 + FlowPainter::kGrowClip);
        tops.push_back(l.bounds.bottom - 30 - FlowPainter::kGrowClip);
    }
    auto paintAll = [&] {
        std::vector<std::string> pictures;
        for (LONG top : tops) {
            for (bool shadow : {true, false}) {
                MapAsView(dc, 500, top);
                dc.Recorder().Clear();
                painter.Paint(macro.get(), shadow ? painter.GetShadowOffset() : POINT{0, 0}, &dc, shadow);
                pictures.push_back(dc.Dump());
            }
        }
        return pictures;
    };
    const std::vector<std::string> painted = paintAll();
    // An icon without a layout record in front of each flowline's icons paints nothing, but
    // makes the painter look at every icon of every flowline.
    for (BVFlowline* f : branches) f->InsertCommand(new TestIcon(), f->GetFirstCommand());
    const std::vector<std::string> walked = paintAll();
    ASSERT_EQ(painted.size(), walked.size());
    for (std::size_t i = 0; i < painted.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i / 2) + (i % 2 == 0 ? " (shadow)" : ""));
        EXPECT_EQ(painted[i], walked[i]);
        if (i / 2 != 5) {
            EXPECT_NE(painted[i].find("Rectangle"), std::string::npos) << "the window shows icons";
        }
    }
    EXPECT_EQ(painted[11].find("Rectangle"), std::string::npos) << "nothing past the end";
}

}  // namespace

// Hit tests from the last layout: clicks on and between icons in normal and insert mode,
// the annotation's edge areas, and a rubber band over a decision.
#include <algorithm>

#include "editor/PainterFixture.h"

namespace {

using namespace paintertest;

class HitTest : public PainterTest {};

TEST_F(HitTest, BetweenIconsNormalModeFindsNothingInsertModeTheNearestAbove) {
    auto* a = new TestIcon();
    auto* b = new TestIcon();
    auto macro = MakeMacro({a, b});
    Layout(*macro);
    ASSERT_EQ(L(a).origin.y, -160);
    ASSERT_EQ(L(b).origin.y, -320);
    BVHitInfo hit;
    // The gap between a (down to -260) and b (from -320).
    EXPECT_FALSE(painter.HitTestPoint(hit, macro.get(), POINT{-125, -290}, false));
    EXPECT_EQ(hit.icon, nullptr);
    // Insert mode: a's "ins" anchor (-125, -282) is nearer than b's (-125, -442) or the
    // start icon's (-125, -122).
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{-125, -290}, true));
    EXPECT_EQ(hit.icon, a);
    EXPECT_FALSE(hit.isBottom);
    // Horizontal distance counts a sixteenth: a point far right but level with b's anchor
    // still picks b.
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{250, -440}, true));
    EXPECT_EQ(hit.icon, b);
    // Right of the column by more than the limit (dx^2 >= 7WH): no insert point.
    EXPECT_FALSE(painter.HitTestPoint(hit, macro.get(), POINT{-125 + 419, -290}, true));
    EXPECT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{-125 + 418, -290}, true));
    // On an icon: area 1.
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{0, -200}, false));
    EXPECT_EQ(hit.icon, a);
    EXPECT_EQ(hit.part, 1);
    // The insert point's position is a's "ins" anchor.
    POINT p{};
    BVHitInfo at;
    at.Set(a, false);
    ASSERT_TRUE(painter.AnchorPosition(p, at, nullptr, 0, 0));
    EXPECT_EQ(p.x, -125);
    EXPECT_EQ(p.y, -282);
}

TEST_F(HitTest, AnnotationEdgeAreas) {
    auto* icon = new TestIcon(L"BVCalculationCmd", L"first line\nsecond");
    auto macro = MakeMacro({icon});
    Layout(*macro);
    const IconLayout& l = L(icon);
    // The box (35, 0)-(137, -48) drawn W/2 right of the centre line with its 48 of padding.
    ASSERT_EQ(l.annotation.left, 160);
    ASSERT_EQ(l.annotation.right, 310);
    ASSERT_EQ(l.annotation.bottom, -48);
    const LONG y0 = l.origin.y;
    struct Case {
        const char* what;
        POINT point;
        int area;
    };
    const Case cases[] = {
        {"icon", {0, y0 - 50}, 1},
        {"between icon and annotation", {140, y0 - 10}, 0},
        {"annotation body", {200, y0 - 10}, 2},
        {"10 inside the right edge", {300, y0 - 5}, 3},
        {"inside the bottom strip", {200, y0 - 40}, 4},
        {"bottom-right corner", {300, y0 - 40}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BVHitInfo hit;
        ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), c.point, false));
        EXPECT_EQ(hit.icon, icon);
        EXPECT_EQ(hit.part, c.area);
    }
}

TEST_F(HitTest, ARubberBandOverADecisionTakesItAndItsBranchesButNotStartOrEnd) {
    auto* decision = new TestBranchIcon(2);
    auto* before = new TestIcon();
    auto macro = MakeMacro({before, decision});
    auto* left = new TestIcon();
    auto* right = new TestIcon();
    AddToBranch(decision->GetBranch(0), {left});
    AddToBranch(decision->GetBranch(1), {right});
    Layout(*macro);
    std::vector<BVCommand*> list;
    // The whole macro, given with its corners the other way round.
    const RECT extent = painter.GetExtent();
    EXPECT_EQ(painter.GetCommandsInRect(list, macro.get(),
                                        RECT{extent.right + 10, extent.bottom - 10, extent.left - 10, extent.top + 10}),
              4);
    std::sort(list.begin(), list.end());
    std::vector<BVCommand*> expected{before, decision, left, right};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list, expected);
    // Over the decision only.
    list.clear();
    const IconLayout& d = L(decision);
    painter.GetCommandsInRect(list, macro.get(), d.bounds);
    std::sort(list.begin(), list.end());
    expected = {decision, left, right};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list, expected);
}

TEST_F(HitTest, TheJointIsTheTailAndLaterIconsWin) {
    auto* decision = new TestBranchIcon(2);
    auto macro = MakeMacro({decision});
    Layout(*macro);
    const POINT tail = L(decision).TailOrigin();
    BVHitInfo hit;
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{tail.x, tail.y - 10}, false));
    EXPECT_EQ(hit.icon, decision);
    EXPECT_TRUE(hit.isBottom);
    const RECT tailRect = painter.GetTailRect(decision);
    EXPECT_EQ(tailRect.left, tail.x - 25);
    EXPECT_EQ(tailRect.top, tail.y + 25);
    const RECT iconRect = painter.GetIconRect(decision);
    EXPECT_EQ(iconRect.top, L(decision).origin.y + 8);
}

}  // namespace

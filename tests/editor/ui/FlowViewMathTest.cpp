// The view's arithmetic without windows: zoom steps, scroll metrics, the drawing origin,
// page grids, tooltip texts and export names.
#include <gtest/gtest.h>

#include <vector>

#include "editor/FlowPainter.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "editor/ui/FlowViewMath.h"
#include "editor/ui/IconDrag.h"

namespace {

// Checks the view's calculations against worked values, calling free functions and static tables
// with no window created. This helper walks a zoom step function until it returns its own input,
// so the list leaves out the start value and ends at the limit. The origin test sets the flowchart
// sizes first, because they are shared state rather than arguments. The remaining tests pass their
// inputs directly and can run in any order.
std::vector<int> Steps(int from, int (*step)(int)) {
    std::vector<int> values;
    for (int v = from, next = step(v); next != v; v = next, next = step(v)) values.push_back(next);
    return values;
}

TEST(ZoomSteps, InFromSeventyFiveAndOutFromTwoHundredSixty) {
    // Going in, the step is 5 up to 140, 10 up to 200 and 20 up to 260, where the function returns
    // 260 again and ends the walk.
    std::vector<int> in;
    for (int v = 80; v <= 140; v += 5) in.push_back(v);
    for (int v = 150; v <= 200; v += 10) in.push_back(v);
    for (int v : {220, 240, 260}) in.push_back(v);
    EXPECT_EQ(Steps(75, ZoomInStep), in);

    // Going out, the step shrinks with the zoom: 20 down to 200, 10 down to 140, 5 down to 40, 2
    // down to 20, then 1 down to the floor of 5.
    std::vector<int> out{240, 220, 200};
    for (int v = 190; v >= 140; v -= 10) out.push_back(v);
    for (int v = 135; v >= 40; v -= 5) out.push_back(v);
    for (int v = 38; v >= 20; v -= 2) out.push_back(v);
    for (int v = 19; v >= 5; --v) out.push_back(v);
    EXPECT_EQ(Steps(260, ZoomOutStep), out);

    // Fitting can leave 249, from which one step in reaches 269; the steps are asymmetric at 200.
    EXPECT_EQ(ZoomInStep(249), 269);
    EXPECT_EQ(ZoomInStep(200), 220);
    EXPECT_EQ(ZoomOutStep(200), 190);
    // The limit is tested on the value before the step, which is why 240 may still reach 260 while
    // 250 itself can go no further.
    EXPECT_FALSE(CanZoomIn(250));
    EXPECT_TRUE(CanZoomIn(249));
    EXPECT_FALSE(CanZoomOut(5));
}

TEST(ScrollMetricsTest, DefaultPageAndLineAreTenthsAndEmptyBecomesOne) {
    struct Row {
        SIZE total;
        double factor;
        SIZE logical, device, page, line;
    };
    // A page is a tenth of the device total and a line a tenth of the page: 1000 at factor 0.3
    // gives 300, 30 and 3. Just the total that is empty both ways becomes 1 x 1; 0 x 700 keeps its
    // zero width.
    const Row rows[] = {
        {{10000, 5000}, 1.0, {10000, 5000}, {10000, 5000}, {1000, 500}, {100, 50}},
        {{0, 0}, 1.0, {1, 1}, {1, 1}, {0, 0}, {0, 0}},
        {{0, 700}, 1.0, {0, 700}, {0, 700}, {0, 70}, {0, 7}},
        {{1000, 2000}, 0.3, {1000, 2000}, {300, 600}, {30, 60}, {3, 6}},
    };
    for (const Row& r : rows) {
        const ScrollMetrics m = ComputeScrollMetrics(r.total, r.factor, {0, 0}, {0, 0});
        EXPECT_EQ(m.totalLogical.cx, r.logical.cx);
        EXPECT_EQ(m.totalLogical.cy, r.logical.cy);
        EXPECT_EQ(m.totalDevice.cx, r.device.cx);
        EXPECT_EQ(m.totalDevice.cy, r.device.cy);
        EXPECT_EQ(m.pageDevice.cx, r.page.cx);
        EXPECT_EQ(m.pageDevice.cy, r.page.cy);
        EXPECT_EQ(m.lineDevice.cx, r.line.cx);
        EXPECT_EQ(m.lineDevice.cy, r.line.cy);
    }
    // Given page and line sizes are taken as they are, without the zoom.
    const ScrollMetrics given = ComputeScrollMetrics({1000, 1000}, 2.0, {-50, 40}, {5, 0});
    // The sign of a given page size is dropped, and a zero line size falls back to a tenth of the
    // page, here 40 / 10 = 4.
    EXPECT_EQ(given.pageDevice.cx, 50);
    EXPECT_EQ(given.pageDevice.cy, 40);
    EXPECT_EQ(given.lineDevice.cx, 5);
    EXPECT_EQ(given.lineDevice.cy, 4);
}

TEST(DrawingOrigin, FlowchartAndSourceKinds) {
    SetFlowchartSizes({250, 100, 60});
    EXPECT_EQ(GetDrawingOrigin(kViewFlowchart).x, 300);
    EXPECT_EQ(GetDrawingOrigin(kViewFlowchart).y, -225);
    EXPECT_EQ(GetDrawingOrigin(kViewSource).x, 37);
    EXPECT_EQ(GetDrawingOrigin(kViewSource).y, -28);
}

TEST(PageGridTest, PagesAcrossAndDownAndTheirOrder) {
    EXPECT_EQ(ComputePageGrid({500, 400}, {1000, 1000}).Count(), 1);
    // Partial pages round up, 2.5 to 3 across and 1.2 to 2 down; an exact multiple such as 3000 /
    // 1000 adds no blank page.
    const PageGrid grid = ComputePageGrid({2500, 1200}, {1000, 1000});
    EXPECT_EQ(grid.across, 3);
    EXPECT_EQ(grid.down, 2);
    EXPECT_EQ(grid.Count(), 6);
    EXPECT_EQ(ComputePageGrid({3000, 1000}, {1000, 1000}).Count(), 3);
    // Row by row: page 4 is the first of the second row.
    EXPECT_EQ(PageColumn(4, 3), 0);
    EXPECT_EQ(PageRow(4, 3), 1);
    // Pages count from 1, columns and rows from 0: page 3 of 3 across is column (3 - 1) % 3 = 2 in
    // row 0.
    EXPECT_EQ(PageColumn(3, 3), 2);
    EXPECT_EQ(PageRow(3, 3), 0);
}

TEST(TooltipText, TrimsAndLimitsLinesAndLength) {
    std::wstring thirty;
    for (int i = 0; i < 30; ++i) thirty += L"line" + std::to_wstring(i) + L"\n";
    std::wstring expected;
    for (int i = 0; i < 25; ++i) expected += L"line" + std::to_wstring(i) + L"\n";
    expected += L"...";
    EXPECT_EQ(MakeTooltipText(thirty), expected);
    EXPECT_EQ(MakeTooltipText(std::wstring(5000, L'x')).size(), 1999u);
    EXPECT_EQ(MakeTooltipText(L"a = 1\r\n\t  "), L"a = 1");
    std::wstring twentyFive;
    for (int i = 0; i < 25; ++i) twentyFive += L"x\n";
    // Text after the 25th line break brings the dots; a bare trailing break is trimmed instead.
    EXPECT_EQ(MakeTooltipText(twentyFive + L"last"), twentyFive + L"...");
    EXPECT_EQ(MakeTooltipText(twentyFive), twentyFive.substr(0, twentyFive.size() - 1));
}

TEST(DefaultImageName, MainMacroAndOthers) {
    EXPECT_EQ(MakeDefaultImageName(L"Robot", L"Main", true, L"Macros"), L"Robot - Main");
    EXPECT_EQ(MakeDefaultImageName(L"Robot", L"Turn", false, L"Macros"), L"Robot Macros - Turn");
    // The project file's extension goes, in any case; other dots stay.
    EXPECT_EQ(MakeDefaultImageName(L"Robot.qvf", L"Main", true, L"Macros"), L"Robot - Main");
    EXPECT_EQ(MakeDefaultImageName(L"my.robot.QVF", L"Turn", false, L"Macros"), L"my.robot Macros - Turn");
    // A name that is nothing but the extension is kept, as removing it would leave no project
    // name.
    EXPECT_EQ(MakeDefaultImageName(L".qvf", L"Main", true, L"Macros"), L".qvf - Main");
}

TEST(IconDragMessages, PointsPackAsSignedHalvesAndTheToolbarTable) {
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {1279, 1023}, {-5, 7}, {300, -40}, {-32768, 32767}}) {
        int gx = 0, gy = 0;
        UnpackScreenPoint(PackScreenPoint(x, y), gx, gy);
        EXPECT_EQ(gx, x);
        EXPECT_EQ(gy, y);
    }
    // x sits in the low 16 bits, so -1 reads there as 0xFFFF and must be sign-extended when
    // unpacked.
    EXPECT_EQ(PackScreenPoint(-1, 2) & 0xFFFF, 0xFFFF);
    const auto& commands = BVCommandsToolBar::Commands();
    ASSERT_EQ(commands.size(), 14u);
    EXPECT_EQ(commands.front(), 32802u);
    EXPECT_EQ(commands[4], 32816u);
    EXPECT_EQ(commands[9], 32814u);
    EXPECT_EQ(commands.back(), 32813u);
    EXPECT_EQ(BVCommandsToolBar::DragCursorOf(32816), 439u);
    EXPECT_EQ(BVCommandsToolBar::DragCursorOf(32814), 312u);
    EXPECT_EQ(BVCommandsToolBar::DragCursorOf(32817), 161u);
    EXPECT_EQ(BVCommandsToolBar::DragCursorOf(32815), 0u);
}

}  // namespace

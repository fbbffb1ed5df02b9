#include <gtest/gtest.h>

#include "support/OptionStripCells.h"

namespace {

constexpr WORD kOn = OptionStripCells::kOn;
constexpr WORD kClick = OptionStripCells::kClickable;

OptionStripCells Eight() {
    OptionStripCells cells;
    cells.SetRange(0, 8, 1, 0);
    cells.SetCellFlags(kClick, 0xFF);
    return cells;
}

}  // namespace

TEST(OptionStripCells, RangeNumbersAndKeepsStatesOfCommonNumbers) {
    OptionStripCells cells = Eight();
    EXPECT_EQ(cells.GetCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cells.GetCellNumber(i), i);
    cells.SetCellFlags(kOn, 0x9A);  // cells 1, 3, 4, 7
    cells.SetReversed(true);
    EXPECT_EQ(cells.IndexAt(0), 7);
    cells.SetRange(0, 4, 1, 0);
    EXPECT_EQ(cells.GetCount(), 4);
    EXPECT_EQ(cells.GetCellBits(kOn), 0xAu);
    EXPECT_EQ(cells.GetCellBits(kClick), 0xFu);
    // Descending numbering 10, 9, 8 ...: number 8 is index 2 in both ranges.
    cells.SetRange(10, 5, -2, 0);
    EXPECT_EQ(cells.GetCellNumber(0), 10);
    EXPECT_EQ(cells.GetCellNumber(4), 6);
    EXPECT_EQ(cells.GetLabelInterval(), 2);
    EXPECT_TRUE(cells.HasLabel(4));
    EXPECT_FALSE(cells.HasLabel(3));
    EXPECT_EQ(cells.GetCellBits(kOn), 0u);  // numbers 0 ... 3 are gone
    cells.SetRange(3, 3, 1, 0);
    EXPECT_EQ(cells.GetCount(), 0);
}

TEST(OptionStripCells, FlagsBeyondThirtyTwoCellsAreCleared) {
    OptionStripCells cells;
    cells.SetRange(0, 40, 8, kOn | kClick);
    cells.SetCellFlags(kOn, 0x80000001u);
    EXPECT_EQ(cells.GetCellBits(kOn), 0x80000001u);
    EXPECT_EQ(cells.GetState(35), kClick);
    EXPECT_EQ(cells.GetCellBits(kClick), 0xFFFFFFFFu);
}

TEST(OptionStripCells, Geometry) {
    OptionStripCells cells = Eight();
    // 200 wide, room above for labels: 14-pixel cells 25 pixels apart on the bottom edge.
    for (int p = 0; p < 8; ++p) {
        const OptionCellRect r = cells.GetCellRect(p, 200, 40, 20, 12);
        EXPECT_EQ(r.left, 25 * p);
        EXPECT_EQ(r.Width(), 14);
        EXPECT_EQ(r.Height(), 14);
        EXPECT_EQ(r.bottom, 40);
    }
    // Low strip: the cell shrinks to the room below the labels.
    OptionCellRect low = cells.GetCellRect(1, 200, 20, 20, 12);
    EXPECT_EQ(low.top, 12);
    EXPECT_EQ(low.Width(), 8);
    // Vertical strip: cells down the left edge, next to their labels.
    OptionCellRect v = cells.GetCellRect(2, 30, 160, 20, 12);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.Width(), 10);
    EXPECT_EQ(v.bottom, 40 + 10);
    EXPECT_EQ(cells.HitTest(3, 45, 30, 160, 20, 12), 2);
    // Between cells and in the label area there is no cell.
    EXPECT_EQ(cells.HitTest(20, 35, 200, 40, 20, 12), -1);
    EXPECT_EQ(cells.HitTest(5, 5, 200, 40, 20, 12), -1);
    EXPECT_EQ(cells.HitTest(30, 35, 200, 40, 20, 12), 1);
    cells.SetReversed(true);
    EXPECT_EQ(cells.HitTest(30, 35, 200, 40, 20, 12), 6);
    EXPECT_EQ(cells.HitTest(-1, 35, 200, 40, 20, 12), -1);
}

TEST(OptionStripCells, ClickDragAndCtrlDrag) {
    OptionStripCells cells = Eight();
    // A click toggles one cell; a click that wobbles inside the cell still toggles it once.
    cells.Press(0);
    cells.Release(0);
    cells.Press(3);
    cells.Move(3, false);
    cells.Move(3, false);
    cells.Release(3);
    EXPECT_EQ(cells.GetCellBits(kOn), 9u);
    // A drag toggles every crossed cell once.
    cells.Press(2);
    for (int c : {2, 3, 4, 5}) cells.Move(c, false);
    cells.Release(5);
    EXPECT_EQ(cells.GetCellBits(kOn), 0x35u);  // 0, 2, 4, 5 (3 toggled back)
    // With Ctrl every crossed cell takes the opposite of the first cell's state (6 is off: on).
    cells.Press(6);
    for (int c : {6, 5, 4, 3}) cells.Move(c, true);
    cells.Release(3);
    EXPECT_EQ(cells.GetCellBits(kOn), 0x7Du);
    // Cells that cannot be clicked never change; moving without a press does nothing.
    cells.SetCellFlags(kClick, 0x0F);
    cells.Press(7);
    cells.Move(7, false);
    cells.Release(7);
    cells.Move(1, false);
    EXPECT_EQ(cells.GetCellBits(kOn), 0x7Du);
    EXPECT_FALSE(cells.IsTracking());
}

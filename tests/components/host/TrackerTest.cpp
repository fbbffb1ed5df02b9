// The panel trackers without a window: the line hit test, grid snapping of rectangles and
// points, handle hit tests, and drags of lines, handles and whole selections played through
// a scripted pointer.
#include <gtest/gtest.h>

#include "components/host/CMultiPanelTracker.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "components/host/PanelFixture.h"
#include "components/host/TrackerScript.h"

using paneltest::ScriptLoop;
using paneltest::TestOwner;

namespace {

class TrackerTest : public paneltest::PanelTest {};

// The cases fix the limits: 8 units off the line still hit, 9 do not. Near an end the handle wins
// over the line, as at (103, 103). Points on the line's extension, such as (210, 100) and (90,
// 100), miss, so the distance is measured to the segment and not to an endless line.
TEST_F(TrackerTest, LineHitTestFollowsTheSegmentWithinItsTolerance) {
    KLineTracker tracker;
    tracker.SetPoints(POINT{100, 100}, POINT{200, 100});
    struct Case {
        POINT p;
        int hit;
    } cases[] = {
        {{100, 100}, KLineTracker::hitStart},
        {{103, 103}, KLineTracker::hitStart},
        {{200, 100}, KLineTracker::hitEnd},
        {{150, 100}, KLineTracker::hitLine},
        {{150, 92}, KLineTracker::hitLine},
        {{150, 108}, KLineTracker::hitLine},
        {{150, 91}, -1},
        {{150, 109}, -1},
        {{210, 100}, -1},
        {{90, 100}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tracker.HitTest(c.p.x, c.p.y), c.hit) << c.p.x << "," << c.p.y;

    // A diagonal line measures the distance across the line, not along an axis.
    tracker.SetPoints(POINT{0, 0}, POINT{100, 100});
    // The distance from (50, 60) to the diagonal is 10 / sqrt(2), about 7.1, which is within 8.
    // For (50, 63) it is 13 / sqrt(2), about 9.2. Measured along an axis, 10 would already miss.
    EXPECT_EQ(tracker.HitTest(50, 60), KLineTracker::hitLine);
    EXPECT_EQ(tracker.HitTest(50, 63), -1);
    // A line of no length is hit only on its handles.
    tracker.SetPoints(POINT{40, 40}, POINT{40, 40});
    EXPECT_EQ(tracker.HitTest(40, 50), -1);
}

TEST_F(TrackerTest, HandleRectanglesAndBoundsUseTruncatedHalves) {
    KLineTracker tracker;
    tracker.m_handleWidth = 5;
    tracker.m_handleHeight = 5;
    tracker.SetPoints(POINT{10, 20}, POINT{30, 40});
    // Half of 5 is truncated to 2, so the handle at (10, 20) starts at (8, 18) and extends the
    // full 5 units to (13, 23). The point itself lies in the middle.
    EXPECT_EQ(tracker.GetHandleRect(0), (RECT{8, 18, 13, 23}));
    EXPECT_EQ(tracker.GetHandleRect(1), (RECT{28, 38, 33, 43}));
    // The end point (30, 40) touches the right edge 30 and so counts as outside. The second bound
    // includes its left and top edges, where the start point lies, and needs 31 and 41 to contain
    // the end.
    tracker.m_bound = RECT{0, 0, 30, 50};
    EXPECT_FALSE(tracker.IsWithinBounds());  // right edge exclusive
    tracker.m_bound = RECT{10, 20, 31, 41};
    EXPECT_TRUE(tracker.IsWithinBounds());
}

TEST_F(TrackerTest, RectanglesSnapByTheDraggedHandle) {
    TestOwner owner;
    owner.grid = SIZE{8, 8};
    CPanelItemTracker tracker(&owner, CPanelItemTracker::solidLine | CPanelItemTracker::resizeOutside, 5);
    // Position and size are both cut down to multiples of 8. For a move, {13, 21} becomes {8, 16}
    // and the size 50 by 34 becomes 48 by 32. With a top or left handle the bottom right is
    // snapped first: in the left case right 60 becomes 56, the width 46 becomes 40, and so left is
    // 16.
    struct Case {
        int handle;
        RECT in, out;
    } cases[] = {
        {8, {13, 21, 63, 55}, {8, 16, 56, 48}},     // a move keeps the top left on the grid
        {2, {13, 21, 63, 55}, {8, 16, 56, 48}},     // bottom right: from the top left
        {5, {0, 0, 33, 20}, {0, 0, 32, 16}},        // right
        {0, {13, 21, 63, 55}, {8, 16, 56, 48}},     // top left: from the bottom right
        {7, {14, 21, 60, 55}, {16, 16, 56, 48}},    // left
        {8, {-13, -21, 30, 10}, {-8, -16, 32, 8}},  // truncation toward zero
        {8, {16, 24, 40, 48}, {16, 24, 40, 48}},    // already on the grid
    };
    for (const Case& c : cases) {
        CPanelShape item(&owner, POINT{0, 0}, 10, 10);
        // Cleared so that the flag tested below can come only from the snap. A rectangle already
        // on the grid must not mark the document as changed.
        item.SetModified(false);
        tracker.m_item = &item;
        RECT r = c.in;
        tracker.AdjustTrackedRect(c.handle, r);
        EXPECT_EQ(r, c.out) << "handle " << c.handle;
        EXPECT_EQ(item.IsModified(), !(c.in == c.out)) << "handle " << c.handle;
    }
    owner.snap = false;
    RECT r{13, 21, 63, 55};
    tracker.AdjustTrackedRect(8, r);
    EXPECT_EQ(r, (RECT{13, 21, 63, 55}));
}

TEST_F(TrackerTest, HandleHitTestAndCursors) {
    TestOwner owner;
    CPanelItemTracker tracker(&owner, CPanelItemTracker::solidLine | CPanelItemTracker::resizeOutside, 5);
    // The handles are 5 wide and lie outside the rectangle, so the top left one is centred at (97,
    // 97) and the bottom right one at (202, 162). Points inside the rectangle count as the middle.
    tracker.m_rect = RECT{100, 100, 200, 160};
    EXPECT_EQ(tracker.HitTestHandles(POINT{97, 97}), CPanelItemTracker::hitTopLeft);
    EXPECT_EQ(tracker.HitTestHandles(POINT{202, 162}), CPanelItemTracker::hitBottomRight);
    EXPECT_EQ(tracker.HitTestHandles(POINT{150, 97}), CPanelItemTracker::hitTop);
    EXPECT_EQ(tracker.HitTestHandles(POINT{150, 130}), CPanelItemTracker::hitMiddle);
    EXPECT_EQ(tracker.HitTestHandles(POINT{90, 130}), CPanelItemTracker::hitNothing);
    // The side handles go when the side is too short for them.
    tracker.m_rect = RECT{100, 100, 110, 110};
    // Each bit stands for the handle of the same number. Bits 0 to 3 are the corners, which remain
    // when the sides are only 10 long.
    EXPECT_EQ(tracker.GetHandleMask(), 0x0Fu);

    // A sizable item shows the handle's cursor, one that cannot be sized the four-way one.
    CPanelShape shape(&owner, POINT{100, 100}, 100, 60);
    tracker.m_item = &shape;
    tracker.m_rect = shape.GetRect();
    // The result is a hit code: 0 for the top left handle, 8 for the middle, which has the
    // four-way cursor, and -1 outside. Once the shape is not sizable, a handle gives 8 as well.
    EXPECT_EQ(tracker.CursorAt(POINT{97, 97}), 0);
    EXPECT_EQ(tracker.CursorAt(POINT{150, 130}), 8);
    shape.SetSizable(false);
    EXPECT_EQ(tracker.CursorAt(POINT{97, 97}), 8);
    EXPECT_EQ(tracker.CursorAt(POINT{50, 50}), -1);
}

TEST_F(TrackerTest, LineHandleSnapsAndEscapeRestoresTheLine) {
    TestOwner owner;
    CPanelLineTracker tracker(&owner, 5);
    tracker.SetPoints(POINT{40, 40}, POINT{120, 40});
    // Only the last position is final. The start follows the pointer to (75, 61) and is cut down
    // to the 8-unit grid at (72, 56); the other end stays as it was, without snapping.
    ScriptLoop drag({{60, 50}, {75, 61}});
    ASSERT_TRUE(tracker.Track(drag, 40, 40, KLineTracker::hitStart));
    POINT start, end;
    tracker.GetPoints(start, end);
    EXPECT_EQ(start, (POINT{72, 56}));
    EXPECT_EQ(end, (POINT{120, 40}));

    // The whole line keeps its length: the end follows the snapped start.
    tracker.SetPoints(POINT{40, 40}, POINT{121, 43});
    // The pointer moves by (5, 14), which takes the start to (45, 54) and, snapped, to (40, 48).
    // Adding the old difference (81, 3) gives the end (121, 51), which is off the grid: snapping
    // both ends would change the line's length.
    ScriptLoop move({{85, 55}});
    ASSERT_TRUE(tracker.Track(move, 80, 41, KLineTracker::hitLine));
    tracker.GetPoints(start, end);
    EXPECT_EQ(start, (POINT{40, 48}));
    EXPECT_EQ(end, (POINT{121, 51}));

    tracker.SetPoints(POINT{40, 40}, POINT{120, 40});
    ScriptLoop cancelled({{90, 90}, {100, 100}}, PanelTrackEnd::cancelled);
    EXPECT_FALSE(tracker.Track(cancelled, 120, 40, KLineTracker::hitEnd));
    tracker.GetPoints(start, end);
    EXPECT_EQ(end, (POINT{120, 40}));

    // Inside a bound neither end may leave it, and a drag elsewhere does not start.
    tracker.m_bound = RECT{0, 0, 200, 100};
    ScriptLoop bounded({{150, 95}});
    ASSERT_TRUE(tracker.Track(bounded, 80, 40, KLineTracker::hitLine));
    // The pointer is confined instead of the line. Pressed at (80, 40), it may go 40 left until
    // the start reaches 0, and the exclusive right limit 160 lets the end at 120 come no further
    // than 199.
    EXPECT_EQ(bounded.lastClip, (RECT{40, 0, 160, 100}));
    ScriptLoop busy({{0, 0}});
    busy.captureHeld = true;
    EXPECT_FALSE(tracker.Track(busy, 80, 40, KLineTracker::hitLine));
    EXPECT_FALSE(tracker.Track(busy, 80, 40, -1));
}

// Provides a shape whose rectangle lies on the 8-unit grid and a line whose y of 50 does not, both
// with the modified flag cleared, so a test can tell snapped from unsnapped results and a drag
// from the setup.
class MultiTrackerTest : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        shape = std::make_unique<CPanelShape>(&owner, POINT{0, 0}, 10, 10);
        shape->SetRect(RECT{16, 16, 80, 64});
        line = std::make_unique<CPanelLine>(&owner);
        line->SetStart(POINT{200, 50});
        line->SetEnd(POINT{300, 50});
        shape->SetModified(false);
        line->SetModified(false);
    }
    // Declared before the items, so it is destroyed after them and their pointer to it stays valid
    // for their whole life.
    TestOwner owner;
    std::unique_ptr<CPanelShape> shape;
    std::unique_ptr<CPanelLine> line;
};

TEST_F(MultiTrackerTest, MovingALineAndARectangleTogether) {
    owner.snap = false;
    CMultiPanelTracker tracker(&owner);
    tracker.Add(shape.get());
    tracker.Add(line.get());
    // Each step is measured from the press at (40, 30), so the result is a shift of (20, 10).
    // Adding up the steps would give (25, 15).
    ScriptLoop drag({{45, 35}, {60, 40}});
    ASSERT_TRUE(tracker.Track(drag, 40, 30, false));
    EXPECT_EQ(shape->GetRect(), (RECT{36, 26, 100, 74}));
    EXPECT_EQ(line->GetStart(), (POINT{220, 60}));
    EXPECT_EQ(line->GetEnd(), (POINT{320, 60}));
    // Both were changed and so are marked for the document.
    EXPECT_TRUE(shape->IsModified());
    EXPECT_TRUE(line->IsModified());

    // With snapping only the rectangle is snapped at the end.
    owner.snap = true;
    // The shift is (13, 13). The shape would stand at (49, 39) and is cut down to (48, 32) with
    // its size kept; the line goes exactly to (233, 73).
    ScriptLoop again({{53, 43}});
    ASSERT_TRUE(tracker.Track(again, 40, 30, false));
    EXPECT_EQ(shape->GetRect(), (RECT{48, 32, 112, 80}));
    EXPECT_EQ(line->GetStart(), (POINT{233, 73}));
}

TEST_F(MultiTrackerTest, EscapeDuringAMoveLeavesEveryItemWhereItWas) {
    CMultiPanelTracker tracker(&owner);
    tracker.Add(shape.get());
    tracker.Add(line.get());
    for (PanelTrackEnd end : {PanelTrackEnd::cancelled, PanelTrackEnd::notStarted}) {
        // The scripted loop plays its positions even when it ends with notStarted, so in both
        // rounds the tracker has seen movement and must still leave positions and modified flags
        // alone.
        ScriptLoop drag({{70, 50}, {90, 60}}, end);
        EXPECT_FALSE(tracker.Track(drag, 40, 30, false));
        EXPECT_EQ(shape->GetRect(), (RECT{16, 16, 80, 64}));
        EXPECT_EQ(line->GetStart(), (POINT{200, 50}));
        EXPECT_FALSE(shape->IsModified());
    }
    // A lost capture keeps what the pointer had reached.
    ScriptLoop lost({{50, 30}}, PanelTrackEnd::captureLost);
    EXPECT_TRUE(tracker.Track(lost, 40, 30, false));
    // A lost capture brings no final step, and snapping happens only there. The left edge
    // therefore stays at 26, although the grid is on.
    EXPECT_EQ(shape->GetRect(), (RECT{26, 16, 90, 64}));
    EXPECT_EQ(tracker.GetCount(), 2);
}

TEST_F(MultiTrackerTest, AHandleResizesOnlyTheItemUnderIt) {
    CMultiPanelTracker tracker(&owner);
    tracker.Add(line.get());
    tracker.Add(shape.get());
    // The bottom-right handle lies just outside the shape's corner.
    ScriptLoop drag({{100, 90}, {123, 99}});
    // The press at (82, 66) hits the middle of the handle. The pointer ends 41 right and 33 down
    // from there; snapping cuts the new size to 104 by 80, so the corner comes to (120, 96) while
    // the top left stays.
    ASSERT_TRUE(tracker.Track(drag, 82, 66, false));
    EXPECT_EQ(shape->GetRect(), (RECT{16, 16, 120, 96}));
    EXPECT_TRUE(shape->IsModified());
    // Dragging a handle reduces the selection to the item it belongs to, so the line is dropped
    // from the tracker and does not move.
    EXPECT_EQ(tracker.GetCount(), 1);
    EXPECT_EQ(tracker.GetCurrentItem(), shape.get());
    EXPECT_EQ(line->GetStart(), (POINT{200, 50}));

    // A line's end handle.
    tracker.Clear();
    tracker.Add(line.get());
    ScriptLoop end({{260, 90}});
    ASSERT_TRUE(tracker.Track(end, 300, 50, false));
    EXPECT_EQ(line->GetEnd(), (POINT{256, 88}));
    EXPECT_EQ(tracker.GetMode(), CMultiPanelTracker::modeLine);
}

TEST_F(MultiTrackerTest, ResizingATextScalesItsFontThroughItsRect) {
    CPanelText text(&owner, POINT{16, 16});
    text.SetText(L"Scale me");
    const RECT before = text.GetRect();
    ASSERT_GT(before.Width(), 0);
    const LONG height = text.GetFont().lfHeight;
    CMultiPanelTracker tracker(&owner);
    tracker.Add(&text);
    // Starts in the middle of the bottom right handle and drags by the text's own width and
    // height, which roughly doubles the rectangle. A text without width would give no drag to
    // test, hence the check above.
    ScriptLoop drag({{before.right + 2 + before.Width(), before.bottom + 2 + before.Height()}});
    ASSERT_TRUE(tracker.Track(drag, before.right + 2, before.bottom + 2, false));
    // Absolute values are compared because a font height may be negative, and then a larger font
    // has the smaller number.
    EXPECT_GT(std::abs(text.GetFont().lfHeight), std::abs(height));
}

TEST_F(MultiTrackerTest, SelectionMembershipAndCurrentItem) {
    CMultiPanelTracker tracker(&owner);
    EXPECT_EQ(tracker.HitTest(20, 20), -1);
    tracker.Add(shape.get());
    EXPECT_EQ(tracker.GetMode(), CMultiPanelTracker::modeRect);
    // An item can become the current one before it is added to the selection, and the mode follows
    // its kind at once.
    EXPECT_TRUE(tracker.SetCurrentItem(line.get()));
    EXPECT_EQ(tracker.GetMode(), CMultiPanelTracker::modeLine);
    tracker.Add(line.get());
    EXPECT_EQ(tracker.HitTest(40, 40), CPanelItemTracker::hitMiddle);
    // The order matters: the line was made current above, and after the hit test at (40, 40),
    // inside the shape, the shape is current again.
    EXPECT_EQ(tracker.GetCurrentItem(), shape.get());
    EXPECT_TRUE(tracker.Remove(shape.get()));
    EXPECT_FALSE(tracker.Remove(shape.get()));
    EXPECT_FALSE(tracker.Contains(shape.get()));
    tracker.Clear();
    EXPECT_EQ(tracker.GetCount(), 0);
    EXPECT_EQ(tracker.GetMode(), CMultiPanelTracker::modeNone);
}

}  // namespace

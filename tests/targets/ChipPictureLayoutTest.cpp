// The chip picture's geometry with label widths given as numbers: body, extent, pin boxes
// and the pin under a point, for both package kinds.
#include <gtest/gtest.h>

#include <map>

#include "platform/gfx/Gdi.h"
#include "targets/ChipPictureLayout.h"

namespace {

using chippicture::Layout;
using chippicture::Side;

TEST(ChipPictureLayoutTest, BodyAndExtentFollowTheWidestLabelOfEachSide) {
    struct Case {
        int sides, pins;
        std::map<int, int> widths;  // others 10
        RECT body, extent;
    };
    const Case cases[] = {
        // 40 pins, widest left label 30: body (54, 32) ... (118, 360).
        {2, 40, {{7, 30}}, {54, 32, 118, 360}, {0, 0, 118 + 10 + 24, 360 - 32 + 40}},
        // The label of pin n/2 + 1 counts on the right side.
        {2, 8, {{5, 50}}, {34, 32, 98, 104}, {0, 0, 98 + 50 + 24, 104 - 32 + 40}},
        // 44 pins on four sides: 11 a side, a side of 200; top labels set the body's top.
        {4, 44, {{40, 20}, {20, 15}}, {34, 44, 234, 244}, {0, 0, 234 + 10 + 24, 244 + 15 + 24}},
        // Without pins: an empty two-sided body.
        {2, 0, {}, {24, 32, 88, 40}, {0, 0, 88 + 24, 40 - 32 + 40}},
    };
    for (const Case& c : cases) {
        Layout layout(c.sides, c.pins, [&](int pin) {
            const auto it = c.widths.find(pin);
            return it == c.widths.end() ? 10 : it->second;
        });
        SCOPED_TRACE(testing::Message() << c.sides << " sides, " << c.pins << " pins");
        EXPECT_EQ(layout.Body().left, c.body.left);
        EXPECT_EQ(layout.Body().top, c.body.top);
        EXPECT_EQ(layout.Body().right, c.body.right);
        EXPECT_EQ(layout.Body().bottom, c.body.bottom);
        EXPECT_EQ(layout.Extent().right, c.extent.right);
        EXPECT_EQ(layout.Extent().bottom, c.extent.bottom);
        EXPECT_EQ(static_cast<int>(layout.Pins().size()), c.pins);
    }
}

TEST(ChipPictureLayoutTest, PinsRunCounterClockwiseFromTheTopOfTheLeftSide) {
    Layout two(2, 8, [](int) { return 10; });  // body (34, 32) ... (98, 104)
    const auto& p = two.Pins();
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].pin, 1);
    EXPECT_EQ(p[0].side, Side::Left);
    EXPECT_EQ(p[0].box.left, 26);
    EXPECT_EQ(p[0].box.top, 40);
    EXPECT_EQ(p[3].box.top, 40 + 48);
    EXPECT_EQ(p[0].labelAlign, plat::TA_RIGHT);
    EXPECT_EQ(p[0].label.x, 18);
    EXPECT_EQ(p[0].number.x, 38);
    // Pin 5 sits at the bottom of the right side, pin 8 at its top.
    EXPECT_EQ(p[4].pin, 5);
    EXPECT_EQ(p[4].side, Side::Right);
    EXPECT_EQ(p[4].box.left, 98);
    EXPECT_EQ(p[4].box.top, 104 - 16);
    EXPECT_EQ(p[7].box.top, 104 - 16 - 48);
    EXPECT_EQ(p[4].labelAlign, plat::TA_LEFT);

    Layout four(4, 8, [](int) { return 10; });  // body (34, 34) ... (90, 90)
    const auto& q = four.Pins();
    ASSERT_EQ(q.size(), 8u);
    const Side order[] = {Side::Left,  Side::Left,  Side::Bottom, Side::Bottom,
                          Side::Right, Side::Right, Side::Top,    Side::Top};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[static_cast<size_t>(i)].side, order[i]) << i;
    EXPECT_EQ(q[2].box.left, 34 + 16);
    EXPECT_EQ(q[2].box.top, 90);
    EXPECT_TRUE(q[2].turned);
    EXPECT_EQ(q[6].box.left, 90 - 24);
    EXPECT_EQ(q[6].box.top, 34 - 8);
}

TEST(ChipPictureLayoutTest, TheHitTestFindsEachPinOnItsBoxAndNoneOnTheBody) {
    for (const int sides : {2, 4}) {
        for (const int pins : {8, 28, 44}) {
            Layout layout(sides, pins, [](int pin) { return 6 + pin % 5; });
            SCOPED_TRACE(testing::Message() << sides << " sides, " << pins << " pins");
            for (const auto& place : layout.Pins()) {
                // Inside the drawn box, one unit in from its top-left corner.
                EXPECT_EQ(layout.HitTest(place.box.left + 1, place.box.top + 1), place.pin);
            }
            const RECT& b = layout.Body();
            EXPECT_EQ(layout.HitTest((b.left + b.right) / 2, (b.top + b.bottom) / 2), 0);
            EXPECT_EQ(layout.HitTest(-5, -5), 0);
        }
    }
    // Pin 1's box of a two-sided package.
    Layout two(2, 40, [](int) { return 30; });
    EXPECT_EQ(two.HitTest(54 - 8, 32 + 8), 1);
    EXPECT_EQ(two.HitTest(54, 32 + 15), 1);
    EXPECT_EQ(two.HitTest(54 + 1, 32 + 8), 0);
}

}  // namespace

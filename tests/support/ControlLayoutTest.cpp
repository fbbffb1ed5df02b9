#include <gtest/gtest.h>

#include "support/ControlLayout.h"

TEST(ResizedChildRect, EachDirectionStretchesMovesOrStays) {
    const ChildRect r{10, 20, 110, 70};
    struct Case {
        bool keepTop, followV, keepLeft, followH;
        ChildRect expected;
        const char* what;
    };
    const Case cases[] = {
        {false, false, false, true, {20, 20, 120, 70}, "follows horizontally: moves right"},
        {false, false, true, true, {10, 20, 120, 70}, "keeps its left edge: widens"},
        {false, true, false, false, {10, 25, 110, 75}, "follows vertically: moves down"},
        {true, true, false, false, {10, 20, 110, 75}, "keeps its top edge: grows taller"},
        {true, false, true, false, {10, 20, 110, 70}, "follows nothing: stays"},
        {true, true, true, true, {10, 20, 120, 75}, "stretches both ways"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResizedChildRect(r, c.keepTop, c.followV, c.keepLeft, c.followH, 10, 5), c.expected) << c.what;
    EXPECT_EQ(ResizedChildRect(r, false, true, false, true, -10, -5), (ChildRect{0, 15, 100, 65}));
}

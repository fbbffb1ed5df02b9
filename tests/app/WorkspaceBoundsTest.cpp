// Stored layouts at the ends of the number range: a window placement's rectangle and the
// workspace's coordinates are worked with without overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/ui/WindowPlacements.h"

namespace {

TEST(WorkspaceBounds, RectanglesAtTheEndsOfTheRangeAreKeptOnTheScreen) {
    const VirtualScreen screen{0, 0, 1600, 1200};
    struct Case {
        RECT in, out;
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, INT_MIN, 1600, INT_MAX}},
        {{INT_MIN, 0, INT_MIN + 100, 100}, {0, 0, 100, 100}},
        {{INT_MAX - 100, INT_MAX - 100, INT_MAX, INT_MAX}, {1500, 1100, 1600, 1200}},
        // Turned inside out: left as it is.
        {{INT_MAX, 0, INT_MIN, 10}, {INT_MAX, 0, INT_MIN, 10}},
    };
    for (const Case& c : cases) {
        const RECT r = KeepOnVirtualScreen(c.in, screen);
        EXPECT_EQ(r, c.out) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(WorkspaceBounds, WorkspaceCoordinatesAreReadIntoRange) {
    const std::vector<WorkspaceEntry> entries = ReadWorkspaceXml(
        L"<root><pane id='33240' visible='1' float='1' x0='-2147483648' y0='2147483647' x1='2147483647' "
        L"y1='-2147483648'/><bar id='128' visible='1' x0='2147483647'/></root>");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].x0, -kWorkspaceCoordinateLimit);
    EXPECT_EQ(entries[0].y0, kWorkspaceCoordinateLimit);
    EXPECT_EQ(entries[0].x1 - entries[0].x0, 2 * kWorkspaceCoordinateLimit);
    // A missing far corner lies beyond the given one, still in range.
    EXPECT_EQ(entries[1].x1, kWorkspaceCoordinateLimit);
    EXPECT_TRUE(ReadWorkspaceXml(L"no workspace").empty());
}

}  // namespace

// The arithmetic of the explorer tool's layout and of its banner lines.
#include <gtest/gtest.h>

#include "explorer/MacroTreeLayout.h"
#include "platform/text/Text.h"

namespace {

TEST(ExplorerLayout, BannerLinesGiveWayToTheViews) {
    struct Case {
        int height;
        bool toolbar, shown;
        int line, banner;
    };
    const Case cases[] = {
        {400, true, true, 12, 36},
        {400, false, true, 12, 36},
        // (100 - 28) / 2 = 36: three lines take exactly half and one goes.
        {100, true, true, 12, 24},
        {100, true, true, 10, 30},
        {80, true, true, 12, 24},
        {52, true, true, 12, 0},
        {40, false, true, 12, 12},
        {20, false, true, 12, 0},
        {400, true, false, 12, 0},
        {400, true, true, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroTreeBannerHeight(c.height, c.toolbar, c.shown, c.line), c.banner)
            << c.height << " " << c.toolbar << " " << c.line;
}

TEST(ExplorerLayout, ToolbarFrameViewsAndBannerShareTheRectangle) {
    // Three lines of 12 plus 4 pixels make the bottom strip of 40. The view's 6,4 is an inset
    // within the frame and leaves out the origin 10,20.
    const MacroTreeToolLayout with = MacroTreeLayoutTool({10, 20, 300, 400}, true, true, 12);
    EXPECT_EQ(with.toolbar, (MacroTreeRect{10, 20, 300, 28}));
    EXPECT_EQ(with.border, (MacroTreeRect{10, 48, 300, 400 - 28 - 36 - 4}));
    EXPECT_EQ(with.view, (MacroTreeRect{6, 4, 287, 400 - 28 - 36 - 12}));
    EXPECT_EQ(with.banner, (MacroTreeRect{10, 20 + 400 - 40, 300, 40}));
    EXPECT_TRUE(with.bannerVisible);
    const MacroTreeToolLayout bare = MacroTreeLayoutTool({0, 0, 200, 20}, false, true, 12);
    EXPECT_EQ(bare.toolbar.height, 0);
    EXPECT_EQ(bare.border, (MacroTreeRect{0, 0, 200, 16}));
    EXPECT_FALSE(bare.bannerVisible);  // too low for a line below half its height
    EXPECT_EQ(bare.banner.height, 4);
}

// A width of 192 is the last that fits into 200, since 200 - 8 = 192.
TEST(ExplorerLayout, LabelsStayWhileTheyFitLessEightPixels) {
    EXPECT_TRUE(MacroTreeToolbarFitsLabels(192, 200));
    EXPECT_FALSE(MacroTreeToolbarFitsLabels(193, 200));
    EXPECT_TRUE(MacroTreeToolbarFitsLabels(0, 8));
}

TEST(ExplorerLayout, BannerValuesFollowTheWidestLabel) {
    // A fixed 7 pixels per character makes the columns computable: "Name:" is 35 wide, so its
    // values start at 4 + 35 + 8 = 47.
    const auto width = [](const std::wstring& text) { return static_cast<int>(text.size()) * 7; };
    struct Case {
        const wchar_t* labels;
        const wchar_t* values;
        int height;
        const wchar_t* placed;  // text@x,y joined by " "
    };
    // Rows start at 1 and step by the line height 12, and a row that would pass the height is left
    // out: a fourth would end at 37 + 12 = 49, beyond 40. A value whose label is empty moves to
    // the left edge, as "bare" does.
    const Case cases[] = {
        {L"Name:\nType:", L"alpha\nint", 40, L"Name:@4,1 Type:@4,13 alpha@47,1 int@47,13"},
        {L"Name:\n", L"alpha\nbare", 40, L"Name:@4,1 @4,13 alpha@47,1 bare@4,13"},
        {L"", L"only", 40, L"only@4,1"},
        {L"a\nb\nc\nd", L"", 40, L"a@4,1 b@4,13 c@4,25"},
        {L"a\nb\nc", L"1\n2\n3", 26, L"a@4,1 b@4,13 1@19,1 2@19,13"},
    };
    for (const Case& c : cases) {
        std::wstring joined;
        for (const MacroTreeBannerText& t : MacroTreeLayoutBanner(c.labels, c.values, 12, c.height, width))
            joined +=
                (joined.empty() ? L"" : L" ") + t.text + L"@" + std::to_wstring(t.x) + L"," + std::to_wstring(t.y);
        EXPECT_EQ(joined, c.placed) << plat::ToUtf8(c.labels);
    }
}

}  // namespace

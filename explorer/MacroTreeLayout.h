#pragma once
// The arithmetic of the explorer tool's layout: option toolbar, bordered frame, views and banner
// in the host's rectangle, the option toolbar's labels, and the banner's text lines.
#include <functional>
#include <string>
#include <vector>

struct MacroTreeRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MacroTreeRect&) const = default;
};

struct MacroTreeToolLayout {
    MacroTreeRect toolbar;  // height 0 without a toolbar
    MacroTreeRect border;
    MacroTreeRect view;  // in the border's coordinates
    MacroTreeRect banner;
    bool bannerVisible = false;
};

inline constexpr int kMacroTreeToolbarHeight = 28;
inline constexpr int kMacroTreeBannerLines = 3;

// The banner's height without its frame: line height times 3, a line less while it takes at
// least half of what the toolbar leaves; 0 when less than a line remains.
int MacroTreeBannerHeight(int rectHeight, bool hasToolbar, bool bannerShown, int lineHeight);
MacroTreeToolLayout MacroTreeLayoutTool(const MacroTreeRect& rect, bool hasToolbar, bool bannerShown, int lineHeight);
// Labels stay on the buttons while the buttons with labels fit the toolbar less 8 pixels.
inline bool MacroTreeToolbarFitsLabels(int labelledWidth, int toolbarWidth) {
    return labelledWidth <= toolbarWidth - 8;
}

struct MacroTreeBannerText {
    std::wstring text;
    int x = 0, y = 0;
};
// The label and value texts placed in a banner client area of that height: labels at x 4,
// values after the widest label plus 12 when their line has a label, else at x 4.
std::vector<MacroTreeBannerText> MacroTreeLayoutBanner(const std::wstring& labels, const std::wstring& values,
                                                       int lineHeight, int clientHeight,
                                                       const std::function<int(const std::wstring&)>& textWidth);

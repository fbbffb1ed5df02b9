#include "explorer/MacroTreeLayout.h"

#include <algorithm>

int MacroTreeBannerHeight(int rectHeight, bool hasToolbar, bool bannerShown, int lineHeight) {
    if (!bannerShown || lineHeight <= 0) return 0;
    const int room = rectHeight - (hasToolbar ? kMacroTreeToolbarHeight : 0);
    int height = lineHeight * kMacroTreeBannerLines;
    while (height >= lineHeight && height * 2 >= room) height -= lineHeight;
    return height < lineHeight ? 0 : height;
}

MacroTreeToolLayout MacroTreeLayoutTool(const MacroTreeRect& rect, bool hasToolbar, bool bannerShown, int lineHeight) {
    MacroTreeToolLayout layout;
    const int t = hasToolbar ? kMacroTreeToolbarHeight : 0;
    const int b = MacroTreeBannerHeight(rect.height, hasToolbar, bannerShown, lineHeight);
    layout.toolbar = {rect.x, rect.y, rect.width, t};
    layout.border = {rect.x, rect.y + t, rect.width, rect.height - t - b - 4};
    layout.view = {6, 4, rect.width - 13, rect.height - t - b - 12};
    layout.banner = {rect.x, layout.border.y + layout.border.height, rect.width, b + 4};
    layout.bannerVisible = b != 0;
    return layout;
}

static std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<MacroTreeBannerText> MacroTreeLayoutBanner(const std::wstring& labels, const std::wstring& values,
                                                       int lineHeight, int clientHeight,
                                                       const std::function<int(const std::wstring&)>& textWidth) {
    std::vector<MacroTreeBannerText> placed;
    const std::vector<std::wstring> labelLines = labels.empty() ? std::vector<std::wstring>() : SplitLines(labels);
    const std::vector<std::wstring> valueLines = values.empty() ? std::vector<std::wstring>() : SplitLines(values);
    int widest = 0;
    int y = 1;
    for (size_t i = 0; i < labelLines.size() && i < kMacroTreeBannerLines; ++i) {
        if (y + lineHeight > clientHeight) break;
        placed.push_back({labelLines[i], 4, y});
        widest = std::max(widest, textWidth(labelLines[i]));
        y += lineHeight;
    }
    y = 1;
    for (size_t i = 0; i < valueLines.size() && i < kMacroTreeBannerLines; ++i) {
        if (y + lineHeight > clientHeight) break;
        const bool labelled = i < labelLines.size() && !labelLines[i].empty();
        placed.push_back({valueLines[i], labelled ? widest + 12 : 4, y});
        y += lineHeight;
    }
    return placed;
}

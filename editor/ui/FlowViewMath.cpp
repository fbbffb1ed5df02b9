/*
 * Works out zoom steps, scroll sizes, page counts and texts for a flowchart view without keeping
 * any state. ComputeScrollMetrics sets the logical total and leaves the rest to
 * RezoomScrollMetrics, which can then be repeated for each new factor without losing that total.
 */
#include "editor/ui/FlowViewMath.h"

#include <algorithm>
#include <string_view>

#include "editor/FlowPainter.h"
#include "platform/text/Text.h"

// The step grows with the value. The limit is tested before stepping, so 240 becomes 260 and stays
// there.
int ZoomInStep(int v) {
    if (v > 249) return v;
    if (v > 199) return v + 20;
    if (v > 139) return v + 10;
    if (v > 39) return v + 5;
    if (v > 19) return v + 2;
    return v + 1;
}

// The thresholds sit one higher than in ZoomInStep, so a step up from a band's edge can be undone:
// 140 goes to 150 and back to 140.
int ZoomOutStep(int v) {
    if (v < 6) return v;
    if (v > 200) return v - 20;
    if (v > 140) return v - 10;
    if (v > 40) return v - 5;
    if (v > 20) return v - 2;
    return v - 1;
}

namespace {

// A logical size times the factor, truncated, held within what a device size can be.
LONG ZoomedSize(LONG logical, double factor) {
    constexpr double kLimit = 1 << 30;
    const double device = logical * factor;
    // Converting an out-of-range double to an integer is undefined, hence the limits. The negated
    // test also catches NaN, which fails every comparison and ends at the lower limit.
    if (!(device > -kLimit)) return -(1 << 30);
    if (!(device < kLimit)) return 1 << 30;
    return static_cast<LONG>(device);
}

}  // namespace

void RezoomScrollMetrics(ScrollMetrics& m, double factor, SIZE page, SIZE line) {
    m.totalDevice = {ZoomedSize(m.totalLogical.cx, factor), ZoomedSize(m.totalLogical.cy, factor)};
    m.pageDevice = {page.cx < 0 ? -page.cx : page.cx, page.cy < 0 ? -page.cy : page.cy};
    m.lineDevice = {line.cx < 0 ? -line.cx : line.cx, line.cy < 0 ? -line.cy : line.cy};
    // The page comes before the line, since a zero line is taken from the finished page: a total
    // of 2000 gives 200, then 20.
    if (m.pageDevice.cx == 0) m.pageDevice.cx = m.totalDevice.cx / 10;
    if (m.pageDevice.cy == 0) m.pageDevice.cy = m.totalDevice.cy / 10;
    if (m.lineDevice.cx == 0) m.lineDevice.cx = m.pageDevice.cx / 10;
    if (m.lineDevice.cy == 0) m.lineDevice.cy = m.pageDevice.cy / 10;
}

ScrollMetrics ComputeScrollMetrics(SIZE total, double factor, SIZE page, SIZE line) {
    ScrollMetrics m;
    if (total.cx == 0 && total.cy == 0) total = {1, 1};
    m.totalLogical = total;
    RezoomScrollMetrics(m, factor, page, line);
    return m;
}

POINT GetDrawingOrigin(int kind) {
    const FlowchartSizes sz = GetFlowchartSizes();
    if (kind == kViewSource) return {(sz.width / 2 + 175) / 8, (sz.height / 2 + 175) / -8};
    return {sz.width / 2 + 175, -(sz.height / 2) - 175};
}

PageGrid ComputePageGrid(SIZE drawing, SIZE page) {
    PageGrid grid;
    // Rounds up, so 1001 units on pages of 500 need 3. A page size of zero or less skips the
    // division and keeps the default of 1.
    if (page.cx > 0) grid.across = std::max<LONG>(1, (drawing.cx + page.cx - 1) / page.cx);
    if (page.cy > 0) grid.down = std::max<LONG>(1, (drawing.cy + page.cy - 1) / page.cy);
    return grid;
}

std::wstring MakeTooltipText(std::wstring text) {
    while (!text.empty() && std::wstring_view(L"\n\r\t ").find(text.back()) != std::wstring_view::npos) text.pop_back();
    std::size_t lines = 0, pos = 0, cut = std::wstring::npos;
    while (pos <= text.size()) {
        const std::size_t end = text.find(L'\n', pos);
        if (++lines == 26) {
            cut = pos;
            break;
        }
        if (end == std::wstring::npos) break;
        pos = end + 1;
    }
    if (cut != std::wstring::npos) {
        // The first 25 lines, each with its line feed, then "...".
        text = text.substr(0, cut) + L"...";
    }
    // Applied last, so an overlong text also loses the dots added above.
    if (text.size() >= 2000) text.resize(1999);
    return text;
}

std::wstring MakeDefaultImageName(const std::wstring& title, const std::wstring& macro, bool mainMacro,
                                  const std::wstring& macrosText) {
    // The project file's own extension is no part of a picture's name.
    std::wstring project = title;
    // The length test leaves a title that is nothing but the extension unchanged.
    if (project.size() > 4 && plat::EqualsNoCase(project.substr(project.size() - 4), L".qvf"))
        project.resize(project.size() - 4);
    if (mainMacro) return project + L" - " + macro;
    return project + L" " + macrosText + L" - " + macro;
}

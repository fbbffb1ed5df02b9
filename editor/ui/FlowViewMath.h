#pragma once
// The flowchart view's arithmetic, apart from its window: zoom steps, scroll metrics, the
// drawing origin, the print page grid, tooltip texts and default export names.
#include <string>

#include "platform/types.h"

// View kinds of the flowchart view.
enum FlowViewKindNumber : int { kViewFlowchart = 0, kViewSource = 1 };

// Zoom value limits and the factor per zoom value.
inline constexpr int kZoomMin = 5;
inline constexpr double kZoomUnit = 0.004;

// The value after one zoom-in (or zoom-out) step; the value itself when the step is not allowed.
int ZoomInStep(int value);
int ZoomOutStep(int value);
inline bool CanZoomIn(int value) {
    return value < 250;
}
inline bool CanZoomOut(int value) {
    return value > kZoomMin;
}

// Scroll sizes of a zoomed view: the total logical size (0 x 0 becomes 1 x 1), the zoomed
// device size, and the device page and line sizes (a zero page is a tenth of the total, a
// zero line a tenth of the page).
struct ScrollMetrics {
    SIZE totalLogical{1, 1};
    SIZE totalDevice{1, 1};
    SIZE pageDevice{0, 0};
    SIZE lineDevice{0, 0};
};
ScrollMetrics ComputeScrollMetrics(SIZE total, double factor, SIZE page, SIZE line);
// Only the zoomed total and the page and line sizes change (the totals are kept).
void RezoomScrollMetrics(ScrollMetrics& metrics, double factor, SIZE page, SIZE line);

// Where a flowline's drawing starts: (W/2 + 175, -(H/2) - 175) in the flowchart kind,
// both divided by 8 in the source kind.
POINT GetDrawingOrigin(int kind);

// Pages needed for a drawing: at least one each way.
struct PageGrid {
    int across = 1;
    int down = 1;
    int Count() const { return across * down; }
};
PageGrid ComputePageGrid(SIZE drawing, SIZE logicalPage);
// Column and row of page n (from 1), row by row.
inline int PageColumn(int page, int across) {
    return (page - 1) % across;
}
inline int PageRow(int page, int across) {
    return (page - 1) / across;
}

// A tooltip from an icon's annotation text: trailing blanks and line ends removed, at most
// 25 lines (then "..."), fewer than 2000 characters.
std::wstring MakeTooltipText(std::wstring text);

// The export's default file name: "<title> - <macro>" for the main macro, else
// "<title> <macros text> - <macro>", the title without the project's ".qvf".
std::wstring MakeDefaultImageName(const std::wstring& title, const std::wstring& macro, bool mainMacro,
                                  const std::wstring& macrosText);

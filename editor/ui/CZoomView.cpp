/*
 * Maps a drawing's logical units to a zoomed, scrolled window and keeps the scroll bars in step.
 * New sizes or factors recompute m_metrics, after which UpdateBars clamps the scroll position to
 * the new range. Bar events and centring both move through ScrollToDevicePosition. Point
 * conversions use a temporary DC set up by PrepareDC, so they follow m_metrics and m_scroll, not
 * m_zoom directly.
 */
#include "editor/ui/CZoomView.h"

#include <algorithm>

#include "platform/gfx/CairoDC.h"

CZoomView::CZoomView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
    // With this style the system does not erase the background, so the paint handler has to cover
    // the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SCROLLWIN_TOP, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CZoomView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CZoomView::OnScroll, this);
    Bind(wxEVT_SIZE, &CZoomView::OnSize, this);
}

CZoomView::~CZoomView() = default;

void CZoomView::SetScrollSizes(int, SIZE total, SIZE page, SIZE line) {
    // The sizes are kept as given, zeros included, because each later zoom change derives the
    // device page and line steps from them again.
    m_page = page;
    m_line = line;
    m_metrics = ComputeScrollMetrics(total, m_zoom, page, line);
    UpdateScrollMetrics();
}

void CZoomView::UpdateScrollMetrics() {
    RezoomScrollMetrics(m_metrics, m_zoom, m_page, m_line);
    UpdateBars();
    Refresh(true);
}

// The largest scroll position on each axis: a drawing 1000 pixels wide in a 400 pixel client gives
// 600, and one that fits gives 0.
POINT CZoomView::MaxScroll() const {
    const wxSize client = GetClientSize();
    return {std::max<LONG>(0, m_metrics.totalDevice.cx - client.x),
            std::max<LONG>(0, m_metrics.totalDevice.cy - client.y)};
}

bool CZoomView::HasHorizontalBar() const {
    return MaxScroll().x > 0;
}
bool CZoomView::HasVerticalBar() const {
    return MaxScroll().y > 0;
}

void CZoomView::UpdateBars() {
    const wxSize client = GetClientSize();
    const POINT max = MaxScroll();
    // A smaller drawing or a larger window can leave the old position past the new end, so it is
    // clamped before the bars are set.
    m_scroll.x = std::clamp<LONG>(m_scroll.x, 0, max.x);
    m_scroll.y = std::clamp<LONG>(m_scroll.y, 0, max.y);
    SetScrollbar(wxHORIZONTAL, m_scroll.x, client.x, max.x > 0 ? m_metrics.totalDevice.cx : 0);
    SetScrollbar(wxVERTICAL, m_scroll.y, client.y, max.y > 0 ? m_metrics.totalDevice.cy : 0);
}

bool CZoomView::ScrollToDevicePosition(POINT p) {
    const POINT max = MaxScroll();
    p.x = std::clamp<LONG>(p.x, 0, max.x);
    p.y = std::clamp<LONG>(p.y, 0, max.y);
    // An unchanged position returns without a repaint; CentreOn relies on the result to repaint by
    // itself.
    if (p.x == m_scroll.x && p.y == m_scroll.y) return false;
    m_scroll = p;
    SetScrollPos(wxHORIZONTAL, p.x);
    SetScrollPos(wxVERTICAL, p.y);
    Refresh(false);
    return true;
}

void CZoomView::OnScroll(wxScrollWinEvent& event) {
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const LONG page = horizontal ? m_metrics.pageDevice.cx : m_metrics.pageDevice.cy;
    const LONG line = horizontal ? m_metrics.lineDevice.cx : m_metrics.lineDevice.cy;
    // The steps below may run past either end, as ScrollToDevicePosition clamps the result. They
    // are at least one pixel because a derived step can be zero: a 90 pixel drawing gives a page
    // of 9 and a line of 0.
    LONG pos = horizontal ? m_scroll.x : m_scroll.y;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        pos = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        pos = horizontal ? MaxScroll().x : MaxScroll().y;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        pos -= std::max<LONG>(1, line);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        pos += std::max<LONG>(1, line);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        pos -= std::max<LONG>(1, page);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        pos += std::max<LONG>(1, page);
    else
        pos = event.GetPosition();
    if (horizontal)
        ScrollToDevicePosition({pos, m_scroll.y});
    else
        ScrollToDevicePosition({m_scroll.x, pos});
}

void CZoomView::OnSize(wxSizeEvent& event) {
    UpdateBars();
    Refresh(false);
    // Lets other handlers of the size event run as well.
    event.Skip();
}

void CZoomView::SetZoomFactor(double factor) {
    StoreZoomFactor(factor);
    ApplyZoom(nullptr);
}

void CZoomView::ApplyZoom(const POINT* centre) {
    // The centre must be read before UpdateScrollMetrics. The new factor is already stored, but
    // m_metrics still holds the old device size, so this finds the point that was in the middle
    // before the zoom.
    const POINT c = centre ? *centre : GetClientCentre();
    UpdateScrollMetrics();
    CentreOn(c);
    OnZoomChanged();
}

// Multiplies the current factor by the visible share of the drawing, taking the smaller share so
// that both axes fit. At 0.5, with 2000 of 4000 units visible across and the height less tight,
// the result is 0.25. The computed factor is returned, whatever an override of StoreZoomFactor
// keeps.
double CZoomView::ZoomToFit() {
    const SIZE s = GetClientSizeLogical();
    const double a = static_cast<double>(s.cx) / std::max<LONG>(1, m_metrics.totalLogical.cx);
    const double b = static_cast<double>(s.cy) / std::max<LONG>(1, m_metrics.totalLogical.cy);
    const double factor = m_zoom * std::min(a, b);
    StoreZoomFactor(factor);
    ApplyZoom(nullptr);
    return factor;
}

// Considers the width alone, so the drawing may still need vertical scrolling.
double CZoomView::ZoomToFitWidth() {
    const SIZE s = GetClientSizeLogical();
    const double factor = m_zoom * (static_cast<double>(s.cx) / std::max<LONG>(1, m_metrics.totalLogical.cx));
    StoreZoomFactor(factor);
    ApplyZoom(nullptr);
    return factor;
}

void CZoomView::CentreOn(POINT logical) {
    POINT p = logical;
    LogicalToDevice(&p, 1);
    // LogicalToDevice has already subtracted the scroll position; adding it back gives a position
    // within the whole drawing. A point at window x 300, scrolled by 200 in a 400 pixel client,
    // gives 500 and a target of 300.
    p = AddDeviceScrollPosition(p);
    const wxSize client = GetClientSize();
    const POINT max = MaxScroll();
    POINT target{max.x > 0 ? p.x - client.x / 2 : 0, max.y > 0 ? p.y - client.y / 2 : 0};
    if (!ScrollToDevicePosition(target)) Refresh(false);
}

void CZoomView::PrepareDC(plat::DC& dc, int printScaleX, int printScaleY) const {
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(m_metrics.totalLogical.cx, m_metrics.totalLogical.cy);
    LONG vx = m_metrics.totalDevice.cx, vy = m_metrics.totalDevice.cy;
    if (printScaleX > 0) vx = static_cast<LONG>(vx * static_cast<double>(printScaleX));
    if (printScaleY > 0) vy = static_cast<LONG>(vy * static_cast<double>(printScaleY));
    // The negative y extent makes logical y point up. With 4000 x 3000 units at factor 0.5 the
    // extents are 2000 and -1500, so logical (100, -200) lands at (50, 100) before scrolling.
    dc.SetViewportExt(vx, vy * GetYDirection());
    if (printScaleX > 0 || printScaleY > 0)
        dc.SetViewportOrg(0, 0);
    else
        dc.SetViewportOrg(-m_scroll.x, -m_scroll.y);
}

std::unique_ptr<plat::DC> CZoomView::GetPreparedDC() const {
    // Only the mapping matters for conversions, so a single pixel is enough of a surface.
    auto dc = std::make_unique<plat::BitmapDC>(std::make_shared<plat::Bitmap>(1, 1));
    PrepareDC(*dc);
    return dc;
}

void CZoomView::LogicalToDevice(POINT* points, int count) const {
    auto dc = GetPreparedDC();
    for (int i = 0; i < count; ++i) points[i] = dc->LPtoDP(points[i]);
}

void CZoomView::DeviceToLogical(POINT* points, int count) const {
    auto dc = GetPreparedDC();
    for (int i = 0; i < count; ++i) points[i] = dc->DPtoLP(points[i]);
}

SIZE CZoomView::GetClientSizeLogical() const {
    const wxSize client = GetClientSize();
    POINT corners[2] = {{0, 0}, {client.x, client.y}};
    DeviceToLogical(corners, 2);
    // Logical y falls towards the bottom of the window, so the bottom is subtracted from the top
    // to get a positive height.
    return {corners[1].x - corners[0].x, corners[0].y - corners[1].y};
}

POINT CZoomView::GetClientCentre() const {
    const wxSize client = GetClientSize();
    POINT c{client.x / 2, client.y / 2};
    DeviceToLogical(&c, 1);
    return c;
}

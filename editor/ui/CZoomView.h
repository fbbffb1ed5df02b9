#pragma once
// A scrolling window with a continuous zoom factor: an anisotropic mapping whose window
// extent is the drawing's logical size and whose viewport extent is that size times the
// factor, with logical y pointing up. The scroll position is kept in device pixels; the
// scroll bars are the window's own.
#include <wx/window.h>

#include <memory>

#include "editor/ui/FlowViewMath.h"
#include "platform/types.h"

namespace plat {
class DC;
}

class CZoomView : public wxWindow {
public:
    CZoomView(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CZoomView() override;

    // The mapping mode is ignored (always anisotropic); 0 x 0 becomes 1 x 1.
    void SetScrollSizes(int mapMode, SIZE total, SIZE page = {0, 0}, SIZE line = {0, 0});
    void UpdateScrollMetrics();
    void SetZoomFactor(double factor);
    double GetZoomFactor() const { return m_zoom; }
    // Keeps the logical centre (the window's middle when none is given) in the middle.
    void ApplyZoom(const POINT* centre = nullptr);
    double ZoomToFit();
    double ZoomToFitWidth();
    void CentreOn(POINT logical);
    void LogicalToDevice(POINT* points, int count) const;
    void DeviceToLogical(POINT* points, int count) const;
    SIZE GetClientSizeLogical() const;
    POINT GetClientCentre() const;
    POINT AddDeviceScrollPosition(POINT p) const { return {p.x + m_scroll.x, p.y + m_scroll.y}; }
    int GetYDirection() const { return -1; }
    const ScrollMetrics& GetScrollMetrics() const { return m_metrics; }
    POINT GetDeviceScrollPosition() const { return m_scroll; }
    // Scrolls to the device position, clamped to the range (0 on an axis that fits); true when it moved.
    bool ScrollToDevicePosition(POINT position);
    bool ScrollByDevice(int dx, int dy) { return ScrollToDevicePosition({m_scroll.x + dx, m_scroll.y + dy}); }
    bool HasHorizontalBar() const;
    bool HasVerticalBar() const;

    // The mapping for the screen, or for a printer whose resolution is an integer multiple of
    // the screen's (the viewport is then scaled by that quotient).
    void PrepareDC(plat::DC& dc, int printScaleX = 0, int printScaleY = 0) const;
    // A small DC prepared as the view's (for conversions and measuring).
    std::unique_ptr<plat::DC> GetPreparedDC() const;

protected:
    virtual void OnZoomChanged() {}
    virtual void StoreZoomFactor(double factor) { m_zoom = factor; }

private:
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateBars();
    POINT MaxScroll() const;

    SIZE m_page{0, 0};
    SIZE m_line{0, 0};
    double m_zoom = 1.0;
    ScrollMetrics m_metrics;
    POINT m_scroll{0, 0};
};

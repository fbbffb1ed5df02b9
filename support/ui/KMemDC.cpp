#include "support/ui/KMemDC.h"

#include <wx/brush.h>
#include <wx/dcprint.h>
#include <wx/dcps.h>
#include <wx/pen.h>

#include <cstdlib>

bool IsPrinting(const wxDC& dc) {
    return dynamic_cast<const wxPrinterDC*>(&dc) != nullptr
#if wxUSE_POSTSCRIPT
           || dynamic_cast<const wxPostScriptDC*>(&dc) != nullptr
#endif
        ;
}

KMemDC::KMemDC(wxDC& target, const wxRect* rect) : m_target(target), m_offScreen(!IsPrinting(target)) {
    if (rect) {
        m_rect = *rect;
    } else {
        wxCoord x, y, w, h;
        target.GetClippingBox(&x, &y, &w, &h);
        m_rect = wxRect(x, y, w, h);
    }
    if (m_offScreen) {
        // The bitmap covers the rectangle in device pixels; the memory context maps the same
        // logical coordinates onto it as the target does, shifted so the rectangle's corner is
        // the bitmap's origin.
        const wxPoint topLeft = target.LogicalToDevice(m_rect.GetTopLeft());
        const wxPoint bottomRight = target.LogicalToDevice(m_rect.GetBottomRight() + wxPoint(1, 1));
        const int width = std::abs(bottomRight.x - topLeft.x);
        const int height = std::abs(bottomRight.y - topLeft.y);
        m_bitmap.Create(width > 0 ? width : 1, height > 0 ? height : 1, 24);
        m_memory.SelectObject(m_bitmap);
        m_memory.SetMapMode(target.GetMapMode());
        double sx, sy;
        target.GetUserScale(&sx, &sy);
        m_memory.SetUserScale(sx, sy);
        target.GetLogicalScale(&sx, &sy);
        m_memory.SetLogicalScale(sx, sy);
        m_memory.SetDeviceOrigin(0, 0);
        m_memory.SetLogicalOrigin(m_rect.x, m_rect.y);
    }
    wxDC& dc = GetDC();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(kFill[0], kFill[1], kFill[2])));
    dc.DrawRectangle(m_rect);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

KMemDC::~KMemDC() {
    if (!m_offScreen) return;
    m_target.Blit(m_rect.x, m_rect.y, m_rect.width, m_rect.height, &m_memory, m_rect.x, m_rect.y, wxCOPY);
    m_memory.SelectObject(wxNullBitmap);
}

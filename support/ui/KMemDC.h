#pragma once
// Off-screen drawing: a view paints into a KMemDC, and the picture reaches the target in one
// copy when the object goes, so repainting does not flicker. On a printer the drawing goes
// straight to the printer. Either way the area is first filled with RGB(236, 233, 216).
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>

#include <memory>

#include "support/SupportApi.h"

class QV_SUPPORT_API KMemDC {
public:
    // The rectangle is in the target's logical coordinates; without one the target's clip box.
    explicit KMemDC(wxDC& target, const wxRect* rect = nullptr);
    ~KMemDC();
    KMemDC(const KMemDC&) = delete;
    KMemDC& operator=(const KMemDC&) = delete;

    // The context to draw on, with the target's coordinates.
    wxDC& GetDC() { return m_offScreen ? static_cast<wxDC&>(m_memory) : m_target; }
    operator wxDC&() { return GetDC(); }
    wxDC* operator->() { return &GetDC(); }
    bool IsOffScreen() const { return m_offScreen; }
    const wxRect& GetRect() const { return m_rect; }

    static constexpr unsigned char kFill[3] = {236, 233, 216};

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_memory;
    wxDC& m_target;
    wxRect m_rect;
    bool m_offScreen;
};

// Whether a context draws on a printer (or into a print file).
QV_SUPPORT_API bool IsPrinting(const wxDC& dc);

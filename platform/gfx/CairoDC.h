#pragma once
// The Cairo back end and the device contexts built on it: a memory DC over a bitmap (the
// platform's memory DC with a DIB section selected), an image DC that owns its picture
// and writes PNG files, and the adapter a window's paint handler uses with its Cairo
// context (wxGraphicsContext::GetNativeContext on GTK), so that no window library is
// needed here.
#include <memory>
#include <string>

#include "platform/PlatformApi.h"
#include "platform/gfx/DC.h"

typedef struct _cairo cairo_t;

namespace plat {

class QV_PLATFORM_API CairoDevice : public Device {
public:
    // Draws into cr (a reference is taken) whose current user space is the device's pixel
    // space; bounds is the area the device covers.
    CairoDevice(cairo_t* cr, RECT bounds);
    ~CairoDevice() override;

    void Line(const DC& dc, POINT from, POINT to) override;
    void Bezier(const DC& dc, POINT from, const std::vector<POINT>& points) override;
    void Polyline(const DC& dc, const std::vector<POINT>& points) override;
    void Polygon(const DC& dc, const std::vector<POINT>& points) override;
    void Rectangle(const DC& dc, RECT r) override;
    void RoundRect(const DC& dc, RECT r, int ellipseWidth, int ellipseHeight) override;
    void Ellipse(const DC& dc, RECT r) override;
    void Arc(const DC& dc, RECT box, POINT start, POINT end, bool clockwise) override;
    void FillRect(const DC& dc, RECT r, const Brush& brush) override;
    void SetPixel(const DC& dc, POINT p, COLORREF colour) override;
    void TextLine(const DC& dc, const DeviceTextLine& line, const RECT* clip) override;
    void Copy(const DC& dc, POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin, SIZE srcExtent,
              CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend) override;
    void BeginPath(const DC& dc) override;
    void CloseFigure(const DC& dc) override;
    void EndPath(const DC& dc) override;
    void AbortPath(const DC& dc) override;
    void DrawPath(const DC& dc, bool stroke, bool fill) override;
    RECT Bounds() const override { return m_bounds; }

private:
    void StrokeFill(const DC& dc, bool fill);
    void MoveIfNeeded(double x, double y);
    double Offset(const DC& dc) const;

    cairo_t* m_cr;
    RECT m_bounds;
};

// A memory DC with a bitmap selected for its whole life.
class QV_PLATFORM_API BitmapDC : public DC {
public:
    explicit BitmapDC(std::shared_ptr<Bitmap> bitmap);
    ~BitmapDC() override;
    const Bitmap* SelectedBitmap() const override { return m_bitmap.get(); }
    Bitmap& GetBitmap() { return *m_bitmap; }
    const std::shared_ptr<Bitmap>& SharedBitmap() const { return m_bitmap; }
    // Finishes pending drawing so the bitmap's pixels can be read.
    void Flush() const { m_bitmap->Flush(); }

private:
    std::shared_ptr<Bitmap> m_bitmap;
};

// A picture of its own, filled with a colour at the start; PNG out.
class QV_PLATFORM_API ImageDC : public BitmapDC {
public:
    ImageDC(int width, int height, COLORREF background = 0xFFFFFF);
    bool SavePng(const std::string& path) const;
};

// The paint-handler adapter: draws into a window's Cairo context of the given size.
class QV_PLATFORM_API CairoContextDC : public DC {
public:
    CairoContextDC(cairo_t* cr, int width, int height);
};

}  // namespace plat

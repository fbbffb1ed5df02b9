#pragma once
// The recording back end: every call is logged with its device coordinates and the state
// that shapes it, so that tests can check geometry exactly. Text is measured as the
// picture back end measures it.
#include <string>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/gfx/DC.h"

namespace plat {

struct QV_PLATFORM_API RecordedCall {
    std::string name;       // "Line", "Rectangle", "Text", "SelectPen", ...
    std::vector<int> args;  // device coordinates (and sizes) in call order
    std::wstring text;      // the text of DrawText/TextOut/text lines
    std::string detail;     // pen, brush, format or state in words
    std::string ToString() const;
};

class QV_PLATFORM_API RecordingDevice : public Device {
public:
    explicit RecordingDevice(RECT bounds) : m_bounds(bounds) {}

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
    void BeginText(const DC& dc, std::wstring_view text, RECT box, UINT format) override;
    void TextLine(const DC& dc, const DeviceTextLine& line, const RECT* clip) override;
    void Copy(const DC& dc, POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin, SIZE srcExtent,
              CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend) override;
    void BeginPath(const DC& dc) override;
    void CloseFigure(const DC& dc) override;
    void EndPath(const DC& dc) override;
    void AbortPath(const DC& dc) override;
    void DrawPath(const DC& dc, bool stroke, bool fill) override;
    void StateChanged(const DC& dc, Change what) override;
    RECT Bounds() const override { return m_bounds; }

    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // Logging of state changes (selections, modes) is off unless asked for.
    void RecordStateChanges(bool on) { m_states = on; }

private:
    RecordedCall& Add(const DC& dc, const char* name, std::vector<int> args, bool shape);
    std::vector<RecordedCall> m_calls;
    RECT m_bounds;
    bool m_states = false;
};

// A DC whose back end records.
class QV_PLATFORM_API RecordingDC : public DC {
public:
    explicit RecordingDC(int width = 1000, int height = 1000);
    RecordingDevice& Recorder() const { return static_cast<RecordingDevice&>(GetDevice()); }
    const std::vector<RecordedCall>& Calls() const { return Recorder().Calls(); }
    // Names of the calls (without state changes) in order.
    std::vector<std::string> Names() const;
    std::string Dump() const;
};

// Words for a pen and a brush ("solid 3 #0000ff", "null", "hatch 5 #00ff00"); colours are
// written as colour references (0xBBGGRR).
QV_PLATFORM_API std::string DescribePen(const DC& dc);
QV_PLATFORM_API std::string DescribeBrush(const Brush& brush);

}  // namespace plat

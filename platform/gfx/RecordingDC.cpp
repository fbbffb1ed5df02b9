#include "platform/gfx/RecordingDC.h"

#include <cstdio>

#include "platform/text/Text.h"

namespace plat {
namespace {

std::string Hex(COLORREF c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xFFFFFF));
    return buf;
}

}  // namespace

std::string DescribePen(const DC& dc) {
    const Pen& pen = dc.GetPen();
    if (pen.IsNull()) return "null";
    static const char* const kKinds[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null", "insideframe"};
    const int kind = pen.Kind();
    return std::string(kind < 7 ? kKinds[kind] : "solid") + " " + std::to_string(dc.DevicePenWidth()) + " " +
           Hex(pen.Colour());
}

std::string DescribeBrush(const Brush& brush) {
    switch (brush.Style()) {
        case BS_NULL:
            return "null";
        case BS_HATCHED:
            return "hatch " + std::to_string(brush.Hatch()) + " " + Hex(brush.Colour());
        case BS_PATTERN:
            return brush.PatternBitmap() ? "pattern " + std::to_string(brush.PatternBitmap()->Width()) + "x" +
                                               std::to_string(brush.PatternBitmap()->Height())
                                         : "pattern";
        default:
            return "solid " + Hex(brush.Colour());
    }
}

std::string RecordedCall::ToString() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + std::to_string(args[i]);
    s += ")";
    if (!text.empty()) s += " '" + ToUtf8(text) + "'";
    if (!detail.empty()) s += " [" + detail + "]";
    return s;
}

RecordedCall& RecordingDevice::Add(const DC& dc, const char* name, std::vector<int> args, bool shape) {
    RecordedCall call;
    call.name = name;
    call.args = std::move(args);
    if (shape && !dc.InPath()) call.detail = "pen " + DescribePen(dc) + "; brush " + DescribeBrush(dc.GetBrush());
    if (dc.InPath()) call.detail = "path";
    m_calls.push_back(std::move(call));
    return m_calls.back();
}

void RecordingDevice::Line(const DC& dc, POINT from, POINT to) {
    Add(dc, "Line", {from.x, from.y, to.x, to.y}, false).detail = dc.InPath() ? "path" : "pen " + DescribePen(dc);
}

void RecordingDevice::Bezier(const DC& dc, POINT from, const std::vector<POINT>& points) {
    std::vector<int> args{from.x, from.y};
    for (const POINT& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    Add(dc, "Bezier", std::move(args), false).detail = dc.InPath() ? "path" : "pen " + DescribePen(dc);
}

void RecordingDevice::Polyline(const DC& dc, const std::vector<POINT>& points) {
    std::vector<int> args;
    for (const POINT& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    Add(dc, "Polyline", std::move(args), false).detail = dc.InPath() ? "path" : "pen " + DescribePen(dc);
}

void RecordingDevice::Polygon(const DC& dc, const std::vector<POINT>& points) {
    std::vector<int> args;
    for (const POINT& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    Add(dc, "Polygon", std::move(args), true);
}

void RecordingDevice::Rectangle(const DC& dc, RECT r) {
    Add(dc, "Rectangle", {r.left, r.top, r.right, r.bottom}, true);
}

void RecordingDevice::RoundRect(const DC& dc, RECT r, int ew, int eh) {
    Add(dc, "RoundRect", {r.left, r.top, r.right, r.bottom, ew, eh}, true);
}

void RecordingDevice::Ellipse(const DC& dc, RECT r) {
    Add(dc, "Ellipse", {r.left, r.top, r.right, r.bottom}, true);
}

void RecordingDevice::Arc(const DC& dc, RECT box, POINT start, POINT end, bool clockwise) {
    RecordedCall& call =
        Add(dc, "Arc", {box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y}, false);
    call.detail = std::string(clockwise ? "cw" : "ccw") + (dc.InPath() ? "; path" : "; pen " + DescribePen(dc));
}

void RecordingDevice::FillRect(const DC& dc, RECT r, const Brush& brush) {
    Add(dc, "FillRect", {r.left, r.top, r.right, r.bottom}, false).detail = "brush " + DescribeBrush(brush);
}

void RecordingDevice::SetPixel(const DC& dc, POINT p, COLORREF colour) {
    Add(dc, "SetPixel", {p.x, p.y}, false).detail = Hex(colour);
}

void RecordingDevice::BeginText(const DC& dc, std::wstring_view text, RECT box, UINT format) {
    RecordedCall& call =
        Add(dc, format == 0xFFFFFFFF ? "TextOut" : "DrawText", {box.left, box.top, box.right, box.bottom}, false);
    call.text = std::wstring(text);
    if (format != 0xFFFFFFFF) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "format 0x%x", format);
        call.detail = buf;
    }
}

void RecordingDevice::TextLine(const DC& dc, const DeviceTextLine& line, const RECT* clip) {
    RecordedCall& call = Add(dc, "TextLine", {line.topLeft.x, line.topLeft.y, line.width}, false);
    call.text = line.text;
    call.detail = "font " + std::to_string(dc.GetDeviceFont().pixelHeight) + "px " + Hex(dc.GetTextColor()) +
                  (dc.GetBkMode() == OPAQUE ? " opaque" : " transparent") + (clip ? " clipped" : "");
    if (line.escapement != 0) call.detail += " rotated " + std::to_string(line.escapement);
}

void RecordingDevice::Copy(const DC& dc, POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin,
                           SIZE srcExtent, CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend) {
    static const char* const kNames[] = {"StretchBlt", "TransparentBlt", "AlphaBlend"};
    RecordedCall& call = Add(
        dc, kNames[static_cast<int>(mode)],
        {dstOrigin.x, dstOrigin.y, dstExtent.cx, dstExtent.cy, srcOrigin.x, srcOrigin.y, srcExtent.cx, srcExtent.cy},
        false);
    call.detail = std::to_string(src.Width()) + "x" + std::to_string(src.Height());
    if (mode == CopyMode::kKeyed) call.detail += " key " + Hex(ColourFromPixel(keyPixel));
    if (mode == CopyMode::kAlpha) call.detail += " alpha " + std::to_string(blend.SourceConstantAlpha);
}

void RecordingDevice::BeginPath(const DC& dc) {
    m_calls.push_back({"BeginPath", {}, {}, {}});
}
void RecordingDevice::CloseFigure(const DC& dc) {
    m_calls.push_back({"CloseFigure", {}, {}, {}});
}
void RecordingDevice::EndPath(const DC& dc) {
    m_calls.push_back({"EndPath", {}, {}, {}});
}
void RecordingDevice::AbortPath(const DC& dc) {
    m_calls.push_back({"AbortPath", {}, {}, {}});
}

void RecordingDevice::DrawPath(const DC& dc, bool stroke, bool fill) {
    RecordedCall call{stroke && fill ? "StrokeAndFillPath" : stroke ? "StrokePath" : "FillPath", {}, {}, {}};
    call.detail = "pen " + DescribePen(dc) + "; brush " + DescribeBrush(dc.GetBrush());
    m_calls.push_back(std::move(call));
}

void RecordingDevice::StateChanged(const DC& dc, Change what) {
    if (!m_states) return;
    RecordedCall call;
    switch (what) {
        case Change::kPen:
            call = {"SelectPen", {}, {}, DescribePen(dc)};
            break;
        case Change::kBrush:
            call = {"SelectBrush", {}, {}, DescribeBrush(dc.GetBrush())};
            break;
        case Change::kFont:
            call = {"SelectFont", {dc.GetFont().GetLogFont().lfHeight}, dc.GetFont().GetLogFont().lfFaceName, {}};
            break;
        case Change::kBkMode:
            call = {"SetBkMode", {dc.GetBkMode()}, {}, {}};
            break;
        case Change::kBkColour:
            call = {"SetBkColor", {}, {}, Hex(dc.GetBkColor())};
            break;
        case Change::kTextColour:
            call = {"SetTextColor", {}, {}, Hex(dc.GetTextColor())};
            break;
        case Change::kTextAlign:
            call = {"SetTextAlign", {static_cast<int>(dc.GetTextAlign())}, {}, {}};
            break;
        case Change::kClip: {
            const RECT r = dc.GetDeviceClip();
            call = {"Clip", {r.left, r.top, r.right, r.bottom}, {}, {}};
            break;
        }
        case Change::kMapping:
            return;
    }
    m_calls.push_back(std::move(call));
}

RecordingDC::RecordingDC(int width, int height) : DC(std::make_unique<RecordingDevice>(RECT{0, 0, width, height})) {}

std::vector<std::string> RecordingDC::Names() const {
    std::vector<std::string> names;
    for (const RecordedCall& c : Calls()) names.push_back(c.name);
    return names;
}

std::string RecordingDC::Dump() const {
    std::string s;
    for (const RecordedCall& c : Calls()) s += c.ToString() + "\n";
    return s;
}

}  // namespace plat

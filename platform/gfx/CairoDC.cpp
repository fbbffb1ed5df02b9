/*
 * Draws a DC's shapes, text and bitmap copies on a cairo context, in device pixels. A shape method
 * first builds a path in m_cr; outside a path bracket StrokeFill paints it at once, and while
 * dc.InPath() holds it stays in the context until DrawPath or AbortPath. Clip, colours and line
 * settings are set between cairo_save and cairo_restore, so they do not outlast a call, but cairo
 * does not save the path, which is why the drawing methods clear it themselves. BitmapDC and
 * CairoContextDC connect a DC to a bitmap or to a caller's context.
 */
#include "platform/gfx/CairoDC.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/PixelCopy.h"
#include "platform/gfx/TextEngine.h"

namespace plat {
namespace {

// Cairo's fixed-point coordinates cover about +-8 million; stay well inside.
constexpr double kLimit = 4194304.0;
double C(double v) {
    return std::clamp(v, -kLimit, kLimit);
}

void SetColour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Narrows the clip to the DC's clip box, and to extra when given. cairo_clip can only shrink the
// clip, so callers wrap this in cairo_save and cairo_restore.
void ApplyClip(cairo_t* cr, const DC& dc, const RECT* extra = nullptr) {
    if (!dc.HasClip() && !extra) return;
    RECT r = dc.GetDeviceClip();
    if (extra) {
        r.left = std::max(r.left, extra->left);
        r.top = std::max(r.top, extra->top);
        r.right = std::min(r.right, extra->right);
        r.bottom = std::min(r.bottom, extra->bottom);
        // Boxes that do not meet give an empty clip, not a reversed one: 10 to 20 with 30 to 40
        // yields left 30 and right 20, and right becomes 30.
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
    }
    // Clipping consumes the current path: keep the figure being drawn.
    cairo_path_t* figure = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left, static_cast<double>(r.bottom) - r.top);
    cairo_clip(cr);
    cairo_append_path(cr, figure);
    cairo_path_destroy(figure);
}

// An 8 x 8 tile of the hatch, over the background colour when the mode is opaque.
cairo_pattern_t* HatchPattern(const DC& dc, const Brush& brush) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
    const int stride = cairo_image_surface_get_stride(tile) / 4;
    const std::uint32_t fore = 0xFF000000u | PixelFromColour(brush.Colour());
    // The format holds premultiplied colour, so a transparent pixel is plain 0 and lets the old
    // drawing show through.
    const std::uint32_t back = dc.GetBkMode() == OPAQUE ? 0xFF000000u | PixelFromColour(dc.GetBkColor()) : 0u;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (brush.Hatch()) {
                case HS_HORIZONTAL:
                    on = y == 7;
                    break;
                case HS_VERTICAL:
                    on = x == 7;
                    break;
                case HS_FDIAGONAL:
                    on = x == y;
                    break;
                case HS_BDIAGONAL:
                    on = x == 7 - y;
                    break;
                case HS_CROSS:
                    on = x == 7 || y == 7;
                    break;
                default:
                    on = x == y || x == 7 - y;
                    break;
            }
            px[y * stride + x] = on ? fore : back;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

// Selects the brush as the source; false for a null brush.
bool SetBrush(cairo_t* cr, const DC& dc, const Brush& brush) {
    switch (brush.Style()) {
        case BS_NULL:
            return false;
        case BS_HATCHED: {
            cairo_pattern_t* pattern = HatchPattern(dc, brush);
            cairo_set_source(cr, pattern);
            cairo_pattern_destroy(pattern);
            return true;
        }
        case BS_PATTERN: {
            const Bitmap* bitmap = brush.PatternBitmap();
            if (!bitmap || bitmap->IsNull()) return false;
            bitmap->Flush();
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap->Surface());
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr, pattern);
            cairo_pattern_destroy(pattern);
            return true;
        }
        default:
            SetColour(cr, brush.Colour());
            return true;
    }
}

// Selects the pen; false for a null pen.
bool SetPen(cairo_t* cr, const DC& dc) {
    const Pen& pen = dc.GetPen();
    if (pen.IsNull()) return false;
    const int width = dc.DevicePenWidth();
    SetColour(cr, pen.Colour());
    cairo_set_line_width(cr, width);
    const bool geometric = (pen.Style() & PS_GEOMETRIC) != 0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    if (geometric) {
        const int c = pen.Style() & PS_ENDCAP_MASK;
        cap = c == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
              : c == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                      : CAIRO_LINE_CAP_ROUND;
        const int j = pen.Style() & PS_JOIN_MASK;
        join = j == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
               : j == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                    : CAIRO_LINE_JOIN_ROUND;
    } else if (width > 1) {
        // Plain pens wider than one pixel get round ends and joins; one-pixel pens keep butt caps.
        cap = CAIRO_LINE_CAP_ROUND;
        join = CAIRO_LINE_JOIN_ROUND;
    }
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    // Dashes grow with the pen: at width 3 a PS_DASH pen draws 54 pixels and skips 18.
    const double u = std::max(1, width);
    switch (pen.Kind()) {
        case PS_DASH: {
            const double d[] = {18 * u, 6 * u};
            cairo_set_dash(cr, d, 2, 0);
            break;
        }
        case PS_DOT: {
            const double d[] = {3 * u, 3 * u};
            cairo_set_dash(cr, d, 2, 0);
            break;
        }
        case PS_DASHDOT: {
            const double d[] = {9 * u, 6 * u, 3 * u, 6 * u};
            cairo_set_dash(cr, d, 4, 0);
            break;
        }
        case PS_DASHDOTDOT: {
            const double d[] = {9 * u, 3 * u, 3 * u, 3 * u, 3 * u, 3 * u};
            cairo_set_dash(cr, d, 6, 0);
            break;
        }
        default:
            cairo_set_dash(cr, nullptr, 0, 0);
            break;
    }
    return true;
}

// Adds a piece of an ellipse to the path by drawing a unit circle under a scaled matrix. The
// matrix is restored before any stroke, so the points stay scaled while the pen keeps an even
// width. With arc true cairo joins the current point to the start of the piece by a line, which
// RoundRect uses for its sides; otherwise a new figure begins. Angles are in radians and, with y
// down, grow clockwise.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1, bool arc,
                 bool negative) {
    // A zero scale would put the context into an error state in which it draws nothing more.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, C(cx), C(cy));
    cairo_scale(cr, std::min(rx, kLimit), std::min(ry, kLimit));
    if (!arc) cairo_new_sub_path(cr);
    if (negative)
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    else
        cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
}

}  // namespace

// Takes its own reference, so a caller may drop its handle as soon as the device exists.
CairoDevice::CairoDevice(cairo_t* cr, RECT bounds) : m_cr(cairo_reference(cr)), m_bounds(bounds) {
    // Shapes are drawn pixel-exact as on the platform (text keeps its own smoothing).
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
}

CairoDevice::~CairoDevice() {
    cairo_destroy(m_cr);
}

double CairoDevice::Offset(const DC& dc) const {
    // Odd widths sit on pixel centres so that they cover whole pixels.
    const int w = dc.DevicePenWidth();
    // At width 1 a line at x = 10 runs along 10.5 and covers pixel 10; at width 2 it runs along 10
    // and covers 9 and 10.
    return (w <= 1 || (w & 1)) ? 0.5 : 0.0;
}

void CairoDevice::MoveIfNeeded(double x, double y) {
    if (cairo_has_current_point(m_cr)) {
        double cx = 0, cy = 0;
        cairo_get_current_point(m_cr, &cx, &cy);
        // A move to the point already reached would start a new figure and split a joined outline
        // into separate strokes.
        if (cx == x && cy == y) return;
    }
    cairo_move_to(m_cr, x, y);
}

// Paints the finished path: the fill first, so that the outline lies over it. Both calls keep the
// path for the next step, and a null brush or pen just skips its part.
void CairoDevice::StrokeFill(const DC& dc, bool fill) {
    cairo_save(m_cr);
    ApplyClip(m_cr, dc);
    cairo_set_fill_rule(m_cr, dc.GetPolyFillMode() == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (fill && SetBrush(m_cr, dc, dc.GetBrush())) cairo_fill_preserve(m_cr);
    if (SetPen(m_cr, dc)) cairo_stroke_preserve(m_cr);
    cairo_restore(m_cr);
    cairo_new_path(m_cr);
}

void CairoDevice::Line(const DC& dc, POINT from, POINT to) {
    const double o = Offset(dc);
    double x0 = from.x + o, y0 = from.y + o, x1 = to.x + o, y1 = to.y + o;
    // The platform leaves out a line's last pixel: axis-aligned lines end on its edge.
    if (!dc.InPath()) {
        // With a one-pixel pen, (2,5) to (6,5) runs from x 2 to 6 and covers pixels 2 to 5; the
        // way back starts at 7, ends at 3 and covers 6 down to 3. Inside a path the ends keep the
        // plain offset, so that segments meet.
        if (from.y == to.y && from.x != to.x) {
            x0 = from.x < to.x ? from.x : from.x + 1;
            x1 = from.x < to.x ? to.x : to.x + 1;
        } else if (from.x == to.x && from.y != to.y) {
            y0 = from.y < to.y ? from.y : from.y + 1;
            y1 = from.y < to.y ? to.y : to.y + 1;
        }
        cairo_new_path(m_cr);
    }
    MoveIfNeeded(C(x0), C(y0));
    cairo_line_to(m_cr, C(x1), C(y1));
    if (!dc.InPath()) StrokeFill(dc, false);
}

void CairoDevice::Bezier(const DC& dc, POINT from, const std::vector<POINT>& points) {
    const double o = Offset(dc);
    if (!dc.InPath()) cairo_new_path(m_cr);
    MoveIfNeeded(C(from.x + o), C(from.y + o));
    // Points come in threes, two controls and an end, and each curve starts where the last one
    // ended; 7 points give two curves and the seventh is not used.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        cairo_curve_to(m_cr, C(points[i].x + o), C(points[i].y + o), C(points[i + 1].x + o), C(points[i + 1].y + o),
                       C(points[i + 2].x + o), C(points[i + 2].y + o));
    if (!dc.InPath()) StrokeFill(dc, false);
}

void CairoDevice::Polyline(const DC& dc, const std::vector<POINT>& points) {
    const double o = Offset(dc);
    if (!dc.InPath())
        cairo_new_path(m_cr);
    else
        cairo_new_sub_path(m_cr);
    cairo_move_to(m_cr, C(points[0].x + o), C(points[0].y + o));
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(m_cr, C(points[i].x + o), C(points[i].y + o));
    if (!dc.InPath()) StrokeFill(dc, false);
}

void CairoDevice::Polygon(const DC& dc, const std::vector<POINT>& points) {
    const double o = Offset(dc);
    if (!dc.InPath())
        cairo_new_path(m_cr);
    else
        cairo_new_sub_path(m_cr);
    cairo_move_to(m_cr, C(points[0].x + o), C(points[0].y + o));
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(m_cr, C(points[i].x + o), C(points[i].y + o));
    // Closing joins the last point to the first with the pen's join instead of two line caps.
    cairo_close_path(m_cr);
    if (!dc.InPath()) StrokeFill(dc, true);
}

void CairoDevice::Rectangle(const DC& dc, RECT r) {
    if (!dc.InPath()) cairo_new_path(m_cr);
    // The outline runs inside the box (right and bottom exclusive).
    const double inset = dc.GetPen().IsNull() ? 0.0 : 0.5;
    // For a box from 0 to 10 the outline runs from 0.5 to 9.5, and a one-pixel pen covers pixels 0
    // to 9. With a null pen the fill is one pixel smaller: it runs from 0 to 9 and covers pixels 0
    // to 8.
    const double w = static_cast<double>(r.right) - r.left - 2 * inset - (inset == 0 ? 1 : 0);
    const double h = static_cast<double>(r.bottom) - r.top - 2 * inset - (inset == 0 ? 1 : 0);
    if (w < 0 || h < 0) {
        if (dc.InPath()) return;
        return;
    }
    cairo_rectangle(m_cr, C(r.left + inset), C(r.top + inset), std::min(w, 2 * kLimit), std::min(h, 2 * kLimit));
    if (!dc.InPath()) StrokeFill(dc, true);
}

void CairoDevice::RoundRect(const DC& dc, RECT r, int ellipseWidth, int ellipseHeight) {
    if (!dc.InPath()) cairo_new_path(m_cr);
    const double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
    // The radii are half the given sizes and at most half the outline: in a box 20 wide an ellipse
    // width of 30 gives 9.5, not 15.
    const double rx = std::min(ellipseWidth / 2.0, (rr - l) / 2), ry = std::min(ellipseHeight / 2.0, (b - t) / 2);
    if (rr <= l || b <= t) return;
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(m_cr, C(l), C(t), std::min(rr - l, 2 * kLimit), std::min(b - t, 2 * kLimit));
    } else {
        cairo_new_sub_path(m_cr);
        // Four quarter turns, clockwise from the top right; the lines between them become the
        // sides, and closing the figure draws the top edge.
        EllipsePath(m_cr, rr - rx, t + ry, rx, ry, -M_PI / 2, 0, true, false);
        EllipsePath(m_cr, rr - rx, b - ry, rx, ry, 0, M_PI / 2, true, false);
        EllipsePath(m_cr, l + rx, b - ry, rx, ry, M_PI / 2, M_PI, true, false);
        EllipsePath(m_cr, l + rx, t + ry, rx, ry, M_PI, 3 * M_PI / 2, true, false);
        cairo_close_path(m_cr);
    }
    if (!dc.InPath()) StrokeFill(dc, true);
}

void CairoDevice::Ellipse(const DC& dc, RECT r) {
    if (!dc.InPath()) cairo_new_path(m_cr);
    const double rx = (static_cast<double>(r.right) - r.left - 1) / 2,
                 ry = (static_cast<double>(r.bottom) - r.top - 1) / 2;
    EllipsePath(m_cr, r.left + 0.5 + rx, r.top + 0.5 + ry, rx, ry, 0, 2 * M_PI, false, false);
    cairo_close_path(m_cr);
    if (!dc.InPath()) StrokeFill(dc, true);
}

void CairoDevice::Arc(const DC& dc, RECT box, POINT start, POINT end, bool clockwise) {
    if (!dc.InPath()) cairo_new_path(m_cr);
    const double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
    const double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
    if (rx <= 0 || ry <= 0) return;
    const double cx = box.left + 0.5 + rx, cy = box.top + 0.5 + ry;
    // Dividing by the radii turns the ellipse into the unit circle that EllipsePath draws, so the
    // angles fit it. The points need not lie on the curve; only their direction from the centre
    // counts.
    const double a0 = std::atan2((start.y + 0.5 - cy) / ry, (start.x + 0.5 - cx) / rx);
    double a1 = std::atan2((end.y + 0.5 - cy) / ry, (end.x + 0.5 - cx) / rx);
    // On the screen (y down) counter-clockwise runs toward decreasing angles.
    if (clockwise) {
        // The angles from atan2 carry no full turns. From pi/2 to 0 clockwise the end becomes 2
        // pi, three quarters of a turn; counter-clockwise it stays 0, one quarter. Equal angles
        // give the whole ellipse.
        if (a1 <= a0) a1 += 2 * M_PI;
    } else {
        if (a1 >= a0) a1 -= 2 * M_PI;
    }
    // Keeps the arc from being tied to the previous figure by a line.
    if (dc.InPath()) cairo_new_sub_path(m_cr);
    EllipsePath(m_cr, cx, cy, rx, ry, a0, a1, true, !clockwise);
    if (!dc.InPath()) StrokeFill(dc, false);
}

void CairoDevice::FillRect(const DC& dc, RECT r, const Brush& brush) {
    cairo_save(m_cr);
    ApplyClip(m_cr, dc);
    cairo_new_path(m_cr);
    // No half-pixel offset here: without an outline, edges on whole coordinates fill exactly the
    // pixels from left to right - 1.
    cairo_rectangle(m_cr, C(r.left), C(r.top), std::min(static_cast<double>(r.right) - r.left, 2 * kLimit),
                    std::min(static_cast<double>(r.bottom) - r.top, 2 * kLimit));
    if (SetBrush(m_cr, dc, brush)) cairo_fill(m_cr);
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
}

void CairoDevice::SetPixel(const DC& dc, POINT p, COLORREF colour) {
    FillRect(dc, RECT{p.x, p.y, p.x + 1, p.y + 1}, Brush::Solid(colour));
}

void CairoDevice::TextLine(const DC& dc, const DeviceTextLine& line, const RECT* clip) {
    const DeviceFont& font = dc.GetDeviceFont();
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    // The clip is set before the turn below, so it stays upright on the device while the text
    // rotates.
    ApplyClip(m_cr, dc, clip);
    if (line.escapement != 0) {
        // Device y grows downwards, so a counter-clockwise turn is a negative angle.
        cairo_translate(m_cr, line.origin.x, line.origin.y);
        // The escapement is in tenths of a degree: 900 times pi / 1800 is a quarter turn. The
        // moves before and after make line.origin the fixed point.
        cairo_rotate(m_cr, -line.escapement * M_PI / 1800.0);
        cairo_translate(m_cr, -line.origin.x, -line.origin.y);
    }
    if (dc.GetBkMode() == OPAQUE) {
        const text_engine::Metrics m = text_engine::FontMetrics(font);
        SetColour(m_cr, dc.GetBkColor());
        cairo_rectangle(m_cr, C(line.topLeft.x), C(line.topLeft.y), line.width, m.ascent + m.descent);
        cairo_fill(m_cr);
    }
    text_engine::DrawLine(m_cr, font, C(line.topLeft.x), C(line.topLeft.y), line.text, line.underlineIndex,
                          dc.GetTextColor());
    cairo_restore(m_cr);
}

void CairoDevice::Copy(const DC& dc, POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin,
                       SIZE srcExtent, CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend) {
    RECT visible = dc.GetDeviceClip();
    const RECT b = Bounds();
    // The DC's clip is not set on the context here; it goes into MakePixelCopy as part of the
    // visible area.
    visible = {std::max(visible.left, b.left), std::max(visible.top, b.top), std::min(visible.right, b.right),
               std::min(visible.bottom, b.bottom)};
    PixelCopyResult result;
    if (!MakePixelCopy(dstOrigin, dstExtent, src, srcOrigin, srcExtent, mode, keyPixel, blend, visible, result)) return;
    cairo_surface_t* tile = result.bitmap->Surface();
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    // CAIRO_OPERATOR_SOURCE replaces everything inside the clip, also with the emptiness around
    // the tile, so painting is held to the tile's own box.
    cairo_rectangle(m_cr, result.at.x, result.at.y, result.bitmap->Width(), result.bitmap->Height());
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, tile, result.at.x, result.at.y);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    // A plain copy replaces the pixels, alpha included; the other modes are laid over them, so
    // transparent tile pixels leave the old ones.
    cairo_set_operator(m_cr, mode == CopyMode::kCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void CairoDevice::BeginPath(const DC&) {
    cairo_new_path(m_cr);
}
void CairoDevice::CloseFigure(const DC&) {
    cairo_close_path(m_cr);
}
void CairoDevice::EndPath(const DC&) {}
void CairoDevice::AbortPath(const DC&) {
    cairo_new_path(m_cr);
}

// Paints the collected path like StrokeFill, except that the caller may leave out the outline or
// the fill, then discards it, so a second call has nothing to draw.
void CairoDevice::DrawPath(const DC& dc, bool stroke, bool fill) {
    // Open figures are closed, as the platform does for stroking and filling a path.
    if (cairo_has_current_point(m_cr)) cairo_close_path(m_cr);
    cairo_save(m_cr);
    ApplyClip(m_cr, dc);
    cairo_set_fill_rule(m_cr, dc.GetPolyFillMode() == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (fill && SetBrush(m_cr, dc, dc.GetBrush())) cairo_fill_preserve(m_cr);
    if (stroke && SetPen(m_cr, dc)) cairo_stroke_preserve(m_cr);
    cairo_restore(m_cr);
    cairo_new_path(m_cr);
}

namespace {
std::unique_ptr<Device> DeviceFor(Bitmap& bitmap) {
    cairo_t* cr = cairo_create(bitmap.Surface());
    auto device = std::make_unique<CairoDevice>(cr, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    cairo_destroy(cr);
    return device;
}
}  // namespace

// The base is built before m_bitmap, so the bitmap is still there to read when DeviceFor runs; the
// move comes after.
BitmapDC::BitmapDC(std::shared_ptr<Bitmap> bitmap) : DC(DeviceFor(*bitmap)), m_bitmap(std::move(bitmap)) {}

BitmapDC::~BitmapDC() = default;

ImageDC::ImageDC(int width, int height, COLORREF background)
    : BitmapDC(std::make_shared<Bitmap>(std::max(1, width), std::max(1, height))) {
    FillSolidRect(RECT{0, 0, std::max(1, width), std::max(1, height)}, background);
}

bool ImageDC::SavePng(const std::string& path) const {
    return SelectedBitmap()->SavePng(path);
}

namespace {
// The context is shared with the caller, who also sees it switched to unsmoothed shapes by
// CairoDevice.
std::unique_ptr<Device> DeviceFor(cairo_t* cr, int width, int height) {
    return std::make_unique<CairoDevice>(cr, RECT{0, 0, width, height});
}
}  // namespace

CairoContextDC::CairoContextDC(cairo_t* cr, int width, int height) : DC(DeviceFor(cr, width, height)) {}

}  // namespace plat

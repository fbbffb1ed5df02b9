/*
 * Paints the built-in pictures from plain shapes and turns bitmaps by an angle. DrawPicture splits
 * the picture number in two: the quotient by 4 picks the drawing routine and the remainder picks
 * the palette, so 10 is a thumb in the third palette. The routines use fixed coordinates that fit
 * the canvas PictureSize gives for their group, so both must change together. RotateBitmap is
 * independent of the drawing and resamples a source bitmap pixel by pixel through Take.
 */
#include "controls/adc/AdcPictures.h"

#include <cmath>
#include <vector>

#include "platform/gfx/CairoDC.h"

namespace adc {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Palette {
    COLORREF body, edge, mark;
};

// Styles 0 to 3: grey, blue, dark (the custom style's stand-in), red.
const Palette kPalettes[4] = {
    {0xB0B0B0, 0x404040, 0xFFFFFF},
    {0xC07830, 0x603010, 0xFFFFFF},
    {0x505050, 0x202020, 0x30C0FF},
    {0x3030C0, 0x101060, 0xFFFFFF},
};

// Degrees run clockwise from straight up: x adds the sine and y, which grows downwards, subtracts
// the cosine, so 90 degrees lies to the right of the centre.
POINT OnCircle(int cx, int cy, double radius, double degrees) {
    const double a = degrees * kPi / 180;
    return {static_cast<LONG>(std::lround(cx + radius * std::sin(a))),
            static_cast<LONG>(std::lround(cy - radius * std::cos(a)))};
}

void DrawKnob(plat::DC& dc, const Palette& p) {
    plat::Pen edge(plat::PS_SOLID, 3, p.edge);
    plat::Brush body = plat::Brush::Solid(p.body);
    dc.SelectObject(&edge);
    dc.SelectObject(&body);
    dc.Ellipse(14, 14, 86, 86);
    plat::Pen mark(plat::PS_SOLID, 6, p.mark);
    dc.SelectObject(&mark);
    dc.MoveTo(50, 50);
    dc.LineTo(50, 20);
}

void DrawKnobScale(plat::DC& dc, const Palette& p) {
    plat::Pen tick(plat::PS_SOLID, 3, p.edge);
    dc.SelectObject(&tick);
    for (int k = 0; k <= 100; k += 10) {
        // Three degrees per value, starting at the lower left: 0 sits at 210, 50 at 360 % 360 = 0,
        // straight up, and 100 at 510 % 360 = 150. KnobValueAt reads presses along the same sweep,
        // so the two must stay in step.
        const double angle = (k * 3 + 210) % 360;
        const POINT a = OnCircle(50, 50, 40, angle), b = OnCircle(50, 50, 48, angle);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
}

void DrawThumb(plat::DC& dc, const Palette& p) {
    plat::Pen edge(plat::PS_SOLID, 2, p.edge);
    plat::Brush body = plat::Brush::Solid(p.body);
    dc.SelectObject(&edge);
    dc.SelectObject(&body);
    dc.RoundRect(1, 1, 39, 39, 8, 8);
    plat::Pen mark(plat::PS_SOLID, 4, p.mark);
    dc.SelectObject(&mark);
    // The mark lies at half the thumb's height and so shows the centre line that ThumbCentre
    // places.
    dc.MoveTo(6, 20);
    dc.LineTo(34, 20);
}

void DrawSliderScale(plat::DC& dc, const Palette& p) {
    plat::Pen edge(plat::PS_SOLID, 1, p.edge);
    plat::Brush track = plat::Brush::Solid(p.edge);
    dc.SelectObject(&edge);
    dc.SelectObject(&track);
    dc.Rectangle(17, 6, 23, 94);
    plat::Pen tick(plat::PS_SOLID, 2, p.body);
    dc.SelectObject(&tick);
    for (int k = 0; k <= 10; ++k) {
        // Eleven ticks from y = 10 to y = 90, in pairs that leave the track at x 17 to 23 free.
        const int y = 10 + k * 8;
        dc.MoveTo(4, y);
        dc.LineTo(12, y);
        dc.MoveTo(28, y);
        dc.LineTo(36, y);
    }
}

// Premultiplied pixel channels.
struct Channels {
    double a = 0, r = 0, g = 0, b = 0;
};

Channels Take(const plat::Bitmap& s, int x, int y) {
    // A point outside the bitmap counts as fully transparent, so RotateBitmap can ask for
    // neighbours beyond the border without checks of its own.
    if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height()) return {};
    const std::uint32_t v = s.Pixel(x, y);
    return {static_cast<double>(v >> 24), static_cast<double>((v >> 16) & 255), static_cast<double>((v >> 8) & 255),
            static_cast<double>(v & 255)};
}

}  // namespace

SIZE PictureSize(int picture) {
    // There is no range check here: a negative number gets the knob's size and one above 15 the
    // slider scale's. DrawPicture refuses both before it asks.
    if (picture < 4) return {100, 100};
    if (picture < 8) return {100, 100};
    if (picture < 12) return {40, 40};
    return {40, 100};
}

std::unique_ptr<plat::Bitmap> DrawPicture(int picture) {
    if (picture < 0 || picture >= kPictureCount) return nullptr;
    const SIZE size = PictureSize(picture);
    auto bitmap = std::make_shared<plat::Bitmap>(size.cx, size.cy, true);
    {
        // The DC lives in its own block and is flushed at the end, so that the drawing has reached
        // the bitmap's bits before they are copied.
        plat::BitmapDC dc(bitmap);
        const Palette& p = kPalettes[picture % 4];
        switch (picture / 4) {
            case 0:
                DrawKnob(dc, p);
                break;
            case 1:
                DrawKnobScale(dc, p);
                break;
            case 2:
                DrawThumb(dc, p);
                break;
            default:
                DrawSliderScale(dc, p);
                break;
        }
        dc.Flush();
    }
    // The DC works on a shared bitmap but the caller gets sole ownership, hence the copy into a
    // second one. It counts one element per pixel, with no padding between rows.
    auto out = std::make_unique<plat::Bitmap>(size.cx, size.cy, true);
    std::copy(bitmap->Bits(), bitmap->Bits() + static_cast<size_t>(size.cx) * size.cy, out->Bits());
    return out;
}

std::shared_ptr<plat::Bitmap> RotateBitmap(const plat::Bitmap& source, int degrees) {
    const int w = source.Width(), h = source.Height();
    auto out = std::make_shared<plat::Bitmap>(w, h, true);
    // A null bitmap is handed back as it is, so a caller has to test IsNull and not just the
    // pointer.
    if (out->IsNull()) return out;
    source.Flush();
    // The negated angle makes a clockwise turn: for 90 degrees c is 0 and s is -1, so the pixel
    // right of the centre reads the source pixel above it.
    const double a = -degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    // The centre lies between pixels when a side is even: a width of 100 gives 49.5, midway
    // between columns 49 and 50.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The source point that lands here (the inverse turn), sampled bilinearly.
            const double dx = x - cx, dy = y - cy;
            const double sx = cx + dx * c - dy * s, sy = cy + dx * s + dy * c;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const Channels p00 = Take(source, x0, y0), p10 = Take(source, x0 + 1, y0), p01 = Take(source, x0, y0 + 1),
                           p11 = Take(source, x0 + 1, y0 + 1);
            // Weights each channel by the distance to the four neighbours: 200 and 100 with fx =
            // 0.25 and fy = 0 give 175. Colours may be mixed like alpha because they are
            // premultiplied, so a transparent neighbour adds no dark fringe.
            auto mix = [&](double Channels::*ch) {
                const double top = p00.*ch * (1 - fx) + p10.*ch * fx, bottom = p01.*ch * (1 - fx) + p11.*ch * fx;
                return static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) & 255u;
            };
            out->SetPixel(
                x, y,
                (mix(&Channels::a) << 24) | (mix(&Channels::r) << 16) | (mix(&Channels::g) << 8) | mix(&Channels::b));
        }
    }
    out->MarkDirty();
    return out;
}

}  // namespace adc

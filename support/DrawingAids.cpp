#include "support/DrawingAids.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

std::uint8_t Channel(COLORREF colour, int shift) {
    return static_cast<std::uint8_t>((colour >> shift) & 0xFF);
}

}  // namespace

void ApplyKeyColourGradient(std::uint8_t* bgr, int width, int height, COLORREF key, COLORREF centre, COLORREF edge) {
    if (!bgr || width <= 0 || height <= 0) return;
    const double radius = static_cast<double>(height / 2);
    // Channel shifts of a COLORREF in the pixel's byte order: blue, green, red.
    constexpr int kShift[3] = {16, 8, 0};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* pixel = bgr + i * 3;
        bool isKey = true;
        for (int c = 0; c < 3; ++c) isKey = isKey && pixel[c] == Channel(key, kShift[c]);
        if (!isKey) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        const double cx = x % height;
        const double d = std::sqrt((cx - radius) * (cx - radius) + (y - radius) * (y - radius));
        for (int c = 0; c < 3; ++c) {
            if (d > radius) {
                pixel[c] = Channel(edge, kShift[c]);
            } else if (radius == 0) {
                // A one-pixel-high strip: its only point is the centre.
                pixel[c] = Channel(centre, kShift[c]);
            } else {
                const double value =
                    (Channel(centre, kShift[c]) * (radius - d) + Channel(edge, kShift[c]) * d) / radius;
                pixel[c] = static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0));
            }
        }
    }
}

bool SegmentIntersectsRect(double left, double top, double right, double bottom, double x1, double y1, double x2,
                           double y2) {
    double xa = std::min(x1, x2);
    double xb = std::max(x1, x2);
    xb = std::min(xb, right);
    xa = std::max(xa, left);
    if (xb < xa) return false;
    double ya;
    double yb;
    if (std::fabs(x2 - x1) > 1e-7) {
        const double k = (y2 - y1) / (x2 - x1);
        ya = y1 + k * (xa - x1);
        yb = y1 + k * (xb - x1);
    } else {
        ya = y1;
        yb = y2;
    }
    if (ya > yb) std::swap(ya, yb);
    yb = std::min(yb, bottom);
    ya = std::max(ya, top);
    return ya <= yb;
}

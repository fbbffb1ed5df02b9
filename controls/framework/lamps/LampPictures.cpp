/*
 * Computes the lamp pictures from plain geometry. Each drawing function hands Render a function
 * that gives the colour and opacity at a point; Render samples it and packs the averages into a
 * bitmap with alpha. WriteAll draws the whole set and saves it under the fixed file names, and
 * PicturePath builds the path of such a file from a control library's path.
 */
#include "controls/framework/lamps/LampPictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/text/Text.h"

namespace lamps {
namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba Opaque(COLORREF c) {
    return {static_cast<double>(c & 0xFF), static_cast<double>((c >> 8) & 0xFF), static_cast<double>((c >> 16) & 0xFF),
            1};
}

// Paints a picture of size n from a colour function of a point (x, y in pixels, the
// pixel's centre at +0.5), averaged over 4 x 4 samples a pixel.
std::unique_ptr<plat::Bitmap> Render(int n, const std::function<Rgba(double, double)>& at) {
    auto picture = std::make_unique<plat::Bitmap>(n, n, true);
    constexpr int kSamples = 4;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                    // directions, so an edge crossing it yields a partial value.
                    const Rgba c = at(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
                    // Weighting by opacity keeps transparent samples from adding colour to the
                    // edge.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            const double count = kSamples * kSamples;
            // Dividing by the sample count, not by the summed opacity, leaves the colour
            // premultiplied: 8 of 16 samples in opaque full red give red 128 and alpha 128.
            auto channel = [&](double v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v / count, 0.0, 255.0)));
            };
            const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(std::clamp(a / count, 0.0, 1.0) * 255));
            // The pixel word holds alpha, red, green and blue from the top byte down, with red and
            // blue the other way round from a COLORREF.
            picture->SetPixel(x, y, alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b));
        }
    }
    return picture;
}

constexpr COLORREF kFills[kColourCount] = {0x0000FF, 0x21FF00, 0x00FFF6, 0xFFC4A3};
constexpr COLORREF kBlack = 0x000000, kNearWhite = 0xFFFBF7, kWhite = 0xFFFFFF;

// The highlight's strength at distance d from its centre (radius r, soft edge).
double Glow(double d, double r) {
    // Falls in a straight line from 1 at the centre to 0 at distance r and beyond.
    return std::clamp(1.0 - d / r, 0.0, 1.0);
}

// Amount 0 keeps the base and 1 gives the other colour; the base's opacity stays as it is.
Rgba Mix(Rgba base, COLORREF over, double amount) {
    const Rgba o = Opaque(over);
    base.r += (o.r - base.r) * amount;
    base.g += (o.g - base.g) * amount;
    base.b += (o.b - base.b) * amount;
    return base;
}

}  // namespace

COLORREF FillColour(int colour) {
    return colour >= 0 && colour < kColourCount ? kFills[colour] : kFills[0];
}

std::unique_ptr<plat::Bitmap> DrawRoundLamp(int colour) {
    const COLORREF fill = FillColour(colour);
    return Render(40, [fill](double x, double y) {
        const double d = std::hypot(x - 20, y - 20);
        // The tests run from the outside in: transparent beyond 18 pixels from the centre, a black
        // rim 3 pixels wide, then the fill with its highlight around (13, 13).
        if (d > 18) return Rgba{};
        if (d > 15) return Opaque(kBlack);
        return Mix(Opaque(fill), kNearWhite, Glow(std::hypot(x - 13, y - 13), 4.5));
    });
}

std::unique_ptr<plat::Bitmap> DrawSquareLamp(int colour) {
    const COLORREF fill = FillColour(colour);
    return Render(40, [fill](double x, double y) {
        if (x < 2 || y < 2 || x >= 38 || y >= 38) return Rgba{};
        if (x < 5 || y < 5 || x >= 35 || y >= 35) return Opaque(kBlack);
        // Along the upper and left inner edges.
        const double edge = std::min(x - 5, y - 5);
        // On the inner edge the fill is 90 percent white, 1.5 pixels in 45 percent, and from 3
        // pixels on it is pure.
        return Mix(Opaque(fill), kWhite, Glow(edge, 3) * 0.9);
    });
}

std::unique_ptr<plat::Bitmap> DrawRoundFrame() {
    return Render(38, [](double x, double y) {
        const double d = std::hypot(x - 19, y - 19);
        if (d > 19) return Rgba{};
        if (d > 14.5) return Opaque(kBlack);
        const double glow = Glow(std::hypot(x - 12, y - 12), 3);
        Rgba white = Opaque(kWhite);
        // The glow becomes the opacity of white instead of being mixed into a fill, so away from
        // the highlight the middle is fully transparent.
        white.a = glow;
        return white;
    });
}

std::unique_ptr<plat::Bitmap> DrawSquareFrame() {
    return Render(38, [](double x, double y) {
        if (x < 1 || y < 1 || x >= 37 || y >= 37) return Rgba{};
        if (x < 4 || y < 4 || x >= 34 || y >= 34) return Opaque(kBlack);
        Rgba white = Opaque(kWhite);
        // Strongest in the corner, fading along the top (16 px) and the left (15 px).
        const double top = y < 6 ? Glow(x - 4, 16) : 0, left = x < 6 ? Glow(y - 4, 15) : 0;
        // The larger strength is taken, not the sum, so the corner where both strips meet stays
        // within 1.
        white.a = std::max(top, left);
        return white;
    });
}

std::unique_ptr<plat::Bitmap> DrawRoundPreview() {
    return Render(38, [](double x, double y) {
        const double d = std::hypot(x - 19, y - 19);
        if (d > 19) return Rgba{};
        if (d > 14.5) return Opaque(kBlack);
        // The measures match DrawRoundFrame, but the highlight is mixed into opaque red, so the
        // preview needs nothing drawn below it.
        return Mix(Opaque(kFills[0]), kWhite, Glow(std::hypot(x - 12, y - 12), 3));
    });
}

std::string RoundLampFile(int colour) {
    return "Round" + std::to_string(colour) + ".png";
}
std::string SquareLampFile(int colour) {
    return "Square" + std::to_string(colour) + ".png";
}

std::wstring PictureFolder(const std::wstring& libraryPath) {
    const auto path = plat::ToPath(libraryPath);
    // The stem drops only the last extension: a library "dir/Lamp.so" has its pictures in
    // "dir/Lamp".
    return plat::FromPath(path.parent_path() / path.stem());
}

std::wstring PicturePath(const std::wstring& libraryPath, const std::string& file) {
    return plat::FromPath(plat::ToPath(PictureFolder(libraryPath)) / file);
}

bool WriteAll(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path dir = folder;
    bool ok = true;
    for (int c = 0; c < kColourCount; ++c) {
        // SavePng stands before "&& ok" so that it runs even after an earlier failure; the
        // remaining pictures are still written and the result stays false.
        ok = DrawRoundLamp(c)->SavePng((dir / RoundLampFile(c)).string()) && ok;
        ok = DrawSquareLamp(c)->SavePng((dir / SquareLampFile(c)).string()) && ok;
    }
    ok = DrawRoundFrame()->SavePng((dir / kRoundFrameFile).string()) && ok;
    ok = DrawSquareFrame()->SavePng((dir / kSquareFrameFile).string()) && ok;
    ok = DrawRoundPreview()->SavePng((dir / kRoundPreviewFile).string()) && ok;
    return ok;
}

}  // namespace lamps

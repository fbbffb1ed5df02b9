/*
 * Draws each picture pixel by pixel from one set of outlines in cell units. Inside tests a point,
 * CoverageOf turns a grid of such tests into the share of an area a segment covers, and Blend lays
 * a colour over a ground by that share, which smooths the edges. DrawOverlay only asks whether the
 * share is above zero. WriteAll saves the results under the names the File functions give. Segment
 * indexes run from 0 for A to 6 for G, with 7 for the point.
 */
#include "controls/framework/segments/SegmentPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace segments {
namespace {

struct Point {
    double x, y;
};

// The segments' outlines in the cell (x to the right, y down; pixel (x, y) is the square from
// (x, y) to (x + 1, y + 1)). The vertical bars lean right; the bars' ends are mitred.
const std::array<std::vector<Point>, 7> kBars = {{
    {{19, 8.5}, {23.5, 4}, {61, 4}, {55, 13}, {26, 13}},               // A
    {{57, 6}, {65, 6}, {59, 43}, {51, 43}},                            // B
    {{50, 45}, {58, 45}, {53, 82}, {45, 82}},                          // C
    {{14, 75}, {43, 75}, {50, 84}, {5, 84}},                           // D
    {{9, 44}, {17, 44}, {11, 81}, {3, 81}},                            // E
    {{15, 6}, {23, 6}, {19, 43}, {11, 43}},                            // F
    {{16, 43.5}, {21, 39}, {49, 39}, {53, 43.5}, {48, 48}, {20, 48}},  // G
}};
// The point spans y 74 to 84, so its foot is level with the bottom edge of segment D.
constexpr Point kPointCentre{62, 79};
constexpr double kPointRadius = 5;

// Counts the outline's edges to the right of the point; an odd count means inside. For segment A
// and (40, 10) the edges cross that height at x 21.3 and 57, and only the second lies to the
// right, so the point is inside.
bool Inside(int segment, double x, double y) {
    if (segment == 7) return std::hypot(x - kPointCentre.x, y - kPointCentre.y) <= kPointRadius;
    const std::vector<Point>& p = kBars.at(static_cast<size_t>(segment));
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Comparing with > on both ends counts a shared corner once and skips level edges, which
        // would otherwise divide by zero.
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
    }
    return in;
}

// Samples per side: 16 in an area, so a share moves in steps of 1/16. The work grows with the
// square of this number.
constexpr int kSamples = 4;

// The share of the area from (x0, y0), w by h, in cell units, that the segment covers.
double CoverageOf(int segment, double x0, double y0, double w, double h) {
    int hits = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
            hits += Inside(segment, x0 + (sx + 0.5) * w / kSamples, y0 + (sy + 0.5) * h / kSamples) ? 1 : 0;
    return static_cast<double>(hits) / (kSamples * kSamples);
}

// Colour c over ground g by the share a (premultiplied, opaque where the ground is).
std::uint32_t Blend(COLORREF c, double a, COLORREF g, double groundAlpha) {
    // A COLORREF keeps red in its low byte, while the result has alpha on top, then red, green and
    // blue. Pure red at share 0.5 over a ground of alpha 0 gives 0x80800000, the red already
    // scaled by the alpha.
    const double alpha = a + groundAlpha * (1 - a);
    auto channel = [&](int shift) {
        const double v = ((c >> shift) & 0xFF) * a + ((g >> shift) & 0xFF) * groundAlpha * (1 - a);
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    const auto alphaByte = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    return alphaByte << 24 | channel(0) << 16 | channel(8) << 8 | channel(16);
}

// Every segment's share of a pixel together.
double DigitCoverage(double x0, double y0, double w, double h) {
    double sum = 0;
    for (int s = 0; s < kSegmentCount; ++s) sum += CoverageOf(s, x0, y0, w, h);
    // Neighbouring bars such as A and B overlap, so the plain sum can exceed a full pixel.
    return std::min(sum, 1.0);
}

constexpr COLORREF kSegmentColours[kColourCount] = {0x0000FF, 0x21FF00, 0x00D8FF, 0xFFD69E};
constexpr COLORREF kQuadColours[kColourCount] = {0x2F34DC, 0x48B353, 0x00D2F8, 0xEACD9F};
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF;

std::unique_ptr<plat::Bitmap> Cell() {
    return std::make_unique<plat::Bitmap>(kCellWidth, kCellHeight, true);
}

}  // namespace

// An index outside the table falls back to the first colour, red.
COLORREF SegmentColour(int colour) {
    return colour >= 0 && colour < kColourCount ? kSegmentColours[colour] : kSegmentColours[0];
}

COLORREF QuadColour(int colour) {
    return colour >= 0 && colour < kColourCount ? kQuadColours[colour] : kQuadColours[0];
}

double Coverage(int segment, int x, int y) {
    return CoverageOf(segment, x, y, 1, 1);
}

// The ground has alpha 0, so pixels the segment does not touch stay fully transparent.
std::unique_ptr<plat::Bitmap> DrawSegment(int colour, int segment) {
    auto picture = Cell();
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            picture->SetPixel(x, y, Blend(SegmentColour(colour), Coverage(segment, x, y), kBlack, 0));
    return picture;
}

std::unique_ptr<plat::Bitmap> DrawPreview(int colour) {
    auto picture = Cell();
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            picture->SetPixel(x, y, Blend(SegmentColour(colour), DigitCoverage(x, y, 1, 1), kBlack, 1));
    return picture;
}

std::unique_ptr<plat::Bitmap> DrawQuad(int colour) {
    auto picture = std::make_unique<plat::Bitmap>(kQuadWidth, kQuadHeight, true);
    // A pixel of the picture in the cell's units: the four cells share the width.
    const double cellWidth = static_cast<double>(kQuadWidth) / 4;
    // One picture pixel covers sx by sy cell units, and the coverage is sampled over that whole
    // area, not at one spot.
    const double sx = kCellWidth / cellWidth, sy = static_cast<double>(kCellHeight) / kQuadHeight;
    for (int y = 0; y < kQuadHeight; ++y) {
        for (int x = 0; x < kQuadWidth; ++x) {
            // The digit cell that holds the pixel's left edge; with a cellWidth of 30, x = 65
            // would fall in cell 2 at offset 5.
            const double cell = std::floor(x / cellWidth);
            const double share = DigitCoverage((x - cell * cellWidth) * sx, y * sy, sx, sy);
            picture->SetPixel(x, y, Blend(QuadColour(colour), share, kQuadGround, 1));
        }
    }
    return picture;
}

std::unique_ptr<plat::Bitmap> DrawOverlay(int segment) {
    // The touched pixels are gathered first because the test below also looks at neighbours to the
    // right and below.
    std::vector<bool> touched(static_cast<size_t>(kCellWidth * kCellHeight));
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            touched[static_cast<size_t>(y * kCellWidth + x)] = Coverage(segment, x, y) > 0;
    auto picture = Cell();
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            // Black where the pixel or one of its eight neighbours is touched, so the shape grows
            // by one pixel all round; the rest is opaque white.
            bool dark = false;
            for (int dy = -1; dy <= 1 && !dark; ++dy)
                for (int dx = -1; dx <= 1 && !dark; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    dark = nx >= 0 && ny >= 0 && nx < kCellWidth && ny < kCellHeight &&
                           touched[static_cast<size_t>(ny * kCellWidth + nx)];
                }
            picture->SetPixel(x, y, Blend(dark ? kBlack : kWhite, 1, kWhite, 1));
        }
    }
    return picture;
}

std::string SegmentFile(int colour, int segment) {
    return "Segment" + std::to_string(colour) + "_" + std::to_string(segment) + ".png";
}
std::string PreviewFile(int colour) {
    return "Preview" + std::to_string(colour) + ".png";
}
std::string QuadFile(int colour) {
    return "Quad" + std::to_string(colour) + ".png";
}
std::string OverlayFile(int segment) {
    return "Overlay" + std::to_string(segment) + ".png";
}

bool WriteAll(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path dir = folder;
    bool ok = true;
    for (int c = 0; c < kColourCount; ++c) {
        for (int s = 0; s < kSegmentCount; ++s)
            ok = DrawSegment(c, s)->SavePng((dir / SegmentFile(c, s)).string()) && ok;
        ok = DrawPreview(c)->SavePng((dir / PreviewFile(c)).string()) && ok;
        ok = DrawQuad(c)->SavePng((dir / QuadFile(c)).string()) && ok;
    }
    for (int s = 0; s < kSegmentCount; ++s) ok = DrawOverlay(s)->SavePng((dir / OverlayFile(s)).string()) && ok;
    return ok;
}

}  // namespace segments

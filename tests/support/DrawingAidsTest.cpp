#include <gtest/gtest.h>

#include <vector>

#include "support/DrawingAids.h"

namespace {

constexpr COLORREF kKey = 0x00FF00FF;     // magenta
constexpr COLORREF kCentre = 0x00C86420;  // r 0x20, g 0x64, b 0xC8
constexpr COLORREF kEdge = 0x00102030;    // r 0x30, g 0x20, b 0x10

struct Strip {
    int width, height;
    std::vector<std::uint8_t> bgr;
    Strip(int w, int h) : width(w), height(h), bgr(static_cast<size_t>(w * h * 3)) {
        for (int i = 0; i < w * h; ++i) Set(i % w, i / w, kKey);
    }
    void Set(int x, int y, COLORREF c) {
        std::uint8_t* p = &bgr[static_cast<size_t>((y * width + x) * 3)];
        p[0] = (c >> 16) & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = c & 0xFF;
    }
    COLORREF Get(int x, int y) const {
        const std::uint8_t* p = &bgr[static_cast<size_t>((y * width + x) * 3)];
        return static_cast<COLORREF>(p[2] | (p[1] << 8) | (p[0] << 16));
    }
};

}  // namespace

TEST(KeyColourGradient, ShadesKeyPixelsByDistanceFromEachCellCentre) {
    Strip strip(32, 16);  // two 16-pixel cells, radius 8
    strip.Set(3, 3, 0x00000001);
    strip.Set(20, 5, 0x00FF00FE);  // one bit away from the key: not a key pixel
    ApplyKeyColourGradient(strip.bgr.data(), strip.width, strip.height, kKey, kCentre, kEdge);

    for (int cell : {0, 16}) {
        EXPECT_EQ(strip.Get(cell + 8, 8), kCentre);
        EXPECT_EQ(strip.Get(cell + 0, 0), kEdge);  // d = 11.3 > 8
        EXPECT_EQ(strip.Get(cell + 15, 15), kEdge);
        // (8, 12): d = 4, halfway: (centre * 4 + edge * 4) / 8 per channel, truncated.
        const COLORREF half = ((0x20 + 0x30) / 2) | (((0x64 + 0x20) / 2) << 8) | (((0xC8 + 0x10) / 2) << 16);
        EXPECT_EQ(strip.Get(cell + 8, 12), half);
    }
    // (8, 5): d = 3: (c * 5 + e * 3) / 8, truncated toward zero.
    const COLORREF at3 =
        ((0x20 * 5 + 0x30 * 3) / 8) | (((0x64 * 5 + 0x20 * 3) / 8) << 8) | (((0xC8 * 5 + 0x10 * 3) / 8) << 16);
    EXPECT_EQ(strip.Get(8, 5), at3);
    EXPECT_EQ(strip.Get(3, 3), 0x00000001u);
    EXPECT_EQ(strip.Get(20, 5), 0x00FF00FEu);
}

TEST(KeyColourGradient, OddWidthsAndTinyStripsAreSafe) {
    Strip odd(7, 3);  // rows of 21 bytes: no padding is assumed
    ApplyKeyColourGradient(odd.bgr.data(), odd.width, odd.height, kKey, kCentre, kEdge);
    EXPECT_EQ(odd.Get(1, 1), kCentre);
    EXPECT_EQ(odd.Get(4, 1), kCentre);  // second cell starts at x = 3
    Strip one(1, 1);
    ApplyKeyColourGradient(one.bgr.data(), 1, 1, kKey, kCentre, kEdge);
    EXPECT_EQ(one.Get(0, 0), kCentre);
    ApplyKeyColourGradient(nullptr, 4, 4, kKey, kCentre, kEdge);
}

TEST(SegmentIntersectsRect, Table) {
    struct Case {
        double x1, y1, x2, y2;
        bool hit;
        const char* what;
    };
    // Rectangle (10, 10) - (20, 20).
    const Case cases[] = {
        {0, 0, 5, 30, false, "wholly left"},
        {25, 0, 30, 30, false, "wholly right"},
        {15, 0, 15, 30, true, "vertical from above to below"},
        {15, 0, 15, 5, false, "vertical ending above"},
        {15, 25, 15, 22, false, "vertical below, drawn upward"},
        {0, 0, 9, 9.5, false, "diagonal ending before the left edge"},
        {0, -10, 12, 9, false, "diagonal over the range, passing above the top-left corner"},
        {0, 0, 30, 30, true, "diagonal through the rectangle"},
        {30, 30, 0, 0, true, "the same drawn backwards"},
        {12, 12, 18, 18, true, "wholly inside"},
        {0, 15, 30, 15, true, "horizontal across"},
        {0, 20, 30, 20, true, "along the bottom edge"},
        {20, 0, 20, 30, true, "along the right edge"},
        {0, 21, 30, 21, false, "horizontal just below"},
        {5, 15, 10, 15, true, "touching the left edge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentIntersectsRect(10, 10, 20, 20, c.x1, c.y1, c.x2, c.y2), c.hit) << c.what;
}

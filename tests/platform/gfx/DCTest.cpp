// The drawing layer: mapping, recorded geometry, text formats and measurements, clipping,
// and the pixels of the bitmap copies and brushes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/RecordingDC.h"

using namespace plat;

namespace {

// The flowchart mapping: 0.4 pixels a unit, y growing upward, origin at (100, 50).
void MapYUp(DC& dc) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(400, -400);
    dc.SetViewportOrg(100, 50);
}

std::uint32_t Rgb(const Bitmap& b, int x, int y) {
    return b.Pixel(x, y) & 0xFFFFFF;
}

TEST(DCMapping, AnisotropicYUpTruncates) {
    RecordingDC dc;
    MapYUp(dc);
    struct Case {
        POINT logical, device;
    };
    const Case cases[] = {
        {{0, 0}, {100, 50}}, {{10, 10}, {104, 46}}, {{-10, -10}, {96, 54}},
        {{3, 3}, {101, 49}}, {{-3, -3}, {99, 51}},  {{250, -100}, {200, 90}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    }
    EXPECT_EQ(dc.DPtoLP(POINT{104, 46}), (POINT{10, 10}));
    EXPECT_EQ(dc.DPtoLP(POINT{101, 49}), (POINT{2, 2}));  // 1 / 0.4 = 2.5, truncated
    // The clip box in logical units is upside down: top is the larger y.
    const RECT clip = dc.GetClipBox();
    EXPECT_EQ(clip.left, -250);
    EXPECT_EQ(clip.top, 125);
    EXPECT_EQ(clip.right, 2250);
    EXPECT_EQ(clip.bottom, -2375);
    // Extents are ignored in MM_TEXT, and switching back resets them.
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowExt(7, 7);
    EXPECT_EQ(dc.LPtoDP(POINT{10, 10}), (POINT{110, 60}));
}

TEST(DCRecording, ShapesArriveInDeviceCoordinates) {
    RecordingDC dc;
    MapYUp(dc);
    Pen pen(PS_SOLID, 10, RGB(255, 0, 0));
    Brush brush = Brush::Hatched(HS_DIAGCROSS, RGB(0, 0, 255));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.MoveTo(0, 0);
    dc.LineTo(100, -50);
    dc.Rectangle(-125, 0, 125, -100);
    dc.RoundRect(-125, 0, 125, -100, 20, 20);
    dc.Ellipse(0, 0, 50, -50);
    dc.Arc(0, 0, 100, -100, 100, -50, 50, 0);
    dc.PolyBezierTo({{10, 0}, {20, 0}, {30, -10}});
    const auto& calls = dc.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].ToString(), "Line(100,50,140,70) [pen solid 4 #0000ff]");
    EXPECT_EQ(calls[1].ToString(), "Rectangle(50,50,150,90) [pen solid 4 #0000ff; brush hatch 5 #ff0000]");
    EXPECT_EQ(calls[2].args, (std::vector<int>{50, 50, 150, 90, 8, 8}));
    EXPECT_EQ(calls[3].args, (std::vector<int>{100, 50, 120, 70}));
    EXPECT_EQ(calls[4].ToString(), "Arc(100,50,140,90,140,70,120,50) [ccw; pen solid 4 #0000ff]");
    // The Bézier starts at the current position the line left.
    EXPECT_EQ(calls[5].args, (std::vector<int>{140, 70, 104, 50, 108, 50, 112, 54}));
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{30, -10}));
}

TEST(DCRecording, PathsCollectFiguresUntilStroked) {
    RecordingDC dc;
    const Pen& none = Pen::NullPen();
    dc.SelectObject(&none);
    dc.BeginPath();
    dc.MoveTo(0, 0);
    dc.LineTo(10, 0);
    dc.LineTo(10, 10);
    dc.CloseFigure();
    EXPECT_FALSE(dc.StrokeAndFillPath());  // not while the bracket is open
    dc.EndPath();
    EXPECT_TRUE(dc.StrokeAndFillPath());
    EXPECT_EQ(dc.Names(),
              (std::vector<std::string>{"BeginPath", "Line", "Line", "CloseFigure", "EndPath", "StrokeAndFillPath"}));
    EXPECT_EQ(dc.Calls()[1].detail, "path");
    EXPECT_EQ(dc.Calls()[5].detail, "pen null; brush solid #ffffff");
}

TEST(DCState, SaveAndRestoreBringBackObjectsAndMapping) {
    RecordingDC dc;
    Pen red(PS_SOLID, 1, RGB(255, 0, 0));
    const int level = dc.SaveDC();
    dc.SelectObject(&red);
    MapYUp(dc);
    dc.SetBkMode(TRANSPARENT);
    dc.IntersectClipRect(RECT{0, 0, 10, -10});
    EXPECT_TRUE(dc.HasClip());
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(&dc.GetPen(), &Pen::BlackPen());
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_FALSE(dc.HasClip());
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(DCText, MeasuresWithDejaVuTheSameEverywhere) {
    RecordingDC dc;
    Font font = Font::CreatePointFont(100, L"Tahoma");
    EXPECT_EQ(font.GetLogFont().lfHeight, -13);
    dc.SelectObject(&font);
    EXPECT_EQ(dc.GetDeviceFont().family, "DejaVu Sans");
    const TextMetric tm = dc.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 14);
    EXPECT_LE(tm.tmHeight, 17);
    const SIZE abc = dc.GetTextExtent(L"ABC");
    EXPECT_EQ(abc.cy, tm.tmHeight);
    EXPECT_GT(abc.cx, 20);
    EXPECT_LT(abc.cx, 32);
    EXPECT_EQ(dc.GetTextExtent(L"ABC\r\n"), abc);  // line breaks measure as nothing
    Font mono = Font::CreatePointFont(100, L"Courier New");
    dc.SelectObject(&mono);
    EXPECT_EQ(dc.GetDeviceFont().family, "DejaVu Sans Mono");
    EXPECT_EQ(dc.GetTextExtent(L"iiii").cx, dc.GetTextExtent(L"WWWW").cx);
    EXPECT_EQ(dc.GetTextMetrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // Logical units follow the mapping: at 0.4 pixels a unit, a 30-unit font is 12 pixels.
    LogFont lf;
    lf.lfHeight = -30;
    Font chart(lf);
    dc.SelectObject(&chart);
    MapYUp(dc);
    EXPECT_EQ(dc.GetDeviceFont().pixelHeight, 12);
}

// Each output quality draws with its own glyph edges, and measures the same: not antialiased,
// every pixel is the text's colour or the background; antialiased, in greys; ClearType, with
// colour fringes.
TEST(DCText, EachQualityDrawsWithItsOwnEdges) {
    const struct {
        BYTE quality;
        bool greys, fringes;
    } cases[] = {
        {NONANTIALIASED_QUALITY, false, false}, {ANTIALIASED_QUALITY, true, false},
        {DEFAULT_QUALITY, true, false},         {PROOF_QUALITY, true, false},
        {CLEARTYPE_QUALITY, true, true},        {CLEARTYPE_NATURAL_QUALITY, true, true},
    };
    SIZE extent{};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        LogFont lf;
        lf.lfHeight = -18;
        lf.lfQuality = c.quality;
        const Font font(lf);
        ImageDC dc(160, 40, RGB(255, 255, 255));
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(4, 4, L"Wavy gliding text");
        dc.Flush();
        int ink = 0, greys = 0, fringes = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 160; ++x) {
                const std::uint32_t p = Rgb(*dc.SelectedBitmap(), x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (p == 0xFFFFFF) continue;
                ++ink;
                if (r != g || g != b)
                    ++fringes;
                else if (p != 0)
                    ++greys;
            }
        EXPECT_GT(ink, 100);
        EXPECT_EQ(greys > 0, c.greys) << greys;
        EXPECT_EQ(fringes > 0, c.fringes) << fringes;
        const SIZE size = dc.GetTextExtent(L"Wavy gliding text");
        if (extent.cx == 0) extent = size;
        EXPECT_EQ(size, extent);
        dc.SelectObject(&Font::DefaultFont());
    }
}

TEST(DCText, DrawTextFormats) {
    RecordingDC dc;
    Font font = Font::CreatePointFont(100, L"Tahoma");
    dc.SelectObject(&font);
    const int lineHeight = dc.GetTextMetrics().tmHeight;
    const int wide = dc.GetTextExtent(L"a rather long line of text").cx;

    // Word ellipsis cuts a line that does not fit and ends it with "...".
    RECT box{10, 10, 10 + wide / 2, 100};
    dc.DrawText(L"a rather long line of text", box, DT_LEFT | DT_WORD_ELLIPSIS | DT_NOPREFIX);
    const RecordedCall& line = dc.Calls()[1];
    EXPECT_EQ(line.name, "TextLine");
    EXPECT_TRUE(line.text.ends_with(L"...")) << line.ToString();
    EXPECT_LE(line.args[2], wide / 2);
    EXPECT_NE(line.detail.find("clipped"), std::string::npos);

    // Centre and right alignment, several lines, no clipping.
    dc.Recorder().Clear();
    box = RECT{0, 0, 200, 0};
    const int height = dc.DrawText(L"one\ntwo", box, DT_CENTER | DT_NOCLIP | DT_NOPREFIX);
    EXPECT_EQ(height, 2 * lineHeight);
    ASSERT_EQ(dc.Calls().size(), 3u);
    EXPECT_EQ(dc.Calls()[1].args[0], (200 - dc.Calls()[1].args[2]) / 2);
    EXPECT_EQ(dc.Calls()[2].args[1], lineHeight);
    EXPECT_EQ(dc.Calls()[2].detail.find("clipped"), std::string::npos);

    // Tabs expand to eight-column stops; "&" marks the next letter unless NOPREFIX.
    dc.Recorder().Clear();
    box = RECT{0, 0, 400, 40};
    dc.DrawText(L"a\tb &File", box, DT_EXPANDTABS);
    EXPECT_EQ(dc.Calls()[1].text, L"a       b File");
    dc.Recorder().Clear();
    dc.DrawText(L"R&&D", box, DT_NOPREFIX);
    EXPECT_EQ(dc.Calls()[1].text, L"R&&D");

    // Word breaks keep every line within the box; DT_CALCRECT only measures.
    dc.Recorder().Clear();
    box = RECT{0, 0, wide / 2, 0};
    const int wrapped = dc.DrawText(L"a rather long line of text", box, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_GE(wrapped, 2 * lineHeight);
    EXPECT_EQ(box.bottom, wrapped);
    EXPECT_LE(box.right, wide / 2);

    // Bottom alignment only acts on single lines.
    dc.Recorder().Clear();
    box = RECT{0, 0, 200, 100};
    dc.DrawText(L"x", box, DT_BOTTOM);
    EXPECT_EQ(dc.Calls()[1].args[1], 0);
    dc.Recorder().Clear();
    dc.DrawText(L"x", box, DT_BOTTOM | DT_SINGLELINE);
    EXPECT_EQ(dc.Calls()[1].args[1], 100 - lineHeight);
}

TEST(DCPixels, RectanglesFillInsideTheirOutline) {
    ImageDC dc(20, 20, RGB(255, 255, 255));
    Brush red = Brush::Solid(RGB(255, 0, 0));
    dc.SelectObject(&red);
    dc.Rectangle(2, 2, 10, 10);
    dc.Flush();
    const Bitmap& b = *dc.SelectedBitmap();
    EXPECT_EQ(Rgb(b, 2, 2), 0x000000u);   // outline on the first pixel
    EXPECT_EQ(Rgb(b, 9, 5), 0x000000u);   // and on the last one inside
    EXPECT_EQ(Rgb(b, 10, 5), 0xFFFFFFu);  // right edge exclusive
    EXPECT_EQ(Rgb(b, 5, 5), 0xFF0000u);   // pixels are blue-lowest
    dc.FillSolidRect(RECT{12, 12, 15, 15}, RGB(0, 0, 255));
    dc.Flush();
    EXPECT_EQ(Rgb(b, 12, 12), 0x0000FFu);
    EXPECT_EQ(Rgb(b, 14, 14), 0x0000FFu);
    EXPECT_EQ(Rgb(b, 15, 15), 0xFFFFFFu);
}

TEST(DCPixels, HatchAndPatternBrushes) {
    ImageDC dc(16, 16, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    Brush hatch = Brush::Hatched(HS_FDIAGONAL, RGB(0, 0, 0));
    dc.FillRect(RECT{0, 0, 16, 16}, hatch);
    dc.Flush();
    const Bitmap& b = *dc.SelectedBitmap();
    EXPECT_EQ(Rgb(b, 3, 3), 0u);         // top left to bottom right
    EXPECT_EQ(Rgb(b, 4, 3), 0xFFFFFFu);  // the background stays
    auto tile = std::make_shared<Bitmap>(2, 2);
    tile->Fill(0xFF00FF00u);
    tile->SetPixel(1, 1, 0xFFFF0000u);
    tile->MarkDirty();
    Brush pattern = Brush::Pattern(tile);
    dc.FillRect(RECT{4, 4, 10, 10}, pattern);  // repeated from the device origin
    dc.Flush();
    EXPECT_EQ(Rgb(b, 4, 4), 0x00FF00u);
    EXPECT_EQ(Rgb(b, 5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 7, 7), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 11, 10), 0xFFFFFFu);
}

// A 4 x 2 source: columns red, green, blue, white on both rows.
std::shared_ptr<Bitmap> Stripes() {
    auto b = std::make_shared<Bitmap>(4, 2);
    const std::uint32_t cols[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) b->SetPixel(x, y, cols[x]);
    return b;
}

TEST(DCPixels, StretchedCopiesMirrorOnNegativeExtents) {
    BitmapDC src(Stripes());
    ImageDC dc(12, 4, RGB(0, 0, 0));
    dc.StretchBlt(0, 0, 8, 2, src, 0, 0, 4, 2);    // doubled
    dc.StretchBlt(11, 2, -4, 2, src, 0, 0, 4, 2);  // mirrored: covers 8 .. 11
    dc.Flush();
    const Bitmap& b = *dc.SelectedBitmap();
    EXPECT_EQ(Rgb(b, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 1, 1), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 2, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(b, 7, 1), 0xFFFFFFu);
    EXPECT_EQ(Rgb(b, 8, 2), 0xFFFFFFu);
    EXPECT_EQ(Rgb(b, 11, 3), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 7, 2), 0x000000u);
    // In a y-up mapping a positive height runs upward on the device: the copy turns over.
    auto rows = std::make_shared<Bitmap>(1, 2);
    rows->SetPixel(0, 0, 0xFFFF0000u);
    rows->SetPixel(0, 1, 0xFF0000FFu);
    BitmapDC two(rows);
    ImageDC up(1, 2, 0);
    up.SetMapMode(MM_ANISOTROPIC);
    up.SetWindowExt(1, 1);
    up.SetViewportExt(1, -1);
    up.SetViewportOrg(0, 1);
    up.StretchBlt(0, 0, 1, 2, two, 0, 0, 1, 2);
    up.Flush();
    EXPECT_EQ(Rgb(*up.SelectedBitmap(), 0, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(*up.SelectedBitmap(), 0, 1), 0xFF0000u);
}

TEST(DCPixels, KeyedAndAlphaCopies) {
    BitmapDC src(Stripes());
    ImageDC dc(4, 2, RGB(10, 20, 30));
    EXPECT_TRUE(dc.TransparentBlt(0, 0, 4, 2, src, 0, 0, 4, 2, RGB(0, 255, 0)));
    dc.Flush();
    const Bitmap& b = *dc.SelectedBitmap();
    EXPECT_EQ(Rgb(b, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 1, 0), PixelFromColour(RGB(10, 20, 30)));  // keyed out
    EXPECT_EQ(Rgb(b, 2, 0), 0x0000FFu);

    // Premultiplied source alpha over white: a half-transparent red becomes pink.
    auto half = std::make_shared<Bitmap>(1, 1, true);
    half->SetPixel(0, 0, 0x80800000u);
    BitmapDC halfDC(half);
    ImageDC white(1, 1, RGB(255, 255, 255));
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    white.AlphaBlend(0, 0, 1, 1, halfDC, 0, 0, 1, 1, blend);
    white.Flush();
    const std::uint32_t p = Rgb(*white.SelectedBitmap(), 0, 0);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 255, 1);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
    // A copy from a DC without a bitmap does nothing.
    RecordingDC nothing;
    EXPECT_FALSE(dc.StretchBlt(0, 0, 1, 1, nothing, 0, 0, 1, 1));
}

TEST(DCPixels, CopiesStayInsideTheClipAndHugeCopiesAreCut) {
    BitmapDC src(Stripes());
    ImageDC dc(8, 8, 0);
    dc.IntersectClipRect(RECT{0, 0, 2, 2});
    dc.StretchBlt(0, 0, 8, 8, src, 0, 0, 4, 2);
    dc.StretchBlt(-2000000000, -2000000000, 2100000000, 2100000000, src, 0, 0, 4, 2);
    dc.Flush();
    EXPECT_NE(Rgb(*dc.SelectedBitmap(), 1, 1), 0u);
    EXPECT_EQ(Rgb(*dc.SelectedBitmap(), 2, 2), 0u);
}

TEST(DCAdapter, DrawsIntoAWindowsCairoContext) {
    // A paint handler hands over its context, already moved to the window's origin.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 10, 10);
    {
        CairoContextDC dc(cr, 30, 30);
        dc.FillSolidRect(RECT{0, 0, 5, 5}, RGB(255, 0, 0));
        BitmapDC src(Stripes());
        dc.StretchBlt(0, 10, 4, 2, src, 0, 0, 4, 2);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    EXPECT_EQ(px[10 * stride + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[9 * stride + 9] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[20 * stride + 11] & 0xFFFFFF, 0x00FF00u);
    cairo_surface_destroy(surface);
}

TEST(DCText, TextOutAlignsOnItsPoint) {
    RecordingDC dc;
    const int width = dc.GetTextExtent(L"Hello").cx;
    const TextMetric tm = dc.GetTextMetrics();
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.TextOut(100, 50, L"Hello");
    EXPECT_EQ(dc.Calls()[1].args, (std::vector<int>{100 - width / 2, 50 - tm.tmAscent, width}));
    dc.Recorder().Clear();
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveTo(10, 10);
    dc.TextOut(0, 0, L"Hello");
    dc.TextOut(0, 0, L"!");
    EXPECT_EQ(dc.Calls()[1].args[0], 10);
    EXPECT_EQ(dc.Calls()[3].args[0], 10 + width);  // the second run follows the first
    EXPECT_EQ(dc.GetCurrentPosition().x, 10 + width + dc.GetTextExtent(L"!").cx);
}

// The off-screen idiom: draw into a memory DC that has the target's mapping with its
// window origin at the area's corner, then copy it over: same place and size as drawing
// straight onto the target.
TEST(DCPixels, OffscreenDrawingLandsWhereDirectDrawingWould) {
    auto draw = [](DC& dc) {
        Brush blue = Brush::Solid(RGB(0, 0, 255));
        dc.SelectObject(&blue);
        dc.Rectangle(-100, 50, 150, -75);
        dc.SelectObject(&Brush::WhiteBrush());
    };
    ImageDC direct(120, 80, RGB(236, 233, 216));
    MapYUp(direct);
    draw(direct);
    direct.Flush();

    ImageDC target(120, 80, RGB(236, 233, 216));
    MapYUp(target);
    const RECT area = target.GetClipBox();
    const RECT device = target.LPtoDP(area);
    BitmapDC memory(std::make_shared<Bitmap>(device.right - device.left, device.bottom - device.top));
    memory.SetMapMode(MM_ANISOTROPIC);
    memory.SetWindowExt(1000, 1000);
    memory.SetViewportExt(400, -400);
    memory.SetWindowOrg(area.left, area.top);
    memory.FillSolidRect(area, RGB(236, 233, 216));
    draw(memory);
    target.BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top);
    target.Flush();
    int different = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            different += Rgb(*direct.SelectedBitmap(), x, y) != Rgb(*target.SelectedBitmap(), x, y);
    EXPECT_EQ(different, 0);
}

TEST(DCImage, PngRoundTrip) {
    qvtest::TempDir dir;
    ImageDC dc(3, 2, RGB(1, 2, 3));
    dc.SetPixel(2, 1, RGB(200, 100, 50));
    const std::string path = (dir / "out.png").string();
    ASSERT_TRUE(dc.SavePng(path));
    auto back = Bitmap::LoadFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(Rgb(*back, 0, 0), PixelFromColour(RGB(1, 2, 3)));
    EXPECT_EQ(Rgb(*back, 2, 1), PixelFromColour(RGB(200, 100, 50)));
    // A file that claims an enormous picture is refused before decoding.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff", 24);
    qvtest::WriteAll(dir / "huge.png", png);
    EXPECT_FALSE(Bitmap::LoadFile((dir / "huge.png").string()));
    EXPECT_FALSE(Bitmap::LoadFile((dir / "missing.png").string()));
}

}  // namespace

namespace {

// Ink bounds of the non-white pixels.
RECT InkBox(const plat::Bitmap& b) {
    RECT r{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((b.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

// A font turned by 900 tenths of a degree writes upwards from the reference point: with
// bottom alignment the text lies above the point and to its left.
TEST(CairoDCTest, EscapementTurnsTextAboutTheReferencePoint) {
    plat::LogFont lf;
    lf.lfHeight = -12;
    lf.lfFaceName = L"Arial";
    lf.lfEscapement = 900;
    const plat::Font upright(lf);
    plat::ImageDC dc(100, 100, RGB(255, 255, 255));
    dc.SelectObject(&upright);
    dc.SetTextAlign(plat::TA_BOTTOM);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.TextOut(60, 80, L"WWWW");
    dc.Flush();
    const RECT ink = InkBox(*dc.SelectedBitmap());
    EXPECT_LE(ink.right, 61);
    EXPECT_GT(ink.right, 45);
    EXPECT_LE(ink.bottom, 81);
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));  // taller than wide
    dc.SelectObject(&plat::Font::DefaultFont());
}

}  // namespace

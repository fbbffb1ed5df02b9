// Skin bitmaps: variants made once and reused, mirroring, tinting, keying to premultiplied
// alpha, the "blank" fallback, strip cells, tiles and far destinations.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "editor/Render.h"
#include "editor/SkinFixture.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"

namespace {

using plat::Bitmap;

// 3 x 2 pixels: red, light grey, blue on top; white, black, mid grey below.
std::unique_ptr<Bitmap> Sample() {
    auto b = std::make_unique<Bitmap>(3, 2);
    const std::uint32_t px[] = {0xFFFF0000u, 0xFFC0C0C0u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    for (int i = 0; i < 6; ++i) b->SetPixel(i % 3, i / 3, px[i]);
    return b;
}

std::uint32_t At(const SkinImage* image, int x, int y) {
    return image->Pixels().Pixel(x, y);
}

TEST(SkinBitmap, MirroredVariantIsMadeOnceAndReused) {
    SkinBitmap bitmap(L"s", *Sample(), 1, 1);
    EXPECT_EQ(bitmap.VariantCount(), 1u);
    const auto v = bitmap.SelectVariant(RECT{10, 0, 0, 2}, -1, -1, 0xFFFFFF);  // right left of left
    ASSERT_NE(v.image, nullptr);
    EXPECT_EQ(v.sx, -1);
    EXPECT_EQ(bitmap.VariantCount(), 2u);
    EXPECT_EQ(At(v.image, 0, 0) & 0xFFFFFF, 0x0000FFu);  // mirrored in x
    EXPECT_EQ(At(v.image, 2, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(v.image, 1, 1) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(bitmap.SelectVariant(RECT{10, 0, 0, 2}, -1, -1, 0xFFFFFF).image, v.image);
    EXPECT_EQ(bitmap.VariantCount(), 2u);
    const auto both = bitmap.SelectVariant(RECT{10, 2, 0, 0}, -1, -1, 0xFFFFFF);
    EXPECT_EQ(At(both.image, 0, 0) & 0xFFFFFF, 0x808080u);  // mirrored in both
    EXPECT_EQ(bitmap.VariantCount(), 3u);
}

TEST(SkinBitmap, TintKeepsBlackAndWhiteAndNeverMakesTheKey) {
    auto image = Sample();
    TintSkinImage(*image, RGB(255, 0, 0), -1, 0xFFFFFF);
    EXPECT_EQ(image->Pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);  // white stays white
    EXPECT_EQ(image->Pixel(1, 1) & 0xFFFFFF, 0x000000u);  // black stays black
    EXPECT_EQ(image->Pixel(2, 1) & 0xFFFFFF, 0xEB2C2Cu);  // mid grey takes the tint
    // Black tint on white: the ramp keeps its ends; the key colour is left alone and never made.
    Bitmap ramp(256, 1);
    for (int g = 0; g < 256; ++g) ramp.SetPixel(g, 0, 0xFF000000u | (g * 0x010101u));
    Bitmap probe(256, 1);
    for (int g = 0; g < 256; ++g) probe.SetPixel(g, 0, ramp.Pixel(g, 0));
    TintSkinImage(probe, 0, -1, 0xFFFFFF);
    const std::uint32_t key = probe.Pixel(100, 0) & 0xFFFFFF;  // a colour tinting does produce
    TintSkinImage(ramp, 0, static_cast<std::int32_t>(plat::ColourFromPixel(key)), 0xFFFFFF);
    EXPECT_EQ(ramp.Pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(ramp.Pixel(255, 0) & 0xFFFFFF, 0xFFFFFFu);
    for (int g = 0; g < 256; ++g) {
        if (static_cast<std::uint32_t>(g * 0x010101) == key) continue;  // left alone
        EXPECT_NE(ramp.Pixel(g, 0) & 0xFFFFFF, key) << g;
    }
    EXPECT_EQ(ramp.Pixel(100, 0) & 0xFFFFFF, key ^ 1);
}

TEST(SkinBitmap, MaskWithTransparencyMakesPremultipliedAlpha) {
    SkinBitmap bitmap(L"s", *Sample(), 1, 1);
    const std::int32_t mask = static_cast<std::int32_t>(0xC00000FFu);  // red keyed out, others at alpha 63
    const auto v = bitmap.SelectVariant(RECT{0, 0, 3, 2}, -1, mask, 0xFFFFFF);
    ASSERT_NE(v.image, nullptr);
    EXPECT_TRUE(v.image->HasAlpha());
    EXPECT_EQ(v.mask, mask);
    EXPECT_EQ(At(v.image, 0, 0), 0u);
    EXPECT_EQ(At(v.image, 0, 1), 0x3F3F3F3Fu);  // white: 255 * 63 / 255
    EXPECT_EQ(At(v.image, 2, 0), 0x3F00003Fu);  // blue
    EXPECT_EQ(At(v.image, 2, 1), 0x3F1F1F1Fu);  // grey 128 * 63 / 255 = 31
    EXPECT_EQ(bitmap.VariantCount(), 2u);
    // A mask without a top byte keys the colour out when drawing; no alpha variant.
    const auto keyed = bitmap.SelectVariant(RECT{0, 0, 3, 2}, -1, 0xC0C0C0, 0xFFFFFF);
    EXPECT_EQ(keyed.mask, -1);
    EXPECT_FALSE(keyed.image->HasAlpha());
    // A tinted variant is made from the untinted source, then keyed.
    const auto tinted = bitmap.SelectVariant(RECT{0, 0, 3, 2}, RGB(255, 0, 0), mask, 0xFFFFFF);
    EXPECT_EQ(tinted.tint, RGB(255, 0, 0));
    EXPECT_EQ(bitmap.VariantCount(), 4u);
}

TEST(SkinBitmap, DrawingPicksTheCopy) {
    plat::RecordingDC dc;
    SkinBitmap bitmap(L"s", *Sample(), 1, 1);
    DrawSkinBitmap(dc, RECT{0, 0, 30, 20}, bitmap, RECT{0, 0, 3, 2}, -1, -1, 0xFFFFFF);
    DrawSkinBitmap(dc, RECT{0, 0, 30, 20}, bitmap, RECT{0, 0, 3, 2}, -1, 0xC0C0C0, 0xFFFFFF);
    DrawSkinBitmap(dc, RECT{0, 0, 30, 20}, bitmap, RECT{0, 0, 3, 2}, -1, static_cast<std::int32_t>(0xC00000FFu),
                   0xFFFFFF);
    DrawSkinBitmap(dc, RECT{30, 0, 0, 20}, bitmap, RECT{0, 0, 1, 2}, -1, -1, 0xFFFFFF);
    const auto& calls = dc.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "StretchBlt");
    EXPECT_EQ(calls[1].name, "TransparentBlt");
    EXPECT_EQ(calls[1].detail, "3x2 key #c0c0c0");
    EXPECT_EQ(calls[2].name, "AlphaBlend");
    // Mirrored: drawn from the far edge with the source mirrored within the bitmap.
    EXPECT_EQ(calls[3].args, (std::vector<int>{-1, 0, 30, 20, 2, 0, 1, 2}));
    // Far away, a plain mask colour goes through an alpha variant with top byte 1.
    dc.Recorder().Clear();
    DrawSkinBitmap(dc, RECT{70000, 0, 70030, 20}, bitmap, RECT{0, 0, 3, 2}, -1, 0xC0C0C0, 0xFFFFFF);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].name, "AlphaBlend");
    bool found = false;
    for (const auto& [key, image] : bitmap.Variants()) found |= key.mask == 0x01C0C0C0;
    EXPECT_TRUE(found);
    // Huge sizes are scaled down in proportion.
    dc.Recorder().Clear();
    DrawSkinBitmap(dc, RECT{0, 0, 65536, 100}, bitmap, RECT{0, 0, 3, 2}, -1, -1, 0xFFFFFF);
    EXPECT_EQ(dc.Calls()[0].args[2], 32512);
    EXPECT_EQ(dc.Calls()[0].args[3], 49);
}

TEST(SkinBitmap, PixelsOfAKeyedCopy) {
    SkinBitmap bitmap(L"s", *Sample(), 1, 1);
    plat::ImageDC dc(3, 2, RGB(0, 255, 0));
    DrawSkinBitmap(dc, RECT{0, 0, 3, 2}, bitmap, RECT{0, 0, 3, 2}, -1, 0xC0C0C0, 0xFFFFFF);
    dc.Flush();
    EXPECT_EQ(dc.SelectedBitmap()->Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dc.SelectedBitmap()->Pixel(1, 0) & 0xFFFFFF, 0x00FF00u);  // light grey keyed out
}

TEST(SkinBitmapCommands, BlankFallbackStripCellsAndFiles) {
    Render r;
    ASSERT_TRUE(
        r.LoadText(LR"(<root>
        <icon name="blank"><bitmap name="'nothing'" x0="0" y0="0"/></icon>
        <icon name="cell"><icon name="'icons'" index="2" x0="0" y0="0" mask="0xC0C0C0"/></icon>
        <icon name="file"><bitmap name="'f'" file="'./pic.png'" x0="0" y0="0" flipx="1"/></icon>
        <icon name="tile"><tile name="'blank'" x0="0" y0="0" x1="60" y1="-30" xpad="6"/></icon>
        <icon name="block"><bmpblock name="'blank'"><rectangle x0="0" y0="0" x1="10" y1="-10"/></bmpblock></icon>
      </root>)"));
    plat::RecordingDC dc;
    ASSERT_TRUE(r.DrawIcon(L"blank", L"", POINT{}, &dc));
    EXPECT_EQ(dc.Calls()[0].detail, "24x24");
    // The box runs down from y0 (y1 = y0 - height): drawn from its bottom with the source
    // turned over, one device pixel below.
    EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{0, -23, 24, 24, 0, 0, 24, 24}));
    EXPECT_EQ(r.GetBitmap(L"nothing", L"", 0, true).Name(), L"blank");

    ASSERT_TRUE(r.RegisterBitmapImage(L"icons", *qvtest::TestIconStrip(), 1, 1));
    dc.Recorder().Clear();
    r.DrawIcon(L"cell", L"", POINT{}, &dc);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].name, "TransparentBlt");
    EXPECT_EQ(dc.Calls()[0].args[4], 48);  // the source is the third cell, 48 .. 72
    EXPECT_EQ(dc.Calls()[0].args[6], 24);

    // A file named from the program folder is loaded once under its name; a missing one is
    // tried again on every draw and shows the blank meanwhile.
    qvtest::TempDir dir;
    r.SetProgramFolder(plat::FromPath(dir.path()));
    dc.Recorder().Clear();
    r.DrawIcon(L"file", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Calls()[0].detail, "24x24");
    plat::ImageDC picture(5, 4, RGB(1, 2, 3));
    ASSERT_TRUE(picture.SavePng((dir / "pic.png").string()));
    dc.Recorder().Clear();
    r.DrawIcon(L"file", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Calls()[0].detail, "5x4");
    EXPECT_EQ(dc.Calls()[0].args[0], -1);  // flipped: from the far edge, one pixel in
    EXPECT_FALSE(r.RegisterBitmapFile(L"g", L"./missing.png", -1, 1, 1));

    dc.Recorder().Clear();
    RECT clip{0, 0, 1000, 1000};
    dc.SelectClipRect(&clip);
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(0, 500);
    r.DrawIcon(L"tile", L"", POINT{}, &dc);
    // Cells of 24 on steps of 30 across 60 and of 24 down, the second row cut to the box.
    ASSERT_EQ(dc.Calls().size(), 4u);
    EXPECT_EQ(dc.Calls()[1].args[0], 30);
    EXPECT_EQ(dc.Calls()[1].args[3], -24);
    EXPECT_EQ(dc.Calls()[3].args[3], -6);

    dc.Recorder().Clear();
    r.DrawIcon(L"block", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Calls()[0].detail, "pen solid 1 #000000; brush pattern 24x24");
    r.SetDrawFlags(0, Render::kBitmaps);
    dc.Recorder().Clear();
    r.DrawIcon(L"block", L"", POINT{}, &dc);
    EXPECT_EQ(dc.Calls()[0].detail, "pen solid 1 #000000; brush solid #ffffff");
    EXPECT_FALSE(r.RegisterBitmap(L"icons", 143, -1, 1, 1));  // no resources without a loader
    r.SetBitmapResourceLoader([](std::uint32_t id) { return id == 143 ? qvtest::TestIconStrip() : nullptr; });
    EXPECT_TRUE(r.RegisterBitmap(L"icons", 143, -1, 1, 1));
    EXPECT_EQ(r.GetBitmap(L"icons", L"", 0, true).Width(), 408);
}

TEST(SkinBitmapCommands, SharedStoreIsSearchedSecond) {
    qvtest::TempDir dir;
    plat::ImageDC picture(7, 3, RGB(1, 2, 3));
    ASSERT_TRUE(picture.SavePng((dir / "shared.png").string()));
    Render a, b;
    ASSERT_TRUE(a.RegisterSharedBitmapFile(L"common", plat::FromPath(dir.path() / "shared.png"), -1, 1, 1));
    EXPECT_EQ(b.GetBitmap(L"common", L"", 0, true).Width(), 7);
    a.RemoveSharedBitmap(L"common");
    EXPECT_EQ(b.GetBitmap(L"common", L"", 0, true).Name(), L"blank");
}

}  // namespace

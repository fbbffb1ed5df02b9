// Every icon part of both built-in skins drawn onto a contact sheet and compared with a
// stored picture, cell by cell, with a tolerance for anti-aliasing and font rasterising.
// QV_UPDATE_GOLDENS=1 writes the pictures instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/TestSupport.h"
#include "editor/SkinFixture.h"
#include "platform/text/Text.h"

namespace {

// Pixels whose channels differ by more than this count as different.
constexpr int kChannelTolerance = 64;
// A cell may have this share of different pixels.
constexpr double kCellTolerance = 0.006;

// The result is the largest gap in one of the three low bytes, not a sum, and the top byte is
// ignored. 0x102030 against 0x105030 gives 0x30 = 48, which is within the tolerance of 64, so such
// pixels count as equal.
int ChannelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// The ASSERT and GTEST_SKIP macros return from this function only, not from the calling test, so
// callers make it their last step.
void CheckAgainstGolden(Render& skin, const std::string& golden) {
    auto sheet = qvtest::RenderSheet(skin);
    const std::filesystem::path path = qvtest::SourceDir() / "tests/editor/fixtures" / golden;
    // Checked before the stored picture is loaded, so a golden that does not exist yet can be
    // written.
    if (std::getenv("QV_UPDATE_GOLDENS")) {
        ASSERT_TRUE(sheet->SavePng(path.string()));
        GTEST_SKIP() << "wrote " << path;
    }
    auto expected = plat::Bitmap::LoadFile(path.string());
    ASSERT_TRUE(expected) << "missing golden " << path << " (run with QV_UPDATE_GOLDENS=1)";
    const plat::Bitmap& actual = *sheet->SelectedBitmap();
    // The loops below read both pictures at the same coordinates, so the sizes must agree first.
    // The height grows by whole rows: 34 icons need 6 rows of 120 pixels, 37 would need 7.
    ASSERT_EQ(actual.Width(), expected->Width());
    ASSERT_EQ(actual.Height(), expected->Height());
    // The same list in the same order as RenderSheet used, so index i names the part in cell i;
    // cell 7, for example, starts at x 180, y 120.
    const auto icons = qvtest::SkinIcons(skin);
    bool failed = false;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const RECT cell = qvtest::Sheet::Cell(static_cast<int>(i));
        int different = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (ChannelDifference(actual.Pixel(x, y), expected->Pixel(x, y)) > kChannelTolerance) ++different;
        // A cell has 180 * 120 = 21600 pixels, so 129 different ones pass and 130 fail.
        const double share = static_cast<double>(different) / ((cell.right - cell.left) * (cell.bottom - cell.top));
        EXPECT_LE(share, kCellTolerance) << plat::ToUtf8(icons[i].first) << " part '" << plat::ToUtf8(icons[i].second)
                                         << "' differs in " << different << " pixels";
        // Remembered over all cells, so that each bad cell is reported and the sheet is saved once
        // after the loop.
        failed |= share > kCellTolerance;
    }
    if (failed) {
        const auto out = std::filesystem::temp_directory_path() / ("actual-" + golden);
        sheet->SavePng(out.string());
        ADD_FAILURE() << "the picture drawn is at " << out;
    }
}

TEST(SkinGolden, FlowchartIconsDrawAsStored) {
    Render skin;
    ASSERT_TRUE(skin.LoadResource(33461, L"TEXT"));
    qvtest::SetPainterConstants(skin);
    EXPECT_EQ(qvtest::SkinIcons(skin).size(), 34u);
    CheckAgainstGolden(skin, "skin33461.png");
}

TEST(SkinGolden, ALabelsNameStaysInsideItsCircle) {
    Render skin;
    ASSERT_TRUE(skin.LoadResource(33461, L"TEXT"));
    qvtest::SetPainterConstants(skin);
    for (const wchar_t* name : {L"A", L"a label with a long name"}) {
        SCOPED_TRACE(plat::ToUtf8(name));
        plat::ImageDC dc(qvtest::Sheet::kCellW, qvtest::Sheet::kCellH, 0xFFFFFF);
        const RECT cell = qvtest::Sheet::Cell(0);
        qvtest::MapCell(dc, cell);
        qvtest::SetIconVariables(skin, 0);
        // Has to follow SetIconVariables, which clears level 0 and sets its own "Is", and precede
        // EvaluateIcon, so that definitions depending on the name see it.
        skin.SetString(L"Is", name, 0);
        skin.EvaluateIcon(L"BVLabelCmd", L"main0", 0);
        {
            // The inner scope ends the DCState before the picture is flushed and read.
            DCState state(&dc);
            qvtest::SelectPainterTools(state, skin);
            ASSERT_TRUE(skin.DrawIcon(L"BVLabelCmd", L"main0", POINT{0, 0}, &dc));
        }
        dc.Flush();
        // The circle spans W/4 - H/2 to W/4 + H/2 across and 0 to -H down (W 250, H 100).
        const POINT box[2] = {dc.LPtoDP(POINT{250 / 4 - 50, 0}), dc.LPtoDP(POINT{250 / 4 + 50, -100})};
        const plat::Bitmap& drawn = *dc.SelectedBitmap();
        int inside = 0, outside = 0;
        for (int y = 0; y < drawn.Height(); ++y)
            for (int x = 0; x < drawn.Width(); ++x) {
                const std::uint32_t p = drawn.Pixel(x, y);
                // All three channels must be below 128, so the pale fill and faint anti-aliased
                // edges are not counted as ink.
                const bool dark = ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
                if (!dark) continue;
                // The box comes to roughly x 65 to 105 and y 28 to 68 in pixels. The right side is
                // tested over the full height with a pixel of slack; dark pixels left of the box
                // count in neither total.
                const bool right = x > box[1].x + 1,
                           within = x > box[0].x + 2 && x < box[1].x - 2 && y > box[0].y + 2 && y < box[1].y - 2;
                outside += right;
                inside += within;
            }
        EXPECT_EQ(outside, 0) << "ink right of the circle";
        EXPECT_GT(inside, 0) << "the name is drawn in the circle";
    }
}

TEST(SkinGolden, SourceViewIconsDrawAsStored) {
    Render skin;
    ASSERT_TRUE(skin.LoadResource(33462, L"TEXT"));
    qvtest::SetPainterConstants(skin);
    ASSERT_TRUE(skin.RegisterBitmapImage(L"icons", *qvtest::TestIconStrip(), 1, 1));
    // Level 1, because SetIconVariables clears level 0 before each icon and would drop these after
    // the first cell.
    skin.SetNumber(L"Sx0", -200, 1);
    skin.SetNumber(L"Sx1", 200, 1);
    CheckAgainstGolden(skin, "skin33462.png");
}

}  // namespace

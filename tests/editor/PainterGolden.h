#pragma once
// A whole macro painted by the Cairo back end the way the flowchart view paints it, and a
// tolerant comparison with a stored picture (anti-aliasing and font rasterising may move a
// few pixels). QV_UPDATE_GOLDENS=1 writes the picture instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/TestSupport.h"
#include "editor/FlowPainter.h"
#include "platform/gfx/CairoDC.h"

namespace paintertest {

// One logical unit is 0.4 pixels (the view's zoom value 100), y upwards, a margin round.
inline std::unique_ptr<plat::ImageDC> PaintMacroPicture(FlowPainter& painter, BVFlowline& macro) {
    constexpr int kMargin = 20;
    {
        plat::ImageDC probe(1, 1);
        painter.Layout(&macro, kFlowViewIcons, POINT{0, 0}, &probe);
    }
    const RECT extent = painter.GetExtent();
    const int width = (extent.right - extent.left) * 2 / 5 + 2 * kMargin;
    const int height = (extent.top - extent.bottom) * 2 / 5 + 2 * kMargin;
    auto dc = std::make_unique<plat::ImageDC>(width, height, painter.GetBackColour());
    dc->SetMapMode(plat::MM_ANISOTROPIC);
    dc->SetWindowExt(1000, 1000);
    dc->SetViewportExt(400, -400);
    dc->SetViewportOrg(kMargin - extent.left * 2 / 5, kMargin + extent.top * 2 / 5);
    painter.Layout(&macro, kFlowViewIcons, POINT{0, 0}, dc.get());
    painter.PaintBackdrop(0, POINT{0, 0}, dc.get());
    const POINT shadow = painter.GetShadowOffset();
    if (shadow.x != 0 || shadow.y != 0) painter.Paint(&macro, shadow, dc.get(), true);
    painter.Paint(&macro, POINT{0, 0}, dc.get(), false);
    painter.PaintBackdrop(1, POINT{0, 0}, dc.get());
    dc->Flush();
    return dc;
}

inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// Compares the macro's picture with tests/editor/fixtures/<golden>: at most 0.5% of the
// pixels may differ by more than 64 in a channel.
inline void ExpectMacroLooksAsStored(FlowPainter& painter, BVFlowline& macro, const std::string& golden) {
    auto picture = PaintMacroPicture(painter, macro);
    const std::filesystem::path path = qvtest::SourceDir() / "tests/editor/fixtures" / golden;
    if (std::getenv("QV_UPDATE_GOLDENS")) {
        ASSERT_TRUE(picture->SavePng(path.string()));
        GTEST_SKIP() << "wrote " << path;
    }
    auto expected = plat::Bitmap::LoadFile(path.string());
    ASSERT_TRUE(expected) << "missing golden " << path << " (run with QV_UPDATE_GOLDENS=1)";
    const plat::Bitmap& actual = *picture->SelectedBitmap();
    ASSERT_EQ(actual.Width(), expected->Width());
    ASSERT_EQ(actual.Height(), expected->Height());
    long different = 0;
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (ChannelDistance(actual.Pixel(x, y), expected->Pixel(x, y)) > 64) ++different;
    const double share = static_cast<double>(different) / (static_cast<double>(actual.Width()) * actual.Height());
    EXPECT_LE(share, 0.005) << different << " pixels differ";
    if (share > 0.005) {
        const auto out = std::filesystem::temp_directory_path() / ("actual-" + golden);
        picture->SavePng(out.string());
        ADD_FAILURE() << "the picture drawn is at " << out;
    }
}

}  // namespace paintertest

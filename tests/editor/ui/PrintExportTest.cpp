// Printing into a PDF file, page counts, the whole-macro picture and its export.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/TestSupport.h"
#include "editor/FlowPainter.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/ViewFixture.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "ui/UiTestSupport.h"

namespace viewtest {
namespace {

// The picture's size from the macro's extent, as an own painter measures it.
wxSize ExpectedImageSize(BVFlowline* macro, int zoom) {
    // Pixels per logical unit: zoom 75 gives 0.3, 64 gives 0.256 and 300 gives 1.2.
    const double scale = zoom * 0.004;
    FlowPainter painter;
    plat::BitmapDC dc(std::make_shared<plat::Bitmap>(256, 256));
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(256, 256);
    // Logical y grows upwards, hence the negative height. The viewport is cut to whole pixels, so
    // at zoom 75 the 256 units map to 76 pixels (from 76.8) and text is measured at slightly less
    // than the exact scale.
    dc.SetViewportExt(static_cast<int>(256 * scale), -static_cast<int>(256 * scale));
    painter.Layout(macro, kFlowViewIcons, FlowchartOriginFor(dc, macro), &dc);
    const RECT e = painter.GetExtent();
    // The margins are added in logical units before scaling and the product is truncated: an
    // extent 1001 units wide at zoom 75 gives 0.3 * 1351 = 405.3, so 405 pixels.
    return {static_cast<int>(scale * (e.right - e.left + 350)), static_cast<int>((e.top - e.bottom + 250) * scale)};
}

// Counts page objects by a plain text search, so it relies on their dictionaries being
// uncompressed and written with exactly this spacing. The search text is 11 characters long; an
// 's' right after it marks a /Pages tree node, which is not a page.
int CountPdfPages(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's') ++pages;
    return pages;
}

TEST_F(ViewTest, RenderedPicturesHaveTheSizeOfTheExtentAtTheZoom) {
    // Something must be selected beforehand, or the selection check after the loop would hold
    // without any clearing.
    main->SelectCommand(second);
    for (int zoom : {75, 300, 64}) {
        SCOPED_TRACE(zoom);
        std::unique_ptr<wxImage> image = RenderFlowchartImage(main, zoom);
        ASSERT_TRUE(image);
        const wxSize expected = ExpectedImageSize(main, zoom);
        EXPECT_EQ(image->GetWidth(), expected.x);
        EXPECT_EQ(image->GetHeight(), expected.y);
        // White margins, something drawn.
        EXPECT_EQ(image->GetRed(1, 1), 255);
        EXPECT_EQ(image->GetBlue(image->GetWidth() - 2, image->GetHeight() - 2), 255);
        // One pixel dark in both red and green is enough and ends both loops.
        bool drawn = false;
        for (int y = 0; y < image->GetHeight() && !drawn; ++y)
            for (int x = 0; x < image->GetWidth() && !drawn; ++x)
                drawn = image->GetRed(x, y) < 128 && image->GetGreen(x, y) < 128;
        EXPECT_TRUE(drawn);
    }
    // Rendering clears the selection.
    EXPECT_FALSE(second->IsSelected());
    // A JPEG export renders at four times the view's zoom: 1.2 pixels per unit at 75.
    const wxSize bmp = ExpectedImageSize(main, 75), jpeg = ExpectedImageSize(main, 300);
    // Texts are measured at each scale, so the widths agree only within a few pixels.
    EXPECT_NEAR(jpeg.x, 4 * bmp.x, 0.02 * jpeg.x);
}

TEST_F(ViewTest, ExportedPngReadsBackAndAFailedSaveIsReported) {
    qvtest::TempDir dir;
    std::unique_ptr<wxImage> image = RenderFlowchartImage(main, 75);
    ASSERT_TRUE(image);
    const std::filesystem::path png = dir.path() / "chart.png";
    EXPECT_TRUE(frame->left->SaveExportImage(*image, plat::FromUtf8(png.string())));
    wxImage back;
    ASSERT_TRUE(back.LoadFile(wxString(png.string()), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(back.GetWidth(), image->GetWidth());
    EXPECT_EQ(back.GetHeight(), image->GetHeight());
    EXPECT_EQ(back.GetRed(3, 3), image->GetRed(3, 3));

    // An upper-case extension must be accepted too; here the file's existence is checked, not its
    // content.
    const std::filesystem::path bmp = dir.path() / "chart.BMP";
    EXPECT_TRUE(frame->left->SaveExportImage(*image, plat::FromUtf8(bmp.string())));
    EXPECT_TRUE(std::filesystem::exists(bmp));

    // Emptied so that the one message counted below can only come from the failed save.
    messages.clear();
    const std::filesystem::path bad = dir.path() / "chart.xyz";
    EXPECT_FALSE(frame->left->SaveExportImage(*image, plat::FromUtf8(bad.string())));
    EXPECT_FALSE(std::filesystem::exists(bad));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"chart.xyz"), std::wstring::npos);
}

TEST_F(ViewTest, DefaultExportNamesOfTheMainAndAnotherMacro) {
    const std::wstring title = frame->doc->GetTitle();
    EXPECT_EQ(frame->left->GetDefaultImageName(), title + L" - Main");
    // The numbered text is loaded rather than spelled out, so the check follows the language in
    // use.
    EXPECT_EQ(frame->right->GetDefaultImageName(), title + L" " + LoadNumberedText(163) + L" - Other");
}

TEST_F(ViewTest, PrintingWritesOnePdfPageForEachPageOfTheGrid) {
    qvtest::TempDir dir;
    // A page bigger than the drawing: one page.
    const std::filesystem::path one = dir.path() / "one.pdf";
    ASSERT_TRUE(frame->left->PrintToPdf(one.string(), 5000, 7000, 600));
    EXPECT_EQ(frame->left->CountPages({5000, 7000}, 6), 1);
    EXPECT_EQ(CountPdfPages(one), 1);

    // Small pages: several, every one of them written.
    const std::filesystem::path many = dir.path() / "many.pdf";
    const int pages = frame->left->CountPages({400, 500}, 6);
    // More than two pages means the drawing is really split, so the comparison below is not
    // another one-page case.
    EXPECT_GT(pages, 2);
    ASSERT_TRUE(frame->left->PrintToPdf(many.string(), 400, 500, 600));
    EXPECT_EQ(CountPdfPages(many), pages);
    std::ifstream in(many, std::ios::binary);
    // Five zeroed bytes for four read, so the text is terminated even when the file is shorter.
    char head[5] = {};
    in.read(head, 4);
    EXPECT_STREQ(head, "%PDF");
}

}  // namespace
}  // namespace viewtest

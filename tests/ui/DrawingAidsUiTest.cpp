// Off-screen drawing with KMemDC and image lists with the key-colour shading.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/mstream.h>

#include <fstream>
#include <sstream>

#include "common/TestSupport.h"
#include "platform/ui/ResourceModule.h"
#include "support/ui/ImageListFromBitmap.h"
#include "support/ui/KMemDC.h"
#include "ui/UiTestSupport.h"

namespace {

// Draws into bitmaps in memory and reads single pixels back. KMemDC gathers drawing in an
// off-screen picture, fills its area first and copies it to the target when it is destroyed, so
// the tests put it in an inner scope and look at the target after that scope ends. A target bitmap
// is taken out of its wxMemoryDC before it is read. The image list tests cut a strip into square
// images and replace its key colour with a shading from centre to edge.
wxColour Pixel(const wxBitmap& bitmap, int x, int y) {
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Has to equal the colour KMemDC fills with; the PostScript test looks for the same colour as
// fractions of 255.
const wxColour kFill(236, 233, 216);

// A new bitmap has undefined contents, so it is cleared before any pixel is compared.
wxBitmap White(int w, int h) {
    wxBitmap bitmap(w, h, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    return bitmap;
}

}  // namespace

TEST(KMemDC, PictureReachesTheTargetInOneCopy) {
    wxBitmap target = White(100, 100);
    {
        wxMemoryDC dc(target);
        const wxRect area(10, 10, 50, 50);
        {
            KMemDC mem(dc, &area);
            ASSERT_TRUE(mem.IsOffScreen());
            mem->SetBrush(*wxRED_BRUSH);
            mem->SetPen(*wxTRANSPARENT_PEN);
            mem->DrawRectangle(15, 15, 10, 10);
            // The target is released just for this look at it and selected again straight away,
            // because KMemDC copies into dc at the end of its scope.
            dc.SelectObject(wxNullBitmap);
            EXPECT_EQ(Pixel(target, 20, 20), *wxWHITE) << "nothing reaches the target before the end";
            dc.SelectObject(target);
        }
        dc.SelectObject(wxNullBitmap);
    }
    // Drawing uses the target's coordinates, not the area's: the rectangle covers 15 to 24, so
    // (20, 20) is red. The area covers 10 to 59, so (40, 40) is filled and (60, 60) is the first
    // point outside.
    EXPECT_EQ(Pixel(target, 20, 20), *wxRED);
    EXPECT_EQ(Pixel(target, 40, 40), kFill) << "the area is filled first";
    EXPECT_EQ(Pixel(target, 5, 5), *wxWHITE) << "outside the area";
    EXPECT_EQ(Pixel(target, 60, 60), *wxWHITE);

    // Without a rectangle the target's clip box is covered.
    wxMemoryDC dc(target);
    // The clip box covers x 70 to 89 and y 75 to 84, so (80, 80) is filled and (80, 90) stays
    // white.
    dc.SetClippingRegion(70, 75, 20, 10);
    {
        KMemDC mem(dc);
        EXPECT_EQ(mem.GetRect(), wxRect(70, 75, 20, 10));
    }
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(Pixel(target, 80, 80), kFill);
    EXPECT_EQ(Pixel(target, 80, 90), *wxWHITE);
}

TEST(KMemDC, ScaledContextShowsThePictureWhereDirectDrawingWould) {
    auto paint = [](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.DrawRectangle(12, 14, 10, 6);
        dc.SetBrush(*wxGREEN_BRUSH);
        dc.DrawRectangle(30, 20, 4, 4);
    };
    const wxRect area(8, 8, 40, 30);
    wxBitmap direct = White(120, 120);
    wxBitmap buffered = White(120, 120);
    for (wxBitmap* bitmap : {&direct, &buffered}) {
        wxMemoryDC dc(*bitmap);
        // A logical point (x, y) lands on the device at (6 + 2x, 4 + 2y). The buffered picture has
        // to go through the same mapping once, not twice or not at all.
        dc.SetUserScale(2, 2);
        dc.SetDeviceOrigin(6, 4);
        // The direct path fills the area by hand, as KMemDC does by itself, so that the two
        // bitmaps can match in full.
        if (bitmap == &direct) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kFill));
            dc.DrawRectangle(area);
            paint(dc);
        } else {
            KMemDC mem(dc, &area);
            paint(mem);
        }
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage a = direct.ConvertToImage();
    const wxImage b = buffered.ConvertToImage();
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
    // Two blank pictures would also be equal, so one point is checked by itself: logical (15, 16),
    // inside the blue rectangle, is device (36, 36).
    EXPECT_EQ(Pixel(buffered, 6 + 2 * 15, 4 + 2 * 16), *wxBLUE);
}

TEST(KMemDC, PrinterContextIsDrawnDirectly) {
    qvtest::TempDir dir;
    wxPrintData print;
    print.SetFilename((dir / "out.ps").string());
    // Prints to a file in the temporary folder, so no printer is needed and the output can be
    // read.
    print.SetPrintMode(wxPRINT_MODE_FILE);
    wxPostScriptDC ps(print);
    ASSERT_TRUE(ps.IsOk());
    ASSERT_TRUE(ps.StartDoc("test"));
    ps.StartPage();
    {
        const wxRect area(100, 100, 200, 100);
        KMemDC mem(ps, &area);
        EXPECT_FALSE(mem.IsOffScreen());
        // Callers draw through GetDC either way; here it is the printer context itself.
        EXPECT_EQ(&mem.GetDC(), static_cast<wxDC*>(&ps));
    }
    ps.EndPage();
    ps.EndDoc();
    std::ifstream in(dir / "out.ps");
    std::stringstream text;
    text << in.rdbuf();
    // The fill colour went straight to the printer, and no picture was copied.
    const std::string all = text.str();
    // Searches from the first page mark on, so that words in the PostScript prologue can't match.
    const size_t page = all.find("%%Page:");
    ASSERT_NE(page, std::string::npos);
    const std::string body = all.substr(page);
    // This is kFill as fractions of 255: 236 gives 0.925490, 233 gives 0.913725 and 216 gives
    // 0.847059.
    EXPECT_NE(body.find("0.925490 0.913725 0.847059 setrgbcolor"), std::string::npos) << body;
    EXPECT_EQ(body.find("image"), std::string::npos) << body;
}

TEST(ImageList, KeyColourShadingInEveryImage) {
    // A COLORREF holds its bytes as 0x00BBGGRR, so 0x000000FF is red and 0x00FF0000 is blue.
    constexpr COLORREF key = 0x00FF00FF, centre = 0x000000FF, edge = 0x00FF0000;  // red to blue
    wxImage strip(32, 16);
    strip.SetRGB(wxRect(0, 0, 32, 16), 255, 0, 255);
    // One pixel that is not the key colour; it must come through the shading unchanged.
    strip.SetRGB(3, 3, 10, 20, 30);
    wxImageList list;
    ASSERT_TRUE(CreateImageListFromImage(list, strip, key, centre, edge));
    // The image size follows from the strip's height: 32 by 16 gives two images of 16 by 16, each
    // shaded around its own centre.
    ASSERT_EQ(list.GetImageCount(), 2);
    int w = 0, h = 0;
    list.GetSize(0, w, h);
    EXPECT_EQ(wxSize(w, h), wxSize(16, 16));
    for (int i = 0; i < 2; ++i) {
        const wxImage image = list.GetBitmap(i).ConvertToImage();
        EXPECT_EQ(wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8)), *wxRED);
        EXPECT_EQ(wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)), *wxBLUE);
        // (8, 12) is 4 rows from the centre, half of the 8 to the edge, so red and blue are each
        // half of 255, cut to 127.
        EXPECT_EQ(wxColour(image.GetRed(8, 12), image.GetGreen(8, 12), image.GetBlue(8, 12)), wxColour(127, 0, 127));
    }
    const wxImage first = list.GetBitmap(0).ConvertToImage();
    EXPECT_EQ(wxColour(first.GetRed(3, 3), first.GetGreen(3, 3), first.GetBlue(3, 3)), wxColour(10, 20, 30));
}

TEST(ImageList, BitmapFromTheResourceModule) {
    wxImage strip(48, 16);
    strip.SetRGB(wxRect(0, 0, 48, 16), 192, 192, 192);
    // The module takes the bytes of an image file, so the strip is first saved as a BMP in memory.
    wxMemoryOutputStream out;
    ASSERT_TRUE(strip.SaveFile(out, wxBITMAP_TYPE_BMP));
    std::vector<std::uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    auto module = std::make_shared<plat::ui::ResourceModule>();
    ASSERT_TRUE(module->AddBitmap(900, bytes));
    // Bytes that can't be decoded are refused and 901 stays unknown, so building a list from it
    // fails further down.
    EXPECT_FALSE(module->AddBitmap(901, uitest::Bytes("not an image")));
    // The current module is shared by the whole process; it is kept here and put back at the end.
    const auto old = plat::ui::GetResourceModule();
    plat::ui::SetResourceModule(module);
    wxImageList list;
    EXPECT_TRUE(CreateImageListFromBitmap(list, 900, 0x00C0C0C0, 0x00FFFFFF, 0x00000000));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_FALSE(CreateImageListFromBitmap(list, 901, 0, 0, 0));
    plat::ui::SetResourceModule(old);
}

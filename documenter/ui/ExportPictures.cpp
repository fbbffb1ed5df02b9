#include "documenter/ui/ExportPictures.h"

#include <wx/image.h>

#include <cstring>

#include "editor/ui/CBrevantoView.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "targets/ui/BVPICImage.h"

std::unique_ptr<plat::Bitmap> PictureExportHost::RenderFlowchart(BVFlowline* macro, int zoomValue) {
    const std::unique_ptr<wxImage> image = RenderFlowchartImage(macro, zoomValue);
    if (!image || !image->IsOk()) return nullptr;
    auto picture = std::make_unique<plat::Bitmap>(image->GetWidth(), image->GetHeight());
    if (picture->IsNull()) return nullptr;
    const unsigned char* rgb = image->GetData();
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x, rgb += 3)
            picture->SetPixel(x, y, (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2]);
    return picture;
}

std::unique_ptr<plat::Bitmap> PictureExportHost::DrawChip(BVPICDevice* chip, bool draw) {
    if (!chip) return nullptr;
    BVPICImage image(chip);
    const RECT extent = image.MeasureScreen();
    if (extent.right <= 0 || extent.bottom <= 0) return nullptr;
    plat::ImageDC dc(extent.right, extent.bottom, RGB(255, 255, 255));
    if (draw) image.Draw(dc);
    dc.Flush();
    const plat::Bitmap& drawn = dc.GetBitmap();
    auto picture = std::make_unique<plat::Bitmap>(drawn.Width(), drawn.Height());
    if (picture->IsNull()) return nullptr;
    std::memcpy(picture->Bits(), drawn.Bits(), sizeof(std::uint32_t) * drawn.Width() * drawn.Height());
    return picture;
}

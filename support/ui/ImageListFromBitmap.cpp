#include "support/ui/ImageListFromBitmap.h"

#include <wx/bitmap.h>

#include <vector>

#include "platform/ui/ResourceModule.h"
#include "support/DrawingAids.h"

void ApplyKeyColourGradient(wxImage& image, COLORREF key, COLORREF centre, COLORREF edge) {
    if (!image.IsOk()) return;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    unsigned char* rgb = image.GetData();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The image holds red, green, blue; the shading works on the bitmap's blue, green, red.
    std::vector<std::uint8_t> bgr(count * 3);
    for (size_t i = 0; i < count; ++i) {
        bgr[i * 3] = rgb[i * 3 + 2];
        bgr[i * 3 + 1] = rgb[i * 3 + 1];
        bgr[i * 3 + 2] = rgb[i * 3];
    }
    ApplyKeyColourGradient(bgr.data(), w, h, key, centre, edge);
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = bgr[i * 3 + 2];
        rgb[i * 3 + 1] = bgr[i * 3 + 1];
        rgb[i * 3 + 2] = bgr[i * 3];
    }
}

bool CreateImageListFromImage(wxImageList& list, const wxImage& strip, COLORREF key, COLORREF centre, COLORREF edge) {
    if (!strip.IsOk() || strip.GetHeight() <= 0) return false;
    wxImage shaded = strip.Copy();
    if (shaded.HasAlpha()) shaded.ClearAlpha();
    ApplyKeyColourGradient(shaded, key, centre, edge);
    const int side = shaded.GetHeight();
    list.Create(side, side, true, 0);
    const wxColour mask(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF);
    // Each whole square of the strip becomes one image.
    for (int x = 0; x + side <= shaded.GetWidth(); x += side)
        list.Add(wxBitmap(shaded.GetSubImage(wxRect(x, 0, side, side)), 24), mask);
    return true;
}

bool CreateImageListFromBitmap(wxImageList& list, UINT bitmapId, COLORREF key, COLORREF centre, COLORREF edge) {
    const std::shared_ptr<const plat::ui::ResourceModule> module = plat::ui::GetResourceModule();
    if (!module) return false;
    return CreateImageListFromImage(list, module->LoadImage(bitmapId), key, centre, edge);
}

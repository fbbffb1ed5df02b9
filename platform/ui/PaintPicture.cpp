#include "platform/ui/PaintPicture.h"

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>

#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"

namespace plat::ui {

namespace {

void PaintPicture(wxWindow& window, wxPaintDC& target, const plat::Bitmap& picture) {
#ifdef __WXGTK3__
    // The window's own Cairo context takes the picture's surface directly.
    if (cairo_t* cr = window.GTKPaintContext()) {
        cairo_save(cr);
        cairo_set_source_surface(cr, picture.Surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
#endif
    const int width = picture.Width();
    const int height = picture.Height();
    wxImage image(width, height);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            const std::uint32_t p = picture.Pixel(x, y);
            rgb[0] = static_cast<unsigned char>(p >> 16);
            rgb[1] = static_cast<unsigned char>(p >> 8);
            rgb[2] = static_cast<unsigned char>(p);
        }
    target.DrawBitmap(wxBitmap(image), 0, 0);
}

}  // namespace

void PaintBuffered(wxWindow& window, const std::function<void(plat::DC& dc, SIZE client)>& draw) {
    wxPaintDC target(&window);
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    auto picture = std::make_shared<plat::Bitmap>(size.x, size.y);
    if (picture->IsNull()) return;
    {
        plat::BitmapDC dc(picture);
        draw(dc, SIZE{size.x, size.y});
        dc.Flush();
    }
    PaintPicture(window, target, *picture);
}

}  // namespace plat::ui

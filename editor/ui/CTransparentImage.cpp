/*
 * Stores where the marker goes and stretches the whole picture into that rectangle, leaving one
 * colour out. Paint does nothing until a non-null picture has been set and the marker is shown.
 */
#include "editor/ui/CTransparentImage.h"

#include "platform/gfx/CairoDC.h"

bool CTransparentImage::SetRectIfChanged(const RECT& rect) {
    if (rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right &&
        rect.bottom == m_rect.bottom)
        return false;
    m_rect = rect;
    return true;
}

void CTransparentImage::Paint(plat::DC& dc) const {
    if (!m_shown || !m_image || m_image->IsNull()) return;
    plat::BitmapDC source(m_image);
    dc.TransparentBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, source, 0, 0,
                      m_image->Width(), m_image->Height(), kTransparent);
}

std::shared_ptr<plat::Bitmap> MakeDefaultMarkerImage() {
    auto image = std::make_shared<plat::Bitmap>(32, 32);
    // Pixels are blue in the lowest byte.
    image->Fill(0xFFFF00FF);
    for (int y = 0; y < 32; ++y) {
        // The rows widen down to 15 and narrow again from 16: rows 3 and 28 both colour x 0 to 3.
        const int half = y < 16 ? y : 31 - y;
        for (int x = 0; x <= half && x < 16; ++x) image->SetPixel(x, y, 0xFFD01010);
    }
    image->MarkDirty();
    return image;
}

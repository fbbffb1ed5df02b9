#pragma once
// The insert marker: a 32 x 32 picture at the insert point, magenta transparent. GTK cannot
// show a transparent child window over the view, so the view paints it in its own paint.
#include <memory>

#include "platform/types.h"

namespace plat {
class Bitmap;
class DC;
}  // namespace plat

class CTransparentImage {
public:
    static constexpr COLORREF kTransparent = 0xFF00FF;

    // False when the rectangle equals the stored one; otherwise stores it.
    bool SetRectIfChanged(const RECT& rect);
    const RECT& GetRect() const { return m_rect; }
    void Show(bool on) { m_shown = on; }
    bool IsShown() const { return m_shown; }
    // The picture shown (null: nothing is drawn).
    void SetImage(std::shared_ptr<plat::Bitmap> image) { m_image = std::move(image); }
    bool HasImage() const { return m_image != nullptr; }
    const plat::Bitmap* GetImage() const { return m_image.get(); }
    // Draws the picture at the rectangle (device pixels of dc, MM_TEXT), magenta left out.
    void Paint(plat::DC& dc) const;

private:
    RECT m_rect{};
    bool m_shown = false;
    std::shared_ptr<plat::Bitmap> m_image;
};

// The marker picture when the resource module has no bitmap 357: a red arrow pointing right.
std::shared_ptr<plat::Bitmap> MakeDefaultMarkerImage();

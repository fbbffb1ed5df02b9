#pragma once
// The icon frame of the code-file controls: the control's 24 x 24 picture at (100, 100) twips
// and eight red bars that make an L in each corner of a 560 x 560 twip square, all hidden
// while the host simulates (the control then stands blank on the panel).
#include <string>

#include "controls/framework/FrameworkApi.h"
#include "controls/framework/ImageElement.h"
#include "platform/gfx/DC.h"
#include "platform/types.h"
#include "support/KTImage.h"

class QV_FRAMEWORK_API IconFrame {
public:
    // Twips: the square's side, and the picture's place and side.
    static constexpr LONG kSide = 560, kPictureAt = 100, kPictureSide = 360;
    static constexpr int kCorners = 8;
    static constexpr COLORREF kCornerColour = 0x0000FF;

    // picturePath: a BMP or PNG file; one that does not load leaves the picture blank.
    explicit IconFrame(const std::wstring& picturePath);

    // Bar i (0 to 3 upright, 4 to 7 lying) in twips.
    static RECT Corner(int i);
    // The control's size in pixels, whatever the container gives it.
    static SIZE Extent();

    bool Shown() const { return m_shown; }
    // The paint step: shown outside a simulation, hidden during one.
    void SetShown(bool shown) { m_shown = shown; }
    bool HasPicture() const { return !m_picture.IsNull(); }
    // Drawn by the plug-in, which holds the drawing layer.
    void Draw(plat::DC& dc, POINT origin) const {
        if (!m_shown) return;
        for (int i = 0; i < kCorners; ++i) dc.FillSolidRect(ToPixels(Corner(i), origin), kCornerColour);
        if (m_picture.IsNull()) return;
        // The picture fills its square, each pixel of the square the nearest of the picture.
        const RECT square =
            ToPixels(RECT{kPictureAt, kPictureAt, kPictureAt + kPictureSide, kPictureAt + kPictureSide}, origin);
        const int side = square.right - square.left;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const BYTE* p =
                    m_picture.GetPixelAddress(x * m_picture.GetWidth() / side, y * m_picture.GetHeight() / side);
                dc.SetPixel(square.left + x, square.top + y, RGB(p[2], p[1], p[0]));
            }
        }
    }

private:
    static RECT ToPixels(RECT twips, POINT origin) {
        return RECT{origin.x + TwipsToPixels(twips.left), origin.y + TwipsToPixels(twips.top),
                    origin.x + TwipsToPixels(twips.right), origin.y + TwipsToPixels(twips.bottom)};
    }

    KTImage m_picture;
    bool m_shown = true;
};

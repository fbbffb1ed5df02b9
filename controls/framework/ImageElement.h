#pragma once
// A control's picture element: one object of the image control (class aicAlphaImage, which
// the host registers before it creates controls), placed and sized in twips within the
// control and drawn by the control into its own picture. Without the image control the
// element keeps its place and size and draws nothing.
#include <string>

#include "controls/framework/AlphaImage.h"
#include "controls/framework/FrameworkApi.h"
#include "platform/com/ComHolders.h"

namespace plat {
class DC;
}

// Pixels of the control to the element's twips, along x or y.
inline constexpr LONG PixelsToTwips(LONG pixels) {
    return pixels * kAlphaImageTwipsPerPixel;
}
inline constexpr LONG TwipsToPixels(LONG twips) {
    return twips / kAlphaImageTwipsPerPixel;
}

class QV_FRAMEWORK_API ImageElement {
public:
    ImageElement();
    bool HasImageControl() const { return static_cast<bool>(m_image); }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    LONG Left() const { return m_left; }
    LONG Top() const { return m_top; }
    // In own-size mode the picture's own size.
    LONG Width() const;
    LONG Height() const;
    void Move(LONG left, LONG top);
    void SetSize(LONG width, LONG height);
    // Percent: 0 as drawn, -50 darkened.
    LONG Lightness() const { return m_lightness; }
    void SetLightness(LONG percent);
    // Percent: 0 invisible .. 100 opaque.
    LONG Opacity() const { return m_opacity; }
    void SetOpacity(LONG percent);
    // A colour (0x00BBGGRR) whose pixels are not drawn, or aicNoTransparentColor.
    LONG TransparentColour() const { return m_transparent; }
    void SetTransparentColour(LONG colour);
    // Fit (stretched to the element's size) or the picture's own size.
    void SetOwnSize(bool ownSize);
    bool OwnSize() const { return m_ownSize; }
    // Whole degrees the picture is turned about its centre, clockwise; false (and nothing
    // told to the image control, which then turns nothing again) when the angle is the same.
    LONG Rotation() const { return m_rotation; }
    bool SetRotation(LONG degrees);
    // True when the picture was loaded; a file that does not load leaves no picture.
    bool LoadFile(const std::wstring& path);
    void Clear();
    bool HasPicture() const;
    // Draws the element (when visible) with the control's top-left corner at origin.
    void Draw(plat::DC& dc, POINT origin) const;

private:
    plat::ComPtr<IAlphaImage> m_image;
    bool m_visible = true, m_ownSize = false;
    LONG m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_lightness = 0, m_opacity = 100,
         m_transparent = aicNoTransparentColor, m_rotation = 0;
};

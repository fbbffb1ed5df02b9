#pragma once
// The image element that component controls show their pictures through: the in-process
// class aicAlphaImage of Components/AlphaImageControl.ocx, created by class id once the host
// has registered it. An element has a place and size in twips within its container, shows
// one picture (PNG, alpha kept) scaled to its size or at the picture's own size, darkened or
// lightened by a percentage, with an opacity and an optional transparent colour. The
// container draws it into its own drawing context. The picture may be turned about its
// centre by whole degrees.
#include "platform/com/Com.h"

namespace plat {
class DC;
}

// {0B6A5FFB-0EA2-4964-9C77-012D3809C512}
inline constexpr CLSID CLSID_aicAlphaImage{
    0x0B6A5FFB, 0x0EA2, 0x4964, {0x9C, 0x77, 0x01, 0x2D, 0x38, 0x09, 0xC5, 0x12}};

// Positions and sizes are twips; the screen has this many per pixel along x and y.
inline constexpr LONG kAlphaImageTwipsPerPixel = 15;

// Scaling modes.
inline constexpr LONG aicScaleFit = 0;         // stretched to the element's size
inline constexpr LONG aicScaleActualSize = 1;  // the picture's own size; the element sizes itself to it

// No transparent colour.
inline constexpr LONG aicNoTransparentColor = -1;

class IAlphaImage : public IUnknown {
public:
    // {8439C79E-C09B-4171-B240-9485312F37B6}
    static constexpr IID kIid{0x8439C79E, 0xC09B, 0x4171, {0xB2, 0x40, 0x94, 0x85, 0x31, 0x2F, 0x37, 0xB6}};

    virtual HRESULT get_Visible(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_Left(LONG* pVal) = 0;
    virtual HRESULT put_Left(LONG newVal) = 0;
    virtual HRESULT get_Top(LONG* pVal) = 0;
    virtual HRESULT put_Top(LONG newVal) = 0;
    virtual HRESULT get_Width(LONG* pVal) = 0;
    virtual HRESULT put_Width(LONG newVal) = 0;  // negative: E_INVALIDARG
    virtual HRESULT get_Height(LONG* pVal) = 0;
    virtual HRESULT put_Height(LONG newVal) = 0;  // negative: E_INVALIDARG
    // Percent, -100 (black) .. 100 (white); 0 draws the picture as it is.
    virtual HRESULT get_Lightness(LONG* pVal) = 0;
    virtual HRESULT put_Lightness(LONG newVal) = 0;
    // Percent, 0 (invisible) .. 100 (opaque).
    virtual HRESULT get_Opacity(LONG* pVal) = 0;
    virtual HRESULT put_Opacity(LONG newVal) = 0;
    // A colour reference whose pixels are not drawn, or aicNoTransparentColor.
    virtual HRESULT get_TransparentColor(LONG* pVal) = 0;
    virtual HRESULT put_TransparentColor(LONG newVal) = 0;
    virtual HRESULT get_ScaleMode(LONG* pVal) = 0;
    virtual HRESULT put_ScaleMode(LONG newVal) = 0;  // other than the two modes: E_INVALIDARG
    // Loads a PNG file; *loaded is VARIANT_TRUE when the picture was loaded. A file that
    // does not load leaves the element without a picture.
    virtual HRESULT LoadImageFile(BSTR path, VARIANT_BOOL* loaded) = 0;
    // Drops the picture.
    virtual HRESULT ClearImage() = 0;
    virtual HRESULT get_HasImage(VARIANT_BOOL* pVal) = 0;
    // Draws the element (when visible and with a picture) into dc, whose point (left, top)
    // in pixels is the container's top-left corner.
    virtual HRESULT Draw(plat::DC* dc, LONG left, LONG top) = 0;
    // Whole degrees the picture is turned about its centre, clockwise on the screen (negative:
    // anticlockwise); the turned picture is made again only when the angle changes.
    virtual HRESULT get_Rotation(LONG* pVal) = 0;
    virtual HRESULT put_Rotation(LONG newVal) = 0;

protected:
    ~IAlphaImage() = default;
};

inline constexpr IID IID_IAlphaImage = IAlphaImage::kIid;

#pragma once
// What a windowless control offers the panel beside the component interface: its size,
// drawing through the drawing layer into the panel's picture, the mouse and the keys (its
// property pages it names through ISpecifyPropertyPages). The host owns the panel window:
// it hands the control a drawing context and the messages that fall to it, in the
// control's own coordinates. The panel installs a site the control tells when its picture
// or its size changed. Same rules as the component interface: HRESULTs, nothing else thrown.
#include "platform/com/Com.h"

namespace plat {
class DC;
}

// Key and mouse messages and button flags, with the platform's numbers.
inline constexpr UINT QV_WM_KEYDOWN = 0x0100;
inline constexpr UINT QV_WM_KEYUP = 0x0101;
inline constexpr UINT QV_WM_MOUSEMOVE = 0x0200;
inline constexpr UINT QV_WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT QV_WM_LBUTTONUP = 0x0202;
inline constexpr LONG QV_MK_LBUTTON = 0x0001;

class IQuorvaneViewSiteV5 : public IUnknown {
public:
    // {6C1E7A52-3B0D-4C1F-9E55-8A5B2F0D4E11}
    static constexpr IID kIid{0x6C1E7A52, 0x3B0D, 0x4C1F, {0x9E, 0x55, 0x8A, 0x5B, 0x2F, 0x0D, 0x4E, 0x11}};
    // The control's picture changed: the panel repaints it.
    virtual HRESULT InvalidateControl() = 0;
    // The control's size changed (GetExtent answers the new one).
    virtual HRESULT ExtentChanged() = 0;

protected:
    ~IQuorvaneViewSiteV5() = default;
};

class IQuorvaneViewV5 : public IUnknown {
public:
    // {B3E4F0A7-61C2-4D8E-A1F3-5C7D9E20B6A4}
    static constexpr IID kIid{0xB3E4F0A7, 0x61C2, 0x4D8E, {0xA1, 0xF3, 0x5C, 0x7D, 0x9E, 0x20, 0xB6, 0xA4}};
    // The control's size in pixels.
    virtual HRESULT GetExtent(SIZE* pixels) = 0;
    // Draws the control with its top-left corner at (left, top) of the DC's coordinates.
    virtual HRESULT Draw(plat::DC* dc, LONG left, LONG top) = 0;
    // A mouse message at (x, y) in the control's own pixels, buttons as QV_MK_* flags.
    // S_OK when the control's state changed (it has told its site), S_FALSE otherwise.
    virtual HRESULT OnMouse(UINT message, LONG x, LONG y, LONG buttons) = 0;
    // The panel's site (null to let it go); the control keeps a reference.
    virtual HRESULT SetViewSite(IQuorvaneViewSiteV5* site) = 0;
    // A key message (QV_WM_KEYDOWN, QV_WM_KEYUP) with the platform's key code, buttons and
    // shift state as QV_MK_* flags. S_OK when the control used it, S_FALSE otherwise.
    virtual HRESULT OnKey(UINT message, LONG keyCode, LONG buttons) = 0;

protected:
    ~IQuorvaneViewV5() = default;
};

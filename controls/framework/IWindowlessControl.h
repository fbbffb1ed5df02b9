#pragma once
// What a windowless control offers its host besides the component interface: its natural
// size (IOleObject's extent, in HIMETRIC units) and its drawing and input through the
// host's panel. The host owns the panel window; it hands the control a drawing context and
// the rectangle the control occupies, and passes on the mouse and key messages that fall to
// the control, in the control's own coordinates.
#include "platform/com/Com.h"

namespace plat {
class DC;
}

inline constexpr DWORD DVASPECT_CONTENT = 1;

// The extent part of IOleObject (the rest of that interface has no use here).
class IOleObject : public IUnknown {
public:
    static constexpr IID kIid{0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT SetExtent(DWORD drawAspect, SIZE* size) = 0;
    virtual HRESULT GetExtent(DWORD drawAspect, SIZE* size) = 0;

protected:
    ~IOleObject() = default;
};

// Window messages a windowless control receives from the host.
inline constexpr UINT kWmKeyDown = 0x0100;
inline constexpr UINT kWmKeyUp = 0x0101;
inline constexpr UINT kWmMouseMove = 0x0200;
inline constexpr UINT kWmLButtonDown = 0x0201;
inline constexpr UINT kWmLButtonUp = 0x0202;

class IQuorvaneWindowless : public IUnknown {
public:
    // {9E3D6A41-2C57-4B8E-A1F0-6D2E5B7C9A13}
    static constexpr IID kIid{0x9E3D6A41, 0x2C57, 0x4B8E, {0xA1, 0xF0, 0x6D, 0x2E, 0x5B, 0x7C, 0x9A, 0x13}};
    // Draws the control into bounds (device coordinates of dc).
    virtual HRESULT Draw(plat::DC* dc, const RECT* bounds) = 0;
    // A mouse message (x, y relative to the control's top left, keys the button and shift
    // state) or a key message (x the key code). S_OK when the control used it, S_FALSE not.
    virtual HRESULT OnWindowMessage(UINT message, LONG x, LONG y, DWORD keys) = 0;

protected:
    ~IQuorvaneWindowless() = default;
};

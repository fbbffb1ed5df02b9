#pragma once
// The character LCD control's own string table and identity, shared by the control and its
// property page.
#include "controls/framework/ControlTexts.h"

namespace lcd {

// {FBF949C1-248D-4EAD-BF0C-AB035A4B0239}: the control class LCDDisplay.
inline constexpr CLSID kClsidLCDDisplay{0xFBF949C1, 0x248D, 0x4EAD, {0xBF, 0x0C, 0xAB, 0x03, 0x5A, 0x4B, 0x02, 0x39}};
// {B4E8BBC7-5D1A-4F8B-BA2B-FF96FED5A661}: its property page ppgLCDDisplay.
inline constexpr CLSID kClsidPpgLCDDisplay{
    0xB4E8BBC7, 0x5D1A, 0x4F8B, {0xBA, 0x2B, 0xFF, 0x96, 0xFE, 0xD5, 0xA6, 0x61}};

QV_CONTROL_TEXTS(5, 0, 0);

}  // namespace lcd

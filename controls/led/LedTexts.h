#pragma once
// The LED control's own string table and identity, shared by the control and its page.
#include "controls/framework/ControlTexts.h"

namespace led {

// {B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}: the control class LED.
inline constexpr CLSID kClsidLED{0xB5B0CEE6, 0x7F58, 0x498E, {0xBF, 0x6B, 0xBD, 0x84, 0x8B, 0x13, 0x24, 0xE8}};
// {D502732D-278F-4517-B38C-55E7F5DDC792}: its property page ppgLED.
inline constexpr CLSID kClsidPpgLED{0xD502732D, 0x278F, 0x4517, {0xB3, 0x8C, 0x55, 0xE7, 0xF5, 0xDD, 0xC7, 0x92}};

QV_CONTROL_TEXTS(5, 1, 0);

}  // namespace led

#pragma once
// The RGB LED control's own string table and identity, shared by the control and its page.
#include "controls/framework/ControlTexts.h"

namespace ledrgb {

// {C34F0F77-624B-4C5E-A62D-D83B2D5186E6}: the control class LEDRGB.
inline constexpr CLSID kClsidLEDRGB{0xC34F0F77, 0x624B, 0x4C5E, {0xA6, 0x2D, 0xD8, 0x3B, 0x2D, 0x51, 0x86, 0xE6}};
// {4C65E96E-4DD9-4BDE-B9E4-C3F8799DA019}: its property page RGBppg.
inline constexpr CLSID kClsidRGBppg{0x4C65E96E, 0x4DD9, 0x4BDE, {0xB9, 0xE4, 0xC3, 0xF8, 0x79, 0x9D, 0xA0, 0x19}};

QV_CONTROL_TEXTS(5, 0, 3);

// The colour the colour macro sets from its three arguments: each reduced to its low 8 bits
// (0x00BBGGRR).
inline long ColourOf(long red, long green, long blue) {
    return (red & 255) + (green & 255) * 256 + (blue & 255) * 65536;
}

}  // namespace ledrgb

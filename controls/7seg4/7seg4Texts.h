#pragma once
// The quad seven-segment display's own string table and identity, shared by the control and
// its page.
#include "controls/framework/ControlTexts.h"

namespace sevenseg4 {

// {21717ACD-3078-4169-8EF2-B924BB87C0AD}: the control class led7seg4.
inline constexpr CLSID kClsidled7seg4{0x21717ACD, 0x3078, 0x4169, {0x8E, 0xF2, 0xB9, 0x24, 0xBB, 0x87, 0xC0, 0xAD}};
// {D424DA44-28F8-42E5-BE0A-CDF36A6FA78F}: its property page ppg7seg4.
inline constexpr CLSID kClsidPpg7seg4{0xD424DA44, 0x28F8, 0x42E5, {0xBE, 0x0A, 0xCD, 0xF3, 0x6A, 0x6F, 0xA7, 0x8F}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace sevenseg4

#pragma once
// The single seven-segment display's own string table and identity, shared by the control and
// its page.
#include "controls/framework/ControlTexts.h"

namespace sevenseg {

// {01A98EFB-539A-45BE-A203-84B2B3927C3E}: the control class led7seg.
inline constexpr CLSID kClsidled7seg{0x01A98EFB, 0x539A, 0x45BE, {0xA2, 0x03, 0x84, 0xB2, 0xB3, 0x92, 0x7C, 0x3E}};
// {6297E9D0-97F4-4F4F-9922-EDD8CFBDE70F}: its property page ppg7seg1.
inline constexpr CLSID kClsidPpg7seg1{0x6297E9D0, 0x97F4, 0x4F4F, {0x99, 0x22, 0xED, 0xD8, 0xCF, 0xBD, 0xE7, 0x0F}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace sevenseg

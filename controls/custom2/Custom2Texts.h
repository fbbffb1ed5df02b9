#pragma once
// The identity of the custom component's plug-in QV5_AVR_Custom2, shared by the control, its page
// and its tests.
#include "controls/framework/ControlTexts.h"

namespace custom2 {

// {BF2A1856-674B-471F-90FD-01D6FE3CDB1C}: the control class Custom2.
inline constexpr CLSID kClsidCustom2{0xBF2A1856, 0x674B, 0x471F, {0x90, 0xFD, 0x01, 0xD6, 0xFE, 0x3C, 0xDB, 0x1C}};
// {DABB2CCE-D3EA-434A-980F-779929BA7A15}: its property page Property.
inline constexpr CLSID kClsidPpgCustom2{0xDABB2CCE, 0xD3EA, 0x434A, {0x98, 0x0F, 0x77, 0x99, 0x29, 0xBA, 0x7A, 0x15}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace custom2

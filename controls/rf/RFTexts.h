#pragma once
// The RF transceiver control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace rf {

// {C5C06C56-C124-4A98-8839-F9F9F2B93F54}: the control class RF.
inline constexpr CLSID kClsidRF{0xC5C06C56, 0xC124, 0x4A98, {0x88, 0x39, 0xF9, 0xF9, 0xF2, 0xB9, 0x3F, 0x54}};
// {6299AC5A-6784-4664-B891-4DB1F93DBE5B}: its property page Property.
inline constexpr CLSID kClsidPpgRF{0x6299AC5A, 0x6784, 0x4664, {0xB8, 0x91, 0x4D, 0xB1, 0xF9, 0x3D, 0xBE, 0x5B}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace rf

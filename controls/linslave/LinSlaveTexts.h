#pragma once
// The LIN slave control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace linslave {

// {C4A26E6C-5D07-475C-B9BF-BF6846E6C1DC}: the control class LinSlave.
inline constexpr CLSID kClsidLinSlave{0xC4A26E6C, 0x5D07, 0x475C, {0xB9, 0xBF, 0xBF, 0x68, 0x46, 0xE6, 0xC1, 0xDC}};
// {C7862202-4683-4AD7-A180-CC75436DB68A}: its property page Properties.
inline constexpr CLSID kClsidPpgLinSlave{0xC7862202, 0x4683, 0x4AD7, {0xA1, 0x80, 0xCC, 0x75, 0x43, 0x6D, 0xB6, 0x8A}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace linslave

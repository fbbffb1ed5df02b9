#pragma once
// The LIN master control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace linmaster {

// {EA4F4676-5170-4BAD-B2EE-F52184141DE1}: the control class LinMaster.
inline constexpr CLSID kClsidLinMaster{0xEA4F4676, 0x5170, 0x4BAD, {0xB2, 0xEE, 0xF5, 0x21, 0x84, 0x14, 0x1D, 0xE1}};
// {E725A94D-C059-484D-9E1A-90983AE96573}: its property page Property.
inline constexpr CLSID kClsidPpgLinMaster{0xE725A94D, 0xC059, 0x484D, {0x9E, 0x1A, 0x90, 0x98, 0x3A, 0xE9, 0x65, 0x73}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace linmaster

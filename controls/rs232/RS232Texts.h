#pragma once
// The RS232 control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace rs232 {

// {48305087-86D8-4E13-BC42-5054B3F7050F}: the control class RS232.
inline constexpr CLSID kClsidRS232{0x48305087, 0x86D8, 0x4E13, {0xBC, 0x42, 0x50, 0x54, 0xB3, 0xF7, 0x05, 0x0F}};
// {DBC5B8A6-8DBA-45B8-AF9E-FC055471A414}: its property page ppgRS232.
inline constexpr CLSID kClsidPpgRS232{0xDBC5B8A6, 0x8DBA, 0x45B8, {0xAF, 0x9E, 0xFC, 0x05, 0x54, 0x71, 0xA4, 0x14}};

QV_CONTROL_TEXTS(5, 0, 1);

}  // namespace rs232

#pragma once
// The EEPROM control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace eeprom {

// {5820B15A-7964-49DA-94EF-65F232B167F8}: the control class EEPROM.
inline constexpr CLSID kClsidEEPROM{0x5820B15A, 0x7964, 0x49DA, {0x94, 0xEF, 0x65, 0xF2, 0x32, 0xB1, 0x67, 0xF8}};
// {F685C6C6-61FC-4853-943D-30CE931A2FEF}: its property page PropertyPage1.
inline constexpr CLSID kClsidPpgEEPROM{0xF685C6C6, 0x61FC, 0x4853, {0x94, 0x3D, 0x30, 0xCE, 0x93, 0x1A, 0x2F, 0xEF}};

QV_CONTROL_TEXTS(5, 1, 4);

}  // namespace eeprom

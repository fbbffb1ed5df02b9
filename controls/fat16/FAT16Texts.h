#pragma once
// The FAT16 control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace fat16 {

// {7A1F8835-B3CF-4E99-B8DB-E327441D697A}: the control class FAT16.
inline constexpr CLSID kClsidFAT16{0x7A1F8835, 0xB3CF, 0x4E99, {0xB8, 0xDB, 0xE3, 0x27, 0x44, 0x1D, 0x69, 0x7A}};
// {DEF55C34-AF7C-4DF9-ACC6-9960846C1307}: its property page Property.
inline constexpr CLSID kClsidPpgFAT16{0xDEF55C34, 0xAF7C, 0x4DF9, {0xAC, 0xC6, 0x99, 0x60, 0x84, 0x6C, 0x13, 0x07}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace fat16

#pragma once
// The graphical LCD control's identity, shared by the control and its page: its texts are
// fixed English words, so its string table is empty.
#include "controls/framework/ControlTexts.h"

namespace glcd {

// {A95A838E-C4FA-49CD-864B-536245F7FA22}: the control class gLCD.
inline constexpr CLSID kClsidgLCD{0xA95A838E, 0xC4FA, 0x49CD, {0x86, 0x4B, 0x53, 0x62, 0x45, 0xF7, 0xFA, 0x22}};
// {1459675E-6A1E-4E46-BF14-9002209BC433}: its property page Property.
inline constexpr CLSID kClsidPpgProperty{0x1459675E, 0x6A1E, 0x4E46, {0xBF, 0x14, 0x90, 0x02, 0x20, 0x9B, 0xC4, 0x33}};

QV_CONTROL_TEXTS(5, 3, 6);

}  // namespace glcd

#pragma once
// The kit's test control: its class ids, version and string table.
#include "controls/framework/ControlTexts.h"

namespace fifth {

// {9B90E811-160E-4565-9FC5-E10192003894}: the control class Fifth.
inline constexpr CLSID kClsidFifth{0x9B90E811, 0x160E, 0x4565, {0x9F, 0xC5, 0xE1, 0x01, 0x92, 0x00, 0x38, 0x94}};
// {A1745126-592B-4076-8CCA-F58CA672025D}: its property page ppgFifth.
inline constexpr CLSID kClsidPpgFifth{0xA1745126, 0x592B, 0x4076, {0x8C, 0xCA, 0xF5, 0x8C, 0xA6, 0x72, 0x02, 0x5D}};

QV_CONTROL_TEXTS(5, 2, 0);

}  // namespace fifth

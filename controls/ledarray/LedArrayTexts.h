#pragma once
// The LED array control's own string table and identity, shared by the control and its page.
#include "controls/framework/ControlTexts.h"

namespace ledarray {

// {F6CCBD82-072C-472E-84B4-72B677E81F76}: the control class LEDarray.
inline constexpr CLSID kClsidLEDarray{0xF6CCBD82, 0x072C, 0x472E, {0x84, 0xB4, 0x72, 0xB6, 0x77, 0xE8, 0x1F, 0x76}};
// {3B08E1F8-1C72-4EC7-A453-FB8081F8CE63}: its property page ppgLEDarray.
inline constexpr CLSID kClsidPpgLEDarray{0x3B08E1F8, 0x1C72, 0x4EC7, {0xA4, 0x53, 0xFB, 0x80, 0x81, 0xF8, 0xCE, 0x63}};

QV_CONTROL_TEXTS(5, 0, 0);

// The text beside LED k: its connection (" n/c" while pin 0's port or the LED's bit is not
// set, else a blank, the port's letter and the bit), then "-" and the label, or a blank and
// the label when no connection is shown.
std::wstring LabelText(bool showConnect, bool showLabels, long port0, long bit, const std::wstring& label);

}  // namespace ledarray

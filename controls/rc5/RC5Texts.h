#pragma once
// The RC-5 infrared control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace rc5 {

// {D3FE3B91-7625-4539-BEDC-0B094F641C0D}: the control class RC5.
inline constexpr CLSID kClsidRC5{0xD3FE3B91, 0x7625, 0x4539, {0xBE, 0xDC, 0x0B, 0x09, 0x4F, 0x64, 0x1C, 0x0D}};
// {92DEE011-C728-422D-8108-FF011FAAB1DD}: its property page Property.
inline constexpr CLSID kClsidPpgRC5{0x92DEE011, 0xC728, 0x422D, {0x81, 0x08, 0xFF, 0x01, 0x1F, 0xAA, 0xB1, 0xDD}};

QV_CONTROL_TEXTS(5, 1, 4);

}  // namespace rc5

#pragma once
// The speech control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace speech {

// {DFB31476-B0CB-40E5-B136-CA0882E14652}: the control class Speech.
inline constexpr CLSID kClsidSpeech{0xDFB31476, 0xB0CB, 0x40E5, {0xB1, 0x36, 0xCA, 0x08, 0x82, 0xE1, 0x46, 0x52}};
// {21D71E9F-990D-4C8D-806E-350E9E8FAD2E}: its property page Property.
inline constexpr CLSID kClsidPpgSpeech{0x21D71E9F, 0x990D, 0x4C8D, {0x80, 0x6E, 0x35, 0x0E, 0x9E, 0x8F, 0xAD, 0x2E}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace speech

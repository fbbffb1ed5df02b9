#pragma once
// The quadrature encoder control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace quadenc {

// {86BC791D-DE0C-4721-B78B-FFB8D5DF2BCB}: the control class QuadEnc.
inline constexpr CLSID kClsidQuadEnc{0x86BC791D, 0xDE0C, 0x4721, {0xB7, 0x8B, 0xFF, 0xB8, 0xD5, 0xDF, 0x2B, 0xCB}};
// {6DE802DF-77B1-4215-B1C2-BE0CDD4113B8}: its property page Property.
inline constexpr CLSID kClsidPpgQuadEnc{0x6DE802DF, 0x77B1, 0x4215, {0xB1, 0xC2, 0xBE, 0x0C, 0xDD, 0x41, 0x13, 0xB8}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace quadenc

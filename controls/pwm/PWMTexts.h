#pragma once
// The PWM control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace pwm {

// {8A6FBA0F-A3EF-43FB-A43D-978AF21CCA22}: the control class PWM.
inline constexpr CLSID kClsidPWM{0x8A6FBA0F, 0xA3EF, 0x43FB, {0xA4, 0x3D, 0x97, 0x8A, 0xF2, 0x1C, 0xCA, 0x22}};
// {C3E1A9D4-6B27-4F58-8E0A-2D7B5F91C648}: its property page Properties.
inline constexpr CLSID kClsidPpgPWM{0xC3E1A9D4, 0x6B27, 0x4F58, {0x8E, 0x0A, 0x2D, 0x7B, 0x5F, 0x91, 0xC6, 0x48}};

QV_CONTROL_TEXTS(5, 2, 5);

}  // namespace pwm

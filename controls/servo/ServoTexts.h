#pragma once
// The servo control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace servo {

// {37244229-61EE-4726-8D2F-5AADF07C6B45}: the control class Servo.
inline constexpr CLSID kClsidServo{0x37244229, 0x61EE, 0x4726, {0x8D, 0x2F, 0x5A, 0xAD, 0xF0, 0x7C, 0x6B, 0x45}};
// {5B0E7C2A-3D41-4F6B-9A1E-6C2F8D4B7E13}: its property page Property.
inline constexpr CLSID kClsidPpgServo{0x5B0E7C2A, 0x3D41, 0x4F6B, {0x9A, 0x1E, 0x6C, 0x2F, 0x8D, 0x4B, 0x7E, 0x13}};

QV_CONTROL_TEXTS(5, 2, 5);

}  // namespace servo

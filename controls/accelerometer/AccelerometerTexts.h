#pragma once
// The accelerometer control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace accelerometer {

// {9CE4DB2B-FB10-4465-AB2A-4E0784C0879E}: the control class Accelerometer.
inline constexpr CLSID kClsidAccelerometer{
    0x9CE4DB2B, 0xFB10, 0x4465, {0xAB, 0x2A, 0x4E, 0x07, 0x84, 0xC0, 0x87, 0x9E}};
// {7D2B6E41-95C3-4A7F-B0D8-3E6A1C5F9B27}: its property page Property.
inline constexpr CLSID kClsidPpgAccelerometer{
    0x7D2B6E41, 0x95C3, 0x4A7F, {0xB0, 0xD8, 0x3E, 0x6A, 0x1C, 0x5F, 0x9B, 0x27}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace accelerometer

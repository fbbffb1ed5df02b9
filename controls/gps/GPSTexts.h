#pragma once
// The GPS receiver control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace gps {

// {03AA44F8-2488-44D1-932D-ED15430B7E09}: the control class GPS.
inline constexpr CLSID kClsidGPS{0x03AA44F8, 0x2488, 0x44D1, {0x93, 0x2D, 0xED, 0x15, 0x43, 0x0B, 0x7E, 0x09}};
// {5FE2AFF0-C0D4-49E6-9970-AFBB18F4E027}: its property page ppgGPS.
inline constexpr CLSID kClsidPpgGPS{0x5FE2AFF0, 0xC0D4, 0x49E6, {0x99, 0x70, 0xAF, 0xBB, 0x18, 0xF4, 0xE0, 0x27}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace gps

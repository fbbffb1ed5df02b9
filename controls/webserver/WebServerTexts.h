#pragma once
// The WebServer control's identity, shared by the control, its pages and its tests.
#include "controls/framework/ControlTexts.h"

namespace webserver {

// {9EA549DC-2EF6-4B3E-998B-3F197A5FA64B}: the control class WebServer.
inline constexpr CLSID kClsidWebServer{0x9EA549DC, 0x2EF6, 0x4B3E, {0x99, 0x8B, 0x3F, 0x19, 0x7A, 0x5F, 0xA6, 0x4B}};

QV_CONTROL_TEXTS(5, 0, 1);

}  // namespace webserver

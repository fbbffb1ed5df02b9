#pragma once
// The TCP_IP control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace tcp_ip {

// {0A2AD5DB-8646-4AC3-9528-4508A1BA2F36}: the control class TCP_IP.
inline constexpr CLSID kClsidTCP_IP{0x0A2AD5DB, 0x8646, 0x4AC3, {0x95, 0x28, 0x45, 0x08, 0xA1, 0xBA, 0x2F, 0x36}};

QV_CONTROL_TEXTS(5, 0, 1);

}  // namespace tcp_ip

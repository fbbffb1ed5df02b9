#pragma once
// The TCP_IP control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace tcp_ip {

// {0A2AD5DB-8646-4AC3-9528-4508A1BA2F36}: the control class TCP_IP.
inline constexpr CLSID kClsidTCP_IP{0x0A2AD5DB, 0x8646, 0x4AC3, {0x95, 0x28, 0x45, 0x08, 0xA1, 0xBA, 0x2F, 0x36}};
// Its page: Properties.
// {8F83CAA3-86E5-4C4E-B35D-99F9DA8C1C3A}
inline constexpr CLSID kClsidPpgProperties{
    0x8F83CAA3, 0x86E5, 0x4C4E, {0xB3, 0x5D, 0x99, 0xF9, 0xDA, 0x8C, 0x1C, 0x3A}};

QV_CONTROL_TEXTS(5, 1, 4);

}  // namespace tcp_ip

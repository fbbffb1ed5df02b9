#pragma once
// The SPI control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace spi_legacy {

// {AFF48980-DADF-4E04-A7A0-0E5FA6869022}: the control class SPI_Legacy.
inline constexpr CLSID kClsidSPI_Legacy{0xAFF48980, 0xDADF, 0x4E04, {0xA7, 0xA0, 0x0E, 0x5F, 0xA6, 0x86, 0x90, 0x22}};
// {3F6EF8C2-5DB5-46B5-851E-7C862CC00AC5}: its property page PropertyPage1.
inline constexpr CLSID kClsidSPIPage{0x3F6EF8C2, 0x5DB5, 0x46B5, {0x85, 0x1E, 0x7C, 0x86, 0x2C, 0xC0, 0x0A, 0xC5}};

QV_CONTROL_TEXTS(5, 0, 1);

}  // namespace spi_legacy

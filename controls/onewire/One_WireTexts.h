#pragma once
// The one-wire control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace onewire {

// {D947C0D9-EDF2-47C6-8BFF-9D52F417C8EC}: the control class One_Wire.
inline constexpr CLSID kClsidOne_Wire{0xD947C0D9, 0xEDF2, 0x47C6, {0x8B, 0xFF, 0x9D, 0x52, 0xF4, 0x17, 0xC8, 0xEC}};
// {4705A312-D710-465B-87FC-220B7F4487C3}: its property page Property.
inline constexpr CLSID kClsidPpgOne_Wire{0x4705A312, 0xD710, 0x465B, {0x87, 0xFC, 0x22, 0x0B, 0x7F, 0x44, 0x87, 0xC3}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace onewire

#pragma once
// The identity of the custom component's plug-in QV5_AVR_Custom, shared by the control, its page
// and its tests.
#include "controls/framework/ControlTexts.h"

namespace custom {

// {846A54C8-24C6-4F40-99B4-BA21DAF9C5DA}: the control class Custom.
inline constexpr CLSID kClsidCustom{0x846A54C8, 0x24C6, 0x4F40, {0x99, 0xB4, 0xBA, 0x21, 0xDA, 0xF9, 0xC5, 0xDA}};
// {EE9D2409-AB63-4015-94C7-1CC7EBFD5E02}: its property page Property.
inline constexpr CLSID kClsidPpgCustom{0xEE9D2409, 0xAB63, 0x4015, {0x94, 0xC7, 0x1C, 0xC7, 0xEB, 0xFD, 0x5E, 0x02}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace custom

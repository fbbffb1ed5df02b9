#pragma once
// The Zigbee control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace zigbee {

// {5D67BF83-79B7-4B0E-A96B-4C5BDD0A834D}: the control class Zigbee.
inline constexpr CLSID kClsidZigbee{0x5D67BF83, 0x79B7, 0x4B0E, {0xA9, 0x6B, 0x4C, 0x5B, 0xDD, 0x0A, 0x83, 0x4D}};
// {9F2DB240-834A-4277-8261-8C547DA4E641}: its property page Property.
inline constexpr CLSID kClsidPpgProperty{0x9F2DB240, 0x834A, 0x4277, {0x82, 0x61, 0x8C, 0x54, 0x7D, 0xA4, 0xE6, 0x41}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace zigbee

#pragma once
// The RFID reader control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace rfid {

// {757ED40A-CC19-4DDD-B1A4-285CD3070152}: the control class RFID.
inline constexpr CLSID kClsidRFID{0x757ED40A, 0xCC19, 0x4DDD, {0xB1, 0xA4, 0x28, 0x5C, 0xD3, 0x07, 0x01, 0x52}};
// {785575F0-502D-49D3-91D8-1B0A895ECAEC}: its property page Property.
inline constexpr CLSID kClsidPpgRFID{0x785575F0, 0x502D, 0x49D3, {0x91, 0xD8, 0x1B, 0x0A, 0x89, 0x5E, 0xCA, 0xEC}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace rfid

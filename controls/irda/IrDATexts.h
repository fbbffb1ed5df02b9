#pragma once
// The IrDA control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace irda {

// {FA0E5B8A-2CED-473C-9819-697EA3572434}: the control class IrDA.
inline constexpr CLSID kClsidIrDA{0xFA0E5B8A, 0x2CED, 0x473C, {0x98, 0x19, 0x69, 0x7E, 0xA3, 0x57, 0x24, 0x34}};
// {CFF4C246-6359-4EBB-9F23-42B15302B403}: its property page PropertyPage1.
inline constexpr CLSID kClsidIrDAPage{0xCFF4C246, 0x6359, 0x4EBB, {0x9F, 0x23, 0x42, 0xB1, 0x53, 0x02, 0xB4, 0x03}};

QV_CONTROL_TEXTS(5, 0, 1);

// The encoder chips the control drives, by ChipSelect (0 the MCP2120, any other the MCP2150),
// and the rates each offers, by BAUD_RATE.
inline constexpr int kRateCount = 4;
inline constexpr const wchar_t* kMcp2120Rates[kRateCount] = {L"9600", L"19200", L"38400", L"57600"};
inline constexpr const wchar_t* kMcp2150Rates[kRateCount] = {L"9600", L"19200", L"57600", L"115200"};
inline const wchar_t* const* RatesOf(long chipSelect) {
    return chipSelect == 0 ? kMcp2120Rates : kMcp2150Rates;
}

}  // namespace irda

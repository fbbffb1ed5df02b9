#include "controls/framework/can/CanController.h"

#include "controls/framework/PlaceholderValues.h"

namespace can {

PlaceholderTable ControllerPlaceholders(const ControllerCode& code, const WidePort& wide, const QVPin& chipSelect,
                                        std::int16_t portBits) {
    std::wstring bit = placeholders::BitNumber(wide, chipSelect.Bit, chipSelect.Port, portBits);
    std::wstring letter =
        chipSelect.Port == -1 ? std::wstring(L"0") : placeholders::PortLetter(wide, chipSelect.Port, portBits);
    return {{L"%a", code.prefix},
            {L"%b", code.useInternal ? L"1" : L"0"},
            {L"%c", code.transmit[0]},
            {L"%d", code.transmit[1]},
            {L"%e", code.transmit[2]},
            {L"%f", code.receive0},
            {L"%g", code.receive1},
            {L"%h", std::to_wstring(code.cnf1)},
            {L"%i", std::to_wstring(code.cnf2)},
            {L"%j", std::to_wstring(code.cnf3)},
            {L"%k", L"1"},
            {L"%l", L"0"},
            {L"%m", L"a"},
            {L"%n", L"0"},
            {L"%o", L"a"},
            {L"%p", L"0"},
            {L"%q", L"a"},
            {L"%r", L"(hardcoded)"},
            {L"%s", L"(hardcoded)"},
            {L"%t", L"(hardcoded)"},
            {L"%u", std::move(bit)},
            {L"%v", std::move(letter)},
            {L"%w", BfpctrlValue(code.bfpctrl)},
            {L"%x", TxrtsctrlValue(code.txrtsctrl)},
            {L"%y", L"1"}};
}

std::wstring BfpctrlValue(int setting) {
    switch (setting) {
        case 0:
            return L"0";
        case 1:
            return L"12";
        case 2:
            return L"15";
        default:
            return L"";
    }
}

std::wstring TxrtsctrlValue(int setting) {
    switch (setting) {
        case 0:
            return L"7";
        case 1:
            return L"0";
        default:
            return L"";
    }
}

void PlaceChipSelect(QVPin& pin, const DeviceFile& device, std::int16_t chipSel) {
    if (pin.Port != -1 || chipSel == -2) return;
    pin.Port = PortNameToNumber(device.GetDefineValue(L"KT_SPI_1_MISO_PORT"));
    pin.Bit = chipSel;
}

}  // namespace can

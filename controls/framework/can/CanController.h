#pragma once
// What the CAN controls' set-up shares: the controller's placeholders as their code files take
// them, the board's switch and LED register values, and the chip-select pin of a control
// placed anew.
#include <array>
#include <cstdint>
#include <string>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/DeviceFile.h"
#include "controls/framework/WidePort.h"

namespace can {

// The controller's values that the placeholders carry.
struct ControllerCode {
    std::wstring prefix;                   // %a, the instance's prefix
    bool useInternal = false;              // %b, the target's own CAN module
    std::array<std::wstring, 3> transmit;  // %c %d %e, the transmit buffers' define blocks
    std::wstring receive0, receive1;       // %f %g, the receive buffers' define blocks
    int cnf1 = 0, cnf2 = 0, cnf3 = 0;      // %h %i %j, the bit-timing registers
    int bfpctrl = 0, txrtsctrl = 0;        // %w %x, the board's LED and switch settings
};

// %a to %y: the controller's values, the board's fixed pins (%k to %t), the chip-select pin's
// bit (%u) and port letter (%v, "0" while unconnected) on the port width.
PlaceholderTable ControllerPlaceholders(const ControllerCode& code, const WidePort& wide, const QVPin& chipSelect,
                                        std::int16_t portBits);

// BFPCTRL of the LED setting ("0", "12", "15") and TXRTSCTRL of the switch setting ("7", "0");
// "" for any other setting.
std::wstring BfpctrlValue(int setting);
std::wstring TxrtsctrlValue(int setting);

// A control placed anew (its chip-select setting not the restored -2) puts its unconnected
// chip-select pin on the device file's SPI port at the setting's bit.
void PlaceChipSelect(QVPin& pin, const DeviceFile& device, std::int16_t chipSel);

}  // namespace can

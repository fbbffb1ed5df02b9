#include "programmer/transports/KtModeSections.h"

#include "programmer/engine/EVantrel.h"
#include "programmer/transports/TKtQLPCommsBase.h"

KtModeSection EnterModeSection(bool scheme, bool lowVoltage, int vddSwitching, const char* source) {
    static const char* const kVariants[2][3] = {{"13V", "VddVpp", "VppVdd"}, {"LVP", "LVPVddVpp", "LVPVppVdd"}};
    static const char* const kOrders[3] = {"No Vdd Switching", "Switch Vdd Before", "Switch Vdd After"};
    if (vddSwitching < 0 || vddSwitching > 2) throw EVantrel("Illegal value of <nVddSwitching>", source);
    return {std::string("EnterProgram") + (scheme ? "Scheme" : "Mode") + kVariants[lowVoltage][vddSwitching],
            std::string(lowVoltage ? " (LVP - " : " (13V - ") + kOrders[vddSwitching] + ")"};
}

KtModeSection LeaveModeSection(bool scheme, bool lowVoltage) {
    const char* variant = lowVoltage ? "LVP" : "13V";
    return {std::string("LeaveProgram") + (scheme ? "Scheme" : "Mode") + variant, std::string(" (") + variant + ")"};
}

bool CheckUsbCable(TKtQLPCommsBase& transport, std::string& reason) {
    try {
        if (transport.USBCommsOK()) return true;
        reason = "USB cable is not connected";
        return false;
    } catch (...) {
        reason = "General USB failure";
        return false;
    }
}

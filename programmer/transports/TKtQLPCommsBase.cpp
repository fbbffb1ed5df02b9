#include "programmer/transports/TKtQLPCommsBase.h"

bool IsValidCommand(int command) {
    return command >= 0 && command <= 0x1FF && CommandType(command) != KtCmdType::Illegal;
}

int CommandTypeFromSchemeCode(int code) {
    switch (code) {
        case 0:
            return KtCmdType::Cmd16F;
        case 1:
            return KtCmdType::Load16F;
        case 2:
            return KtCmdType::Read16F;
        case 3:
            return KtCmdType::Load18F;
        case 4:
            return KtCmdType::Read18F;
        case 9:
            return KtCmdType::Board;
        default:
            return -1;
    }
}

KtTransportChoice SelectTransport(bool useUSBProgrammer, TKtQLPCommsBase& usbNew, TKtQLPCommsBase& usbOld,
                                  TKtQLPCommsBase& lpt, int boardVersion) {
    if (!useUSBProgrammer) return {&lpt, boardVersion};
    int version = 3;
    std::string reason;
    if (usbOld.CheckCable(reason, false)) version = 4;
    if (usbNew.CheckCable(reason, false)) version = 5;
    return {version == 5 ? &usbNew : &usbOld, version};
}

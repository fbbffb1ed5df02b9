#pragma once
// The one transport the programming engine talks to the board through, and the 9-bit command
// word that all transports carry: bits 0-5 the chip's own command code (the low 4 bits for
// 18F chips), bits 6-8 the command type.
#include <cstdint>
#include <string>

namespace KtCmdType {
inline constexpr int Board = 0x000;    // a command of the board itself
inline constexpr int Cmd16F = 0x040;   // 16F command without data
inline constexpr int Read16F = 0x080;  // 16F read: the chip answers a 14-bit word
inline constexpr int Load16F = 0x0C0;  // 16F load: a 14-bit data word follows
inline constexpr int Pause = 0x100;    // programming pause: data = microseconds (0 means 10)
inline constexpr int Illegal = 0x140;
inline constexpr int Read18F = 0x180;  // 18F read: 4-bit code, 8-bit operand, 8-bit answer
inline constexpr int Load18F = 0x1C0;  // 18F write: 4-bit code, 16-bit operand
inline constexpr int Mask = 0x1C0;
}  // namespace KtCmdType

inline constexpr int CommandType(int command) {
    return command & KtCmdType::Mask;
}
// The chip's code: 4 bits for the 18F types, 6 bits otherwise.
inline constexpr int CommandCode(int command) {
    int type = CommandType(command);
    return (type == KtCmdType::Read18F || type == KtCmdType::Load18F) ? (command & 0x0F) : (command & 0x3F);
}
inline constexpr int MakeCommand(int type, int code) {
    return (type & KtCmdType::Mask) | (code & 0x3F);
}
// The pause of a 0x100 command in microseconds.
inline constexpr int PauseMicroseconds(int data) {
    return data == 0 ? 10 : (data & 0xFFFF);
}
// Whether a command word names a type a transport can send (9 bits, not the illegal type).
bool IsValidCommand(int command);

// Scheme keyword numbers of the command types (KtCmd16F 0 ... KtCmdVantrel 9); -1 for others.
int CommandTypeFromSchemeCode(int code);

class TKtQLPCommsBase {
public:
    TKtQLPCommsBase() = default;
    virtual ~TKtQLPCommsBase() = default;
    TKtQLPCommsBase(const TKtQLPCommsBase&) = delete;
    TKtQLPCommsBase& operator=(const TKtQLPCommsBase&) = delete;

    virtual bool CheckCable(std::string& reason, bool strict) = 0;
    virtual bool CheckBoard(std::string& reason) = 0;
    virtual void ClearProgramMode() = 0;
    virtual void SetProgramMode() = 0;
    virtual void SendCommand(int command, std::int16_t data) = 0;
    // The 16-bit answer, negative on failure.
    virtual int ReadCommand() = 0;
    virtual int MultiReadCommand(int values[8]) = 0;
    virtual bool ReadProgMem4(int words[4]) = 0;
    virtual bool ReadDataMem8(int bytes[8]) = 0;
    virtual int GetFirmwareVersion() = 0;
    virtual bool USBCommsOK() = 0;
};

// The engine's transport choice: with the USB programmer, board version 3 probes the older
// USB transport (4 when it answers) and then the newer one (5); version 5 uses the newer
// transport, any other the older one. Without USB the parallel port is used.
struct KtTransportChoice {
    TKtQLPCommsBase* transport;
    int boardVersion;
};
KtTransportChoice SelectTransport(bool useUSBProgrammer, TKtQLPCommsBase& usbNew, TKtQLPCommsBase& usbOld,
                                  TKtQLPCommsBase& lpt, int boardVersion);

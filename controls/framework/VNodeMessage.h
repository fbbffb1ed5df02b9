#pragma once
// The network message that network-capable controls and the host exchange (VNodeMsgWrite,
// GeneralMethod id 0). Little-endian throughout:
//   0-1 total length L; 2-3 offset p of the trailer; 4..p-1 payload; p protocol number;
//   p+1 1; p+2 0; p+3..p+5 bus rate (24-bit); p+6..L-1 the protocol's tail.
// Serial (protocol 6): payload the characters sent, tail the data bits and three 0 bytes
// (L = n + 14). CAN (protocol 2): payload identifier high and low byte, DLC and the DLC data
// bytes, bus rate the rate setting in its low byte, tail one 0 byte (L = DLC + 14).
#include <cstdint>
#include <optional>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "platform/types.h"

inline constexpr int kVNodeProtocolCan = 2;
inline constexpr int kVNodeProtocolSerial = 6;

class QV_FRAMEWORK_API VNodeMessage {
public:
    VNodeMessage() = default;
    explicit VNodeMessage(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

    static VNodeMessage MakeSerial(const std::vector<BYTE>& characters, std::uint32_t baudRate, BYTE dataBits);
    static VNodeMessage MakeCan(WORD identifier, const std::vector<BYTE>& data, BYTE rateSetting);

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    // Fields as stored (0 when the message is too short to hold them).
    WORD GetLength() const { return Word(0); }
    WORD GetTrailerOffset() const { return Word(2); }
    int GetProtocol() const;
    std::uint32_t GetBusRate() const;
    // Length and trailer agree: L equals the byte count, and the trailer with its tail fits.
    bool IsWellFormed() const;
    // A serial control's test: at least 15 bytes, p + 10 = L, protocol 6 and its own rate.
    bool AcceptsSerial(std::uint32_t baudRate) const;
    // A CAN control's test: p + 7 = L, protocol 2 and its own rate setting.
    bool AcceptsCan(BYTE rateSetting) const;
    // The payload bytes 4..p-1 of a well-formed message.
    std::vector<BYTE> Payload() const;

private:
    WORD Word(size_t at) const;
    std::vector<BYTE> m_bytes;
};

// GeneralMethod id 0's byte array: a 16-bit little-endian length, then the message.
QV_FRAMEWORK_API std::vector<BYTE> WrapFetchedMessage(const VNodeMessage& message);
// The message in such an array; none when the length is 0 or less (read as signed 16-bit)
// or more than the bytes that follow.
QV_FRAMEWORK_API std::optional<VNodeMessage> UnwrapFetchedMessage(const std::vector<BYTE>& bytes);

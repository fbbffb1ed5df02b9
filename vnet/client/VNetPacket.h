#pragma once
// Messages of any length in fixed 1076-byte packets: splitting, joining, the bus-message
// record of type 15 and the diagnostic line of a received packet.
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "vnet/model/VName.h"

class CSocketComm;

namespace vnet {

constexpr size_t kPacketSize = 1076;
constexpr size_t kChunkSize = 1023;
constexpr size_t kIdLength = 36;
constexpr size_t kOffType = 36, kOffIndex = 40, kOffCount = 44, kOffLength = 48, kOffChunk = 52;
constexpr size_t kBusHeaderSize = 532;
constexpr size_t kBusSenderUnits = 260;
// The longest message body the relay server passes on; a joiner takes no longer ones.
constexpr DWORD kMaxMessageLength = 1u << 20;

// Message types.
enum : LONG {
    msgListNets = 2,
    msgNetList = 3,
    msgCreate = 4,
    msgCreateReply = 5,
    msgJoin = 6,
    msgJoinReply = 7,
    msgLeave = 8,
    msgNetClosed = 9,
    msgNodeList = 10,
    msgInstanceJoined = 11,
    msgInstanceLeft = 12,
    msgDiagramRequest = 13,
    msgDiagram = 14,
    msgBus = 15,
    msgRunRequest = 16,
    msgRun = 18,
    msgPause = 19,
    msgStop = 20,
    msgNotice = 26,
    msgRunApproved = 27
};

using Packet = std::array<BYTE, kPacketSize>;

struct PacketFields {
    std::string id;  // the 36 id bytes
    LONG type = 0;
    DWORD index = 0;
    DWORD count = 0;
    DWORD length = 0;
};

// Packets for a body: 1 up to 1023 bytes, else length / 1023 + 1.
DWORD PacketCount(DWORD length);
PacketFields ReadPacketFields(const BYTE* packet);
// The id is 8-4-4-4-12 lower- or upper-case hexadecimal digits with hyphens.
bool IsGuidText(const BYTE* text, size_t length);
// A new message id: a random (version 4) GUID in lower case from a generator seeded once
// per thread, so that making one costs no system call.
std::string NewMessageId();
// The packets of one message, all with one new id.
std::vector<Packet> BuildPackets(LONG type, DWORD length, const BYTE* body);
// The same packets appended to a byte queue.
void AppendPackets(std::vector<BYTE>& out, LONG type, DWORD length, const BYTE* body);

std::uint32_t GetU32(const BYTE* p);
void PutU32(BYTE* p, std::uint32_t v);

// The received bus-message record, checked against the body it came in.
struct BusRecord {
    LONG number = 0;
    std::wstring sender;  // at most 259 characters
    LONG at = 0;
    LONG dataLength = -1;
    std::vector<BYTE> data;
};
// False when the body is shorter than the header or the data length is negative or runs
// past the body.
bool ParseBusRecord(const BYTE* body, size_t length, BusRecord& out);
// The record's bytes; false for a sender address of more than 259 units.
bool BuildBusRecord(LONG number, const std::wstring& sender, LONG at, const BYTE* data, DWORD dataLength,
                    std::vector<BYTE>& out);

// Text bodies: 8-bit Windows-1252 text without a terminator.
std::vector<BYTE> TextBody(const std::wstring& text);
std::wstring BodyText(const BYTE* body, size_t length);

// Joins the packets of messages. Incomplete messages are bounded in number and size, so a
// peer cannot make the table grow without end: the oldest goes first.
class PacketJoiner {
public:
    explicit PacketJoiner(size_t maxPending = 64, DWORD maxLength = kMaxMessageLength)
        : m_maxPending(maxPending), m_maxLength(maxLength) {}
    // The whole body when this packet completes its message. A completed message whose
    // packets hold fewer bytes than its length, or one longer than the limit, is dropped.
    std::optional<std::vector<BYTE>> Receive(const BYTE* packet, LONG& type, DWORD& length);
    size_t PendingCount() const { return m_pending.size(); }
    // Messages dropped for their length so far.
    size_t DroppedCount() const { return m_dropped; }

private:
    struct Pending {
        std::string id;
        std::vector<BYTE> chunks;
    };
    std::list<Pending> m_pending;
    size_t m_maxPending;
    DWORD m_maxLength;
    size_t m_dropped = 0;
};

}  // namespace vnet

// Splits a message into packets and writes them: 1076 per packet written, -1 per failed
// write; 0 when the connection is missing or closed.
int VNetSendPacket(CSocketComm* connection, LONG type, DWORD length, const BYTE* body);
int VNetSendBusMessage(CSocketComm* connection, LONG number, const VName& sender, LONG at, DWORD dataLength,
                       const BYTE* data);
// Files the packet in the program's table; the body when it completes a message.
std::optional<std::vector<BYTE>> VNetReceivePacket(const BYTE* packet, LONG& type, DWORD& length);
std::wstring FormatPacketLogLine(const BYTE* packet, const CSocketComm* connection);

/*
 * Turns a message into packets of a fixed size and back. A packet starts with a message id, has
 * little-endian fields for type, index, count and length, and ends with one chunk of the body; the
 * packets of a message share their id. VNetSendPacket builds the packets and writes them to a
 * connection under one time limit, while VNetReceivePacket takes one packet per call and returns
 * the body once the last has come. A bus message is such a body with a header of its own, made by
 * BuildBusRecord and read by ParseBusRecord.
 */
#include "vnet/client/VNetPacket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/text/Text.h"
#include "vnet/client/CSocketComm.h"

namespace vnet {

std::uint32_t GetU32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Lowest byte first, whatever the machine's own order: 1076 is 0x434 and is stored as 34 04 00 00.
void PutU32(BYTE* p, std::uint32_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// A larger length that is an exact multiple of the chunk size gets an extra packet with an empty
// chunk: 2 * kChunkSize gives 3, while 0 and kChunkSize give 1. PacketJoiner cuts the surplus off
// by the length field.
DWORD PacketCount(DWORD length) {
    return length <= kChunkSize ? 1 : length / kChunkSize + 1;
}

PacketFields ReadPacketFields(const BYTE* packet) {
    PacketFields f;
    f.id.assign(reinterpret_cast<const char*>(packet), kIdLength);
    f.type = static_cast<LONG>(GetU32(packet + kOffType));
    f.index = GetU32(packet + kOffIndex);
    f.count = GetU32(packet + kOffCount);
    f.length = GetU32(packet + kOffLength);
    return f;
}

bool IsGuidText(const BYTE* text, size_t length) {
    if (length != kIdLength) return false;
    for (size_t i = 0; i < kIdLength; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const BYTE c = text[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

namespace {
// xoshiro256**: fast, and seeded from the system's entropy once per thread.
struct IdGenerator {
    std::uint64_t s[4];
    IdGenerator() {
        std::random_device device;
        for (auto& word : s) word = (std::uint64_t(device()) << 32) ^ device();
        // From an all-zero state the generator would give nothing but zeros.
        if (!(s[0] | s[1] | s[2] | s[3])) s[0] = 1;
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

void WriteMessageId(BYTE* out) {
    thread_local IdGenerator generator;
    BYTE raw[16];
    const std::uint64_t a = generator.Next(), b = generator.Next();
    for (int i = 0; i < 8; ++i) {
        raw[i] = static_cast<BYTE>(a >> (8 * i));
        raw[8 + i] = static_cast<BYTE>(b >> (8 * i));
    }
    raw[6] = static_cast<BYTE>((raw[6] & 0x0F) | 0x40);  // version 4
    raw[8] = static_cast<BYTE>((raw[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char kHex[] = "0123456789abcdef";
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Before bytes 4, 6, 8 and 10 the text has reached positions 8, 13, 18 and 23, where
        // IsGuidText expects the hyphens. With 32 digits the id takes 36 bytes and has no
        // terminating zero.
        if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
        out[at++] = static_cast<BYTE>(kHex[raw[i] >> 4]);
        out[at++] = static_cast<BYTE>(kHex[raw[i] & 15]);
    }
}

void FillPacket(BYTE* out, const BYTE* id, LONG type, DWORD index, DWORD count, DWORD length, const BYTE* body) {
    std::memcpy(out, id, kIdLength);
    PutU32(out + kOffType, static_cast<std::uint32_t>(type));
    PutU32(out + kOffIndex, index);
    PutU32(out + kOffCount, count);
    PutU32(out + kOffLength, length);
    // index counts from 1, so packet 3 starts at 2 * kChunkSize. With a null body, or in the extra
    // packet of an exact multiple, n stays 0 and the chunk is all zeros.
    const size_t offset = static_cast<size_t>(index - 1) * kChunkSize;
    size_t n = 0;
    if (body && offset < length) {
        n = std::min<size_t>(length - offset, kChunkSize);
        std::memcpy(out + kOffChunk, body + offset, n);
    }
    std::memset(out + kOffChunk + n, 0, kPacketSize - kOffChunk - n);
}
}  // namespace

std::string NewMessageId() {
    BYTE id[kIdLength];
    WriteMessageId(id);
    return std::string(reinterpret_cast<const char*>(id), kIdLength);
}

std::vector<Packet> BuildPackets(LONG type, DWORD length, const BYTE* body) {
    const DWORD count = PacketCount(length);
    BYTE id[kIdLength];
    WriteMessageId(id);
    std::vector<Packet> packets(count);
    for (DWORD index = 1; index <= count; ++index)
        FillPacket(packets[index - 1].data(), id, type, index, count, length, body);
    return packets;
}

// Puts the packets end to end after what out already holds, under one new id. body must not point
// into out, because the resize can move its storage.
void AppendPackets(std::vector<BYTE>& out, LONG type, DWORD length, const BYTE* body) {
    const DWORD count = PacketCount(length);
    BYTE id[kIdLength];
    WriteMessageId(id);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(count) * kPacketSize);
    for (DWORD index = 1; index <= count; ++index)
        FillPacket(out.data() + at + (index - 1) * kPacketSize, id, type, index, count, length, body);
}

bool ParseBusRecord(const BYTE* body, size_t length, BusRecord& out) {
    if (!body || length < kBusHeaderSize) return false;
    const LONG dataLength = static_cast<LONG>(GetU32(body + 528));
    // The subtraction cannot wrap, since length was just found to cover the header. Bytes beyond
    // the data are ignored, and out is left untouched when the record is refused.
    if (dataLength < 0 || static_cast<size_t>(dataLength) > length - kBusHeaderSize) return false;
    out.number = static_cast<LONG>(GetU32(body));
    std::u16string units;
    // The last unit is the terminator whatever the peer put there.
    for (size_t i = 0; i + 1 < kBusSenderUnits; ++i) {
        const char16_t u = static_cast<char16_t>(body[4 + 2 * i] | (body[5 + 2 * i] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    out.sender = plat::FromUtf16(units);
    out.at = static_cast<LONG>(GetU32(body + 524));
    out.dataLength = dataLength;
    out.data.assign(body + kBusHeaderSize, body + kBusHeaderSize + dataLength);
    return true;
}

bool BuildBusRecord(LONG number, const std::wstring& sender, LONG at, const BYTE* data, DWORD dataLength,
                    std::vector<BYTE>& out) {
    const std::u16string units = plat::ToUtf16(sender);
    // A sender that does not fit is refused, not cut. One unit is kept for the terminator, which
    // the zero fill below supplies.
    if (units.size() > kBusSenderUnits - 1) return false;
    out.assign(kBusHeaderSize + dataLength, 0);
    PutU32(out.data(), static_cast<std::uint32_t>(number));
    for (size_t i = 0; i < units.size(); ++i) {
        out[4 + 2 * i] = static_cast<BYTE>(units[i]);
        out[5 + 2 * i] = static_cast<BYTE>(units[i] >> 8);
    }
    PutU32(out.data() + 524, static_cast<std::uint32_t>(at));
    PutU32(out.data() + 528, dataLength);
    if (data && dataLength) std::memcpy(out.data() + kBusHeaderSize, data, dataLength);
    return true;
}

std::vector<BYTE> TextBody(const std::wstring& text) {
    const std::string bytes = plat::ToCp1252(text);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::wstring BodyText(const BYTE* body, size_t length) {
    if (!body) return {};
    return plat::FromCp1252(std::string_view(reinterpret_cast<const char*>(body), length));
}

// Chunks are joined in the order of the calls, and the packet whose index equals its count
// completes the message. The packets of one message must therefore come in order, though other
// messages may come in between. type and length are set only when a body is returned.
std::optional<std::vector<BYTE>> PacketJoiner::Receive(const BYTE* packet, LONG& type, DWORD& length) {
    const PacketFields f = ReadPacketFields(packet);
    auto it = m_pending.begin();
    while (it != m_pending.end() && it->id != f.id) ++it;
    if (it == m_pending.end()) {
        // With the table full, the message begun longest ago is given up.
        if (m_pending.size() >= m_maxPending) m_pending.pop_front();
        m_pending.push_back(Pending{f.id, {}});
        it = std::prev(m_pending.end());
    }
    // Never gather more than the limit allows, whatever the packets announce.
    if (it->chunks.size() + kChunkSize <= static_cast<size_t>(m_maxLength) + kChunkSize)
        it->chunks.insert(it->chunks.end(), packet + kOffChunk, packet + kOffChunk + kChunkSize);
    if (f.index != f.count) return std::nullopt;
    std::vector<BYTE> chunks = std::move(it->chunks);
    m_pending.erase(it);
    // Refuses a message over the limit as well as one whose announced length exceeds what was
    // gathered.
    if (f.length > m_maxLength || f.length > chunks.size()) {
        ++m_dropped;
        return std::nullopt;
    }
    // Cuts the padding of the last chunk: a body of kChunkSize + 10 bytes has come as 2 *
    // kChunkSize bytes.
    chunks.resize(f.length);
    type = f.type;
    length = f.length;
    return chunks;
}

}  // namespace vnet

int VNetSendPacket(CSocketComm* connection, LONG type, DWORD length, const BYTE* body) {
    if (!connection || !connection->IsSocketOpen()) return 0;
    int total = 0;
    // One time limit for the whole message: the window thread never waits long on a server
    // that takes nothing (a write that fails breaks the connection, and the rest fail at once).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CSocketComm::kWriteLimitMs);
    for (const vnet::Packet& p : vnet::BuildPackets(type, length, body)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Past the deadline a write still gets 1 ms, so each packet is tried.
        const int limit = static_cast<int>(std::max<long long>(left, 1));
        // The total gains 1076 for a packet written whole and loses 1 for one that was not: three
        // packets of which the last fails give 2151.
        total += connection->WriteBytes(p.data(), p.size(), limit) == static_cast<int>(p.size()) ? 1076 : -1;
    }
    return total;
}

int VNetSendBusMessage(CSocketComm* connection, LONG number, const VName& sender, LONG at, DWORD dataLength,
                       const BYTE* data) {
    if (!sender.IsValid() || !sender.HasNode()) return 0;
    std::vector<BYTE> body;
    if (!vnet::BuildBusRecord(number, sender.ToString(), at, data, dataLength, body)) return 0;
    return VNetSendPacket(connection, vnet::msgBus, static_cast<DWORD>(body.size()), body.data());
}

std::optional<std::vector<BYTE>> VNetReceivePacket(const BYTE* packet, LONG& type, DWORD& length) {
    // One joiner serves the whole program, and Receive takes no lock, so calls must not overlap.
    static vnet::PacketJoiner joiner;
    return joiner.Receive(packet, type, length);
}

std::wstring FormatPacketLogLine(const BYTE* packet, const CSocketComm* connection) {
    const vnet::PacketFields f = vnet::ReadPacketFields(packet);
    // Stays zero without a connection or with a closed one, and the line then shows 0.0.0.0.
    SOCKADDR_V4 peer{};
    if (connection) connection->GetPeerAddress(peer);
    const auto* a = reinterpret_cast<const BYTE*>(&peer.sin_addr);
    // The chunk up to its first zero, never past the chunk.
    const char* chunk = reinterpret_cast<const char*>(packet + vnet::kOffChunk);
    const size_t textLength = strnlen(chunk, vnet::kChunkSize);
    const std::wstring from = plat::Format(L"%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return plat::Format(L"MSG: %d, FROM: %s, CURRENT: %u, TOTAL: %u, BODY: %s", f.type, from, f.index, f.count,
                        vnet::BodyText(reinterpret_cast<const BYTE*>(chunk), textLength));
}

#include "controls/framework/VNodeMessage.h"

namespace {

void PutWord(std::vector<BYTE>& out, size_t at, WORD v) {
    out[at] = static_cast<BYTE>(v);
    out[at + 1] = static_cast<BYTE>(v >> 8);
}

// The header, the payload and the trailer up to the bus rate.
std::vector<BYTE> Frame(const std::vector<BYTE>& payload, int protocol, std::uint32_t rate) {
    std::vector<BYTE> m(4, 0);
    m.insert(m.end(), payload.begin(), payload.end());
    PutWord(m, 2, static_cast<WORD>(m.size()));
    m.push_back(static_cast<BYTE>(protocol));
    m.push_back(1);
    m.push_back(0);
    for (int i = 0; i < 3; ++i) m.push_back(static_cast<BYTE>(rate >> (8 * i)));
    return m;
}

}  // namespace

VNodeMessage VNodeMessage::MakeSerial(const std::vector<BYTE>& characters, std::uint32_t baudRate, BYTE dataBits) {
    std::vector<BYTE> m = Frame(characters, kVNodeProtocolSerial, baudRate);
    m.push_back(dataBits);
    m.insert(m.end(), 3, 0);
    PutWord(m, 0, static_cast<WORD>(m.size()));
    return VNodeMessage(std::move(m));
}

VNodeMessage VNodeMessage::MakeCan(WORD identifier, const std::vector<BYTE>& data, BYTE rateSetting) {
    std::vector<BYTE> payload = {static_cast<BYTE>(identifier >> 8), static_cast<BYTE>(identifier),
                                 static_cast<BYTE>(data.size())};
    payload.insert(payload.end(), data.begin(), data.end());
    std::vector<BYTE> m = Frame(payload, kVNodeProtocolCan, rateSetting);
    m.push_back(0);
    PutWord(m, 0, static_cast<WORD>(m.size()));
    return VNodeMessage(std::move(m));
}

WORD VNodeMessage::Word(size_t at) const {
    if (m_bytes.size() < at + 2) return 0;
    return static_cast<WORD>(m_bytes[at] | (m_bytes[at + 1] << 8));
}

int VNodeMessage::GetProtocol() const {
    const size_t p = GetTrailerOffset();
    return p < m_bytes.size() ? m_bytes[p] : 0;
}

std::uint32_t VNodeMessage::GetBusRate() const {
    const size_t p = GetTrailerOffset();
    if (p + 6 > m_bytes.size()) return 0;
    return static_cast<std::uint32_t>(m_bytes[p + 3]) | (static_cast<std::uint32_t>(m_bytes[p + 4]) << 8) |
           (static_cast<std::uint32_t>(m_bytes[p + 5]) << 16);
}

bool VNodeMessage::IsWellFormed() const {
    const size_t length = GetLength(), p = GetTrailerOffset();
    return m_bytes.size() >= 4 && length == m_bytes.size() && p >= 4 && p + 6 <= length;
}

bool VNodeMessage::AcceptsSerial(std::uint32_t baudRate) const {
    return IsWellFormed() && m_bytes.size() >= 15 && GetTrailerOffset() + 10u == GetLength() &&
           GetProtocol() == kVNodeProtocolSerial && GetBusRate() == baudRate;
}

bool VNodeMessage::AcceptsCan(BYTE rateSetting) const {
    return IsWellFormed() && GetTrailerOffset() + 7u == GetLength() && GetProtocol() == kVNodeProtocolCan &&
           GetBusRate() == rateSetting;
}

std::vector<BYTE> VNodeMessage::Payload() const {
    if (!IsWellFormed()) return {};
    return std::vector<BYTE>(m_bytes.begin() + 4, m_bytes.begin() + GetTrailerOffset());
}

std::vector<BYTE> WrapFetchedMessage(const VNodeMessage& message) {
    const std::vector<BYTE>& m = message.Bytes();
    std::vector<BYTE> out = {static_cast<BYTE>(m.size()), static_cast<BYTE>(m.size() >> 8)};
    out.insert(out.end(), m.begin(), m.end());
    return out;
}

std::optional<VNodeMessage> UnwrapFetchedMessage(const std::vector<BYTE>& bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const std::int16_t length = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    if (length <= 0 || static_cast<size_t>(length) > bytes.size() - 2) return std::nullopt;
    return VNodeMessage(std::vector<BYTE>(bytes.begin() + 2, bytes.begin() + 2 + length));
}

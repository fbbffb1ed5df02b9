#pragma once
// The LIN slave's message table: the LinMessage text (the count, then eight triples of
// identifier, direction and byte count, all decimal and comma separated), the protected
// identifier of a 6-bit identifier and the #define block of a message in use.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace linslave {

struct LinMsgRecord {
    std::int16_t ID = 0;
    std::int16_t TxRx = 1;  // 0: the slave writes the message (TX); any other: it reads it (RX)
    std::int16_t ByteCount = 2;
};

struct LinMessageTable {
    std::wstring TotalMsg = L"1";        // the count field as it stood
    std::array<LinMsgRecord, 8> LinMsg;  // messages 1 to 8 at 0 to 7
};

// The text a new control holds: one message; message k has identifier k, RX, 2 bytes.
inline constexpr const wchar_t* kDefaultLinMessage = L"1,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2";

// The control's parse: at least 25 fields (more are ignored), each of the first 25 a number
// that rounds (halves to even) into 16 bits, the count a whole number from 0 to 8; nothing
// for any other text.
std::optional<LinMessageTable> SplitLinMessage(const std::wstring& text);
// The page's parse: each message field the number its text begins with (none gives 0),
// rounded into 16 bits (a number beyond fails with the overflow); the count kept as text.
LinMessageTable ReadLinMessage(const std::wstring& text);
// The count, then every message's identifier, direction and byte count, each followed by a
// comma.
std::wstring BuildLinMessage(int count, const LinMessageTable& table);

// The identifier with its parity bits: P0 = b0^b1^b2^b4 in bit 6, P1 = !(b1^b3^b4^b5) in bit
// 7, of bits 0 to 5 of the value.
struct ProtectedId {
    int p0, p1, pid;
};
ProtectedId CalcProtectedId(int id);
// "0x" and two upper-case hexadecimal digits at least.
std::wstring Hex2(int value);
// The four #define lines of message n (1 to 8), each ended by a line feed.
std::wstring MessageBlock(int n, const LinMsgRecord& message);

}  // namespace linslave

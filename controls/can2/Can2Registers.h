#pragma once
// The Extended CAN control's register settings and the C defines made of them: three transmit
// buffers with standard or extended identifiers, two receive buffers in eight receive modes
// with their masks and six filters, the bit timing and the board's pin functions. Identifiers
// are kept as an 11-bit standard part and an 18-bit extension; register names and bytes follow
// the MCP2510.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace can2 {

struct TxSettings {
    std::int16_t ctrl = 0, sid = 0, dlc = 0;
    std::int32_t eid = 0;
    bool extended = false;
    std::array<std::int16_t, 8> db{};
};

struct Settings {
    std::int16_t chipSel = 6, interrupt = 0, intMask = 1;
    std::int16_t cnf1 = 9, cnf2 = 144, cnf3 = 2, bfpctrl = 1, txrtsctrl = 1;
    std::array<TxSettings, 3> tx{};
    std::array<std::int16_t, 2> rxCtrl{1, 1};
    std::int16_t rxb0Roll = 1;
    std::array<bool, 6> filterEnabled{true, true, true, true, true, true};
    std::array<std::int16_t, 6> filterSid{697, 2047, 704, 2047, 2047, 2047};
    std::array<std::int32_t, 6> filterEid{};
    std::array<std::int16_t, 2> maskSid{2047, 2047};
    std::array<std::int32_t, 2> maskEid{262143, 262143};
    std::int16_t busRate = 3, samplePoint = 1, sjw = 0, overrideVal = 0;
    bool useHex = true, useSuggested = true, hasInternal = false, useInternal = false;
};

// A new control's transmit buffer n, and what a bag without its keys loads.
TxSettings NewTransmitBuffer(int n);
TxSettings MissingTransmitBuffer(int n);

inline constexpr long kFullIdFactor = 262144;
inline constexpr long kMaxExtension = 262143;
inline constexpr long kMaxFullId = 536870911;

// The register bytes of a standard part s and an extension e.
inline int Hi(int s) {
    return (s & 0x7F8) / 8;
}
inline int Lo(int s) {
    return (s & 7) * 32;
}
inline int X(long e) {
    return static_cast<int>((e & 0x30000) / 65536);
}
inline int E8(long e) {
    return static_cast<int>((e & 0xFF00) / 256);
}
inline int E0(long e) {
    return static_cast<int>(e & 0xFF);
}
// The full 29-bit identifier and its parts.
inline long FullId(long sid, long eid) {
    return static_cast<std::int32_t>(sid * kFullIdFactor + eid);
}
inline std::int16_t SidOf(long full) {
    return static_cast<std::int16_t>((full & 0x1FFC0000) / kFullIdFactor);
}
inline std::int32_t EidOf(long full) {
    return static_cast<std::int32_t>(full & 0x3FFFF);
}

// The value as a 16-bit number in upper-case hexadecimal ("0", "E0", "FFFF" for -1).
std::wstring Hex(long value);

// A filter's SIDL byte in a receive mode, and a receive buffer's control byte (roll-over 0
// adds the roll-over bit).
int GetFilterSIDL(int mode, int sid, long eid, bool enabled);
int GetRXBCTRL(int mode, int rollover);

// The define blocks, each line ending in a line feed.
std::wstring TransmitBlock(const Settings& s, int n);
std::wstring ReceiveBlock0(const Settings& s);
std::wstring ReceiveBlock1(const Settings& s);

// A transmit buffer's frame as the details dialog shows it: a heading line and a bit line.
struct FrameLines {
    std::wstring heading, bits;
};
// n characters "0" and "1" in 32-bit arithmetic: 2^n or more gives n ones, a negative value n zeros.
std::wstring BitString(long value, int n);
FrameLines FrameLayout(bool extended, int sid, long eid, int dlc, const std::array<std::int16_t, 8>& data);

// What one filter of a receive buffer lets through: the bit pattern ("1", "0", "x" where the
// mask is clear; 29 bits extended, 11 standard) and the accepted identifiers in ascending
// order, at most 101 and then "...etc...".
struct Acceptance {
    std::wstring pattern;
    std::vector<std::wstring> ids;
};
Acceptance Accepted(long mask, long filter, bool extended, bool hex);

}  // namespace can2

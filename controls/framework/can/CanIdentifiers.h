#pragma once
// An 11-bit standard identifier and its two register bytes, and the identifiers that pass an
// acceptance filter under a mask.
#include <string>
#include <vector>

namespace can {

inline constexpr int kMaxStandardId = 2047;

// Bits 10..3 of the identifier.
inline int Sidh(int sid) {
    return (sid & 0x7F8) / 8;
}
// Bits 2..0 moved to bits 7..5.
inline int Sidl(int sid) {
    return (sid & 7) * 32;
}
// The identifier of the two register bytes.
inline int IdOfRegisters(int sidh, int sidl) {
    return sidh * 8 + (sidl & 0xE0) / 32;
}
// The identifier equals the filter in every bit the mask sets (of the low 11).
inline bool Passes(int id, int filter, int mask) {
    return ((id ^ filter) & mask & 0x7FF) == 0;
}

// Every identifier 0..2047 that passes, ascending.
std::vector<int> AcceptedIdentifiers(int filter, int mask);

// A details dialog's list of one filter: the accepted identifiers in the notation, or the one
// entry "Filter disabled".
std::vector<std::wstring> FilterList(int filter, int mask, bool enabled, bool hex);

}  // namespace can

#pragma once
// Expected archive bytes, written out by hand: the Unicode string form of a short ASCII
// text and a little-endian 32-bit integer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

inline void Str(std::vector<BYTE>& out, const std::string& text) {
    out.insert(out.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())});
    for (char c : text) out.insert(out.end(), {static_cast<BYTE>(c), 0});
}

inline void I32(std::vector<BYTE>& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

#pragma once
// A standard CAN frame as a line of bits under a line of column headings (a fixed-pitch
// font keeps each column under its heading).
#include <array>
#include <string>

namespace can {

// n characters "0" and "1", most significant first, in 16-bit arithmetic: 2^n or more gives
// n ones, a negative value n zeros.
std::wstring BitString(int value, int n);

struct FrameLines {
    std::wstring heading, bits;
};
// The frame of the identifier, data length and data bytes (at most eight shown).
FrameLines FrameLayout(int sid, int dlc, const std::array<int, 8>& data);
// Heading, CR LF, bits.
std::wstring FrameText(int sid, int dlc, const std::array<int, 8>& data);

}  // namespace can

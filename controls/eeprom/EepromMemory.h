#pragma once
// The simulated EEPROM: the contents the read and write macros reach, how a cell and an
// address are written in hexadecimal, how an edit's text becomes a cell's value, and the
// cell width of a chip's product family.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace eeprom {

// The most cells the control simulates; the grid shows this many rows at once.
inline constexpr int kMaxCells = 4096;
inline constexpr int kRows = 8;

class Memory {
public:
    // Cells 0 to 4095 each a pseudo-random whole number from 0 to 254 drawn from the seed;
    // cell 4096 is 0.
    void Fill(std::uint32_t seed);
    // Address 0 to 4096; any other reads 0 and is not written.
    LONG At(int address) const;
    void Set(int address, LONG value);
    static bool Holds(int address) { return address >= 0 && address <= kMaxCells; }

private:
    std::array<LONG, kMaxCells + 1> m_cells{};
};

// A seed from the clock: every new instance starts with other contents.
std::uint32_t ClockSeed();

// An address in hexadecimal: at least two upper-case digits ("0A", "FF", "100").
std::wstring MyHex(int value);
// A cell in hexadecimal: an 8-bit cell as its low byte in two digits ("2C" for 300), a 16-bit
// cell in four ("000A", "0FFF", "FFFF"). The value itself is left alone.
std::wstring MyHexLong(LONG value, int cellBits);
// Hexadecimal digits (1 to 8; 1 to 4 for the 16-bit form) as a number; none for any other text.
std::optional<LONG> HexToLong(std::wstring_view text);
std::optional<std::int16_t> HexToInt(std::wstring_view text);
// A whole number as the controls' language converts it (a fraction rounded); none for a text
// that is no number or does not fit 32 bits.
std::optional<LONG> DecimalToLong(std::wstring_view text);
// The value an edit puts into a cell: the text read in the view's base and found within
// 0 to 255 (8-bit cells) or 65535 (16-bit); none when it is refused.
std::optional<LONG> EditedValue(std::wstring_view text, bool hex, int cellBits);
// The cell width of [Device] QuorvaneProduct: 8 for "PIC" and "AVR", 16 for "PIC24",
// "dsPIC30" and "dsPIC33" (exactly), 0 (unchanged) for any other text.
int FamilyCellBits(const std::wstring& family);

}  // namespace eeprom

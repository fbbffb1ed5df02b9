#pragma once
// Scheme entries: keywords (letter case ignored) or integers, stored as one byte.
#include <cstdint>
#include <string_view>

enum class SchemeTable {
    Board,  // the board's mode schemes: KtCmd16F (0) ... KtCmdEndOfScheme (10)
    Chip,   // chip schemes: the board's keywords plus the delays and direct board codes
};

// The keyword's code, else the text read as an integer ("0x" hexadecimal), low 8 bits.
// A text that is neither raises vcl::EConvertError.
std::uint8_t SchemeCodeFromText(std::string_view text, SchemeTable table);

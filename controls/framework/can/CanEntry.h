#pragma once
// A number typed on a CAN page and its display: decimal, or "0x" and upper-case hexadecimal.
#include <cstdint>
#include <optional>
#include <string>

namespace can {

// The entry's value when it is a number from 0 to limit. In hexadecimal "0" and "0x" are 0 and
// any other text loses its first two characters (the prefix) before the hexadecimal digits; a
// decimal fraction is compared unrounded, then rounded to the even neighbour of a half.
std::optional<std::int16_t> CheckValue(const std::wstring& text, int limit, bool hex);

// The same check for the 32-bit fields of the extended-identifier pages: hexadecimal digits
// read unsigned (0x8000 is 32768), the value rounded to a 32-bit number.
std::optional<std::int32_t> CheckLong(const std::wstring& text, long limit, bool hex);

// "0x7FF" or "2047".
std::wstring ShowNumber(long value, bool hex);

}  // namespace can

#pragma once
// The Zigbee control's value texts: fixed-width hexadecimal, and the device name as the
// inside of a C string literal.
#include <cstdint>
#include <string>

namespace zigbee {

// The value in upper-case hexadecimal (a negative one as its eight digits of two's
// complement), padded with "0" to width digits; wider digits show
// "Error: <value> creates too long a string: <digits>" and are given unpadded.
std::wstring GetFixedWidthHex(std::int32_t value, std::int16_t width);

// The name's characters for a C string literal, one byte each: printable ASCII as it is but
// for backslash, double quote, question mark and percent sign, which like every other
// character up to 255 are written as three-digit octal escapes; characters beyond 255 as
// typed. No placeholder can be found in the result.
std::wstring NameLiteral(const std::wstring& name);

}  // namespace zigbee

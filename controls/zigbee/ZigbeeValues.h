#pragma once
// The Zigbee control's value texts: fixed-width hexadecimal.
#include <cstdint>
#include <string>

namespace zigbee {

// The value in upper-case hexadecimal (a negative one as its eight digits of two's
// complement), padded with "0" to width digits; wider digits show
// "Error: <value> creates too long a string: <digits>" and are given unpadded.
std::wstring GetFixedWidthHex(std::int32_t value, std::int16_t width);

}  // namespace zigbee

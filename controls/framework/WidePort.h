#pragma once
// Ports of 8, 16 or 32 bits: the host numbers a pin's port by 8-bit port (0, 1, ...) or gives
// a wide port directly as 65536 + w. Results and intermediate values keep the controls'
// 16-bit and 32-bit integer ranges: outside them the call fails with an overflow
// (ComError CTL_E_OVERFLOW), a port width below 8 with a division by zero.
#include <cstdint>

#include "controls/framework/FrameworkApi.h"

class QV_FRAMEWORK_API WidePort {
public:
    std::int16_t GetWidePortVal(std::int32_t iBytePortVal, std::int16_t iBitsPerPort) const;
    std::int16_t GetWidePortPin(std::int16_t iPinVal, std::int32_t iBytePortVal, std::int16_t iBitsPerPort) const;
    // iValue shifted left by iShiftCount as a 32-bit two's-complement number (bits past bit
    // 31 are lost; 1 by 31 is -2147483648, by 32 is 0).
    std::int32_t BitShiftLeft32(std::int16_t iValue, std::int16_t iShiftCount) const;
    // 65535 minus the value: the complement within 16 bits, whatever the name says.
    std::int32_t BitInvert32(std::int32_t iValue) const;
};

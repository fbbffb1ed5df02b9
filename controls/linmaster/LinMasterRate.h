#pragma once
// The LIN master's delay statements for a bit rate: half a bit time, and the 13 bit times of
// the break, as calls of delay_10us and delay_ms.
#include <cstdint>
#include <string>

namespace linmaster {

struct RateDelays {
    std::wstring halfBit;  // "delay_10us(5);"
    std::wstring brk;      // "delay_ms(1);delay_10us(35);"
};

// The statements for rate bits per second (1 and above); a rate below 16 leaves half a bit
// beyond 16 bits and fails with the overflow (ComError CTL_E_OVERFLOW), as does a rate of 0
// or below (CTL_E_ILLEGALFUNCTIONCALL).
RateDelays DelaysFor(std::int32_t rate);

}  // namespace linmaster

/*
 * Writes the delay statements from the time of 13 bits, in microseconds. At 9600 that is 1354, so
 * the break becomes delay_ms(1);delay_10us(35); and half a bit, 52, becomes delay_10us(5);.
 */
#include "controls/linmaster/LinMasterRate.h"

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"

namespace linmaster {

RateDelays DelaysFor(std::int32_t rate) {
    if (rate <= 0) plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
    const double t = 13000000.0 / rate;  // 13 bits in microseconds
    RateDelays d;
    if (t / 1000 >= 1) {
        const std::int32_t n = vb::CLng(t);
        d.brk = L"delay_ms(" + std::to_wstring(n / 1000) + L");delay_10us(" +
                std::to_wstring(vb::CInt((n % 1000) / 10.0)) + L");";
    } else {
        // Rates above 13000 come here: 19200 gives 677 microseconds, rounded to 68 steps of 10.
        const std::int16_t n = vb::CInt(t);
        d.brk = L"delay_10us(" + std::to_wstring(vb::CInt(n / 10.0)) + L");";
    }
    const std::int16_t h = vb::CInt(t / 26);
    d.halfBit = L"delay_10us(" + std::to_wstring(vb::CInt(h / 10.0)) + L");";
    return d;
}

}  // namespace linmaster

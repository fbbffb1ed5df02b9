#include "controls/framework/WidePort.h"

#include <limits>

#include "platform/com/ComError.h"

namespace {

template <typename T>
T Fit(std::int64_t v) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) plat::ComIssueError(CTL_E_OVERFLOW);
    return static_cast<T>(v);
}

std::int64_t Divide(std::int64_t a, std::int64_t b) {
    if (b == 0) plat::ComIssueError(CTL_E_DIVISIONBYZERO);
    return a / b;  // truncates toward zero
}

bool IsWidePort(std::int32_t port) {
    return port / 65536 == 1;
}

constexpr std::int64_t kBit30 = 1073741824;

}  // namespace

std::int16_t WidePort::GetWidePortVal(std::int32_t iBytePortVal, std::int16_t iBitsPerPort) const {
    if (IsWidePort(iBytePortVal)) return Fit<std::int16_t>(static_cast<std::int64_t>(iBytePortVal) - 65536);
    return Fit<std::int16_t>(Divide(iBytePortVal, iBitsPerPort / 8));
}

std::int16_t WidePort::GetWidePortPin(std::int16_t iPinVal, std::int32_t iBytePortVal,
                                      std::int16_t iBitsPerPort) const {
    if (IsWidePort(iBytePortVal)) return iPinVal;
    const std::int32_t bytes8 = Fit<std::int32_t>(static_cast<std::int64_t>(iBytePortVal) * 8);
    const std::int16_t bit = Fit<std::int16_t>(static_cast<std::int64_t>(bytes8) + iPinVal);
    if (iBitsPerPort == 0) plat::ComIssueError(CTL_E_DIVISIONBYZERO);
    return Fit<std::int16_t>(bit % iBitsPerPort);
}

std::int32_t WidePort::BitShiftLeft32(std::int16_t iValue, std::int16_t iShiftCount) const {
    if (iShiftCount <= 0) return iValue;
    std::int64_t v = iValue;
    // The first count - 1 doublings drop bit 30 first, so the value stays within 32 bits.
    for (int i = 1; i < iShiftCount; ++i) {
        if (v >= kBit30) v -= kBit30;
        v = Fit<std::int32_t>(v * 2);
    }
    // The last doubling carries bit 30 into the sign bit.
    if (v < kBit30) return Fit<std::int32_t>(v * 2);
    return Fit<std::int32_t>((v / 2 - kBit30) * 4);
}

std::int32_t WidePort::BitInvert32(std::int32_t iValue) const {
    return Fit<std::int32_t>(65535 - static_cast<std::int64_t>(iValue));
}

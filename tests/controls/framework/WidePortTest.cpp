// Wide-port numbers and the 32-bit bit operations of the controls.
#include <gtest/gtest.h>

#include <functional>

#include "controls/framework/WidePort.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ComFailure.h"

namespace {

using fwtest::Failure;

TEST(WidePortTest, PortsAndBits) {
    const WidePort w;
    struct Row {
        std::int32_t port;
        std::int16_t pin, bits;
        std::int16_t widePort, widePin;
    };
    const Row rows[] = {
        {5, 3, 16, 2, 11},        {5, 3, 8, 5, 3}, {5, 3, 32, 1, 11}, {65536 + 3, 6, 8, 3, 6},
        {65536 + 3, 6, 32, 3, 6}, {0, 7, 8, 0, 7}, {7, 0, 8, 7, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(w.GetWidePortVal(r.port, r.bits), r.widePort) << r.port << "/" << r.bits;
        EXPECT_EQ(w.GetWidePortPin(r.pin, r.port, r.bits), r.widePin) << r.port << "/" << r.bits;
    }
    // 131072 is not a wide port: 131072 / 1 does not fit 16 bits.
    EXPECT_EQ(Failure([&] { w.GetWidePortVal(131072, 8); }), CTL_E_OVERFLOW);
    EXPECT_EQ(Failure([&] { w.GetWidePortVal(131072, 32); }), CTL_E_OVERFLOW);
    EXPECT_EQ(Failure([&] { w.GetWidePortPin(0, 5000, 8); }), CTL_E_OVERFLOW);  // 40000 as 16-bit
    EXPECT_EQ(Failure([&] { w.GetWidePortVal(5, 4); }), CTL_E_DIVISIONBYZERO);
    EXPECT_EQ(Failure([&] { w.GetWidePortPin(1, 5, 0); }), CTL_E_DIVISIONBYZERO);
}

TEST(WidePortTest, ShiftAndInvert) {
    const WidePort w;
    struct Row {
        std::int16_t value, count;
        std::int32_t result;
    };
    const Row rows[] = {
        {1, 0, 1},
        {1, 1, 2},
        {1, 30, 1073741824},
        {1, 31, -2147483647 - 1},
        {1, 32, 0},
        {1, 40, 0},
        {3, 30, -1073741824},
        {0x7FFF, 17, -131072},
        {5, -3, 5},
        {0x00FF, 24, -16777216},
    };
    for (const Row& r : rows) EXPECT_EQ(w.BitShiftLeft32(r.value, r.count), r.result) << r.value << "<<" << r.count;
    EXPECT_EQ(w.BitInvert32(0), 65535);
    EXPECT_EQ(w.BitInvert32(0x00F0), 0xFF0F);
    EXPECT_EQ(w.BitInvert32(65535), 0);
    EXPECT_EQ(Failure([&] { w.BitInvert32(-2147483647 - 1); }), CTL_E_OVERFLOW);
    // A negative value doubles past the 32-bit range.
    EXPECT_EQ(Failure([&] { w.BitShiftLeft32(-1, 33); }), CTL_E_OVERFLOW);
}

}  // namespace

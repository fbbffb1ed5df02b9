// The placeholder values the controls form alike: port letter, bit number and DORN pair.
#include <gtest/gtest.h>

#include "controls/framework/PlaceholderValues.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ComFailure.h"

namespace {

using fwtest::Failure;

TEST(PlaceholderValues, PortLettersAndBitNumbers) {
    const WidePort w;
    EXPECT_EQ(placeholders::PortLetter(w, 0, 8), L"a");
    EXPECT_EQ(placeholders::PortLetter(w, 3, 16), L"b");
    EXPECT_EQ(placeholders::PortLetter(w, 65536 + 158, 8), std::wstring(1, wchar_t(255)));
    // Beyond the 8-bit character set the letter cannot be made.
    EXPECT_EQ(Failure([&] { placeholders::PortLetter(w, 65536 + 159, 8); }), CTL_E_ILLEGALFUNCTIONCALL);
    // An unconnected pin's bit: the remainder keeps the sign of the dividend.
    EXPECT_EQ(placeholders::BitNumber(w, -1, -1, 8), L"-1");
    EXPECT_EQ(placeholders::BitNumber(w, -1, -1, 16), L"-9");
    EXPECT_EQ(placeholders::BitNumber(w, -1, -1, 32), L"-9");
    EXPECT_EQ(Failure([&] { placeholders::BitNumber(w, -1, -1, 0); }), CTL_E_DIVISIONBYZERO);
    EXPECT_EQ(Failure([&] { placeholders::BitNumber(w, 40000, 0, 8); }), CTL_E_OVERFLOW);
}

TEST(PlaceholderValues, TheDornPair) {
    const WidePort w;
    struct Row {
        LONG port;
        std::int16_t bits;
        bool dorn;
        std::wstring high, low;
    };
    const Row rows[] = {
        {2, 8, false, L"dummy", L"dummy"},  {2, 8, true, L"0", L"2"},
        {3, 16, true, L"0", L"1"},          {65536 + 513, 8, true, L"2", L"1"},
        {-1, 8, false, L"dummy", L"dummy"}, {-1, 8, true, L"dummy\r\n#error \"Bus not wired\"\r\n", L"dummy"},
    };
    for (const Row& r : rows) {
        const placeholders::DornPair pair = placeholders::Dorn(w, r.port, r.bits, r.dorn, L"Bus not wired");
        EXPECT_EQ(pair.high, r.high) << r.port;
        EXPECT_EQ(pair.low, r.low) << r.port;
    }
}

}  // namespace

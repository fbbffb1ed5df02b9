// The controls' run-time conversions: rounding, the 16- and 32-bit ranges, Val, Str$,
// Format$ and the coercion of property values arriving by name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "tests/controls/framework/ComFailure.h"

namespace {

using fwtest::Failure;

TEST(VbRuntimeTest, RoundingGoesHalfToEvenWhileIntFloorsAndFixTruncates) {
    struct Row {
        double x, n, floor, fix;
    };
    const Row rows[] = {
        {0.5, 0, 0, 0},     {1.5, 2, 1, 1},     {2.5, 2, 2, 2},    {3.5, 4, 3, 3},    {-0.5, 0, -1, 0},
        {-1.5, -2, -2, -1}, {-2.5, -2, -3, -2}, {2.4999, 2, 2, 2}, {2.5001, 3, 2, 2}, {-7.2, -7, -8, -7},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(vb::RoundHalfEven(r.x), r.n) << r.x;
        EXPECT_EQ(vb::Int(r.x), r.floor) << r.x;
        EXPECT_EQ(vb::Fix(r.x), r.fix) << r.x;
    }
    EXPECT_EQ(vb::CInt(32767.4), 32767);
    EXPECT_EQ(vb::CInt(-32768.5), -32768);  // the tie goes to the even -32768
    EXPECT_EQ(vb::CLng(2147483647.49), 2147483647);
}

TEST(VbRuntimeTest, ConversionsOutsideTheirRangeOverflow) {
    const struct {
        const char* what;
        std::function<void()> call;
        HRESULT expected;
    } rows[] = {
        {"CInt 32767.5", [] { vb::CInt(32767.5); }, CTL_E_OVERFLOW},
        {"CInt -32769", [] { vb::CInt(-32769.0); }, CTL_E_OVERFLOW},
        {"CInt 40000 text", [] { vb::CInt(L"40000"); }, CTL_E_OVERFLOW},
        {"CLng 2^31", [] { vb::CLng(2147483648.0); }, CTL_E_OVERFLOW},
        {"CLng NaN", [] { vb::CLng(std::nan("")); }, CTL_E_OVERFLOW},
        {"CInt of a word", [] { vb::CInt(L"abc"); }, CTL_E_TYPEMISMATCH},
        {"CInt of nothing", [] { vb::CInt(L""); }, CTL_E_TYPEMISMATCH},
        {"CDbl of 1e", [] { vb::CDbl(L"1e"); }, CTL_E_TYPEMISMATCH},
        {"\\ by zero", [] { vb::IntDivide(5, 0.4); }, CTL_E_DIVISIONBYZERO},
        {"Mod by zero", [] { vb::Mod(5, 0); }, CTL_E_DIVISIONBYZERO},
        {"CInt 12.5 text", [] { EXPECT_EQ(vb::CInt(L" 12.5 "), 12); }, S_OK},
        {"CInt True", [] { EXPECT_EQ(vb::CInt(L"True"), -1); }, S_OK},
        {"CLng &HFFFF", [] { EXPECT_EQ(vb::CLng(L"&HFFFF"), -1); }, S_OK},
        {"CLng &H10000", [] { EXPECT_EQ(vb::CLng(L"&H10000"), 65536); }, S_OK},
        {"\\ truncates", [] { EXPECT_EQ(vb::IntDivide(-7, 2), -3); }, S_OK},
        {"\\ rounds its operands", [] { EXPECT_EQ(vb::IntDivide(7.5, 2.5), 4); }, S_OK},
        {"Mod keeps the sign", [] { EXPECT_EQ(vb::Mod(-7, 3), -1); }, S_OK},
        {"CInt &O8: 8 is no octal digit", [] { vb::CInt(L"&O8"); }, CTL_E_TYPEMISMATCH},
        {"CInt &O7", [] { EXPECT_EQ(vb::CInt(L"&O7"), 7); }, S_OK},
        {"CInt &HG", [] { vb::CInt(L"&HG"); }, CTL_E_TYPEMISMATCH},
    };
    for (const auto& r : rows) EXPECT_EQ(Failure(r.call), r.expected) << r.what;
}

TEST(VbRuntimeTest, ValReadsTheNumberAtTheStart) {
    const struct {
        const wchar_t* text;
        double value;
    } rows[] = {
        {L"12.7", 12.7}, {L"  1 2 3", 123}, {L"12abc", 12},  {L"abc", 0},     {L"", 0},
        {L"-5", -5},     {L"- 5", -5},      {L"1.2.3", 1.2}, {L"1e3", 1000},  {L"2D2", 200},
        {L"1e", 1},      {L"1e+", 1},       {L".5", 0.5},    {L"&HFF", 255},  {L"&HFFFF", -1},
        {L"&O17", 15},   {L"&H1G", 1},      {L"&", 0},       {L"+", 0},       {L"40\t0", 400},
        {L"1,000", 1},   {L"&O8", 0},       {L"&O78", 7},    {L"&O777", 511}, {L"&H7FFF", 32767},
    };
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_DOUBLE_EQ(vb::Val(rows[i].text), rows[i].value) << "row " << i;
    EXPECT_TRUE(vb::IsNumeric(L" 12.5 "));
    EXPECT_TRUE(vb::IsNumeric(L"-1e3"));
    EXPECT_FALSE(vb::IsNumeric(L"12a"));
    EXPECT_FALSE(vb::IsNumeric(L""));
    EXPECT_FALSE(vb::IsNumeric(L"."));
}

TEST(VbRuntimeTest, StrAndCStrWriteNumbersAsTheLanguageDoes) {
    const struct {
        double x;
        const wchar_t *str, *cstr;
    } rows[] = {
        {5, L" 5", L"5"},
        {-5, L"-5", L"-5"},
        {0, L" 0", L"0"},
        {0.5, L" .5", L"0.5"},
        {-0.25, L"-.25", L"-0.25"},
        {2.5, L" 2.5", L"2.5"},
        {1.0 / 3, L" .333333333333333", L"0.333333333333333"},
        {1e15, L" 1E+15", L"1E+15"},
        {123456789012345, L" 123456789012345", L"123456789012345"},
        {1.5e-20, L" 1.5E-20", L"1.5E-20"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(vb::Str(r.x), r.str) << r.x;
        EXPECT_EQ(vb::CStr(r.x), r.cstr) << r.x;
    }
    EXPECT_EQ(vb::CStrSingle(2.1f), L"2.1");
}

TEST(VbRuntimeTest, FormatFollowsItsPlaceholders) {
    const struct {
        double x;
        const wchar_t *format, *text;
    } rows[] = {
        {2.5, L"0", L"3"},
        {3.5, L"0", L"4"},
        {-2.5, L"0", L"-3"},
        {1.005, L"0.00", L"1.01"},
        {0.5, L"#.00", L".50"},
        {0.5, L"0.00", L"0.50"},
        {5, L"00", L"05"},
        {1234567.891, L"#,##0.00", L"1,234,567.89"},
        {0.256, L"0%", L"26%"},
        {1.5, L"0.##", L"1.5"},
        {1, L"0.##", L"1."},
        {12, L"\\v0", L"v12"},
        {7, L"\"x=\"0", L"x=7"},
        {-3, L"0;(0)", L"(3)"},
        {0, L"0;(0);\"zero\"", L"zero"},
        {5, L"Fixed", L"5.00"},
        {1234.5, L"Standard", L"1,234.50"},
        {0.1234, L"Percent", L"12.34%"},
        {2.5, L"", L"2.5"},
        {1e-9, L"0.00", L"0.00"},
        {-0.001, L"0.00", L"0.00"},
        {999.996, L"0.00", L"1000.00"},
        {12345, L"Scientific", L"1.23E+04"},
        {123, L"#,##0", L"123"},
        {0, L"#,##0", L"0"},
        {1234, L"#,##0", L"1,234"},
        {-123456, L"#,##0", L"-123,456"},
        {123456, L"#,##0", L"123,456"},
        {12, L"#,###", L"12"},
    };
    for (const auto& r : rows) EXPECT_EQ(vb::Format(r.x, r.format), r.text) << r.x;
}

TEST(VbRuntimeTest, PropertyValuesAreCoercedWithTheRunTimeErrors) {
    using plat::ComVariant;
    EXPECT_EQ(vb::IntegerOf(ComVariant::String(L"12.5")), 12);
    EXPECT_EQ(vb::IntegerOf(ComVariant::Double(13.5)), 14);
    EXPECT_EQ(vb::IntegerOf(ComVariant::Bool(true)), -1);
    EXPECT_EQ(vb::LongOf(ComVariant::String(L"70000")), 70000);
    EXPECT_TRUE(vb::BooleanOf(ComVariant::String(L"true")));
    EXPECT_FALSE(vb::BooleanOf(ComVariant::Short(0)));
    EXPECT_EQ(vb::StringOf(ComVariant::Long(42)), L"42");
    EXPECT_DOUBLE_EQ(vb::DoubleOf(ComVariant::String(L"2.25")), 2.25);
    EXPECT_EQ(Failure([] { vb::IntegerOf(ComVariant::Long(40000)); }), CTL_E_OVERFLOW);
    EXPECT_EQ(Failure([] { vb::IntegerOf(ComVariant::String(L"forty")); }), CTL_E_TYPEMISMATCH);
    EXPECT_EQ(Failure([] { vb::BooleanOf(ComVariant::String(L"maybe")); }), CTL_E_TYPEMISMATCH);
}

}  // namespace

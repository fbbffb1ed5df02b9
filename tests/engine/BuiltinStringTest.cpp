// String built-ins in simulation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/BuiltinFixture.h"

using namespace machinetest;

namespace {

KTE_Var T(const std::wstring& text) {
    return Held(KTE_Var(0, text));
}

KTE_Var I(std::int32_t v) {
    return Held(KTE_Var::FromInt32(0, v));
}

// A string variable of a declared size holding a shorter text.
KTE_Var Sized(const std::wstring& text, std::uint32_t size) {
    // With a size beyond the text's length, a built-in that went by the declared size instead of
    // the ending zero would give a wrong result.
    KTE_Var v(0, KTE_TYPE_CHAR);
    v.AddDimension(size);
    v.SetStringChars(text);
    return Held(v);
}

}  // namespace

TEST(KTE_BuiltinString, TextResults) {
    // Counts past the end are cut and negative ones give an empty text. Mid$ counts its start from
    // 0 and treats a negative start as 0 without shortening the count, so -2 with 2 gives "he".
    // NumberToHex$ pads to 2, 4 or 8 digits, whichever first holds the value: 255 takes two, 300
    // four and 65536 eight. Negative numbers appear as their 32 bits.
    struct Case {
        const wchar_t* name;
        std::vector<KTE_Var> args;
        std::wstring expect;
    } cases[] = {
        {L"Left$", {T(L"hello"), I(2)}, L"he"},
        {L"Left$", {T(L"hello"), I(9)}, L"hello"},
        {L"Left$", {T(L"hello"), I(-1)}, L""},
        {L"Left$", {Sized(L"abc", 20), I(10)}, L"abc"},
        {L"Right$", {T(L"hello"), I(3)}, L"llo"},
        {L"Right$", {T(L"hello"), I(9)}, L"hello"},
        {L"Right$", {T(L"hello"), I(0)}, L""},
        {L"Mid$", {T(L"hello"), I(1), I(3)}, L"ell"},
        {L"Mid$", {T(L"hello"), I(4), I(10)}, L"o"},
        {L"Mid$", {T(L"hello"), I(7), I(1)}, L""},
        {L"Mid$", {T(L"hello"), I(-2), I(2)}, L"he"},
        {L"Mid$", {T(L"hello"), I(1), I(-2)}, L""},
        {L"Mid$", {T(L"hello"), I(2), I(2147483647)}, L"llo"},  // clipped, never an overflow
        {L"ToString$", {I(-42)}, L"-42"},
        {L"ToString$", {I(-2147483647 - 1)}, L"-2147483648"},
        {L"ToUpper$", {T(L"abc xyZ \u00e9")}, L"ABC XYZ \u00c9"},
        {L"ToLower$", {T(L"ABC xyZ \u00c9")}, L"abc xyz \u00e9"},
        {L"FloatToString$", {Held(KTE_Var::FromFloat(0, 3.14159265f))}, L"3.141593"},
        {L"FloatToString$", {Held(KTE_Var::FromFloat(0, -0.5f))}, L"-0.500000"},
        {L"FloatToString$", {I(7)}, L"7.000000"},
        {L"NumberToHex$", {I(10)}, L"0x0a"},
        {L"NumberToHex$", {I(300)}, L"0x012c"},
        {L"NumberToHex$", {I(70000)}, L"0x00011170"},
        {L"NumberToHex$", {I(-1)}, L"0xffffffff"},
        {L"NumberToHex$", {I(255)}, L"0xff"},
        {L"NumberToHex$", {I(65536)}, L"0x00010000"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTE_Var out = Call(c.name, c.args);
        EXPECT_EQ(out.GetType(), KTE_TYPE_CHAR);
        EXPECT_EQ(out.GetId(), 0);
        // Fatal, because the size check at the end needs a first dimension.
        ASSERT_EQ(out.GetDimCount(), 1u);
        EXPECT_EQ(out.GetString(), c.expect);
        // Exactly as long as the text needs, with its zero.
        EXPECT_EQ(out.GetDimSize(0), c.expect.size() + 1);
    }
}

TEST(KTE_BuiltinString, NumberResults) {
    // The emoji lies outside the 16-bit range and takes two units, which with the "a" makes 3.
    // StringToInt$ skips leading blanks and tabs, accepts either sign and stops at the first
    // character that is no digit; without digits it gives 0.
    struct Case {
        const wchar_t* name;
        std::vector<KTE_Var> args;
        std::int64_t expect;
    } cases[] = {
        {L"Length$", {Sized(L"abc", 20)}, 3}, {L"Length$", {T(L"")}, 0},
        {L"Length$", {T(L"a\U0001F600")}, 3},  // counted in UTF-16 units
        {L"StringToInt$", {T(L" 12ab")}, 12}, {L"StringToInt$", {T(L"x")}, 0},
        {L"StringToInt$", {T(L"-7")}, -7},    {L"StringToInt$", {T(L"\t+9 1")}, 9},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTE_Var out = Call(c.name, c.args);
        EXPECT_EQ(out.GetType(), KTE_TYPE_S32);
        EXPECT_EQ(out.GetInt64(), c.expect);
    }
}

TEST(KTE_BuiltinString, CharacterAt) {
    // Index 3 is the ending zero and 19 the last cell of the 20. An index before the text gives
    // the zero character too, not an error.
    struct Case {
        std::int32_t index;
        char16_t expect;
    } cases[] = {{0, u'a'}, {1, u'b'}, {2, u'c'}, {3, 0}, {-1, 0}, {19, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        KTE_Var out = Call(L"Char$", {Sized(L"abc", 20), I(c.index)});
        EXPECT_EQ(out.GetType(), KTE_TYPE_CHAR);
        // A single character is a scalar, not a text of length one.
        EXPECT_EQ(out.GetDimCount(), 0u);
        EXPECT_EQ(out.GetUInt64(), c.expect);
    }
}

TEST(KTE_BuiltinString, Compare) {
    // The tests rely on the sign of the result alone, not on its size.
    auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
    KTE_Var zero = Constant(KTE_Var(0, KTE_TYPE_LITERAL, KTE_Value(std::int32_t{0})));
    KTE_Var one = Constant(KTE_Var(0, KTE_TYPE_LITERAL, KTE_Value(std::int32_t{1})));
    KTE_Value high;
    // The low 32 bits of this value are all zero, so a check narrowed to 32 bits would compare
    // with case.
    high.u = 1ull << 40;  // every bit of the case argument counts
    KTE_Var highBit = Held(KTE_Var(0, 0x440, high));
    // With case, lower-case letters sort after upper-case ones, so "abc" comes after "ABC". A text
    // that is the beginning of another comes before it.
    struct Case {
        std::wstring a, b;
        KTE_Var ignoreCase;
        int expect;
    } cases[] = {
        {L"abc", L"ABC", one, 0},  {L"abc", L"ABC", zero, 1}, {L"abc", L"abd", zero, -1},   {L"ab", L"abc", zero, -1},
        {L"abc", L"abc", zero, 0}, {L"ABD", L"abc", one, 1},  {L"abc", L"ABC", highBit, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.a + L" " + c.b);
        KTE_Var out = Call(L"Compare$", {T(c.a), T(c.b), c.ignoreCase});
        EXPECT_EQ(out.GetType(), KTE_TYPE_S32);
        EXPECT_EQ(sign(out.GetInt64()), c.expect);
    }
}

TEST(KTE_BuiltinString, StringToFloat) {
    // Leading blanks are skipped and reading stops at the first character that cannot belong to
    // the number; a text without one gives 0.
    struct Case {
        std::wstring text;
        float expect;
    } cases[] = {{L"2.5e1", 25.0f}, {L"  -1.5x", -1.5f}, {L"abc", 0.0f}, {L"0.1", 0.1f}, {L"1e300", 3.4028235e38f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KTE_Var out = Call(L"StringToFloat$", {T(c.text)});
        EXPECT_EQ(out.GetType(), KTE_TYPE_FLOAT);
        // The value is too large for a float, so infinity is expected here and the number in the
        // table is not compared.
        if (c.text == L"1e300")
            EXPECT_TRUE(std::isinf(out.GetFloat()));
        else
            EXPECT_EQ(out.GetFloat(), c.expect);
    }
}

TEST(KTE_BuiltinString, ArgumentShapes) {
    // A scalar where a text is wanted, and a signed byte array that is no text.
    KTE_Var signedBytes(0, KTE_TYPE_S8);
    signedBytes.AddDimension(4);
    // The second number tells the two refusals apart: 33292 for an argument without dimensions,
    // 33293 for an array whose elements are not characters.
    EXPECT_EQ(ErrorOf([] { Call(L"Length$", {I(3)}); }), std::make_pair(11, 33292));
    EXPECT_EQ(ErrorOf([&] { Call(L"Length$", {Held(signedBytes)}); }), std::make_pair(11, 33293));
    // An unsigned byte array is a text.
    KTE_Var bytes(0, KTE_TYPE_U8);
    bytes.AddDimension(4);
    bytes.SetStringChars(L"hi");
    EXPECT_EQ(Call(L"Length$", {Held(bytes)}).GetInt64(), 2);
    // One row of a two-dimensional character array.
    KTE_Var rows(0, KTE_TYPE_CHAR);
    rows.AddDimension(2);
    rows.AddDimension(3);
    // The text runs on across the rows: the first holds "abc" and the second "de" with the ending
    // zero.
    rows.SetStringChars(L"abcde");
    KTE_VarRef second(&rows);
    // One subscript on two dimensions leaves the row's own dimension, so the reference still
    // counts as a text.
    second.Subscript(1);
    // A named variable, because the reference takes its address and it must live until the call
    // returns.
    KTE_Var two = I(2);
    EXPECT_EQ(Call(L"Left$", std::vector<KTE_VarRef>{second, KTE_VarRef(&two)}).GetString(), L"de");
}

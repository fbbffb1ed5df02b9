/*
 * Pins the text helpers to exact results: conversions between wide strings and UTF-8, UTF-16 and
 * code page 1252, then case mapping, searching, splitting, number parsing and printf-style
 * formatting. The tests share no state and can run in any order. Damaged or out-of-range input is
 * expected to give a defined value, such as a replacement character, an empty string or a limit.
 */
#include <gtest/gtest.h>

#include "platform/text/Text.h"

using namespace plat;

TEST(Text, Utf8RoundTripAndReplacement) {
    const std::wstring text = L"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    // Stray continuation, overlong form, truncated sequence, encoded surrogate.
    EXPECT_EQ(FromUtf8("\x80z"), L"\uFFFDz");
    // Each rejected byte gets its own replacement, so the two bytes C0 AF give two and the three
    // bytes of ED A0 80 give three.
    EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xE2\x82"), L"\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    // Valid exactly when FromUtf8 needs no replacement.
    EXPECT_TRUE(IsValidUtf8(ToUtf8(text)));
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));  // the replacement character itself
    // F4 90 80 80 would decode to 0x110000, one past the last code point, and FF occurs nowhere in
    // UTF-8.
    for (const char* bad : {"\x80z", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "a\xF4\x90\x80\x80", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Text, Utf16SurrogatesAndBadUnits) {
    const std::wstring text = L"x\U0001F600";
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(ToUtf16(text), (std::u16string{u'x', 0xD83D, 0xDE00}));
    EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
    EXPECT_EQ(FromUtf16(std::u16string{0xD83D, u'a'}), L"\uFFFDa");
    EXPECT_EQ(FromUtf16(std::u16string{0xDE00}), L"\uFFFD");
    EXPECT_EQ(Utf16Length(text), 3u);
    const auto bytes = ToUtf16LEBytes(L"A\u20ac");
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x41, 0, 0xAC, 0x20}));
    EXPECT_EQ(FromUtf16LEBytes(bytes.data(), bytes.size()), L"A\u20ac");
}

TEST(Text, Cp1252) {
    EXPECT_EQ(FromCp1252("\x80\xE9\x81"), L"\u20ac\u00e9\u0081");
    // A character the code page lacks becomes a question mark.
    EXPECT_EQ(ToCp1252(L"\u20ac\u00e9\u4e2d"), "\x80\xE9?");
}

TEST(Text, CaseAndCompare) {
    EXPECT_EQ(MakeUpper(L"abc\u00e9\u0101\u03b1\u0430"), L"ABC\u00c9\u0100\u0391\u0410");
    EXPECT_EQ(MakeLower(L"ABC\u00c9\u0100"), L"abc\u00e9\u0101");
    EXPECT_EQ(CompareNoCase(L"Hello", L"hELLO"), 0);
    EXPECT_LT(CompareNoCase(L"abc", L"ABD"), 0);
    EXPECT_GT(CompareNoCase(L"abcd", L"ABC"), 0);
    EXPECT_TRUE(EqualsNoCase(L"Port", L"PORT"));
}

TEST(Text, StringOperations) {
    EXPECT_EQ(Trim(L" \t x y \r\n"), L"x y");
    EXPECT_EQ(Trim(L"\"q\"", L"\""), L"q");
    EXPECT_EQ(Mid(L"abcdef", 2, 2), L"cd");
    // A count past the end is cut to what is left, and a start past the end gives an empty string.
    EXPECT_EQ(Mid(L"abcdef", 4, 10), L"ef");
    EXPECT_EQ(Mid(L"abc", 7), L"");
    EXPECT_EQ(Left(L"abc", 5), L"abc");
    EXPECT_EQ(Right(L"abc", 2), L"bc");
    EXPECT_EQ(Find(L"abcabc", L"ca"), 2);
    EXPECT_EQ(Find(L"abcabc", L'c', 3), 5);
    EXPECT_EQ(FindNoCase(L"xxPORTA", L"porta"), 2);
    EXPECT_EQ(ReverseFind(L"a/b/c", L'/'), 3);
    std::wstring s = L"a.b.c";
    EXPECT_EQ(Replace(s, L".", L"::"), 2);
    EXPECT_EQ(s, L"a::b::c");
    // The position carries the scan between calls and turns negative once no token is left, so the
    // loop tests it before using the string. Tokenize skips empty fields; Split keeps them.
    int pos = 0;
    std::vector<std::wstring> tokens;
    for (std::wstring t = Tokenize(L",a,,b", L",", pos); pos >= 0; t = Tokenize(L",a,,b", L",", pos))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(Split(L"a,,b", L','), (std::vector<std::wstring>{L"a", L"", L"b"}));
}

TEST(Text, Numbers) {
    EXPECT_EQ(ToInt(L"  -5xyz"), -5);
    EXPECT_EQ(ToInt(L"+12"), 12);
    EXPECT_EQ(ToInt(L"abc"), 0);
    EXPECT_EQ(ToInt(L"99999999999"), INT32_MAX);
    EXPECT_EQ(ToInt64(L"-9223372036854775808"), INT64_MIN);
    // Base 0 takes the base from the prefix: 0x means 16, and a leading 0 means 8, so 017 is 8 + 7
    // = 15.
    EXPECT_EQ(ToInt64Base(L"0x1F", 0), 31);
    EXPECT_EQ(ToInt64Base(L"017", 0), 15);
    EXPECT_DOUBLE_EQ(ToDouble(L" 3.25e1z"), 32.5);
    EXPECT_DOUBLE_EQ(ToDouble(L"-.5"), -0.5);
    EXPECT_EQ(ToDouble(L"x"), 0.0);
}

TEST(Text, FormatTable) {
    struct Case {
        std::wstring got, want;
    };
    // A 64-bit -1 under %x keeps only its low 32 bits, and a %s with no argument left prints
    // nothing.
    const Case cases[] = {
        {Format(L"%d|%5d|%-4d|%04X", 42, -7, 3, 0xAB), L"42|   -7|3   |00AB"},
        {Format(L"%s=%S", L"wide", "narrow"), L"wide=narrow"},
        {Format(L"%.2x %.*x", 5, 4, 0x1f), L"05 001f"},
        {Format(L"%.6f", 1.5), L"1.500000"},
        {Format(L"%c, 0x%x", L'A', 255), L"A, 0xff"},
        {Format(L"%I64d %lld %u", static_cast<long long>(1) << 40, -1LL, -1), L"1099511627776 -1 4294967295"},
        {Format(L"%x", -1LL), L"ffffffff"},
        {Format(L"100%% %-5s|%5.2s|", L"ab", L"xyz"), L"100% ab   |   xy|"},
        {Format(L"%d %s", 1), L"1 "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

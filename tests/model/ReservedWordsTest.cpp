// Reserved words of the expression language and the model's text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/KTE_Exception.h"
#include "engine/KTE_TextUtil.h"
#include "model/BVReservedWords.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

TEST(ReservedWords, ListsInTheirFixedOrder) {
    const BVReservedWords& words = BVReservedWords::Get();
    EXPECT_EQ(&words, &BVReservedWords::Get());
    const std::vector<std::wstring>& numeric = words.NumericWords();
    ASSERT_EQ(numeric.size(), 45u);
    EXPECT_EQ(plat::Join(std::vector<std::wstring>(numeric.begin(), numeric.begin() + 6), L","),
              L"MOD,AND,XOR,OR,NOT,SIN");
    EXPECT_EQ(numeric[14], L"ATAN2");
    EXPECT_EQ(numeric[28], L"ISNAN");
    EXPECT_EQ(numeric[38], L"FLOAT_LE");
    EXPECT_EQ(numeric.back(), L"INT2FLOAT");
    const std::vector<std::wstring>& strings = words.StringFunctions();
    EXPECT_EQ(plat::Join(strings, L","),
              L"Left$,Right$,Mid$,Length$,Char$,ToString$,ToUpper$,ToLower$,Compare$,FloatToString$,"
              L"NumberToHex$,StringToInt$,StringToFloat$");
    // Numeric words are all capitals, so an upper-cased name compares directly.
    for (const std::wstring& word : numeric) EXPECT_EQ(plat::MakeUpper(word), word);
}

TEST(ReservedWords, ListContains) {
    struct Case {
        const wchar_t* item;
        const wchar_t* list;
        bool result;
    };
    const Case cases[] = {
        {L"b", L"a,b,c", true}, {L"a", L"a,b,c", true}, {L"c", L"a,b,c", true},
        {L"b", L"a, b", false},  // pieces are not trimmed
        {L" b", L"a, b", true}, {L"B", L"a,b", false},  {L"", L"a,,b", true},
        {L"", L"", true},       {L"a", L"", false},     {L"ab", L"a,b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListContains(c.item, c.list), c.result) << plat::ToUtf8(c.item) << " in " << plat::ToUtf8(c.list);

    KTE_SetTextLoader([](std::uint32_t number) { return number == 900 ? std::wstring(L"x,y") : std::wstring(); });
    EXPECT_TRUE(ListContains(L"y", 900u));
    EXPECT_FALSE(ListContains(L"z", 900u));
    KTE_SetTextLoader(nullptr);
}

TEST(ReservedWords, SplitString) {
    struct Case {
        const wchar_t* text;
        const wchar_t* delimiters;
        const wchar_t* joined;  // tokens joined by "|"
    };
    const Case cases[] = {
        {L"a,,b", L",", L"a|b"}, {L",a,b,", L",", L"a|b"}, {L"a b;c", L" ;", L"a|b|c"},
        {L";;;", L";", L""},     {L"", L",", L""},         {L"abc", L"", L"abc"},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> array = {L"old"};
        SplitString(c.text, c.delimiters, array);
        EXPECT_EQ(plat::Join(array, L"|"), c.joined) << plat::ToUtf8(c.text);
    }
}

TEST(ReservedWords, WildcardMatch) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool result;
    };
    const Case cases[] = {
        {L"*.c", L"main.c", true},
        {L"*.c", L"main.cpp", false},
        {L"?", L"", false},
        {L"?", L"x", true},
        {L"", L"", true},
        {L"", L"x", false},
        {L"*", L"", true},
        {L"**", L"abc", true},
        {L"a*b*c", L"aXbYbZc", true},
        {L"a*b*c", L"aXbYbZ", false},
        {L"*a*", L"bab", true},
        {L"M*.c", L"m.c", false},  // case-sensitive
        {L"?.?", L"a.b", true},
        {L"a?c", L"ac", false},
        {L"*ab", L"aab", true},
        {L"PIC16F*", L"PIC16F877A", true},
        {L"PIC16F*", L"PIC18F452", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.result)
            << plat::ToUtf8(c.pattern) << " ~ " << plat::ToUtf8(c.text);
    // Many stars against a long text that never matches end quickly.
    EXPECT_FALSE(WildcardMatch(L"*a*a*a*a*a*a*a*b", std::wstring(5000, L'a')));
}

TEST(ReservedWords, MatchWildcardList) {
    EXPECT_TRUE(MatchWildcardList(L"*.h|*.c", L"x.c"));
    EXPECT_TRUE(MatchWildcardList(L"*.h|*.c", L"x.h"));
    EXPECT_FALSE(MatchWildcardList(L"*.h|*.c", L"x.cpp"));
    EXPECT_TRUE(MatchWildcardList(L"a|", L""));  // an empty piece matches an empty text
    EXPECT_FALSE(MatchWildcardList(L"a|", L"b"));
    EXPECT_TRUE(MatchWildcardList(L"", L""));
    EXPECT_FALSE(MatchWildcardList(L"", L"x"));
}

TEST(ReservedWords, ParseHexText) {
    struct Case {
        const wchar_t* text;
        bool ok;
        std::uint32_t value;
    };
    const Case cases[] = {
        {L"1FF", true, 511},
        {L"1ff", true, 511},
        {L"123456789", true, 0x23456789},
        {L"FFFFFFFF", true, 0xFFFFFFFF},
        {L"G0000000FFFFFFFF", true, 0xFFFFFFFF},  // only the last 8 characters count
        {L"", true, 0},
        {L"12G", false, 77},
        {L" 12", false, 77},
        {L"0x12", false, 77},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 77;
        EXPECT_EQ(ParseHexText(c.text, value), c.ok) << plat::ToUtf8(c.text);
        EXPECT_EQ(value, c.value) << plat::ToUtf8(c.text);
    }
}

TEST(ReservedWords, CountLineBreaks) {
    const std::wstring text = L"a\nb\r\nc\n\n";
    EXPECT_EQ(CountLineBreaks(text, 0, static_cast<int>(text.size())), 4);
    EXPECT_EQ(CountLineBreaks(text, 0, 1), 0);
    EXPECT_EQ(CountLineBreaks(text, 0, 2), 1);
    EXPECT_EQ(CountLineBreaks(text, 2, 5), 1);
    EXPECT_EQ(CountLineBreaks(text, 5, 5), 0);
    EXPECT_EQ(CountLineBreaks(text, 6, 2), 0);
    EXPECT_EQ(CountLineBreaks(text, -10, 1000), 4);  // clamped to the text
}

TEST(ReservedWords, ExpandLeadingTabs) {
    struct Case {
        const wchar_t* text;
        int maxTabs;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"\t\t\tx", 2, L"    \tx"},
        {L"\tx\n\t\ty\r\n\t", 1, L"  x\n  \ty\r\n  "},
        {L"a\tb\n\tc", 5, L"a\tb\n  c"},  // only leading tabs
        {L"\n\n\tx", 1, L"\n\n  x"},
        {L"\t\r\r\n\tx", 3, L"  \r\r\n  x"},
        {L"\tx", 0, L"\tx"},
        {L"", 2, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandLeadingTabs(c.text, c.maxTabs, L"  "), c.result) << plat::ToUtf8(c.text);
}

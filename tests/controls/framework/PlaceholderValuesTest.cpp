// The placeholder values the controls form alike: port letter, bit number and DORN pair; the
// placeholder passes, which write a value standing in a C string or character literal as the
// literal's text and put it in as it is anywhere else.
#include <gtest/gtest.h>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/PlaceholderValues.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"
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

// The value of a user who leaves the literal: in a literal it stays the literal's text.
TEST(PlaceholderValues, AValueInALiteralIsItsTextAndElsewhereAsItIs) {
    const std::wstring v = L"x\"; ISR(_VECTOR(5)) { PORTB = 0XAA; } char Q[] = \"end\\";
    const std::wstring e = L"x\\\"; ISR(_VECTOR(5)) { PORTB = 0XAA; } char Q[] = \\\"end\\\\";
    const struct {
        std::wstring text, expected;
    } rows[] = {
        {L"char s[] = \"%a\";", L"char s[] = \"" + e + L"\";"},
        {L"c = '%a';", L"c = '" + e + L"';"},
        {L"\"(%a)\" %a", L"\"(" + e + L")\" " + v},
        {L"%a", v},
        {L"// \"%a\"\n\"%a\"", L"// \"" + v + L"\"\n\"" + e + L"\""},
        {L"/* \" */ \"%a\" /* %a */", L"/* \" */ \"" + e + L"\" /* " + v + L" */"},
        // An escaped quote does not end the literal; an escaped backslash does not hide the quote.
        {L"\"\\\"%a\" %a", L"\"\\\"" + e + L"\" " + v},
        {L"\"\\\\\" %a", L"\"\\\\\" " + v},
        {L"'\"' %a \"'\" %a", L"'\"' " + v + L" \"'\" " + v},
        // A line end ends a literal left open; a backslash before it carries a comment on.
        {L"\"open\n%a", L"\"open\n" + v},
        {L"// note \\\r\n\"%a\"", L"// note \\\r\n\"" + v + L"\""},
        {L"\"a\\\r\n%a\"", L"\"a\\\r\n" + e + L"\""},
    };
    const PlaceholderTable table{{L"%a", v}};
    for (const auto& r : rows) {
        EXPECT_EQ(placeholders::ReplaceOnce(r.text, table), r.expected) << plat::ToUtf8(r.text);
        EXPECT_EQ(ReplacePlaceholders(r.text, table), r.expected) << plat::ToUtf8(r.text);
    }
    // Placeholder by placeholder, a later one stands where the earlier values left it: here in a
    // literal that an earlier value formed.
    EXPECT_EQ(ReplacePlaceholders(L"%a", {{L"%a", L"\"%b\""}, {L"%b", L"q\""}}), L"\"q\\\"\"");
}

TEST(PlaceholderValues, TheTextOfALiteral) {
    const struct {
        std::wstring value, text;
    } rows[] = {
        {L"plain 09 +=%", L"plain 09 +=%"},
        {L"\\ \" ' ?", L"\\\\ \\\" \\' \\?"},
        {L"??=", L"\\?\\?="},
        {L"a\r\nb\n", L"a\\r\\nb\\n"},
        {L"\t", L"\t"},
        {std::wstring(L"\x01"
                      L"7\x1b\x7f",
                      4),
         L"\\0017\\033\\177"},
        {std::wstring(1, L'\0'), L"\\000"},
        {L"\u00e9\u00ff", L"\u00e9\u00ff"},
        {L"\u20ac", L"?"},
    };
    for (const auto& r : rows) EXPECT_EQ(placeholders::CLiteralText(r.value), r.text) << plat::ToUtf8(r.value);
}

}  // namespace

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

namespace {

TEST(BitAndCLiteral, BitPositionsAndMasks) {
    struct BitCase {
        std::int32_t n;
        int lowest, highest;
    };
    const BitCase cases[] = {
        {12, 2, 3}, {1, 0, 0}, {0, -1, -1}, {-1, -1, -1}, {INT_MIN, -1, -1}, {INT_MAX, 0, 30}, {0x40000000, 30, 30},
    };
    for (const BitCase& c : cases) {
        EXPECT_EQ(LowestSetBit(c.n), c.lowest) << c.n;
        EXPECT_EQ(HighestSetBit(c.n), c.highest) << c.n;
    }
    EXPECT_EQ(BitMask(0), 1u);
    EXPECT_EQ(BitMask(31), 0x80000000u);
    EXPECT_EQ(BitMask(32), 1u);
    EXPECT_EQ(BitMask(33), 2u);
}

TEST(BitAndCLiteral, UnquoteCLiteral) {
    struct Case {
        const wchar_t* literal;
        bool ok;
        std::wstring out;
    };
    const Case cases[] = {
        {L"\"\"", true, L""},
        {L"''", true, L""},
        {L"\"a\\nb\"", true, L"a\nb"},
        {L"\"\\a\\b\\f\\n\\r\\t\\v\"", true, L"\a\b\f\n\r\t\v"},
        {L"\"\\\"\\'\\?\\\\\"", true, L"\"'?\\"},
        {L"\"\\x41\"", true, L"A"},
        {L"\"\\x4a\\X41\"", false, L"J"},  // an upper-case X is no escape
        {L"\"\\x412\"", true, L"A2"},      // exactly two digits are read
        {L"\"\\x4\"", false, L""},
        {L"\"\\x4g\"", false, L""},
        {L"\"\\101\"", true, L"A"},
        {L"\"\\777\"", true, std::wstring(1, wchar_t(511))},
        {L"\"\\12\"", false, L""},  // two octal digits only
        {L"\"\\0\"", false, L""},
        {L"\"ok\\128\"", false, L"ok"},
        {L"'\"'", false, L""},
        {L"'''", true, L"'"},
        {L"\"it's\"", true, L"it's"},
        {L"\"ab\"cd\"", false, L"ab"},
        {L"\"\\\"", false, L""},  // the only inner character is a backslash
        {L"\"\\q\"", false, L""},
        {L"\"abc'", false, L""},
        {L"\"", false, L""},
        {L"abc", false, L""},
        {L"\"\u20ac\"", true, L"\u20ac"},
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        EXPECT_EQ(UnquoteCLiteral(c.literal, out), c.ok) << c.literal;
        EXPECT_EQ(out, c.out) << c.literal;
    }
}

TEST(BitAndCLiteral, EscapeCCharAndEscapeCString) {
    struct CharCase {
        wchar_t c;
        const wchar_t* text;
    };
    const CharCase chars[] = {
        {0, L"\\x00"}, {7, L"\\a"},  {8, L"\\b"},     {9, L"\\t"},     {10, L"\\n"},         {11, L"\\v"},
        {12, L"\\f"},  {13, L"\\r"}, {27, L"\\x1b"},  {L'"', L"\\\""}, {L'\'', L"\\'"},      {L'\\', L"\\\\"},
        {L'?', L"?"},  {L'a', L"a"}, {127, L"\\x7f"}, {200, L"\\xc8"}, {0x20ac, L"\\x20ac"},
    };
    for (const CharCase& c : chars) EXPECT_EQ(EscapeCChar(c.c), c.text) << int(c.c);

    struct StringCase {
        std::wstring text;
        bool skipEnds;
        const wchar_t* literal;
    };
    const StringCase strings[] = {
        {L"", false, L"\"\""},
        {L"a\"b'c\\d?", false, L"\"a\\\"b\\'c\\\\d?\""},
        {L"line\r\n\t", false, L"\"line\\r\\n\\t\""},
        // A code escape must not take in a following hexadecimal digit.
        {L"\x01"
         L"a",
         false, L"\"\\001a\""},
        {L"\xc8"
         L"9",
         false, L"\"\\3109\""},
        {std::wstring(1, L'\0') + L"0", false, L"\"\\0000\""},
        // C strings hold bytes: a code above 255 keeps its low 8 bits.
        {L"\u20ac", false, L"\"\\254\""},
        {L"[x]", true, L"\"x\""},
        {L"x", true, L"\"\""},
        {L"", true, L"\"\""},
    };
    for (const StringCase& c : strings) EXPECT_EQ(EscapeCString(c.text, c.skipEnds), c.literal);

    // Every code up to 255 comes back through UnquoteCLiteral.
    std::wstring all;
    for (int i = 0; i < 256; ++i) all += static_cast<wchar_t>(i);
    std::wstring back;
    ASSERT_TRUE(UnquoteCLiteral(EscapeCString(all, false), back));
    EXPECT_EQ(back, all);
}

// What the C compiler makes of the literals: the bytes of the text, a code above 255
// giving its low 8 bits.
TEST(BitAndCLiteral, EscapedStringsCompileBackToTheirBytes) {
    std::vector<std::wstring> inputs;
    std::wstring all;
    for (int i = 0; i < 256; ++i) all += static_cast<wchar_t>(i);
    inputs.push_back(all);
    for (int i = 0; i < 256; ++i)  // every code followed by every kind of digit
        inputs.push_back(std::wstring(1, static_cast<wchar_t>(i)) + L"0aF7x9");
    inputs.push_back(
        L"\u0100"
        L"1\u0141f\u20ac"
        L"ab\U0001F600"
        L"0");
    inputs.push_back(L"\"quoted\" \\x41 \\101 it's ?");

    std::string source = "#include <stdio.h>\n";
    for (size_t i = 0; i < inputs.size(); ++i)
        source +=
            "static const char s" + std::to_string(i) + "[] = " + plat::ToUtf8(EscapeCString(inputs[i], false)) + ";\n";
    source += "int main(int argc, char** argv) {\n    (void)argc;\n    char name[4096];\n    FILE* f;\n";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string s = "s" + std::to_string(i);
        source += "    snprintf(name, sizeof name, \"%s/" + std::to_string(i) +
                  "\", argv[1]);\n"
                  "    if (!(f = fopen(name, \"wb\"))) return 2;\n"
                  "    fwrite(" +
                  s + ", 1, sizeof " + s + " - 1, f);\n    fclose(f);\n";
    }
    source += "    return 0;\n}\n";

    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "literals.c", source);
    std::string log;
    ASSERT_EQ(qvtest::RunCommand("gcc -std=gnu11 -Wall -Werror -o '" + (dir / "literals").string() + "' '" +
                                     (dir / "literals.c").string() + "'",
                                 &log),
              0)
        << log;
    ASSERT_EQ(qvtest::RunCommand("'" + (dir / "literals").string() + "' '" + dir.path().string() + "'", &log), 0)
        << log;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<unsigned char> expected;
        for (wchar_t c : inputs[i])
            expected.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(c) & 0xFF));
        EXPECT_EQ(qvtest::ReadAll(dir / std::to_string(i)), expected) << "input " << i;
    }
}

TEST(BitAndCLiteral, ParseCIntegerAndParseHexNumber) {
    struct Case {
        const wchar_t* text;
        bool ok;
        std::uint32_t value;
    };
    const Case integers[] = {
        {L"0x1F", true, 31},
        {L"0X1F", true, 31},
        {L"0b101", true, 5},
        {L"0B11", true, 3},
        {L"017", true, 15},
        {L"019", false, 0},
        {L"0b102", false, 0},
        {L"4294967295", true, 4294967295u},
        {L"4294967296", true, 0},
        {L"", true, 0},
        {L"0", true, 0},
        {L"0x", true, 0},
        {L"12", true, 12},
        {L"1a", false, 0},
        {L"-1", false, 0},
        {L" 1", false, 0},
        {L"0xFFFFFFFF1", true, 0xFFFFFFF1u},
    };
    for (const Case& c : integers) {
        std::uint32_t value = 77;
        EXPECT_EQ(ParseCInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    const Case hex[] = {
        {L"0XfF", true, 255},
        {L"ff", true, 255},
        {L"12G", false, 0},
        {L"", true, 0},
        {L"0x", true, 0},
        {L"x1", false, 0},
        {L"123456789", true, 0x23456789u},
        {L"0x0x1", false, 0},
    };
    for (const Case& c : hex) {
        std::uint32_t value = 77;
        EXPECT_EQ(ParseHexNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace

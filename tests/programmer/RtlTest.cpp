// The runtime conversions the programmer relies on.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "programmer/rtl/Rtl.h"

namespace {

struct IntCase {
    const char* text;
    bool valid;
    int value;
};

TEST(RtlTest, StrToIntTable) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"-45", true, -45},
        {"+7", true, 7},
        {"  12", true, 12},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$FF", true, 255},
        {"x10", true, 16},
        {"-$10", true, -16},
        {"0xFFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"0x100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"12 ", false, 0},
        {"12ab", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"0x 1", false, 0},
        {"0x-1", false, 0},
        {"1.5", false, 0},
        {"\t5", false, 0},
        {"0xG", false, 0},
    };
    for (const IntCase& c : cases) {
        int value = 12345;
        EXPECT_EQ(vcl::TryStrToInt(c.text, value), c.valid) << "'" << c.text << "'";
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(vcl::StrToInt(c.text), c.value);
        } else {
            EXPECT_EQ(vcl::StrToIntDef(c.text, -9), -9) << c.text;
            try {
                vcl::StrToInt(c.text);
                ADD_FAILURE() << "no error for '" << c.text << "'";
            } catch (const vcl::EConvertError& e) {
                EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(RtlTest, IntToHexTable) {
    EXPECT_EQ(vcl::IntToHex(0x563, 4), "0563");
    EXPECT_EQ(vcl::IntToHex(0xabc, 2), "ABC");
    EXPECT_EQ(vcl::IntToHex(0, 0), "0");
    EXPECT_EQ(vcl::IntToHex(-1, 4), "FFFFFFFF");
    EXPECT_EQ(vcl::IntToHex(0x3FFF, 6), "003FFF");
}

TEST(RtlTest, FormatFloatTable) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0.0##", 1.0, "1.0"},     {"0.0##", 1.23456, "1.235"}, {"0.0##", 0.05, "0.05"},
        {"0.0##", 12.5, "12.5"},   {"0.0##", 0.0, "0.0"},       {"0.0##", 2.0015, "2.002"},
        {"#0.00", 4.5, "4.50"},    {"#0.00", 0.125, "0.13"},    {"#0.00", 13.0, "13.00"},
        {"#0.00", -0.001, "0.00"}, {"#0.00", -2.346, "-2.35"},  {"#0.00", 999.999, "1000.00"},
        {"0", 2.5, "3"},           {"#.##", 0.5, ".5"},         {"0.00V", 5.0, "5.00V"},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(RtlTest, TrimRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(vcl::Trim(" \t[Prog]\r \x01"), "[Prog]");
    EXPECT_EQ(vcl::Trim("a b"), "a b");
    EXPECT_EQ(vcl::Trim("   "), "");
    EXPECT_EQ(vcl::TrimLeft("  x "), "x ");
    EXPECT_EQ(vcl::TrimRight("  x "), "  x");
}

TEST(RtlTest, LinesEndAtCrLfCrOrLf) {
    EXPECT_EQ(vcl::SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(vcl::SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(vcl::SplitLines("").empty());
}

TEST(RtlTest, MissingFileRaisesOpenError) {
    qvtest::TempDir dir;
    std::string name = (dir / "none.cfg").string();
    try {
        vcl::LoadStringsFromFile(name);
        FAIL();
    } catch (const vcl::EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + name);
    }
}

TEST(RtlTest, IniIntegersFallBackToTheirDefault) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "a.ini", "[S]\nhex=0x7FF\ndollar=$10\ndec=-3\ntext=12ab\nempty=\n");
    vcl::TIniFile ini((dir / "a.ini").string());
    EXPECT_EQ(ini.ReadInteger("s", "HEX", -1), 0x7FF);
    EXPECT_EQ(ini.ReadInteger("S", "dollar", -1), 16);
    EXPECT_EQ(ini.ReadInteger("S", "dec", 0), -3);
    EXPECT_EQ(ini.ReadInteger("S", "text", 77), 77);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 6), 6);
    vcl::TIniFile none((dir / "missing.ini").string());
    EXPECT_EQ(none.ReadString("S", "hex", "d"), "d");
}

}  // namespace

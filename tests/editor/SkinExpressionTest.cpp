// Skin expressions: precedence and grouping, literals, variables from levels and scopes,
// flags and folding, the depth limit, and independence from the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "common/TestSupport.h"
#include "editor/Render.h"
#include "platform/text/Text.h"
#include "support/XMLTag.h"

namespace {

class SkinExpression : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            r.LoadText(LR"(<root>
            <var name="v" value="7"/>
            <var name="word" value="abc"/>
            <macro name="m" value="v * 2"/>
            <macro name="m" value="v * 5"/>
            <var name="d" value="1"/>
            <var name="d" value="2"/>
            <macro name="k" value="5"/>
            <var name="k" value="6"/>
            <macro name="self" value="self + 1"/>
            <macro name="twice" value="twice + twice"/>
            <macro name="grow" value="grow + grow + 'xxxxxxxxxxxxxxxx'"/>
            <icon name="i"><var name="v" value="3"/><rectangle x0="v" y0="W/2" x1="-H" y1="-5" xr="a" yr="m"/></icon>
          </root>)"));
        r.SetLevelConstant(true, 3);
        r.SetNumber(L"W", 250, 3);
        r.SetNumber(L"H", 100, 3);
        r.SetNumber(L"G", 60, 3);
        r.SetNumber(L"Tview", 1, 3);
        r.SetNumber(L"Ih", 0, 0);
        r.SetNumber(L"a", 3, 0);
        r.SetNumber(L"b", 4, 0);
        r.SetNumber(L"z", 0, 0);
        r.SetNumber(L"n", -7, 0);
        r.SetNumber(L"minus1", -1, 0);
        r.SetNumber(L"huge", -9.2e18, 0);
        r.SetString(L"Ds", L"cd", 0);
        r.SetString(L"if", L"Yes", 0);
    }
    Render::Value Eval(std::wstring_view text, int* flags = nullptr) {
        int f = 0;
        Render::Value v = r.Evaluate(text, 0, f, r.GetRoot());
        if (flags) *flags = f;
        return v;
    }
    XMLTag* Rect() { return r.FindIcon(r.GetRoot(), L"i", L"")->firstChild->nextSibling; }
    Render r;
};

TEST_F(SkinExpression, NumbersFollowTheTable) {
    struct Case {
        const wchar_t* text;
        double number;
    };
    const Case cases[] = {
        {L"5 * W / 8", 156.25},  // splits at "/": (5 * W) / 8
        {L"W - H - G", 90},      // equal binding groups from the left
        {L"(W - H) / 2", 75},
        {L"a b", 4},  // two variables: the last one
        {L"-H", -100},
        {L"0x1F", 31},
        {L"0xFFFFFFFFFF", 4294967295.0},  // unsigned 32-bit, saturated
        {L"12ab", 12},
        {L"1e2", 100},
        {L"0.5 + 0.25", 0.75},
        {L"! z * 5", 5},  // "!" binds tighter: (!z) * 5
        {L"! a * 5", 0},
        {L"2 * 3 -> 4", 8},  // maximum binds tighter than "*"
        {L"7 <- 3", 3},
        {L"(23-(0-(-10))) -> 0", 13},
        {L"(23-(0-(-40))) -> 0", 0},
        {L"Tview & !Ih", 1},
        {L"6 | 9", 15},
        {L"12 & 10", 8},
        {L"7 % 3", 1},
        {L"n % 3", -1},     // the remainder takes the left sign
        {L"5 % 0", 0},      // our choice for a zero divisor
        {L"5.9 % 2.9", 1},  // integer parts
        {L"n % minus1", 0},
        {L"huge % minus1", 0},  // the smallest integer by -1 does not trap
        {L"huge % 7", -1},      // held at the smallest 64-bit integer
        {L"5 - -3", 2},         // unary minus after an operator is not negation
        {L"1 = 2", 0},          // reserved
        {L":fn", 0},            // no functions are built in
        {L"nothing", 0},
        {L"", 0},
        {L"  ( ", 0},
        {L"v", 7},       // a "var" of the root scope
        {L"m + 1", 15},  // a macro evaluated where it is defined; the first of its name
        {L"d", 1},       // the first var of its name
        {L"k", 6},       // a var before a macro of the same name
        {L"word", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Eval(c.text).number, c.number) << plat::ToUtf8(c.text);
}

TEST_F(SkinExpression, TextsAndFlags) {
    int flags = 0;
    EXPECT_EQ(Eval(L"'ab' + Ds", &flags).text, L"abcd");
    EXPECT_EQ(flags, Render::kOperator | Render::kFromLevel);
    EXPECT_EQ(Eval(L"'unterminated + 1").text, L"unterminated + 1");
    EXPECT_EQ(Eval(L"0x1F").text, L"0x1F");
    EXPECT_EQ(Eval(L"if").text, L"Yes");  // the bare word is the variable
    EXPECT_EQ(Eval(L"'C'").text, L"C");
    EXPECT_EQ(Eval(L"word").text, L"abc");
    EXPECT_EQ(Eval(L"a * 2").text, L"");  // operators other than "+" give no text
    Eval(L"-H", &flags);
    EXPECT_EQ(flags, Render::kFromConstantLevel);  // a leading minus is no operator
    Eval(L"W - H", &flags);
    EXPECT_EQ(flags, Render::kFromConstantLevel | Render::kOperator);
    Eval(L"m", &flags);
    EXPECT_EQ(flags, Render::kFromMacro | Render::kFromVar | Render::kOperator);
    Eval(L":x", &flags);
    EXPECT_EQ(flags, Render::kFunction);
}

TEST_F(SkinExpression, ScopesSearchInnerDefinitionsFirst) {
    XMLTag* rect = Rect();
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"x0"), 3);   // the icon's own "var"
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"yr"), 14);  // the root's macro over the root's v
    // A missing attribute is the variable of its name, else 0.
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"v"), 3);
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"missing"), 0);
    EXPECT_DOUBLE_EQ(r.GetAttributeNumberOr(rect, L"missing", -1), -1);
    // Levels come before the document.
    r.SetNumber(L"v", 100, 0);
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"x0"), 100);
    // GetAttributeValue without an element reads the levels only.
    EXPECT_EQ(r.GetAttributeValue(nullptr, L"Ds", Render::Value()).text, L"cd");
    EXPECT_EQ(r.GetAttributeValue(rect, L"nope", Render::Value(5)).number, 5);
}

TEST_F(SkinExpression, ConstantAttributesFoldIntoTheDocument) {
    XMLTag* rect = Rect();
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"y0"), 125);
    EXPECT_EQ(rect->GetAttribute(L"y0", L""), L"125.000");
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"x1"), -100);
    EXPECT_EQ(rect->GetAttribute(L"x1", L""), L"-100.000");
    // A bare literal sets no flag; level-0 values and "var"s are read afresh every time.
    r.GetAttributeNumber(rect, L"y1");
    EXPECT_EQ(rect->GetAttribute(L"y1", L""), L"-5");
    r.GetAttributeNumber(rect, L"xr");
    EXPECT_EQ(rect->GetAttribute(L"xr", L""), L"a");
    r.GetAttributeNumber(rect, L"x0");
    EXPECT_EQ(rect->GetAttribute(L"x0", L""), L"v");
    // Reads as values never fold.
    XMLTag* fresh = r.FindIcon(r.GetRoot(), L"i", L"")->firstChild->nextSibling;
    fresh->FindAttribute(L"y0")->value = L"W/4";
    r.GetAttributeValue(fresh, L"y0", Render::Value());
    EXPECT_EQ(fresh->GetAttribute(L"y0", L""), L"W/4");
}

TEST_F(SkinExpression, DepthIsLimited) {
    std::wstring sum = L"1";
    for (int i = 1; i < 100; ++i) sum += L"+1";
    EXPECT_DOUBLE_EQ(Eval(sum).number, 64);  // operands deeper than 64 levels are empty
    // A macro that uses itself expands until the limit, then ends.
    const double self = Eval(L"self").number;
    EXPECT_TRUE(std::isfinite(self));
    EXPECT_DOUBLE_EQ(self, 32);
    // Two uses per level would take 2^32 steps: the work budget ends it.
    EXPECT_TRUE(std::isfinite(Eval(L"twice").number));
    EXPECT_LE(Eval(L"grow").text.size(), 65536u);
}

TEST_F(SkinExpression, LocaleDoesNotChangeNumbers) {
    qvtest::TempDir dir;
    const std::string make =
        "localedef -i de_DE -f UTF-8 " + (dir.path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (qvtest::RunCommand(make) != 0) GTEST_SKIP() << "localedef cannot make a comma-decimal locale here";
    qvtest::ScopedEnv path("LOCPATH", dir.path().string());
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.3f", 1.5);
    EXPECT_STREQ(printed, "1,500");  // the locale is really in force
    XMLTag* rect = Rect();
    rect->FindAttribute(L"y0")->value = L"W / 8";
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"y0"), 31.25);
    EXPECT_EQ(rect->GetAttribute(L"y0", L""), L"31.250");
    EXPECT_DOUBLE_EQ(r.GetAttributeNumber(rect, L"y0"), 31.25);
    EXPECT_DOUBLE_EQ(Eval(L"1.5 * 2").number, 3);
    EXPECT_DOUBLE_EQ(skin::ReadDecimal(L"2.5e1"), 25);
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

/*
 * Checks how a variable's text becomes a typed value and back: parsing and formatting by type
 * code, evaluating an expression into the smallest fitting type, refreshing a stored initial
 * value, and naming types. The fixture replaces two process-wide hooks, the engine's text loader
 * and the expression evaluator, before each test and resets them afterwards. The fake evaluator
 * turns a few literal forms into engine values, so the tests exercise the choice of type apart
 * from the real expression grammar. One test installs the real evaluator for a single calculation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Var.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

// The evaluator installed by default: a calculation run once, in the macro's document.
int ExecuteCalculation(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, KTE_Var& result,
                       std::wstring& error) {
    return Calculation::Execute(text, grammar, macro, result, error);
}

// Keeps the message number visible in the text, so 355 gives "T355" and a test can tell which
// message was asked for.
std::wstring LanguageText(std::uint32_t n) {
    return L"T" + std::to_wstring(n);
}

// Stands in for the expression layer: integer and float literals, quoted texts, a
// character array that is not text ("ints"), and failure for anything else.
struct Evaluator {
    // Returns 0 with a result, or 7 with an error text. The order of the checks matters: a quoted
    // text is taken before the search for a point, so "a.b" in quotes stays text, and the point is
    // looked for before the digits, so "2.5" does not end as the integer 2.
    int operator()(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, KTE_Var& result,
                   std::wstring& error) {
        lastGrammar = grammar;
        lastMacro = macro;
        if (text == L"ints") {
            result = KTE_Var(0, KTE_TYPE_S16);
            result.AddDimension(2);
            return 0;
        }
        if (!text.empty() && text[0] == L'"') {
            result = KTE_Var(0, text.substr(1, text.size() - 2));
            return 0;
        }
        if (text.find(L'.') != std::wstring::npos) {
            result = KTE_Var::FromDouble(0, plat::ToDouble(text));
            return 0;
        }
        if (!text.empty() && (plat::IsDigit(text[0]) || text[0] == L'-')) {
            KTE_Value v;
            // Read as 64 bits so that 3000000000 arrives whole and the choice of a 32-bit type is
            // left to the code under test.
            v.s = plat::ToInt64(text);
            result = KTE_Var(0, KTE_TYPE_LITERAL, v);
            return 0;
        }
        error = L"syntax";
        return 7;
    }
    // Static because the hook is given a temporary Evaluator: the tests have no instance to ask
    // what the last call received.
    static inline std::wstring lastGrammar;
    static inline BVFlowline* lastMacro = nullptr;
};

class VariableValues : public testing::Test {
protected:
    void SetUp() override {
        KTE_SetTextLoader(&LanguageText);
        SetVarExpressionEvaluator(Evaluator());
    }
    // The hooks outlive the fixture, so a test that changes the evaluator itself still leaves the
    // default one for the next test.
    void TearDown() override {
        KTE_SetTextLoader(nullptr);
        SetVarExpressionEvaluator(&ExecuteCalculation);
    }
};

}  // namespace

TEST_F(VariableValues, ParseAndFormatByType) {
    struct Case {
        int type;
        bool isArray;
        std::wstring text;
        VarValue parsed;  // starting from an empty value
        std::wstring formatted;
    };
    // Type 8 keeps its bits in a signed field: 4294967295 is held as -1 and formatted as
    // 0xffffffff. Type 5 clamps to the 32-bit limits instead of wrapping. Type 6 keeps the 2 it
    // read and reduces it to 1 only when formatting. Types 4 and -2 store nothing and format as
    // empty.
    const Case cases[] = {
        {0, false, L"10", {10, 0, L""}, L"0xa"},
        {0, false, L"0x1FF", {0x1FF, 0, L""}, L"0x1ff"},
        {0, false, L"9z", {0, 0, L""}, L"0x0"},
        {7, false, L"0b11", {3, 0, L""}, L"0x3"},
        {8, false, L"4294967295", {-1, 0, L""}, L"0xffffffff"},
        {1, false, L"  -42abc", {-42, 0, L""}, L"-42"},
        {5, false, L"99999999999", {2147483647, 0, L""}, L"2147483647"},
        {5, false, L"-99999999999", {-2147483647 - 1, 0, L""}, L"-2147483648"},
        {6, false, L"2", {2, 0, L""}, L"1"},
        {6, false, L"0", {0, 0, L""}, L"0"},
        {3, false, L"2.5", {0, 2.5, L""}, L"2.500000"},
        {2, true, L"\"say \\\"hi\\\"\"", {0, 0, L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
        {2, true, L"'c'", {0, 0, L"c"}, L"\"c\""},
        {4, false, L"5", {0, 0, L""}, L""},
        {-2, false, L"5", {0, 0, L""}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.text));
        VarValue v;
        v.Parse(c.type, c.text);
        EXPECT_EQ(v, c.parsed);
        EXPECT_EQ(v.Format(c.type, c.isArray), c.formatted);
    }
    // Only the type's own field changes.
    VarValue mixed{7, 1.5, L"keep"};
    mixed.Parse(1, L"3");
    EXPECT_EQ(mixed, (VarValue{3, 1.5, L"keep"}));
    // Text that is no number still writes the field: 1.5 becomes 0.0 and is not kept.
    mixed.Parse(3, L"x");
    EXPECT_EQ(mixed, (VarValue{3, 0.0, L"keep"}));
    // A byte array formats its text.
    EXPECT_EQ((VarValue{0, 0, L"ab"}).Format(0, true), L"\"ab\"");
}

TEST_F(VariableValues, EvaluationGivesTheSmallestFittingType) {
    struct Case {
        std::wstring text;
        int type;
        VarValue result;  // starting from {9, 9.5, "old"}
    };
    // The limits decide the type: 32767 is still type 1, 40000 needs type 5, and 3000000000
    // exceeds 2147483647, so it is type 8, stored as 3000000000 - 4294967296 = -1294967296. A
    // failure gives -2 and leaves the result as it was.
    const Case cases[] = {
        {L"40000", 5, {40000, 9.5, L"old"}},
        {L"32767", 1, {32767, 9.5, L"old"}},
        {L"-1", 1, {-1, 9.5, L"old"}},
        {L"-32769", 5, {-32769, 9.5, L"old"}},
        {L"3000000000", 8, {-1294967296, 9.5, L"old"}},
        {L"2147483647", 5, {2147483647, 9.5, L"old"}},
        {L"2.5", 3, {9, 2.5, L"old"}},
        {L"\"text\"", 2, {9, 9.5, L"text"}},
        {L"", -2, {9, 9.5, L"old"}},
        {L"oops", -2, {9, 9.5, L"old"}},
        {L"ints", -2, {9, 9.5, L"old"}},  // an array that is not text
    };
    const VarValue start{9, 9.5, L"old"};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.text));
        VarValue result = start;
        EXPECT_EQ(EvaluateValueText(nullptr, c.text, start, result), c.type);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(Evaluator::lastGrammar, L"@exp");

    // Without an evaluator nothing can be evaluated; the real one is the calculations'.
    SetVarExpressionEvaluator(nullptr);
    VarValue result = start;
    EXPECT_EQ(EvaluateValueText(nullptr, L"1", start, result), -2);
    SetVarExpressionEvaluator(&ExecuteCalculation);
    EXPECT_EQ(EvaluateValueText(nullptr, L"2 * 3 + 1", start, result), 1);
    EXPECT_EQ(result.integer, 7);
}

TEST_F(VariableValues, RefreshInitialValueKeepsTheEnteredText) {
    EXPECT_EQ(RefreshInitialValue(nullptr, nullptr), -2);
    Variable v(L"v", L"", 5);
    EXPECT_EQ(RefreshInitialValue(nullptr, &v), -2);  // not initialised

    // The stored number disagrees with the entered text on purpose, so a 70000 afterwards can only
    // have come from evaluating the text.
    VarValue stale;
    stale.integer = 1;
    v.SetInitialValue(stale, L"70000");
    EXPECT_EQ(RefreshInitialValue(nullptr, &v), 5);
    EXPECT_EQ(v.GetInitialValue().integer, 70000);
    EXPECT_EQ(v.GetValueText(false), L"70000");

    // A failed evaluation leaves the old number 1 in place.
    v.SetInitialValue(stale, L"oops");
    EXPECT_EQ(RefreshInitialValue(nullptr, &v), -2);
    EXPECT_EQ(v.GetInitialValue().integer, 1);
}

TEST_F(VariableValues, TypeNames) {
    EXPECT_EQ(GetVarTypeText(2, 0), L"T355");
    EXPECT_EQ(GetVarTypeText(2, 20), L"T355[20]");
    EXPECT_EQ(GetVarTypeText(4, 0), L"");
    EXPECT_EQ(GetVarTypeText(4, 5), L"[5]");
    // Type 4 is left out because its name is empty. Each name is also parsed back with "[20]"
    // added, which must not affect the type found.
    const std::pair<int, std::uint32_t> names[] = {{-2, 352},  {0, 353},   {1, 354},   {2, 355},  {3, 435},
                                                   {5, 33237}, {6, 33235}, {7, 33236}, {8, 33238}};
    for (const auto& [type, text] : names) {
        EXPECT_EQ(GetVarTypeText(type, 0), LanguageText(text)) << type;
        EXPECT_EQ(ParseVarTypeText(LanguageText(text) + L"[20]"), type) << type;
    }
    EXPECT_EQ(ParseVarTypeText(L"nothing"), -1);
    EXPECT_EQ(ParseVarTypeText(L"t355"), -1);  // compared exactly

    EXPECT_EQ(GetTypeClassText(2), L"T362");
    EXPECT_EQ(GetTypeClassText(3), L"T602");
    EXPECT_EQ(GetTypeClassText(-2), L"<>");
    EXPECT_EQ(GetTypeClassText(-1), L"<...>");
    EXPECT_EQ(GetTypeClassText(5), L"T363");
}

// Long flat expressions through parse, compile, run and C, and name look-ups in large tables.
#include <gtest/gtest.h>

#include "bench/EngineCode.h"
#include "engine/CompileFixture.h"
#include "engine/KTE_Compile.h"
#include "engine/KTE_Parser.h"

using namespace compiletest;

namespace {

using enginecode::DeclareTerms;

// Chain(3, L"+") gives "@exp g1 + g2 + g3", a flat text without parentheses.
std::wstring Chain(int n, const wchar_t* op) {
    std::wstring text = L"@exp g1";
    for (int k = 2; k <= n; ++k) text += std::wstring(L" ") + op + L" g" + std::to_wstring(k);
    return text;
}

// Counts matches that do not overlap, because the search resumes behind each one found. An empty
// part would match forever.
size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(LongExpressions, TenThousandTermsParseCompileRunAndTranslate) {
    constexpr int kTerms = 10000;
    KTE_Core core;
    DeclareTerms(core, kTerms);
    const std::wstring text = Chain(kTerms, L"+");

    KTE_Code code;
    KTE_Compile compiler;
    compiler.CompileWithCore(code, text, 0, nullptr, &core);
    // One instruction for each operand and one for each operator: 10000 + 9999 = 19999.
    EXPECT_EQ(code.GetSize(), 2u * kTerms - 1);
    KTE_Var out;
    std::uint32_t steps[2];
    // Runs the same code in both execution modes. The bool doubles as the index into steps, so
    // false fills 0 and true fills 1.
    for (bool flat : {false, true}) {
        core.SetFlatExecution(flat);
        // The step counter keeps growing over evaluations, so one run is measured as a difference.
        const std::uint32_t before = core.GetStepCount();
        ASSERT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
        steps[flat] = core.GetStepCount() - before;
        // The terms hold 1 to 10000, which add up to 50005000.
        EXPECT_EQ(out.GetInt64(), std::int64_t{kTerms} * (kTerms + 1) / 2);
    }
    EXPECT_EQ(steps[0], 2u * kTerms - 1);
    EXPECT_EQ(steps[1], steps[0]);

    BuiltinRules rules;
    KTE_Compile translator;
    const std::wstring c = translator.TranslateWithCore(text, 0, nullptr, &core);
    // The cheap checks on count, start and end come first, so a failure gives a hint before the
    // full comparison of the long text.
    EXPECT_EQ(Count(c, L" + "), static_cast<size_t>(kTerms - 1));
    EXPECT_EQ(c.substr(0, 18), L"QVV_G1 + QVV_G2 + ");
    EXPECT_TRUE(c.ends_with(L"QVV_G9999 + QVV_G10000"));
    std::wstring expected = L"QVV_G1";
    for (int k = 2; k <= kTerms; ++k) expected += L" + QVV_G" + std::to_wstring(k);
    EXPECT_EQ(c, expected);
}

TEST(LongExpressions, MixedChainsKeepPrecedenceAndOrder) {
    KTE_Core core;
    DeclareTerms(core, 400);
    // 400 terms alternating - and *: g1 - g2*g3 - g4*g5 ... and a chain of comparisons.
    std::wstring text = L"@exp g1";
    std::int64_t expect = 1;
    // Takes the terms in pairs and ends with g398 * g399. The value starts as 1 - 2*3 - 4*5 = -25;
    // grouping the subtractions from the right or ignoring precedence would change it.
    for (int k = 2; k + 1 <= 400; k += 2) {
        text += L" - g" + std::to_wstring(k) + L" * g" + std::to_wstring(k + 1);
        expect -= std::int64_t{k} * (k + 1);
    }
    KTE_Code code;
    KTE_Compile compiler;
    compiler.CompileWithCore(code, text, 0, nullptr, &core);
    KTE_Var out;
    core.Evaluate(code, out);
    EXPECT_EQ(out.GetInt64(), expect);

    KTE_Code compare;
    KTE_Compile again;
    // Each comparison yields 1, which is again less than the next term, so the chain stays at 1 to
    // the end.
    again.CompileWithCore(compare, Chain(300, L"<"), 0, nullptr, &core);  // ((g1 < g2) < g3) ... = 1
    core.Evaluate(compare, out);
    EXPECT_EQ(out.GetUInt64(), 1u);
}

TEST(LongExpressions, RealNestingIsStillBounded) {
    // Tells whether a text is accepted. A rejection must carry the nesting error; an exception of
    // another type escapes and fails the test.
    auto parses = [](const std::wstring& text) {
        KTE_Compile tree;
        try {
            KTE_Parse(text, tree, 0);
            return true;
        } catch (const KTE_Exception& e) {
            EXPECT_EQ(e.GetCategory(), 7);
            EXPECT_EQ(e.GetTextNumber(), 33300);
            return false;
        }
    };
    auto repeat = [](const wchar_t* s, int n) {
        std::wstring out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // 250 open parentheses fit and 400 do not, so the limit lies between them.
    EXPECT_TRUE(parses(L"@exp " + repeat(L"(", 250) + L"a" + repeat(L")", 250)));
    EXPECT_FALSE(parses(L"@exp " + repeat(L"(", 400) + L"a" + repeat(L")", 400)));
    EXPECT_FALSE(parses(L"@exp a" + repeat(L"+(a", 400) + repeat(L")", 400)));  // leaning right nests
    // Each parenthesis closes before the next term, so depth stays small however long the chain
    // gets.
    EXPECT_TRUE(parses(L"@exp a" + repeat(L" + a * (b - c)", 3000)));
    // The chain limit is inclusive: exactly this many operators pass, and one more is refused.
    EXPECT_TRUE(parses(L"@exp a" + repeat(L" << 1", KTE_MAX_CHAIN_LENGTH)));
    EXPECT_FALSE(parses(L"@exp a" + repeat(L" << 1", KTE_MAX_CHAIN_LENGTH + 1)));
}

TEST(LongExpressions, NameLookUpInLargeTablesFollowsRenames) {
    KTE_VarTable table;
    for (int k = 0; k < 100; ++k) {
        auto v = std::make_unique<KTE_Var>(k, KTE_TYPE_S32);
        // Names run from Name0 to Name49, so Name7 sits at 7 and 57, and Name50 does not exist.
        v->SetName(L"Name" + std::to_wstring(k % 50));  // every name twice
        table.Append(std::move(v));
    }
    EXPECT_EQ(table.IndexOf(L"name7"), 7);  // case-blind, the first of two
    EXPECT_EQ(table.IndexOf(L"NAME49"), 49);
    EXPECT_EQ(table.IndexOf(L"Name50"), -1);
    // The rename goes straight to the variable, not through the table, yet the next look-up must
    // already skip index 7 and find 57.
    table.At(7)->SetName(L"Other");
    EXPECT_EQ(table.IndexOf(L"name7"), 57);
    EXPECT_EQ(table.IndexOf(L"other"), 7);
    table.At(3)->Init(3, KTE_TYPE_S32);  // clears the name
    EXPECT_EQ(table.IndexOf(L"Name3"), 53);
    // Appended after look-ups have been made, so anything the table remembers from them must take
    // in the new entry.
    auto late = std::make_unique<KTE_Var>(100, KTE_TYPE_S32);
    late->SetName(L"Late");
    table.Append(std::move(late));
    EXPECT_EQ(table.IndexOf(L"LATE"), 100);
    // Now 53 and 100 share the name, and the lower index wins although 100 was named later.
    table.At(100)->SetName(L"Name3");
    EXPECT_EQ(table.IndexOf(L"Name3"), 53);
    EXPECT_EQ(table.IndexOf(L"late"), -1);
}

}  // namespace

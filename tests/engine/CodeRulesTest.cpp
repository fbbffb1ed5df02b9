// Rule loading, matching, chain selection and format expansion.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Exception.h"

namespace {

// Value and C text are set separately: %opn writes the text, while %len and %siz work from the
// value.
KTE_Operand Op(KTE_Var var, const std::wstring& text, std::uint32_t flags = 0) {
    var.SetFlags(flags);
    KTE_Operand op(var, KTE_CText(text));
    return op;
}
// The value 1 is a filler. What counts is the signed integer type, which gives the letter "s" in
// signatures.
KTE_Operand IntOp(const std::wstring& text, std::uint32_t flags = 0) {
    return Op(KTE_Var::FromInt32(0, 1), text, flags);
}
// The default value "abc" makes the length 3, whatever the text looks like.
KTE_Operand StrOp(const std::wstring& text, const std::wstring& value = L"abc", std::uint32_t flags = 0) {
    return Op(KTE_Var(0, value), text, flags);
}

class CodeRulesTest : public ::testing::Test {
protected:
    // Table, folder, file name and size provider are static, so they are reset here rather than
    // trusted to be at their defaults. The empty file name means "use the default file",
    // reformer.xml in the temporary folder.
    void SetUp() override {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(dir.path().wstring());
        KTE_CodeRules::SetRuleFileName(std::wstring());
        // A provider set by an earlier test may refer to that test's local variables, so it is
        // dropped before anything expands a length.
        KTE_CodeRules::SetSizeNameProvider(nullptr);
    }
    void TearDown() override {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(L"");
        KTE_CodeRules::SetRuleFileName(std::nullopt);
    }
    void WriteRules(const std::string& file, const std::string& body) {
        qvtest::WriteAll(dir / file, "<rules>\n" + body + "</rules>\n");
    }
    // Loads a rule file made of the given rule elements.
    void Load(const std::string& body) {
        WriteRules("reformer.xml", body);
        ASSERT_TRUE(rules.LoadReformerRules());
        // A faulty file still makes LoadReformerRules return true, because the built-in set takes
        // over. This check proves that the rules under test are the ones in use.
        ASSERT_NE(KTE_CodeRules::LoadedSource(), L"builtin");
    }
    KTE_CText Expand(const std::wstring& format, std::vector<KTE_Operand> ops, std::uint32_t flags = 0,
                     const std::wstring& prefix = L"$00 ") {
        // Expands a format without any rule. With flags 0 the expansion is neither final nor
        // keeping, so delayed codes take their second half. The name "op" is what %opr writes and
        // what ends up as the head.
        return rules.ExpandFormat(format, L"op", prefix, static_cast<std::uint32_t>(ops.size()), ops.data(), flags);
    }

    qvtest::TempDir dir;
    KTE_CodeRules rules;
};

// A code is four characters: a type letter, the flags as two hex digits and a blank, so 0x420 with
// flags 0x12 gives "u12 ". Arrays turn the letter into a capital. For 0x208 the dimensions choose
// between "c" for one character, "$" for a string and "C" for an array of strings. An unknown type
// gives "?". Signatures rely on the fixed width.
TEST_F(CodeRulesTest, OperandCodesFollowTypeShapeAndFlags) {
    struct Case {
        std::uint32_t type, dims, flags;
        const wchar_t* code;
    } cases[] = {
        {0, 0, 0, L"v00 "},        {0x820, 0, 1, L"s01 "},  {0x120, 2, 0, L"S00 "},  {0x208, 0, 0, L"c00 "},
        {0x208, 1, 2, L"$02 "},    {0x208, 2, 0, L"C00 "},  {0x408, 1, 0, L"$00 "},  {0x410, 1, 0, L"U00 "},
        {0x420, 0, 0x12, L"u12 "}, {0x1020, 0, 1, L"f01 "}, {0x1020, 1, 0, L"F00 "}, {0x4000, 0, 0xab, L"?ab "},
    };
    for (const Case& c : cases) EXPECT_EQ(KTE_CodeRules::OperandCode(c.type, c.dims, c.flags), c.code) << c.code;
    EXPECT_EQ(KTE_CodeRules::OperandCode(StrOp(L"s")), L"$00 ");
    EXPECT_EQ(KTE_CodeRules::PlaceholderCodes(2), L"?   ?   ");
}

TEST_F(CodeRulesTest, TableHoldsRulesThenTempsThenTerminator) {
    Load(R"R(<temp types="$" name="BUF" len="9"/>
<RULE Name="a" args="0x2" types="*s" temps="*1" consts="1" ports="*0"/>
<rule name="b" args="010" group="7" keep="1" hide="2" final="0" force="3"/>
<rule name="c" args="018" keep="08"/>
<rule name="d" args="19a" hide="0x1g"/>
<other name="ignored"/>
)R");
    const auto& t = KTE_CodeRules::Table();
    // Four rules, the buffer and the terminator. The buffer comes first in the file yet lands
    // behind the rules, element and attribute names match in any case, and the unknown element is
    // skipped.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].name, L"a");
    EXPECT_EQ(t[0].count, 2u);
    // The group a rule gets when it names none, kept apart from the small numbers that rule files
    // use.
    EXPECT_EQ(t[0].group, 0x10000);
    // temps "*1": position 1 must have flag 2; consts "1": position 0 has 1, position 1 reads
    // past the end and must be clear; ports "*0": position 1 clear.
    EXPECT_EQ(t[0].required, (2u << 8) | 1u);
    // The inverse of the tested bits. Position 0 tests only the constant flag, because temps and
    // ports have "*" there; position 1 tests all three.
    EXPECT_EQ(t[0].dontCare, ~(1u | ((2u | 1u | 16u) << 8)));
    // A leading 0 means octal, so "010" is 8.
    EXPECT_EQ(t[1].count, 8u);
    EXPECT_EQ(t[1].group, 7);
    // Any nonzero number switches an option on, so 1, 2 and 3 all count, while final="0" leaves
    // its bit clear.
    EXPECT_EQ(t[1].flags, KTE_CodeRules::kKeep | KTE_CodeRules::kHide | KTE_CodeRules::kForce);
    // A digit equal to the base ends the number: octal 018 is 1, decimal 19a is 19, 08 is 0.
    EXPECT_EQ(t[2].count, 1u);
    EXPECT_EQ(t[2].flags, 0u);
    EXPECT_EQ(t[3].count, 19u);
    // Reading stops at the "g", which leaves 0x1 and so sets the option.
    EXPECT_EQ(t[3].flags, KTE_CodeRules::kHide);
    EXPECT_EQ(t[4].name, L"temp");
    EXPECT_EQ(t[4].only, L"BUF");
    EXPECT_EQ(t[4].first, L"9");
    // With every bit set no flag is ever tested for the buffer entry.
    EXPECT_EQ(t[4].dontCare, 0xFFFFFFFFu);
    EXPECT_TRUE(t[5].name.empty());
}

TEST_F(CodeRulesTest, MatchingPrefersExactLettersThenIntegerThenAny) {
    Load(R"R(<rule name="+" args="2" types="***" only="any"/>
<rule name="+" args="2" types="*ii" only="int"/>
<rule name="+" args="2" types="*ss" only="exact"/>
<rule name="+" args="2" types="*ss" only="exact-later"/>
<rule name="+" args="1" types="*s" only="unary"/>
<rule name="-" args="2" types="***" only="plain"/>
<rule name="-" args="2" types="***" consts="*11" only="consts"/>
)R");
    // Rules 2 and 3 fit equally well, and the earlier one wins. A signature has the result first
    // and then the operands, so two operands need three codes.
    EXPECT_EQ(rules.MatchRule(L"+", 2, L"s00 s00 s00 "), 2);
    // The "u" rules out the exact pattern "*ss", but "i" accepts signed and unsigned alike, so
    // rule 1 beats the catch-all rule 0.
    EXPECT_EQ(rules.MatchRule(L"+", 2, L"s00 u00 s00 "), 1);
    EXPECT_EQ(rules.MatchRule(L"+", 2, L"s00 f00 s00 "), 0);
    // The operand count is part of the match, so the unary rule never competes with the binary
    // ones.
    EXPECT_EQ(rules.MatchRule(L"+", 1, L"s00 s00 "), 4);
    EXPECT_EQ(rules.MatchRule(L"+", 2, L"s00 s00 "), -1);  // signature length must fit
    EXPECT_EQ(rules.MatchRule(L"*", 2, L"s00 s00 s00 "), -1);
    // Untested flags still cost a point each, so the rule saying the same flags wins.
    EXPECT_EQ(rules.MatchRule(L"-", 2, L"s00 s01 s01 "), 6);
    // Rule 6 demands a constant at position 1 as well. A failed flag test excludes a rule
    // outright, whatever its score.
    EXPECT_EQ(rules.MatchRule(L"-", 2, L"s00 s00 s01 "), 5);
    const KTE_Operand ops[] = {IntOp(L"a"), IntOp(L"b")};
    // Builds the signature from the result code given and the codes of the operands, here "s00 s00
    // s00 ", so it must agree with the direct call above. The next variant takes the result code
    // from an operand.
    EXPECT_EQ(rules.MatchRuleWithPrefix(L"+", L"s00 ", 2, ops), 2);
    EXPECT_EQ(rules.MatchRuleWithResult(L"+", ops[0], 2, ops), 2);
    EXPECT_EQ(rules.ReformOperation(L"+", L"s00 ", 2, ops).text, L"exact");
    const KTE_CText none = rules.ReformOperation(L"/", L"s00 ", 2, ops);
    EXPECT_TRUE(none.text.empty());
    // No matching rule is not an error. Callers see an empty text and rule index -1.
    EXPECT_EQ(none.ruleIndex, -1);
}

TEST_F(CodeRulesTest, FlagPatternsRejectOperandsWithOtherFlags) {
    Load(R"R(<rule name="=" args="2" types="***" ports="*1*" only="port"/>
<rule name="=" args="2" types="***" temps="*00" only="plain"/>
)R");
    // The port flag 16 shows up as hex "10" in the code, which is what ports="*1*" asks for at
    // position 1.
    EXPECT_EQ(rules.MatchRule(L"=", 2, L"s00 s10 s00 "), 0);
    EXPECT_EQ(rules.MatchRule(L"=", 2, L"s00 s00 s00 "), 1);
    // Neither rule fits: the first lacks its port at position 1, and the second demands that the
    // temporary flag be clear at position 2.
    EXPECT_EQ(rules.MatchRule(L"=", 2, L"s00 s00 s02 "), -1);
}

TEST_F(CodeRulesTest, ExpansionCodes) {
    Load(R"R(<temp types="$" name="TMP" len="20"/>)R");
    // The name is full of characters that C does not allow, so the cases can show that %opn copies
    // it as it is while %var reduces it to "abc".
    const std::vector<KTE_Operand> two = {StrOp(L"a$.b:c"), IntOp(L"x")};
    struct Case {
        // %? and %! govern the next two items, where an item is a character or a whole code.
        // "%!opn1none" with operand 1 present drops "no" and leaves "ne"; "%?opn1, %opn1" without
        // it drops the comma and blank, and the %opn1 that follows is empty anyway. In
        // "%?opn1%opn0x" the two items are the code and the "x", so nothing is left.
        const wchar_t* format;
        std::vector<KTE_Operand> ops;
        // Decides a delayed code such as "%[;+%]": final takes the first item, 0 takes the rest,
        // and keep leaves the code for a later expansion. A first item longer than one character
        // or code is put in quotes, closed by %'.
        std::uint32_t flags;
        // In "3/4" %len is the length of the value "abc" and %siz is one more; the quotes in the
        // operand's text do not count.
        const wchar_t* text;
    } cases[] = {
        {L"%opn0 %opr %opn1", two, 0, L"a$.b:c op x"},
        {L"%var0(%opn1)", two, 0, L"abc(x)"},
        {L"[%opn2]", two, 0, L"[]"},
        {L"%x%;%%", two, 0, L"x;%"},
        {L"%len0/%siz0", {StrOp(L"\"abc\"")}, 0, L"3/4"},
        {L"%tmp,%tsz", {}, 0, L"TMP,20"},
        {L"%?opn1, %opn1", {StrOp(L"f")}, 0, L""},
        {L"%?opn1, %opn1", {StrOp(L"f"), StrOp(L"a, b")}, 0, L", a, b"},
        {L"%!opn1none", {StrOp(L"f")}, 0, L"none"},
        {L"%!opn1none", two, 0, L"ne"},
        {L"%?opn0%opn0%opn0%opn0", two, 0, L"a$.b:ca$.b:ca$.b:c"},
        {L"%?opn1%opn0x", {StrOp(L"f")}, 0, L""},
        {L"%[;+%]", {}, KTE_CodeRules::kFinal, L";"},
        {L"%[;+%]", {}, 0, L"+"},
        {L"%[;+%]", {}, KTE_CodeRules::kKeep, L"%[;+%]"},
        {L"%['first%'second%]", {}, KTE_CodeRules::kFinal, L"first"},
        {L"%['first%'second%]", {}, 0, L"second"},
        {L"%'lit%%'", {}, 0, L"lit%"},
        {L"a\r\nb", {}, 0, L"a\nb"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Expand(c.format, c.ops, c.flags).text, c.text) << c.format;
    }
    const KTE_CText pct = Expand(L"100%%", {});
    // The pass-through form is a format that will be expanded again, so a literal percent sign has
    // to stay doubled in it.
    EXPECT_EQ(pct.passThrough, L"100%%");
    EXPECT_EQ(pct.head, L"op");
    EXPECT_EQ(pct.ruleIndex, -1);
    const KTE_CText kept = Expand(L"%[opn0%tmp%]", {}, KTE_CodeRules::kKeep);
    EXPECT_EQ(kept.passThrough, L"%[opn0%tmp%]");
    // An operand's text passes on with its literal "%" doubled and its delayed codes intact.
    const KTE_CText mixed = Expand(L"%opn0", {StrOp(L"a % b, %[opn0%tmp%]")});
    EXPECT_EQ(mixed.passThrough, L"a %% b, %[opn0%tmp%]");
}

TEST_F(CodeRulesTest, RecExpandsPassThroughAndHideTakesOperandHead) {
    Load("");
    KTE_Operand inner = StrOp(L"ignored");
    inner.ctext.passThrough = L"f(%[opn0%tmp%])";
    inner.ctext.head = L"f()";
    const std::vector<KTE_Operand> ops = {StrOp(L"s"), inner};
    // The pass-through text of operand 1 is expanded with the operands of the outer operation.
    // Final picks opn0, so the s of the outer call becomes the target.
    EXPECT_EQ(Expand(L"%rec1", ops, KTE_CodeRules::kFinal).text, L"f(s)");
    EXPECT_EQ(Expand(L"%rec0", ops).text, L"s");  // no pass-through: the text itself
    // The format names an operand that does not exist, yet the head is still found: it comes from
    // the operand list, not from the expanded text. With no operands the head is empty instead of
    // "op".
    EXPECT_EQ(Expand(L"%opn1", {inner}, KTE_CodeRules::kHide).head, L"f()");
    EXPECT_EQ(Expand(L"x", {}, KTE_CodeRules::kHide).head, L"");
    // A rule text that re-expands itself ends instead of recursing without bound.
    KTE_Operand self = StrOp(L"x");
    self.ctext.passThrough = L"<%[rec0%]>";
    EXPECT_NO_THROW(Expand(L"%rec0", {self}, KTE_CodeRules::kFinal));
    // Naming itself twice would double at every level (2^32 expansions): the re-expansions of
    // one outermost expansion are bounded too, 4096 at most, and so are the characters it
    // produces, each level's copy of the text below it included; every expansion starts
    // with the full allowance.
    KTE_Operand twice = StrOp(L"x");
    twice.ctext.passThrough = L"<%rec0%rec0>";
    const std::wstring first = Expand(L"%rec0", {twice}).text;
    // Each re-expansion adds one "<" and one ">", so 4096 of them give at most 8192 characters.
    EXPECT_LE(first.size(), 2u * 4096);
    // The same length and text a second time show that the first call did not use up the allowance
    // of the next.
    EXPECT_EQ(Expand(L"%rec0", {twice}).text, first);
    twice.ctext.passThrough = L"<%rec0>";  // 32 levels deep, well inside the allowance
    EXPECT_EQ(Expand(L"%rec0", {twice}).text, std::wstring(32, L'<') + std::wstring(32, L'>'));
    // The characters one expansion produces are 2^16 at most, copies of operands included.
    std::wstring copies;
    for (int i = 0; i < 300; ++i) copies += L"%opn0";
    const std::wstring text = Expand(copies, {StrOp(std::wstring(1000, L'x'))}).text;
    // 65 copies make 65000 characters; a 66th would pass 65536. It is left out whole rather than
    // cut, so no partial operand appears in the text.
    EXPECT_EQ(text.size(), 65000u);  // 65 copies fit
}

TEST_F(CodeRulesTest, SizeNamesOfDeclaredVariables) {
    Load("");
    std::vector<std::wstring> asked;
    // Records each name asked for, so the test can check the exact key as well as the text it
    // leads to.
    KTE_CodeRules::SetSizeNameProvider([&](const std::wstring& n) {
        asked.push_back(n);
        return L"SZ_" + n;
    });
    // The id tells the two kinds apart: 0x10000001 is looked up by its bare name, 0x20000001 by a
    // name qualified with the macro.
    KTE_Var global(0x10000001, L"hello");
    global.SetName(L"g");
    KTE_Var local(0x20000001, L"hello");
    local.SetName(L"l");
    const std::vector<KTE_Operand> ops = {KTE_Operand(global), KTE_Operand(local)};
    // For a declared variable both codes give the size name, and the value's length 5 is not used.
    EXPECT_EQ(Expand(L"%len0 %siz0", ops).text, L"SZ_g SZ_g");
    // Without a current macro the qualifier is empty but the dot stays, so the provider is asked
    // for ".l".
    EXPECT_EQ(Expand(L"%len1", ops).text, L"SZ_.l");
    rules.macroName = L"main";
    rules.hasMacro = true;
    EXPECT_EQ(Expand(L"%siz1", ops).text, L"SZ_main.l");
    EXPECT_EQ(asked.back(), L"main.l");
}

TEST_F(CodeRulesTest, ErrCodeRaisesSyntaxErrors) {
    Load("");
    struct Case {
        const wchar_t* format;
        std::int32_t text;
    } cases[] = {{L"%err0", 33300}, {L"%err1", 33284}, {L"%err2", 33302}, {L"%err3", 33303},
                 {L"%err4", 33317}, {L"%err5", 33318}, {L"%err6", 33300}};
    // One operand for each digit from 0 to 6, because an error code whose digit lies past the
    // operands raises nothing.
    std::vector<KTE_Operand> seven(7, IntOp(L"a"));
    for (const Case& c : cases) {
        try {
            Expand(c.format, seven);
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const KTE_Exception& e) {
            EXPECT_EQ(e.GetCategory(), 7);
            // Digits 1 to 5 each have their own message; 0 and 6 share 33300, the general one.
            EXPECT_EQ(e.GetTextNumber(), c.text);
        }
    }
    EXPECT_EQ(Expand(L"a%err2b", {IntOp(L"x")}).text, L"ab");  // digit past the operands: nothing
}

TEST_F(CodeRulesTest, ChainsPickFirstMidLastOrOnly) {
    Load(
        R"R(<rule name="+" args="2" types="***" group="1" only="O(%opn0,%opn1)" first="F(%opn0,%opn1)" mid="M(%opn0,%opn1)" last="L(%opn0,%opn1)"/>
<rule name="-" args="2" types="***" first="F"/>
)R");
    // Applies rule 0 directly, without matching, so only the parent operation and the operands'
    // groups decide which format is chosen.
    auto apply = [&](const std::vector<KTE_Operand>& ops, const std::wstring& parent) {
        rules.parentOperation = parent;
        return rules.ApplyRule(0, L"s00 ", 2, ops.data());
    };
    // ((a + b) + c) + d assigned somewhere.
    const KTE_CText ab = apply({IntOp(L"a"), IntOp(L"b")}, L"+");
    EXPECT_EQ(ab.text, L"F(a,b)");
    EXPECT_EQ(ab.group, 1);
    EXPECT_EQ(ab.ruleIndex, 0);
    KTE_Operand abOp = IntOp(L"");
    abOp.ctext = ab;
    // Operand 0 now carries group 1 and the parent "+" continues the chain, so the format is
    // "mid". If the group were lost with the text, this would start a new chain.
    const KTE_CText abc = apply({abOp, IntOp(L"c")}, L"+");
    EXPECT_EQ(abc.text, L"M(F(a,b),c)");
    KTE_Operand abcOp = IntOp(L"");
    abcOp.ctext = abc;
    // The operand is in the group but "=" is not, which ends the chain with "last". The next check
    // has neither neighbour in the group and gets "only".
    EXPECT_EQ(apply({abcOp, IntOp(L"d")}, L"=").text, L"L(M(F(a,b),c),d)");
    EXPECT_EQ(apply({IntOp(L"a"), IntOp(L"b")}, L"=").text, L"O(a,b)");
    // Only empty: the first format stands in.
    rules.parentOperation = L"=";
    const KTE_Operand ops[] = {IntOp(L"a"), IntOp(L"b")};
    EXPECT_EQ(rules.ApplyRule(1, L"s00 ", 2, ops).text, L"F");
}

TEST_F(CodeRulesTest, CastOperandsUsesOperationCastThenPlainCast) {
    Load(R"R(<rule name="cast" args="1" types="fs" only="toF(%opn0)"/>
<rule name="cast:*" args="1" types="fs" only="mulF(%opn0)"/>
)R");
    KTE_Operand ops[] = {IntOp(L"a"), Op(KTE_Var::FromFloat(0, 1.0f), L"b")};
    // The pattern "fs" reads as result, then operand: a signed integer turned into a float. There
    // is no "cast:+" rule, so the plain cast is used for a, while b is already a float and finds
    // no rule.
    rules.CastOperands(L"+", L"f00 ", 2, ops);
    EXPECT_EQ(ops[0].ctext.text, L"toF(a)");
    EXPECT_EQ(ops[0].ctext.ruleIndex, 0);
    EXPECT_EQ(ops[1].ctext.text, L"b");  // no rule: unchanged
    // CastOperands rewrites the operands in place, so the plain text is put back; otherwise the
    // next cast would wrap the first one.
    ops[0].ctext = KTE_CText(L"a");
    // A rule named after the operation goes before the plain cast, although it stands later in the
    // file. The count 1 leaves the second operand alone.
    rules.CastOperands(L"*", L"f00 ", 1, ops);
    EXPECT_EQ(ops[0].ctext.text, L"mulF(a)");
}

TEST_F(CodeRulesTest, LoadOrderAndReload) {
    WriteRules("chip.xml", R"R(<rule name="x" only="chip"/>)R");
    WriteRules("reformer.xml", R"R(<rule name="x" only="default"/>)R");
    // Reads the shared table anew at every call, so it shows what the latest load left there.
    auto only = [] { return KTE_CodeRules::Table().at(0).only; };

    KTE_CodeRules::SetRuleFileName(std::wstring(L"chip.xml"));
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"chip");
    // Same name: no reload even though the file changed.
    WriteRules("chip.xml", R"R(<rule name="x" only="changed"/>)R");
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"chip");
    // No chip: the loaded table stays.
    KTE_CodeRules::SetRuleFileName(std::nullopt);
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"chip");
    // A missing file falls back to reformer.xml, then to the built-in set.
    KTE_CodeRules::SetRuleFileName(std::wstring(L"missing.xml"));
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"default");
    // The last name was "missing.xml", so this counts as a new name and the file is read again,
    // now with its changed content.
    KTE_CodeRules::SetRuleFileName(std::wstring(L"chip.xml"));
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"changed");
    // With the default file gone and no name given, the built-in set is the last resort.
    std::filesystem::remove(dir / "reformer.xml");
    KTE_CodeRules::SetRuleFileName(std::wstring());
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(KTE_CodeRules::LoadedSource(), L"builtin");
    // Names written with Windows separators still reach the file.
    std::filesystem::create_directory(dir / "sub");
    qvtest::WriteAll(dir / "sub" / "r.xml", "<rules><rule name=\"x\" only=\"sub\"/></rules>");
    KTE_CodeRules::SetRuleFileName(std::wstring(L"sub\\r.xml"));
    ASSERT_TRUE(rules.LoadReformerRules());
    EXPECT_EQ(only(), L"sub");
}

TEST_F(CodeRulesTest, FaultyRuleFilesFallBackAndNameTheRule) {
    struct Case {
        // In the first case types has three positions and temps one, which is two short; the
        // others leave a delayed code or a quoted literal open, each in a different format
        // attribute.
        const char* rule;
        const wchar_t* fault;
    } cases[] = {
        {R"R(<rule name="short" types="***" temps="*"/>)R", L"temps"},
        {R"R(<rule name="open" only="a%[opn0"/>)R", L"%["},
        {R"R(<rule name="lit" first="%'abc"/>)R", L"%'"},
        {R"R(<rule name="dl" mid="%['abc%]"/>)R", L"%'"},
    };
    for (const Case& c : cases) {
        // Every round uses the same file name, so without freeing the table the second faulty file
        // would not be read at all.
        KTE_CodeRules::FreeTable();
        // A good rule goes first, which makes the faulty one number 2. It also shows that a single
        // bad rule discards the whole file, not just itself.
        WriteRules("bad.xml", std::string(R"R(<rule name="fine"/>)R") + c.rule);
        KTE_CodeRules::SetRuleFileName(std::wstring(L"bad.xml"));
        ASSERT_TRUE(rules.LoadReformerRules()) << c.rule;
        EXPECT_EQ(KTE_CodeRules::LoadedSource(), L"builtin") << c.rule;
        // Exactly one entry also shows that errors from the round before are gone.
        ASSERT_EQ(KTE_CodeRules::LoadErrors().size(), 1u) << c.rule;
        const std::wstring& error = KTE_CodeRules::LoadErrors()[0];
        EXPECT_NE(error.find(L"rule 2"), std::wstring::npos) << c.rule;
        EXPECT_NE(error.find(c.fault), std::wstring::npos) << c.rule;
    }
    // One character short is allowed: the position past the end reads as an empty flag.
    KTE_CodeRules::FreeTable();
    KTE_CodeRules::SetRuleFileName(std::wstring());
    // Two positions in types against one in temps. The empty error list proves that the file was
    // accepted and that the errors of the last round were cleared.
    Load(R"R(<rule name="ok" types="**" temps="*"/>)R");
    EXPECT_TRUE(KTE_CodeRules::LoadErrors().empty());
}

TEST_F(CodeRulesTest, UnclosedCodesPassedDirectlyNeverOverrun) {
    Load("");
    // The loader refuses such formats in a rule file, but ExpandFormat can be handed them
    // directly, so it has to stop at the end of the text by itself. The formats break off after
    // the code's opening, inside its name, inside its digits' place or inside a quoted literal.
    for (const wchar_t* format : {L"a%[opn0", L"a%'abc", L"a%", L"%opn", L"%?", L"%[", L"%['x%]"}) {
        EXPECT_NO_THROW(Expand(format, {StrOp(L"s")}, 0)) << format;
        // Final takes the other half of a delayed code, so the unclosed ones need a second run to
        // cover that path.
        EXPECT_NO_THROW(Expand(format, {StrOp(L"s")}, KTE_CodeRules::kFinal)) << format;
    }
    EXPECT_EQ(Expand(L"a%[opn0", {}).text, L"a");
}

}  // namespace

// The built-in rule set working together on string, float and integer operations.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/KTE_CodeRules.h"

namespace {

// Builds a declared string variable. The nonzero id together with the name makes the length codes
// expand to a size name such as SZ_t; operands with id 0 get their length as a number instead.
KTE_Operand Named(std::int32_t id, const std::wstring& name, const std::wstring& value) {
    KTE_Var var(id, value);
    var.SetName(name);
    return KTE_Operand(var, KTE_CText(name));
}
// The flags become the two hex digits of the operand code that rules match on: 1 marks a constant,
// 2 a temporary and 16 a port.
KTE_Operand WithText(KTE_Var var, std::uint32_t flags, const std::wstring& text) {
    var.SetFlags(flags);
    return KTE_Operand(var, KTE_CText(text));
}

class CodeRulesBuiltinTest : public ::testing::Test {
protected:
    // The table and its settings are static and shared by all KTE_CodeRules objects, so each test
    // starts by freeing what an earlier one loaded. A table already loaded under the same file
    // name would be kept. With an empty folder both the named file and the default file are
    // missing, which leaves the built-in set.
    void SetUp() override {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(dir.path().wstring());  // holds no rule file
        KTE_CodeRules::SetRuleFileName(std::wstring());
        KTE_CodeRules::SetSizeNameProvider([](const std::wstring& n) { return L"SZ_" + n; });
        ASSERT_TRUE(rules.LoadReformerRules());
        ASSERT_EQ(KTE_CodeRules::LoadedSource(), L"builtin");
    }
    // Undoes the static settings, since they would outlive the fixture and its temporary folder.
    // The nullopt means "no file chosen", which differs from the empty name used in SetUp.
    void TearDown() override {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(L"");
        KTE_CodeRules::SetRuleFileName(std::nullopt);
        KTE_CodeRules::SetSizeNameProvider(nullptr);
    }
    KTE_CText Reform(const std::wstring& name, const std::wstring& prefix, std::vector<KTE_Operand> ops,
                     const std::wstring& parent = L"=") {
        // Must be set before the call: the enclosing operation decides whether a concatenation is
        // the end of its chain or has more to come, and so which format is used.
        rules.parentOperation = parent;
        return rules.ReformOperation(name, prefix, static_cast<std::uint32_t>(ops.size()), ops.data());
    }

    qvtest::TempDir dir;
    KTE_CodeRules rules;
};

TEST_F(CodeRulesBuiltinTest, LoadsEveryRuleAndTheTempBuffer) {
    const auto& t = KTE_CodeRules::Table();
    // 71 rules at 0 to 70, the temporary buffer at 71 and the nameless terminator at 72. It has to
    // stop the test on a mismatch because fixed positions are read next.
    ASSERT_EQ(t.size(), 73u);
    EXPECT_TRUE(KTE_CodeRules::LoadErrors().empty());
    EXPECT_EQ(t[0].name, L"//");
    EXPECT_EQ(t[22].group, 1);
    EXPECT_EQ(t[22].flags, KTE_CodeRules::kKeep);
    EXPECT_EQ(t[14].flags, KTE_CodeRules::kKeep | KTE_CodeRules::kHide);
    EXPECT_EQ(t[70].name, L"+");
    EXPECT_EQ(t[71].name, L"temp");
    // The buffer entry reuses rule fields: "only" holds its name and "first" its length, kept as
    // text.
    EXPECT_EQ(t[71].only, L"QVI_TMP_STR");
    EXPECT_EQ(t[71].first, L"20");
    EXPECT_TRUE(t[72].name.empty());
}

TEST_F(CodeRulesBuiltinTest, ConcatenationWritesStraightIntoTheAssignedString) {
    const KTE_Operand s = Named(0x10000001, L"s", L"12345");
    const KTE_Operand t = Named(0x10000002, L"t", L"12345");
    const KTE_Operand x = WithText(KTE_Var(0, L"x"), 1, L"\"x\"");
    // The target is not known yet, so the last two arguments stay as delayed codes. The literal
    // has no size name and gets its length, 1.
    const KTE_CText sum = Reform(L"+", L"$02 ", {t, x});
    EXPECT_EQ(sum.text, L"QVI_SHEAD(t,SZ_t, \"x\",1, %[opn0%tmp%],%[len0%tsz%])");
    EXPECT_EQ(sum.group, 1);
    KTE_Operand sumOp = WithText(KTE_Var(0, L"12345x"), 2, L"");
    // The operand carries the whole C text, not just the string: the assignment expands its
    // pass-through form again, and the chain logic reads its group.
    sumOp.ctext = sum;
    // The assignment takes the first half of each delayed code, with its own operand 0 as the
    // target: %[opn0%tmp%] becomes s and %[len0%tsz%] becomes SZ_s. No temporary buffer and no
    // second copy are needed.
    EXPECT_EQ(Reform(L"=", L"$00 ", {s, sumOp}).text, L"QVI_SHEAD(t,SZ_t, \"x\",1, s,SZ_s)");
    // In brackets the delayed codes still pass through to the assignment.
    KTE_Operand bracket = sumOp;
    bracket.ctext = Reform(L"()", L"$02 ", {sumOp}, L"=");
    EXPECT_EQ(bracket.ctext.text, sum.text);
    // Brackets hide themselves and report the operation inside them, so an outer rule still sees a
    // "+".
    EXPECT_EQ(bracket.ctext.head, L"+");
    EXPECT_EQ(Reform(L"=", L"$00 ", {s, bracket}).text, L"QVI_SHEAD(t,SZ_t, \"x\",1, s,SZ_s)");
    // The same call as an argument of another call gets the temporary buffer.
    EXPECT_EQ(Reform(L"fa", L"$00 ", {sumOp}, L"f,").text, L"QVI_SHEAD(t,SZ_t, \"x\",1, QVI_TMP_STR,20), 6");
}

TEST_F(CodeRulesBuiltinTest, LongerConcatenationsChainThroughTheBuffer) {
    const KTE_Operand a = Named(0x10000001, L"a", L"12");
    const KTE_Operand b = Named(0x10000002, L"b", L"12");
    const KTE_Operand c = Named(0x10000003, L"c", L"12");
    const KTE_Operand s = Named(0x10000004, L"s", L"12345");
    KTE_Operand ab = WithText(KTE_Var(0, L"1234"), 2, L"");
    // With "+" as the parent this is the first link of a chain. Its result goes straight into the
    // buffer, so no delayed codes remain.
    ab.ctext = Reform(L"+", L"$02 ", {a, b}, L"+");
    EXPECT_EQ(ab.ctext.text, L"QVI_SHEAD(a,SZ_a, b,SZ_b, QVI_TMP_STR,20)");
    KTE_Operand abc = WithText(KTE_Var(0, L"123456"), 2, L"");
    // The group carried by ab marks this as a continuation, and the parent "=" makes it the last
    // link. The text of ab is written out first as its own statement, then the buffer serves as
    // the left operand.
    abc.ctext = Reform(L"+", L"$02 ", {ab, c}, L"=");
    EXPECT_EQ(
        abc.ctext.text,
        L"QVI_SHEAD(a,SZ_a, b,SZ_b, QVI_TMP_STR,20);\nQVI_SHEAD(QVI_TMP_STR,20, c,SZ_c, %[opn0%tmp%],%[len0%tsz%])");
    // Only the last call still holds delayed codes, so only its target changes to s; the first
    // call keeps writing to the buffer.
    EXPECT_EQ(Reform(L"=", L"$00 ", {s, abc}).text,
              L"QVI_SHEAD(a,SZ_a, b,SZ_b, QVI_TMP_STR,20);\nQVI_SHEAD(QVI_TMP_STR,20, c,SZ_c, s,SZ_s)");
}

TEST_F(CodeRulesBuiltinTest, StringCopyCallArgumentsAndCharacters) {
    const KTE_Operand s = Named(0x10000001, L"s", L"12345");
    const KTE_Operand t = Named(0x10000002, L"t", L"12345");
    EXPECT_EQ(Reform(L"=", L"$00 ", {s, t}).text, L"QVI_SCOPY(t,SZ_t, s,SZ_s)");

    // Left$(t, 2) passed on as an argument: the delayed codes take the buffer.
    KTE_Operand left = WithText(KTE_Var(0, L"12"), 2, L"");
    // Both forms are filled by hand, as an expansion that keeps its delayed codes would leave
    // them. Setting the text alone would not be enough for rules that expand the pass-through form
    // again.
    left.ctext.passThrough = L"FCI_LEFT(%[opn0%tmp%],%[len0%tsz%], t,SZ_t, 2)";
    left.ctext.text = L"FCI_LEFT(%[opn0%tmp%],%[len0%tsz%], t,SZ_t, 2)";
    EXPECT_EQ(Reform(L"fa", L"$00 ", {left}, L"f,").text, L"FCI_LEFT(QVI_TMP_STR,20, t,SZ_t, 2), 2");

    // A character appended to a string is passed by address.
    const KTE_Operand ch = WithText(KTE_Var::FromUInt32(0, 65), 0, L"ch");
    // The character is a numeric operand, so it has no string length of its own and is written as
    // an address with length 1.
    EXPECT_EQ(Reform(L"+", L"$02 ", {t, ch}).text, L"QVI_SHEAD(t,SZ_t, &ch,1, %[opn0%tmp%],%[len0%tsz%])");

    // A string-returning macro call with and without arguments.
    const KTE_Operand callee = WithText(KTE_Var(0, L""), 0, L"FCM_Name");
    // An empty argument text must not leave a dangling comma after the target length; the next
    // case shows the comma returning with the arguments.
    EXPECT_EQ(Reform(L"m()", L"$00 ", {callee, WithText(KTE_Var(), 0, L"")}).text,
              L"FCM_Name(%[opn0%tmp%],%[len0%tsz%])");
    EXPECT_EQ(Reform(L"m()", L"$00 ", {callee, WithText(KTE_Var(), 0, L"a, b")}).text,
              L"FCM_Name(%[opn0%tmp%],%[len0%tsz%], a, b)");
    // The separator stands between the two statements only, so whoever uses the text adds the
    // final semicolon.
    EXPECT_EQ(Reform(L"c+c", L"v00 ", {WithText(KTE_Var(), 0, L"f(1)"), WithText(KTE_Var(), 0, L"f(2)")}).text,
              L"f(1);\nf(2)");
}

TEST_F(CodeRulesBuiltinTest, NumbersFloatsCastsAndPorts) {
    const KTE_Operand i = WithText(KTE_Var::FromInt32(0, 1), 0, L"i");
    const KTE_Operand j = WithText(KTE_Var::FromInt32(0, 1), 0, L"j");
    const KTE_Operand f = WithText(KTE_Var::FromFloat(0, 1), 0, L"f");
    const KTE_Operand g = WithText(KTE_Var::FromFloat(0, 1), 0, L"g");
    const KTE_Operand k = WithText(KTE_Var::FromFloat(0, 1.5f), 1, L"1.5");
    const KTE_Operand port = WithText(KTE_Var::FromUInt32(0, 1), 16, L"PORTA");
    struct Case {
        const wchar_t* name;
        // The code of the result: a type letter and two hex digits of flags. It is matched along
        // with the operands, so the same "+" gives plain C for "s" and a flt_add call for "f".
        const wchar_t* prefix;
        std::vector<KTE_Operand> ops;
        const wchar_t* text;
    } cases[] = {
        {L"+", L"s02 ", {i, j}, L"i + j"},
        {L"<<", L"s02 ", {i, j}, L"i << j"},
        {L"&&", L"s02 ", {i, j}, L"i && j"},
        {L"+", L"f02 ", {f, g}, L"flt_add(f, g)"},
        {L"!=", L"f02 ", {f, g}, L"!flt_eq(f, g)"},
        {L"-", L"f02 ", {f}, L"flt_neg(f)"},
        {L"-", L"f01 ", {k}, L"-1.5"},
        {L"~", L"s02 ", {i}, L"~i"},
        {L"cast", L"f00 ", {i}, L"flt_fromi(i)"},
        {L"cast", L"s00 ", {f}, L"flt_toi(f)"},
        {L"=", L"s00 ", {i, f}, L"i = f"},
        {L"=", L"s00 ", {i, k}, L"i = flt_toi(1.5)"},
        {L"=", L"s00 ", {port, i}, L"QVP_SET(PORTA, i)"},
        {L"grhs", L"u00 ", {port}, L"QVP_GET(PORTA)"},
        {L"[]", L"s00 ", {i, j}, L"i[j]"},
        {L"()", L"s00 ", {i}, L"(i)"},
        {L"f,", L"", {i, j}, L"i, j"},
        {L"f()", L"s00 ", {WithText(KTE_Var(), 0, L"$Mid.x:y"), j}, L"Midxy(j)"},
    };
    // The flags matter as much as the types: the constant 1.5 is negated by writing "-1.5" while
    // the variable f needs flt_neg, and the port flag turns a plain assignment into QVP_SET. In
    // the last row the callee "$Mid.x:y" loses "$", "." and ":" to become a valid C name.
    for (Case& c : cases) EXPECT_EQ(Reform(c.name, c.prefix, c.ops).text, c.text) << c.name << " " << c.text;
}

}  // namespace

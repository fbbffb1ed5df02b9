// Expressions translated to C with the built-in rule set.
#include "engine/CompileFixture.h"
#include "engine/KTE_Instr.h"

using namespace compiletest;

namespace {

struct CCase {
    const wchar_t* text;
    const wchar_t* c;
};

class CompileCTextTest : public ::testing::Test {
protected:
    void Check(const CCase* cases, size_t n, BVFlowline* macro) {
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(Narrow(cases[k].text));
            KTE_Compile compiler;
            EXPECT_EQ(compiler.TranslateWithCore(cases[k].text, 0, macro, &env.core), cases[k].c);
        }
    }
    BuiltinRules rules;
    CompileEnv env;
};

TEST_F(CompileCTextTest, GlobalsOperatorsAndLiterals) {
    const CCase cases[] = {
        {L"@exp a + 1", L"QVV_A + 1"},
        {L"@exp a MOD 3", L"QVV_A % 3"},
        {L"@exp i >> 2", L"QVV_I >> 2"},
        {L"@exp (a + 1) * 2", L"(QVV_A + 1) * 2"},
        {L"@exp a || b && c", L"QVV_A || QVV_B && QVV_C"},
        {L"@exp !a", L"!QVV_A"},
        {L"@exp ~a", L"~QVV_A"},
        {L"@exp K", L"QVV_K"},
        {L"@exp 0b101", L"5"},
        {L"@exp 0x1F", L"0x1F"},
        {L"@exp 'x'", L"'x'"},
        {L"@exp \"q%\"", L"\"q%\""},
        {L"@exp 1 // note", L"1"},
        {L"@exp arr[a + 1]", L"QVV_ARR[QVV_A + 1]"},
        {L"@set arr[2] = a", L"QVV_ARR[2] = QVV_A"},
        {L"@exp s[0] == 'a'", L"QVV_S[0] == 'a'"},
        {L"@set s[1] = t[0]", L"QVV_S[1] = QVV_T[0]"},
    };
    Check(cases, std::size(cases), nullptr);
}

TEST_F(CompileCTextTest, FloatsGoThroughTheirFunctionsAndCasts) {
    const CCase cases[] = {
        {L"@exp f + 1", L"flt_add(QVV_F, 1)"},
        {L"@exp f * a", L"flt_mul(QVV_F, flt_fromi(QVV_A))"},
        {L"@exp f % 2.0", L"flt_rem(QVV_F, 2.0)"},
        {L"@exp f == 1.5", L"flt_eq(QVV_F, 1.5)"},
        {L"@exp f != a", L"!flt_eq(QVV_F, flt_fromi(QVV_A))"},
        {L"@exp f > 2", L"flt_gt(QVV_F, 2)"},
        {L"@exp -f", L"flt_neg(QVV_F)"},
        {L"@exp -1.5", L"-1.5"},
        {L"@set a = f", L"QVV_A = flt_toi(QVV_F)"},
        {L"@set f = a", L"QVV_F = flt_fromi(QVV_A)"},
        {L"@set f = 3", L"QVV_F = 3"},
        {L"@set i = f / 2", L"QVV_I = flt_toi(flt_div(QVV_F, 2))"},
        {L"@exp sqrt(f)", L"float32_sqrt(QVV_F)"},
    };
    Check(cases, std::size(cases), nullptr);
}

TEST_F(CompileCTextTest, PortsStringsAndCalls) {
    const CCase cases[] = {
        {L"@exp $PORTB", L"QVP_GET(B, 0xff)"},
        {L"@set $PORTB = 3", L"QVP_SET(B, 0xff, 3)"},
        {L"@exp $PORTB.3", L"QVP_GET(B, 0x8)"},
        {L"@set $PORTB.3 = 1", L"QVP_SET(B, 0x8, 1)"},
        {L"@set s = t", L"QVI_SCOPY(QVV_T,QVSZ_T, QVV_S,QVSZ_S)"},
        {L"@set s = \"a%b\"", L"QVI_SCOPY(\"a%b\",3, QVV_S,QVSZ_S)"},
        {L"@set s = t + \"x\"", L"QVI_SHEAD(QVV_T,QVSZ_T, \"x\",1, QVV_S,QVSZ_S)"},
        {L"@set s = s + t + \"x\" + t",
         L"QVI_SHEAD(QVV_S,QVSZ_S, QVV_T,QVSZ_T, QVI_TMP_STR,20);\n"
         L"QVI_SHEAD(QVI_TMP_STR,20, \"x\",1, QVI_TMP_STR,20);\n"
         L"QVI_SHEAD(QVI_TMP_STR,20, QVV_T,QVSZ_T, QVV_S,QVSZ_S)"},
        {L"@set s = t + a", L"QVI_SHEAD(QVV_T,QVSZ_T, &QVV_A,1, QVV_S,QVSZ_S)"},
        {L"@set s = a + t", L"QVI_SHEAD(&QVV_A,1, QVV_T,QVSZ_T, QVV_S,QVSZ_S)"},
        {L"@set s = Left$(t, 2)", L"QVI_LEFTSTRING(QVV_T, QVSZ_T, 2, QVV_S,QVSZ_S)"},
        {L"@exp Left$(t, 2)", L"QVI_LEFTSTRING(QVV_T, QVSZ_T, 2, QVI_TMP_STR,20)"},
        {L"@set s = left$(\"abc\", 2)", L"QVI_LEFTSTRING(\"abc\", 3, 2, QVV_S,QVSZ_S)"},
        {L"@exp Foo(a)", L"QVM_Foo(QVV_A)"},
        {L"@call a = Foo(2)", L"QVV_A = QVM_Foo(2)"},
        {L"@call Twice(a, i)", L"QVM_Twice(QVV_A, QVV_I)"},
        {L"@call s = Text(t)", L"QVM_Text(QVV_S,QVSZ_S, QVV_T)"},
        {L"@call LCD1::Print(\"abc\")", L"QVD_LCD1_Print('a');\nQVD_LCD1_Print('b');\nQVD_LCD1_Print('c')"},
        {L"@call LCD1::Print(\"\\n%\")", L"QVD_LCD1_Print('\\n');\nQVD_LCD1_Print('%')"},
        {L"@call LCD1::Print('q')", L"QVD_LCD1_Print('q')"},
        {L"@call LCD1::Show(s)", L"QVD_LCD1_Show(QVV_S, QVSZ_S)"},
        {L"@call LCD1::Clear()", L"QVD_LCD1_Clear()"},
        {L"@call a = LCD1::Get(1)", L"QVV_A = QVD_LCD1_GetValue(1)"},
    };
    Check(cases, std::size(cases), nullptr);
}

TEST_F(CompileCTextTest, LocalsAndParametersOfTheMacro) {
    const CCase cases[] = {
        {L"@exp .x + .p", L"QVL_FOO_X + QVL_FOO_P"},
        {L"@exp Foo.p * 2", L"QVL_FOO_P * 2"},
        {L"@set .x = 1", L"QVL_FOO_X = 1"},
        {L"@set .Return = .p", L"QVR_RETVAL = QVL_FOO_P"},
    };
    Check(cases, std::size(cases), &env.foo);
}

TEST_F(CompileCTextTest, TranslateDeclaresFromTheDocument) {
    KTE_Compile compiler;
    EXPECT_EQ(compiler.Translate(L"@set a = b + 1", 0, nullptr, &env.doc), L"QVV_A = QVV_B + 1");
    // Without a document only the macro is declared.
    EXPECT_EQ(compiler.Translate(L"@exp .x", 0, &env.foo, nullptr), L"QVL_FOO_X");
    EXPECT_THROW(compiler.Translate(L"@exp a", 0, &env.foo, nullptr), KTE_Exception);
    // A string result leaves no delayed codes behind, as against a core.
    const std::wstring left = compiler.Translate(L"@exp Left$(s, 1)", 0, nullptr, &env.doc);
    EXPECT_EQ(left.find(L'%'), std::wstring::npos) << compiletest::Narrow(left);
    EXPECT_EQ(left, compiler.TranslateWithCore(L"@exp Left$(s, 1)", 0, nullptr, &env.core));
}

TEST_F(CompileCTextTest, TheRulesFollowTheTargetChip) {
    qvtest::WriteAll(rules.dir / "mine.xml",
                     "<rules><rule name=\"+\" args=\"2\" types=\"***\" only=\"PLUS(%opn0, %opn1)\"/></rules>");
    qvtest::TempDir chipDir;
    BVPICDevice chip;
    ASSERT_EQ(LoadTestChip(chip, chipDir, "CodeReformerFile=mine.xml\r\n"), 0);
    // The project's own rule set reads the fixture's folder.
    env.doc.GetCodeRules().SetRuleFolder(rules.dir.path().wstring());
    KTE_Compile compiler;
    EXPECT_EQ(compiler.TranslateWithCore(L"@exp a + 1", 0, nullptr, &env.core), L"QVV_A + 1");
    env.doc.chip = &chip;
    EXPECT_EQ(compiler.TranslateWithCore(L"@exp a + 1", 0, nullptr, &env.core), L"PLUS(QVV_A, 1)");
    EXPECT_EQ(compiler.Translate(L"@exp a + b", 0, nullptr, &env.doc), L"PLUS(QVV_A, QVV_B)");
    // Translations without a project use the default set, whatever a project's chip says.
    EXPECT_EQ(compiler.Translate(L"@exp 1 + 2", 0, nullptr, nullptr), L"1 + 2");
    env.doc.chip = nullptr;
}

TEST_F(CompileCTextTest, ComponentCallsInInstructionModeTakeTheStringApartAtRunTime) {
    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@call LCD1::printchar(\"abc\")", 0, nullptr, &env.core);
    ASSERT_EQ(code.GetSize(), 2u);
    auto* call = dynamic_cast<KTE_Instr_Component*>(code.At(1));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetEntryIndex(), 0);
    EXPECT_EQ(call->GetComponentName(), L"LCD1");
    EXPECT_EQ(call->GetArgCount(), 1u);
    EXPECT_EQ(call->GetArrayArgument(), 0);
    // Without a project holding LCD1 the call finds no component: an empty result, no error.
    KTE_Var out;
    EXPECT_NO_THROW(env.core.Evaluate(code, out));

    compiler.CompileWithCore(code, L"@call LCD1::Print('a')", 0, nullptr, &env.core);
    call = dynamic_cast<KTE_Instr_Component*>(code.At(1));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetArrayArgument(), -1);
}

}  // namespace

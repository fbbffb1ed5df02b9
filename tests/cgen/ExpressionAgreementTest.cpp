// Expressions compiled both ways: run on the engine, and translated to C, built with
// avr-gcc and run in simavr; both must give the same value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgen/AvrRun.h"
#include "cgen/StatementRows.h"
#include "engine/CompileFixture.h"
#include "model/CNames.h"

namespace {

using compiletest::Narrow;

// The size counts the terminator, so r holds 19 characters and the 26-letter row is expected to
// read "abcdefghijklmnopqrs".
constexpr size_t kStringSize = 20;  // strings declared without a size

// The kind goes into the chip program together with the row's code and later picks how the two
// results are compared.
struct Case {
    const wchar_t* text;  // a tagged statement
    avrrun::Kind kind;
};

class ExpressionAgreement : public ::testing::Test {
protected:
    // Both variables go into the same globals that Declarations() renders, so the engine and the C
    // program know the same names.
    ExpressionAgreement() {
        // A string the assignment rows write into, and one more number to write.
        Variable* r = env.doc.globals.AddVariable(L"r", VAR_STRING, L"");
        (void)r;
        env.doc.globals.AddVariable(L"n", VAR_LONG, L"");
        env.Declare();
    }

    std::string Declarations() const { return cgentest::Declarations(env.doc.globals); }
    // Takes the engine's result as well as the statement, so a row can be translated only after it
    // has run on the engine.
    std::string Row(const Case& c, const KTE_Var& result) {
        return cgentest::Row(compiler, env.core, c.text, result, c.kind);
    }

    // Members are constructed in this order and destroyed in reverse, so the rules exist before
    // the environment and the compiler and outlive both.
    compiletest::BuiltinRules rules;
    compiletest::CompileEnv env;
    KTE_Compile compiler;
};

// Works in two passes: the table runs on the engine from top to bottom while the C rows are
// gathered, then all rows go to the chip as one program and are compared by index. Rows share
// their variables on both sides, so their order matters. The last four belong together: n is set
// to 7, r is written twice with more text than it holds, and reading n shows whether the writes
// spilled over.
TEST_F(ExpressionAgreement, IntegerFloatAndStringExpressions) {
    using K = avrrun::Kind;
    const Case cases[] = {
        {L"@exp 2*3+1", K::Signed},
        {L"@exp a + b * c", K::Signed},
        {L"@exp (a + b) * c", K::Signed},
        {L"@exp i * 3", K::Signed},
        {L"@exp -i", K::Signed},
        {L"@exp i >> 1", K::Signed},
        {L"@exp l / 7", K::Signed},
        {L"@exp l MOD 7", K::Signed},
        {L"@exp a << 2", K::Signed},
        {L"@exp w - 1", K::Signed},
        {L"@exp ~a", K::Unsigned},
        {L"@exp a ^ 6", K::Signed},
        {L"@exp a | 8", K::Signed},
        {L"@exp a AND 1", K::Signed},
        {L"@exp a == 3", K::Signed},
        {L"@exp a <> 3", K::Signed},
        {L"@exp i < 0", K::Signed},
        {L"@exp a >= b", K::Signed},
        {L"@exp a && 0", K::Signed},
        {L"@exp a || 0", K::Signed},
        {L"@exp !a", K::Signed},
        {L"@exp K * 2", K::Signed},
        {L"@exp 0x1F + 0b101", K::Signed},
        {L"@exp 'A' + 1", K::Signed},
        {L"@exp s[1]", K::Signed},
        {L"@exp w * 3", K::Unsigned},
        // 32-bit values wrap as on the chip; a literal is the number written.
        {L"@exp u + 2", K::Unsigned},
        {L"@exp u * 3", K::Unsigned},
        {L"@exp u == 4294967295", K::Signed},
        {L"@exp (u >> 31) + (u / 7)", K::Unsigned},
        {L"@exp l * l * l", K::Signed},
        // A negated negative literal is not the C decrement.
        {L"@exp - -5", K::Signed},
        {L"@exp - -1.25", K::Float},
        {L"@exp l * 20", K::Signed},
        {L"@exp Length$(s)", K::Signed},
        {L"@exp StringToInt$(\"123\")", K::Signed},
        {L"@exp Compare$(s, t, 0)", K::Signed},
        {L"@exp float2int(f * 2.0)", K::Signed},
        {L"@exp f * 2.0", K::Float},
        {L"@exp f + 1", K::Float},
        {L"@exp f - 3.75", K::Float},
        {L"@exp -f", K::Float},
        {L"@exp f % 2.0", K::Float},
        {L"@exp fmod(7.5, 2.0)", K::Float},
        {L"@exp sqrt(16.0)", K::Float},
        {L"@exp fabs(-f)", K::Float},
        {L"@exp 1.5 + 1", K::Float},
        {L"@exp int2float(l)", K::Float},
        {L"@exp f > 2.0", K::Signed},
        {L"@exp f == 2.5", K::Signed},
        {L"@set n = f * 4", K::Signed},
        {L"@set n = l + a", K::Signed},
        {L"@set arr[2] = a + 1", K::Signed},
        {L"@exp arr[2] * 2", K::Signed},
        {L"@set r = s + t", K::Text},
        {L"@set r = s + t + s", K::Text},
        {L"@set r = t", K::Text},
        {L"@set r = \"hi\"", K::Text},
        {L"@set r = Left$(s, 1)", K::Text},
        {L"@set r = ToUpper$(s)", K::Text},
        {L"@set r = ToString$(l)", K::Text},
        {L"@set r = Mid$(\"hello\", 1, 3)", K::Text},
        // A text longer than the variable fills it and nothing beyond it.
        {L"@set n = 7", K::Signed},
        {L"@set r = \"abcdefghijklmnopqrstuvwxyz\"", K::Text},
        {L"@set r = r + s", K::Text},
        {L"@exp n", K::Signed},
    };
    std::vector<avrrun::Row> rows;
    std::vector<KTE_Var> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        try {
            // Has to come before the translation below, which is handed this result.
            expected.push_back(env.Run(c.text));
        } catch (const KTE_Exception& e) {
            // Stops the whole test instead of skipping the row, because later rows read what
            // earlier ones wrote, and expected and rows must keep the same indexes.
            FAIL() << Narrow(c.text) << ": " << e.what();
        }
        rows.push_back({c.kind, Row(c, expected.back())});
        // Each statement runs once on the engine too, so the next rows see what it wrote.
    }
    const avrrun::Outcome outcome = avrrun::RunRows(Declarations(), rows);
    // Without a successful run and one value for each row, the indexing in the loop below would
    // not be valid.
    ASSERT_TRUE(outcome.ok) << outcome.log;
    ASSERT_EQ(outcome.values.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // A mismatch then shows the flowchart statement beside the C it became.
        SCOPED_TRACE(Narrow(cases[i].text) + "  ->  " + rows[i].code);
        const KTE_Var& e = expected[i];
        switch (cases[i].kind) {
            case avrrun::Kind::Signed:
                EXPECT_EQ(outcome.values[i].Int(), e.GetInt64(0));
                break;
            case avrrun::Kind::Unsigned:
                // Both sides are compared as unsigned 64-bit numbers, so the upper half of the
                // 32-bit range is not taken for negative values.
                EXPECT_EQ(static_cast<std::uint64_t>(outcome.values[i].Int()), e.GetUInt64(0));
                break;
            case avrrun::Kind::Float: {
                // The engine's value is narrowed to the single precision the chip computes in, and
                // then the bits are compared. This asks for an exact match, with no tolerance: it
                // tells 0.0 from -0.0, and lets a NaN match the same NaN, which == would not.
                const float f = static_cast<float>(e.GetFloat(0));
                std::uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                EXPECT_EQ(outcome.values[i].Bits(), bits) << outcome.values[i].Float() << " vs " << f;
                break;
            }
            case avrrun::Kind::Text:
                // A C string of N elements keeps one for its terminator.
                EXPECT_EQ(outcome.values[i].Text(), Narrow(e.GetString(0, -1).substr(0, kStringSize - 1)));
                break;
        }
    }
}

// Statements whose values cannot run here (macros, components, ports): their C still
// builds warning-free with the runtime and the declarations of the names they use, on a
// chip with ports A and B.
TEST_F(ExpressionAgreement, EveryKindOfStatementBuildsWithoutWarnings) {
    // The macro gives names with a leading dot their meaning: .x and .p belong to Foo, so the last
    // two statements name it and the others pass null.
    struct InMacro {
        const wchar_t* text;
        BVFlowline* macro;
    } statements[] = {
        {L"@set a = b + c * 2", nullptr},
        {L"@set $PORTB = a", nullptr},
        {L"@set $PORTB.3 = 1", nullptr},
        {L"@set a = $PORTA + $PORTA.1", nullptr},
        {L"@set s = t + s", nullptr},
        {L"@set s = s + t + \"!\"", nullptr},
        {L"@set r = Left$(s, 1) ", nullptr},
        {L"@set r = FloatToString$(f)", nullptr},
        {L"@set r = NumberToHex$(l)", nullptr},
        {L"@set f = StringToFloat$(s)", nullptr},
        {L"@set n = f > 1.0", nullptr},
        {L"@set f = sin(f) + cos(f) * pow(f, 2.0)", nullptr},
        {L"@set f = fround(f, 2) + fact(3.0)", nullptr},
        {L"@set l = f", nullptr},
        {L"@set f = l", nullptr},
        {L"@set u = isnan(f) || isinf(f)", nullptr},
        {L"@set i = random()", nullptr},
        {L"@call Foo(a)", nullptr},
        {L"@call Void()", nullptr},
        {L"@set a = Foo(b) + 1", nullptr},
        {L"@set i = Twice(a, i)", nullptr},
        {L"@call LCD1::Print(\"abc\")", nullptr},
        {L"@call LCD1::Show(s)", nullptr},
        {L"@call LCD1::Clear()", nullptr},
        {L"@call a = LCD1::GetValue(2)", nullptr},
        {L"@set .x = .p + 1", &env.foo},
        {L"@set Foo.x = arr[.p]", &env.foo},
    };
    std::string body;
    for (const InMacro& s : statements) {
        std::wstring c;
        try {
            // Translates without running the statement, so calls and ports need nothing behind
            // them here.
            c = compiler.TranslateWithCore(s.text, 0, s.macro, &env.core);
        } catch (const KTE_Exception& e) {
            // Goes on after a failure, so one run reports each statement that does not translate.
            // The text stays empty then, and the line added below is a lone semicolon, which is
            // still valid C.
            ADD_FAILURE() << Narrow(s.text) << ": " << e.what();
        }
        body += "\t" + Narrow(c) + ";\n";
    }
    // The definitions after the declarations give the translated calls something to compile
    // against. Their names and parameter types have to fit what the translator writes: a new
    // macro, local or component call in the table needs its own line here.
    const std::string source = avrrun::IncludeLines() + Declarations() +
                               "KT_UINT8 QVL_FOO_P;\nKT_UINT8 QVL_FOO_X;\n"
                               "KT_UINT8 QVM_Foo(KT_UINT8 p) { return p + 1; }\n"
                               "KT_SINT16 QVM_Twice(KT_UINT8 a, KT_SINT16 b) { return a + 2 * b; }\n"
                               "void QVM_Void(void) {}\n"
                               "void QVD_LCD1_Print(KT_CHAR c) { PORTD = c; }\n"
                               "void QVD_LCD1_Show(const volatile KT_CHAR* t, KT_UINT16 len) { PORTD = t[0] + len; }\n"
                               "void QVD_LCD1_Clear(void) {}\n"
                               "KT_UINT8 QVD_LCD1_GetValue(KT_UINT8 n) { return n; }\n"
                               "int main(void)\n{\n" +
                               body + "\treturn 0;\n}\n";
    std::string log;
    // A failure prints the compiler's log and the complete source, so the offending line can be
    // found without building it again.
    EXPECT_TRUE(avrrun::CompileOnly(source, log, "atmega32")) << log << "\n" << source;
}

}  // namespace

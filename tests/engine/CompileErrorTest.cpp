// Every compile error with its category, text number and argument, and hostile input.
#include "engine/CompileFixture.h"
#include "engine/MachineFixture.h"
#include "model/PortVariable.h"

using namespace compiletest;

namespace {

struct ErrorCase {
    const wchar_t* text;
    std::int32_t category;
    std::int32_t textNumber;
    const wchar_t* argument;  // null: not checked
    bool ctextToo;            // the same error when translating
};

class CompileErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A two-dimensional global and a definition whose text does not parse.
        auto m = std::make_unique<KTE_Var>();
        MakeValueFromText(*m, KTE_TABLE_GLOBALS | env.core.GetGlobals().GetSize(), L"m[4][5]", VAR_BYTE, false);
        m->SetFlags(KTE_FLAG_HAS_VALUE);
        env.core.GetGlobals().Append(std::move(m));
        KTE_Var* bad = env.core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, L"BAD", VAR_BYTE);
        bad->InitString(bad->GetId(), L"@exp 1 +");
        bad->SetName(L"BAD");
        bad->SetFlags(KTE_FLAG_DEFINITION);
    }
    KTE_Exception Raised(const std::wstring& text, bool translate, BVFlowline* macro = nullptr) {
        KTE_Compile compiler;
        KTE_Code code;
        try {
            if (translate)
                compiler.TranslateWithCore(text, 0, macro, &env.core);
            else
                compiler.CompileWithCore(code, text, 0, macro, &env.core);
        } catch (const KTE_Exception& e) {
            return e;
        }
        ADD_FAILURE() << "no error for " << Narrow(text);
        return KTE_Exception();
    }

    CompileEnv env;
    BuiltinRules rules;
};

TEST_F(CompileErrorTest, EachFailureRaisesItsCategoryTextAndArgument) {
    const ErrorCase cases[] = {
        // frame
        {L"@exp 1 +", 7, 33300, nullptr, true},
        {L"@exp a /* x **/", 7, 33300, nullptr, true},
        {L"@exp Left$(s, 2) + t", 7, 33300, nullptr, true},
        {L"@set 5 = a", 7, 33300, nullptr, true},
        {L"@set (a) = 1", 7, 33300, nullptr, true},
        {L"@exp BAD", 7, 33300, nullptr, true},
        // names
        {L"@exp nosuch", 8, 33324, L"nosuch", true},  // not the circular definition's text
        {L"@exp $PORTZ", 8, 33322, L"$PORTZ", true},
        {L"@exp $PORTZ.1", 8, 33322, L"$PORTZ", true},
        {L"@exp $PORTB.8", 15, 33323, L"$PORTB", true},
        {L"@exp .x", 10, 33319, L"x", true},
        // operators
        {L"@exp s - t", 17, 33284, L"", false},
        {L"@exp s + 1", 17, 33284, L"+", true},
        {L"@exp s + 'x'", 17, 33284, L"+", true},
        {L"@exp 1.5 << 2", 17, 33284, L"", false},
        {L"@exp -s", 17, 33284, L"", false},
        {L"@exp !s", 17, 33284, L"", false},
        {L"@exp s || 1", 17, 33284, L"", false},
        {L"@exp Void() + 1", 17, 33284, L"+", true},
        {L"@exp arr + 1", 17, 33284, L"+", true},
        {L"@exp (s)", 16, 33317, L"", true},
        // indexing and assignment
        {L"@exp a[s]", 14, 33303, L"", true},
        {L"@exp arr[arr]", 14, 33303, L"", true},
        {L"@exp a[0]", 13, 33304, L"", true},
        {L"@exp (s + t)[0]", 16, 33317, L"", true},
        {L"@exp Left$(s, 1)[0]", 7, 33300, nullptr, true},
        {L"@lval arr[4]", 14, 33286, L"", true},
        {L"@lval m[4]", 14, 33286, L"", true},
        {L"@lval m[1][5]", 14, 33286, L"", true},
        {L"@set K = 1", 17, 33301, L"", true},
        {L"@set s[0] = \"x\"", 17, 33284, L"", false},
        {L"@set s = 1", 17, 33302, L"", true},
        {L"@set a = s", 17, 33284, L"", false},
        {L"@set f = s", 17, 33302, L"", true},
        {L"@set m = 1", 17, 33302, L"", true},
        {L"@call a = Void()", 17, 33302, L"", true},
        // calls
        {L"@exp nofunc(1)", 9, 33313, L"nofunc", true},
        {L"@exp Main()", 9, 33313, L"Main", true},
        {L"@exp Left$(s)", 12, 33314, L"Left$", true},
        {L"@exp Left$(s, 1, 2)", 12, 33315, L"Left$", true},
        {L"@exp Left$(s + t, 1)", 12, 33316, L"Left$", true},
        {L"@call Nomacro()", 9, 33305, L"Nomacro", true},
        {L"@call Foo()", 12, 33306, L"Foo", true},
        {L"@call Foo(1, 2)", 12, 33307, L"Foo", true},
        {L"@call Foo(s + t)", 12, 33308, L"Foo", true},
        {L"@call Twice(1, s)", 12, 33308, L"Twice", true},
        {L"@call Text(s + t)", 12, 33308, L"Text", true},
        {L"@call LCD1::Nothing()", 9, 33309, L"LCD1.Nothing", true},
        {L"@call LCD1::Hidden()", 9, 33309, L"LCD1.Hidden", true},
        {L"@call LCD1::Print()", 12, 33310, L"LCD1.Print", true},
        {L"@call LCD1::Clear(1)", 12, 33311, L"LCD1.Clear", true},
        {L"@call LCD1::Show(1)", 12, 33312, L"LCD1.Show", true},
    };
    for (const ErrorCase& c : cases) {
        for (bool translate : {false, true}) {
            if (translate && !c.ctextToo) continue;
            SCOPED_TRACE(Narrow(c.text) + (translate ? " (C text)" : ""));
            const KTE_Exception e = Raised(c.text, translate);
            EXPECT_EQ(e.GetCategory(), c.category);
            EXPECT_EQ(e.GetTextNumber(), c.textNumber);
            if (c.argument) {
                EXPECT_EQ(e.GetText(), c.argument);
            }
        }
    }
}

TEST_F(CompileErrorTest, LocalReferencesOnlyInsideTheirMacro) {
    const struct {
        const wchar_t* text;
        BVFlowline* macro;
        std::int32_t category, textNumber;
        const wchar_t* argument;
    } cases[] = {
        {L"@exp Foo.x", &env.mainMacro, 10, 33319, L"x"},
        {L"@exp .nothing", &env.foo, 8, 33321, L"nothing"},
        {L"@exp Foo.nothing", &env.foo, 8, 33321, L"nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const KTE_Exception e = Raised(c.text, false, c.macro);
        EXPECT_EQ(e.GetCategory(), c.category);
        EXPECT_EQ(e.GetTextNumber(), c.textNumber);
        EXPECT_EQ(e.GetText(), c.argument);
    }
    qvfix::TestMacro stranger(L"Stranger");
    const KTE_Exception e = Raised(L"@exp .x", false, &stranger);
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(e.GetTextNumber(), 33320);
}

TEST_F(CompileErrorTest, GrammarOtherThanZeroIsRefused) {
    KTE_Compile compiler;
    KTE_Code code;
    try {
        compiler.CompileWithCore(code, L"@exp 1", 1, nullptr, &env.core);
        FAIL();
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetCategory(), 4);
        EXPECT_EQ(e.GetTextNumber(), 33299);
    }
}

TEST_F(CompileErrorTest, AFailedCompileKeepsThePreviousResult) {
    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@exp f", 0, nullptr, &env.core);
    EXPECT_THROW(compiler.CompileWithCore(code, L"@exp f + s", 0, nullptr, &env.core), KTE_Exception);
    KTE_Var result;
    compiler.GetResult(result);
    EXPECT_EQ(result.GetType(), KTE_TYPE_FLOAT);
}

TEST_F(CompileErrorTest, IndexingNarrowsTheShapeAndATolerantCoreAcceptsConstantIndexes) {
    const struct {
        const wchar_t* text;
        std::uint32_t type;
        std::vector<std::uint32_t> dims;
    } cases[] = {
        {L"@lval m[2][3]", KTE_TYPE_U8, {}}, {L"@lval m[2]", KTE_TYPE_U8, {5}},    {L"@exp s[0]", KTE_TYPE_CHAR, {}},
        {L"@exp s", KTE_TYPE_CHAR, {20}},    {L"@exp s + t", KTE_TYPE_CHAR, {20}}, {L"@lval arr[a]", KTE_TYPE_U8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        KTE_Code code;
        const KTE_Var result = env.CompileInto(code, c.text);
        EXPECT_EQ(result.GetType(), c.type);
        EXPECT_EQ(result.GetDims(), c.dims);
    }

    machinetest::TolerantCore tolerant;
    tolerant.DeclareVariables(env.doc.globals);
    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@lval arr[4]", 0, nullptr, &tolerant);
    ASSERT_EQ(tolerant.faults.size(), 1u);
    EXPECT_EQ(tolerant.faults[0].code, 14);
    EXPECT_EQ(tolerant.faults[0].index, 0xFFFFFFFFu);
}

TEST_F(CompileErrorTest, BeautifyReprintsTheParsedLine) {
    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@set  a=b+ 1   // note", 0, nullptr, &env.core);
    EXPECT_EQ(compiler.Beautify(), L"a = b + 1 // note");
}

// Hostile texts never crash: each compiles or raises its engine error, in both modes.
TEST_F(CompileErrorTest, HostileTextsRaiseEngineErrorsOnly) {
    const std::wstring chain = [] {
        std::wstring s;
        for (int i = 0; i < 400; ++i) s += L" + a";
        return s;
    }();
    // Category and text number of the error in instruction mode and in C; 0 0: it compiles.
    struct Row {
        std::wstring text;
        std::int32_t category, textNumber, ctextCategory, ctextNumber;
    };
    const Row rows[] = {
        {L"@exp " + std::wstring(250, L'(') + L"1" + std::wstring(250, L')'), 0, 0, 0, 0},
        {L"@exp " + std::wstring(2000, L'(') + L"1" + std::wstring(2000, L')'), 7, 33300, 7, 33300},
        {L"@exp " + std::wstring(3000, L'-') + L"1", 7, 33300, 7, 33300},
        {L"@exp 1" + chain, 0, 0, 0, 0},  // a flat chain is not nesting
        {L"@exp " + std::wstring(5000, L'9'), 0, 0, 0, 0},
        {L"@exp " + std::wstring(5000, L'9') + L".5", 0, 0, 0, 0},
        {L"@exp 0x" + std::wstring(300, L'F'), 0, 0, 0, 0},
        {L"@exp \"" + std::wstring(10000, L'x') + L"\"", 0, 0, 0, 0},
        {L"@exp '" + std::wstring(1000, L'y') + L"'", 0, 0, 0, 0},
        {L"@exp Left$(" + std::wstring(100, L'(') + L"s" + std::wstring(100, L')') + L", 1)", 16, 33317, 16, 33317},
        {L"@call LCD1::Print(\"" + std::wstring(300, L'z') + L"\")", 0, 0, 0, 0},
        {L"@exp \x01\x02", 7, 33300, 7, 33300},
        {L"@exp a\nb", 7, 33300, 7, 33300},
        {L"@exp $", 7, 33300, 7, 33300},
        {L"@exp :", 7, 33300, 7, 33300},
        {L"@vdef a.b", 10, 33319, 10, 33319},
        {L"@int 'x'", 0, 0, 0, 0},
        {L"@imm 2.5", 0, 0, 0, 0},
        {L"@exp arr[0][0]", 13, 33304, 13, 33304},
        {L"@exp $PORTB.99999999999", 15, 33323, 15, 33323},
        // Instruction mode refuses a string stored into a number; the C rules let it through.
        {L"@set $PORTB.3 = s", 17, 33284, 0, 0},
        {L"@exp Mid$(s, 1)", 12, 33314, 12, 33314},
    };
    for (const Row& row : rows) {
        for (bool translate : {false, true}) {
            SCOPED_TRACE(Narrow(row.text.substr(0, 40)) + (translate ? " (C)" : ""));
            KTE_Compile compiler;
            KTE_Code code;
            std::int32_t category = 0, textNumber = 0;
            try {
                if (translate)
                    compiler.TranslateWithCore(row.text, 0, nullptr, &env.core);
                else
                    compiler.CompileWithCore(code, row.text, 0, nullptr, &env.core);
            } catch (const KTE_Exception& e) {
                category = e.GetCategory();
                textNumber = e.GetTextNumber();
            }
            EXPECT_EQ(category, translate ? row.ctextCategory : row.category);
            EXPECT_EQ(textNumber, translate ? row.ctextNumber : row.textNumber);
        }
    }
}

}  // namespace

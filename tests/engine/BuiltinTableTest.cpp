// The built-in function table and the answers the compiler asks of each function.
#include <gtest/gtest.h>

#include "engine/BuiltinFixture.h"
#include "engine/KTE_Functions.h"
#include "engine/KTE_Instr.h"

using namespace machinetest;

// A function's position in the table is part of its contract, because lookup answers with that
// position. Adding or moving a built-in shifts every later number, so this list, the cast checks
// below and the positions in FindIgnoresCase must change together.
TEST(KTE_FunctionTable, HoldsTheBuiltinsInOrder) {
    const wchar_t* names[] = {
        L"Left$",    L"Right$",   L"Mid$",           L"Length$",      L"Char$",        L"ToString$",      L"ToUpper$",
        L"ToLower$", L"Compare$", L"FloatToString$", L"NumberToHex$", L"StringToInt$", L"StringToFloat$", L"cos",
        L"sin",      L"tan",      L"acos",           L"asin",         L"atan",         L"atan2",          L"acosh",
        L"asinh",    L"atanh",    L"fact",           L"log",          L"log10",        L"sqrt",           L"cbrt",
        L"exp",      L"fmod",     L"fabs",           L"isnan",        L"isinf",        L"random",         L"fround",
        L"pow",      L"fadd",     L"fsub",           L"fmul",         L"fdiv",         L"float_le",       L"float_lt",
        L"float_eq", L"float_gt", L"float_ge",       L"float2int",    L"int2float"};
    // Must end the test on a mismatch: the loop runs to KTE_BUILTIN_COUNT and indexes names with
    // the same counter.
    ASSERT_EQ(std::size(names), KTE_BUILTIN_COUNT);
    for (std::uint32_t i = 0; i < KTE_BUILTIN_COUNT; ++i) {
        ASSERT_NE(KTE_BuiltinFunctions[i], nullptr) << i;
        EXPECT_EQ(KTE_BuiltinFunctions[i]->GetName(), names[i]);
        // The round trip from name to position also shows that no two built-ins share a name when
        // case is ignored.
        EXPECT_EQ(KTE_FindFunction(names[i]), static_cast<std::int32_t>(i));
        EXPECT_EQ(KTE_BuiltinFunctions[i]->Clone()->GetName(), names[i]);
    }
    // The array has one entry more than the count, a null that ends it for code walking the table
    // without the count.
    EXPECT_EQ(KTE_BuiltinFunctions[KTE_BUILTIN_COUNT], nullptr);
    // Names alone would not notice a wrong class answering to the right name, so two positions are
    // also checked by type: 35 is "pow" and 44 is "float_ge".
    EXPECT_NE(dynamic_cast<KTEFn_Power*>(KTE_BuiltinFunctions[35]), nullptr);
    EXPECT_NE(dynamic_cast<KTEFn_PicFloatGE*>(KTE_BuiltinFunctions[44]), nullptr);
}

// A miss is -1 and position 0 is a valid hit, so callers must compare with -1 rather than test for
// zero. The "$" belongs to the name: "Left" does not find "Left$".
TEST(KTE_FunctionTable, FindIgnoresCase) {
    EXPECT_EQ(KTE_FindFunction(L"LEFT$"), 0);
    EXPECT_EQ(KTE_FindFunction(L"left$"), 0);
    EXPECT_EQ(KTE_FindFunction(L"Left"), -1);
    EXPECT_EQ(KTE_FindFunction(L"COS"), 13);
    EXPECT_EQ(KTE_FindFunction(L""), -1);
}

TEST(KTE_Function, ArgumentAndResultTypes) {
    struct Case {
        const wchar_t* name;
        std::uint32_t count;
        // One pair for each argument: the type code and whether the argument is a whole string.
        std::vector<std::pair<std::uint32_t, bool>> args;
        std::uint32_t result;
        // Needed beside the type code because 0x208 stands for both a string and a single
        // character: Left$ and Char$ both answer 0x208, and this flag alone tells them apart.
        bool resultString;
    } cases[] = {
        {L"Left$", 2, {{0x208, true}, {0x820, false}}, 0x208, true},
        {L"Mid$", 3, {{0x208, true}, {0x820, false}, {0x820, false}}, 0x208, true},
        {L"Char$", 2, {{0x208, true}, {0x820, false}}, 0x208, false},  // one character
        {L"Length$", 1, {{0x208, true}}, 0x820, false},
        {L"Compare$", 3, {{0x208, true}, {0x208, true}, {0x120, false}}, 0x820, false},
        {L"ToString$", 1, {{0x820, false}}, 0x208, true},
        {L"random", 0, {}, 0x420, false},
        {L"fround", 2, {{0x1020, false}, {0x120, false}}, 0x1020, false},
        {L"isnan", 1, {{0x1020, false}}, 0x408, false},
        {L"float_lt", 2, {{0x1020, false}, {0x1020, false}}, 0x408, false},
        {L"float2int", 1, {{0x1020, false}}, 0x820, false},
        {L"int2float", 1, {{0x820, false}}, 0x1020, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KTE_Function& f = Builtin(c.name);
        EXPECT_EQ(f.GetArgCount(), c.count);
        for (std::uint32_t i = 0; i < c.args.size(); ++i) {
            // Starts as the opposite of the expected answer, so a GetArgType that forgets to write
            // its output parameter fails here.
            bool isString = !c.args[i].second;
            EXPECT_EQ(f.GetArgType(i, isString), c.args[i].first);
            EXPECT_EQ(isString, c.args[i].second);
        }
        // Starts true for the same reason: an index past the end must still write false, along
        // with type code 0. For "random", which takes no arguments, that index is 0. The false
        // left behind then makes GetResultType prove that it writes true for string results.
        bool isString = true;
        EXPECT_EQ(f.GetArgType(c.count, isString), 0u);  // past the last argument
        EXPECT_FALSE(isString);
        EXPECT_EQ(f.GetResultType(isString), c.result);
        EXPECT_EQ(isString, c.resultString);
    }
}

// Refusal depends on the argument position: string parameters reject a temporary, number
// parameters let it through. Compare$ shows both, refusing at 0 and 1 but not at its case switch
// at 2. The temporary is a string even for "sin", which accepts it, so a mismatch of types is not
// reported here. An index past the arguments, such as 40, is accepted too.
TEST(KTE_Function, CheckArgumentRefusesTemporaries) {
    KTE_Operand expected;
    KTE_Var temporary(0, L"ab");
    temporary.SetFlags(KTE_FLAG_TEMPORARY);
    KTE_Operand temp(temporary);
    // The variable and the literal hold the same text as the temporary, so a different outcome can
    // come only from the kind of operand, not from its value.
    KTE_Operand variable(Held(KTE_Var(0, L"ab")));
    KTE_Operand literal(Constant(KTE_Var(0, L"ab")));

    struct Case {
        const wchar_t* name;
        std::uint32_t index;
        bool refused;
    } cases[] = {
        {L"Left$", 0, true},        {L"Left$", 1, false},         {L"Right$", 0, true},   {L"Mid$", 0, true},
        {L"Length$", 0, true},      {L"Char$", 0, true},          {L"ToUpper$", 0, true}, {L"ToLower$", 0, true},
        {L"StringToInt$", 0, true}, {L"StringToFloat$", 0, true}, {L"Compare$", 0, true}, {L"Compare$", 1, true},
        {L"Compare$", 2, false},    {L"ToString$", 0, false},     {L"sin", 0, false},     {L"Left$", 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name) + L" " + std::to_wstring(c.index));
        const KTE_Function& f = Builtin(c.name);
        try {
            f.CheckArgument(c.index, expected, temp);
            // Reached only when nothing was thrown. Together with the check in the handler it
            // catches both a missing refusal and an unwanted one.
            EXPECT_FALSE(c.refused);
        } catch (const KTE_Exception& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.GetCategory(), 12);
            EXPECT_EQ(e.GetTextNumber(), 33316);
            // The exception carries the function's name as its text, so the message can say which
            // call was refused.
            EXPECT_EQ(e.GetText(), c.name);
        }
        EXPECT_NO_THROW(f.CheckArgument(c.index, expected, variable));
        EXPECT_NO_THROW(f.CheckArgument(c.index, expected, literal));
    }
}

TEST(KTE_Function, CTemplatesAndDescriptions) {
    KTE_CText ctext(L"untouched");
    // A function without a C template answers false and leaves the caller's text as it was, so the
    // result must be tested before the text is used.
    EXPECT_FALSE(Builtin(L"cos").GetCTemplate(ctext));
    EXPECT_EQ(ctext.text, L"untouched");

    // Values other than -1 are planted so that the checks below prove GetCTemplate resets both
    // fields. A stale group could otherwise make the text look like part of an operator chain.
    ctext.ruleIndex = 4;
    ctext.group = 9;
    ASSERT_TRUE(Builtin(L"sqrt").GetCTemplate(ctext));
    EXPECT_EQ(ctext.text, L"float32_sqrt(%opn1)");
    EXPECT_EQ(ctext.ruleIndex, -1);
    EXPECT_EQ(ctext.group, -1);
    ASSERT_TRUE(Builtin(L"Left$").GetCTemplate(ctext));
    // The template comes back unexpanded. Its %[...%] parts are delayed codes, settled later when
    // it is known whether the result goes into a variable or into the temporary buffer.
    EXPECT_EQ(ctext.text, L"QVI_LEFTSTRING(%opn1, %[opn0%tmp%],%[len0%tsz%])");
    ASSERT_TRUE(Builtin(L"FloatToString$").GetCTemplate(ctext));
    EXPECT_EQ(ctext.text, L"QVI_FLOAT_TO_STRING(%opn1, 6, %[opn0%tmp%],%[len0%tsz%])");
    ASSERT_TRUE(Builtin(L"isnan").GetCTemplate(ctext));
    EXPECT_EQ(ctext.text, L"float32_is_nan(%opn1)");
    EXPECT_FALSE(Builtin(L"isinf").GetCTemplate(ctext));

    EXPECT_EQ(Builtin(L"Left$").GetSignature(), L"Left$(txt,si)");
    EXPECT_EQ(Builtin(L"Compare$").GetSignature(), L"Compare$(t0, t1, case)");
    EXPECT_EQ(Builtin(L"cos").GetDescription(), L"Cosine");
    EXPECT_EQ(Builtin(L"fadd").GetDescription(), L"x + y");

    // Numbered descriptions come from the language texts.
    KTE_SetTextLoader([](std::uint32_t n) { return n == 33412 ? std::wstring(L"first characters") : std::wstring(); });
    // The loader answers only for 33412, so this shows which number Left$ asks for, and the empty
    // answer for Right$ shows that it asks for a different one. "Cosine" above needed no loader.
    EXPECT_EQ(Builtin(L"Left$").GetDescription(), L"first characters");
    EXPECT_EQ(Builtin(L"Right$").GetDescription(), L"");
    // The loader stays installed beyond this test, so it is taken out again for the tests that
    // follow.
    KTE_SetTextLoader(nullptr);
}

TEST(KTE_Function, InstructionRunsABuiltin) {
    KTE_Core core;
    KTE_Var text = Held(KTE_Var(0, L"hello"));
    // Arguments are pushed last to first: the count 3, then the text, so the first argument is on
    // top when the function instruction takes its 2 arguments. Left$("hello", 3) gives "hel".
    KTE_Code code = MakeCode(Instrs(KTE_Instr_Cell::Integer(3), std::make_unique<PushRef>(text),
                                    std::make_unique<KTE_Instr_Func>(&Builtin(L"Left$"), 2)));
    KTE_Var out;
    EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
    EXPECT_EQ(out.GetString(), L"hel");
    // A built-in's string result is marked temporary, the kind of operand that CheckArgument
    // refuses for string parameters.
    EXPECT_EQ(out.GetFlags(), KTE_FLAG_TEMPORARY);
}

TEST(KTE_Function, MissingArgumentsReadAsShapeErrors) {
    // Fewer arguments than the function takes never read past the argument array.
    EXPECT_EQ(ErrorOf([] { Builtin(L"atan2").Evaluate(1, std::vector<KTE_VarRef>(1).data()); }),
              std::make_pair(11, 33291));
    // With a count of 0 the array pointer may be null, so the count has to be checked before any
    // argument is touched.
    EXPECT_EQ(ErrorOf([] { Builtin(L"Mid$").Evaluate(0, nullptr); }), std::make_pair(11, 33292));
}

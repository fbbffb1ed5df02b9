// Expressions compiled to instructions and run on a core.
#include <cmath>

#include "engine/CompileFixture.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"
#include "engine/MachineFixture.h"

using namespace compiletest;

namespace {

struct IntCase {
    const wchar_t* text;
    std::int64_t value;
    std::uint32_t type;
};

class CompileRunTest : public ::testing::Test {
protected:
    CompileEnv env;
};

TEST_F(CompileRunTest, IntegerExpressionsEvaluateWithTheirResultType) {
    const IntCase cases[] = {
        {L"@exp 2*3+1", 7, 0x120},
        {L"@exp 'A'", 65, 0x208},
        {L"@exp ''", 0, 0x208},
        {L"@exp 'AB'", 65, 0x208},
        {L"@exp '\\n'", 10, 0x208},
        {L"@exp 0x1F", 31, 0x120},
        {L"@exp 0X1F", 31, 0x120},
        {L"@exp 31", 31, 0x120},
        {L"@exp 0b101", 5, 0x120},
        {L"@exp 017", 15, 0x120},
        {L"@exp 4294967295", 4294967295, 0x120},
        {L"@exp 4294967296", 0, 0x120},
        {L"@exp a + 1", 4, 0x408},
        {L"@exp i + 1", -6, 0x810},
        {L"@exp u + i", -8, 0x810},
        {L"@exp a - b", -1, 0x408},
        {L"@exp i * 3", -21, 0x810},
        {L"@exp 17 / 5", 3, 0x120},
        {L"@exp -17 / 5", -3, 0x120},
        {L"@exp 17 % 5", 2, 0x120},
        {L"@exp 17 MOD 5", 2, 0x120},
        {L"@exp a | 8", 11, 0x408},
        {L"@exp a OR 8", 11, 0x408},
        {L"@exp a ^ 1", 2, 0x408},
        {L"@exp a XOR 1", 2, 0x408},
        {L"@exp c & 6", 4, 0x408},
        {L"@exp c AND 6", 4, 0x408},
        {L"@exp a << 2", 12, 0x408},
        {L"@exp i >> 1", -4, 0x810},
        {L"@exp l >> 4", 6250, 0x820},
        {L"@exp a == 3", 1, 0x420},
        {L"@exp a = 3", 1, 0x420},
        {L"@exp a != 3", 0, 0x420},
        {L"@exp a <> 3", 0, 0x420},
        {L"@exp i < a", 1, 0x420},
        {L"@exp i > a", 0, 0x420},
        {L"@exp a >= 3", 1, 0x420},
        {L"@exp a <= 2", 0, 0x420},
        {L"@exp f > 2", 1, 0x420},
        {L"@exp 'b' > 'a'", 1, 0x420},
        {L"@exp !a", 0, 0x408},
        {L"@exp !0", 1, 0x120},
        {L"@exp ~a", ~3, 0x408},
        {L"@exp NOT a", ~3, 0x408},
        {L"@exp -a", -3, 0x408},
        {L"@exp +i", -7, 0x810},
        {L"@exp -a^b", -3 ^ 4, 0x408},
        {L"@exp (a + 1) * 2", 8, 0x408},
        {L"@exp K * 2", 10, 0x408},
        {L"@exp w + l", 101000, 0x820},
        {L"@exp 1 || 0", 1, 0x120},
        {L"@exp 0 || 0", 0, 0x120},
        {L"@exp 0 && 1", 0, 0x120},
        {L"@exp 2 && 3", 1, 0x120},
        {L"@exp 1 // comment", 1, 0x120},
        {L"@exp s[1]", 'b', 0x208},
        {L"@exp 'a' + 1", 'b', 0x208},
        {L"@exp s[0] < s[1]", 1, 0x420},
        {L"@exp i << 1", -14, 0x810},
        {L"@exp f | 1", 3, 0x1020},
        {L"@exp f & 3", 2, 0x1020},
        {L"@exp f ^ 1", 3, 0x1020},
        {L"@exp f == 2.5", 1, 0x420},
        {L"@exp !f", 0, 0x1020},
        {L"@exp f && 0", 0, 0x120},
        {L"@int 0x10", 16, 0x120},
        {L"@imm 'z'", 'z', 0x208},
        {L"@vdef a", 3, 0x408},
        {L"@exp arr[2]", 0, 0x408},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        KTE_Code code;
        const KTE_Var result = env.CompileInto(code, c.text);
        EXPECT_EQ(result.GetType(), c.type);
        KTE_Var out;
        ASSERT_EQ(env.core.Evaluate(code, out), KTE_STATE_FINISHED);
        if ((c.type & 0xF00) == 0x400 || c.type == 0x208)
            EXPECT_EQ(out.GetUInt64(), static_cast<std::uint64_t>(c.value) & KTE_Var::Mask(out.GetType(), ~0ull));
        else
            EXPECT_EQ(out.GetInt64(), c.value);
    }
}

TEST_F(CompileRunTest, FloatAndStringExpressions) {
    struct FloatCase {
        const wchar_t* text;
        float value;
    };
    const FloatCase floats[] = {
        {L"@exp 1.5 + 1", 2.5f}, {L"@exp .5 * f", 1.25f}, {L"@exp f / 2", 1.25f}, {L"@exp 7.5 % 2.0", 1.5f},
        {L"@exp -f", -2.5f},     {L"@exp f - 3", -0.5f},  {L"@exp 0.1", 0.1f},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(Narrow(c.text));
        KTE_Var out = env.Run(c.text);
        EXPECT_EQ(out.GetType(), KTE_TYPE_FLOAT);
        EXPECT_FLOAT_EQ(out.GetFloat(), c.value);
    }
    struct TextCase {
        const wchar_t* text;
        const wchar_t* value;
    };
    const TextCase texts[] = {
        {L"@exp s + t", L"abcd"},
        {L"@exp s + t[0]", L"abc"},
        {L"@exp t[1] + s", L"dab"},
        {L"@exp \"x%y\"", L"x%y"},
        {L"@exp \"a\\\"b\"", L"a\"b"},
        {L"@exp Left$(s, 1)", L"a"},
        {L"@exp left$(\"hello\", 2)", L"he"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(env.Run(c.text).GetString(), c.value);
    }
}

TEST_F(CompileRunTest, AssignmentStoresConvertedValuesAndLeavesTheTarget) {
    struct AssignCase {
        const wchar_t* text;
        const wchar_t* check;
        std::int64_t value;
    };
    const AssignCase cases[] = {
        {L"@set a = 300", L"@exp a", 44},        {L"@set i = -2 * 3", L"@exp i", -6},
        {L"@set f = 3", L"@exp f == 3.0", 1},    {L"@set a = f", L"@exp a", 2},
        {L"@set arr[3] = 9", L"@exp arr[3]", 9}, {L"@set s = \"xyz\"", L"@exp s[2]", 'z'},
        {L"@set s = t + s", L"@exp s[3]", 'b'},  {L"@set s[0] = t[1]", L"@exp s[0]", 'd'},
        {L"@set a = b = 4", L"@exp a", 1},       {L"@set u = -1", L"@exp u == 4294967295", 1},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        env.Declare();
        env.Run(c.text);
        EXPECT_EQ(env.Run(c.check).GetInt64(), c.value);
    }
}

TEST_F(CompileRunTest, ShortCircuitSkipsTheRightOperand) {
    // Division by zero on the right would fail the run.
    EXPECT_EQ(env.Run(L"@exp 1 || (1 / 0)").GetUInt64(), 1u);
    EXPECT_EQ(env.Run(L"@exp 0 && (1 / 0)").GetUInt64(), 0u);

    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@exp a || b", 0, nullptr, &env.core);
    ASSERT_EQ(code.GetSize(), 6u);
    EXPECT_NE(dynamic_cast<KTE_Instr_Var*>(code.At(0)), nullptr);
    EXPECT_NE((dynamic_cast<KTE_Instr_Bool<KTE_U64, KTE_U64>*>(code.At(1))), nullptr);
    auto* branch = dynamic_cast<KTE_Instr_BranchCond*>(code.At(2));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->GetTarget(), 5u);
    EXPECT_NE(dynamic_cast<KTE_Instr_Pop*>(code.At(3)), nullptr);
    EXPECT_NE((dynamic_cast<KTE_Instr_Bool<KTE_U64, KTE_U64>*>(code.At(5))), nullptr);
}

// A calculation icon runs its lines as one block: a short circuit in a later line jumps
// inside its own line. Its target counted from the line's start, so it jumped back into
// the first line and ran the lines again without end.
TEST_F(CompileRunTest, ShortCircuitInALaterLineOfAJoinedBlock) {
    struct JoinCase {
        const wchar_t* second;
        std::int64_t b;
    };
    const JoinCase cases[] = {{L"@set b = a || (1 / 0)", 1},
                              {L"@set b = (a > 9) && (1 / 0)", 0},
                              {L"@set b = (a > 9) || (c == 5)", 1},
                              {L"@set b = a && (c == 4)", 0}};
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(Narrow(c.second));
        env.Declare();
        KTE_Code first, second, joined;
        env.CompileInto(first, L"@set a = a + 1");
        env.CompileInto(second, c.second);
        joined.AppendCopy(first, true);
        joined.AppendCopy(second, true);
        // Checked before the run: a target left behind would run it without end.
        int branches = 0;
        for (std::uint32_t i = 0; i < second.GetSize(); ++i)
            if (auto* branch = dynamic_cast<KTE_Instr_BranchCond*>(second.At(i))) {
                auto* moved = dynamic_cast<KTE_Instr_BranchCond*>(joined.At(first.GetSize() + 1 + i));
                ASSERT_NE(moved, nullptr);
                ASSERT_EQ(moved->GetTarget(), branch->GetTarget() + first.GetSize() + 1);
                ++branches;
            }
        ASSERT_EQ(branches, 1);
        for (const bool flat : {true, false}) {
            env.Declare();
            env.core.SetFlatExecution(flat);
            KTE_Frame frame;
            frame.Init(nullptr, &joined, 0);
            EXPECT_EQ(env.core.Run(&frame), KTE_STATE_FINISHED);
            EXPECT_EQ(env.Run(L"@exp a").GetInt64(), 4);
            EXPECT_EQ(env.Run(L"@exp b").GetInt64(), c.b);
        }
        env.core.SetFlatExecution(true);
    }
}

TEST_F(CompileRunTest, OperatorsPickTheTypedInstructionOfTheirOperands) {
    auto first = [&](const wchar_t* text, std::uint32_t at) {
        KTE_Compile compiler;
        auto code = std::make_unique<KTE_Code>();
        compiler.CompileWithCore(*code, text, 0, nullptr, &env.core);
        return std::make_pair(std::move(code), at);
    };
    auto [c1, i1] = first(L"@exp a + 1", 2);
    EXPECT_NE((dynamic_cast<KTE_Instr_Add<KTE_U64, KTE_U64, KTE_U64>*>(c1->At(i1))), nullptr);
    auto [c2, i2] = first(L"@exp i + 1", 2);
    EXPECT_NE((dynamic_cast<KTE_Instr_Add<KTE_S64, KTE_S64, KTE_S64>*>(c2->At(i2))), nullptr);
    auto [c3, i3] = first(L"@exp 1.5 + 1", 2);
    EXPECT_NE((dynamic_cast<KTE_Instr_Add<KTE_F32, KTE_F32, KTE_F32>*>(c3->At(i3))), nullptr);
    auto [c4, i4] = first(L"@exp s + t[0]", 4);
    EXPECT_NE((dynamic_cast<KTE_Instr_Add<KTE_Str, KTE_Str, KTE_Chr>*>(c4->At(i4))), nullptr);
    auto [c5, i5] = first(L"@exp i >> 1", 2);
    EXPECT_NE((dynamic_cast<KTE_Instr_Asr<KTE_S64, KTE_S64, KTE_S64>*>(c5->At(i5))), nullptr);
    auto [c6, i6] = first(L"@exp f < 1", 2);
    EXPECT_NE((dynamic_cast<KTE_Instr_Lt<KTE_U64, KTE_F32, KTE_F32>*>(c6->At(i6))), nullptr);
}

TEST_F(CompileRunTest, ResultFlagsAndTemporarySlots) {
    struct SlotCase {
        const wchar_t* text;
        std::uint32_t flags;
        std::uint32_t locals;
    };
    const SlotCase cases[] = {
        {L"@exp 2 * 3", 3, 1}, {L"@exp a * 3", 2, 1}, {L"@exp a + b * c", 2, 2}, {L"@exp a * b + c", 2, 2},
        {L"@exp a", 8, 0},     {L"@exp K", 9, 0},     {L"@exp (a + 1)", 2, 1},   {L"@exp Foo(a) + Foo(b)", 2, 3},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        KTE_Code code;
        const KTE_Var result = env.CompileInto(code, c.text);
        EXPECT_EQ(result.GetFlags(), c.flags);
        EXPECT_EQ(code.GetLocalCount(), c.locals);
    }
}

TEST_F(CompileRunTest, CompileAppendsWhileCompileWithCoreEmpties) {
    KTE_Code code;
    KTE_Compile compiler;
    compiler.Compile(code, L"@exp 1", 0, nullptr, &env.doc);
    compiler.Compile(code, L"@exp a + 2", 0, nullptr, &env.doc);
    EXPECT_EQ(code.GetSize(), 4u);
    EXPECT_EQ(code.GetLocalCount(), 1u);
    KTE_Var out;
    ASSERT_EQ(env.core.Evaluate(code, out), KTE_STATE_FINISHED);
    EXPECT_EQ(out.GetUInt64(), 5u);

    compiler.CompileWithCore(code, L"@exp 1", 0, nullptr, &env.core);
    EXPECT_EQ(code.GetSize(), 1u);
}

TEST_F(CompileRunTest, LocalsAndParametersOfTheRunningCall) {
    env.core.PushCall(&env.foo, nullptr, 0, 0);
    KTE_CallRecord* call = env.core.GetTopCall();
    ASSERT_NE(call, nullptr);
    call->locals.At(0)->SetValue(0, KTE_Value(std::uint64_t{40}));
    call->locals.At(0)->SetFlags(KTE_FLAG_HAS_VALUE);
    call->parameters.At(0)->SetValue(0, KTE_Value(std::uint64_t{2}));
    EXPECT_EQ(env.Run(L"@exp .x + Foo.p", &env.foo).GetUInt64(), 42u);
    EXPECT_EQ(env.Run(L"@exp foo.X", &env.foo).GetUInt64(), 40u);
    env.Run(L"@set .Return = .p * 3", &env.foo);
    EXPECT_EQ(call->locals.At(1)->GetUInt64(), 6u);
    env.core.PopCall();
}

TEST_F(CompileRunTest, MacroCallsPassArgumentsInOrder) {
    // The run stops at the call with the callee's record pushed.
    KTE_Compile compiler;
    KTE_Code code;
    compiler.CompileWithCore(code, L"@exp Twice(a + 1, i)", 0, nullptr, &env.core);
    KTE_Var result;
    compiler.GetResult(result);
    EXPECT_EQ(result.GetType(), KTE_TYPE_S16);
    EXPECT_EQ(result.GetFlags() & KTE_FLAG_TEMPORARY, KTE_FLAG_TEMPORARY);
    env.core.PushCall(&env.mainMacro, nullptr, 0, 0);
    KTE_Frame frame;
    frame.Init(nullptr, &code, 0);
    EXPECT_EQ(env.core.Run(&frame), KTE_STATE_MACRO_CALL);
    ASSERT_EQ(env.core.GetCallCount(), 2u);
    KTE_CallRecord* call = env.core.GetTopCall();
    EXPECT_EQ(call->macro, &env.twice);
    EXPECT_EQ(call->parameters.At(0)->GetUInt64(), 4u);
    EXPECT_EQ(call->parameters.At(1)->GetInt64(), -7);

    // A built-in still receives its first argument first, whatever order the code runs in.
    EXPECT_EQ(env.Run(L"@exp Mid$(\"abcdef\", 1, 3)").GetString(), L"bcd");
}

TEST_F(CompileRunTest, PortsAndPinsReadTheRunningPortState) {
    qvtest::TempDir dir;
    BVPICDevice chip;
    ASSERT_EQ(LoadTestChip(chip, dir), 0);
    env.doc.chip = &chip;
    TestExecContext run(&env.doc);
    env.doc.execContext = &run;
    env.Declare();
    run.state.Write(PortRef(PortRef::MakeRaw(1, 8, 0)), 0x5A, 0xFF);
    EXPECT_EQ(env.Run(L"@exp $PORTB").GetUInt64(), 0x5Au);
    EXPECT_EQ(env.Run(L"@exp $PORTB.1 + $PORTB.0").GetUInt64(), 1u);
    EXPECT_EQ(env.Run(L"@exp $portb.6").GetUInt64(), 1u);
    env.Run(L"@set $PORTA = 0x81");
    EXPECT_EQ(run.state.GetPortValue(0), 0x81u);
    env.Run(L"@set $PORTA.1 = 1");
    EXPECT_EQ(run.state.GetPortValue(0), 0x83u);
    env.Run(L"@set $PORTA.7 = 0");
    EXPECT_EQ(run.state.GetPortValue(0), 0x03u);
}

TEST_F(CompileRunTest, DefinitionsCompileTheirTextInPlace) {
    auto define = [&](const std::wstring& name, const std::wstring& text) {
        KTE_Var* d = env.core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, name, VAR_BYTE);
        d->InitString(d->GetId(), text);
        d->SetName(name);
        d->SetFlags(KTE_FLAG_DEFINITION);
        return d;
    };
    define(L"TWICE_A", L"@exp a * 2");
    KTE_Var* self = define(L"D", L"@exp D + 1");
    define(L"E", L"@exp TWICE_A + 1");
    EXPECT_EQ(env.Run(L"@exp TWICE_A + 1").GetUInt64(), 7u);
    EXPECT_EQ(env.Run(L"@exp E").GetUInt64(), 7u);
    for (int round = 0; round < 2; ++round) {
        KTE_Compile compiler;
        KTE_Code code;
        try {
            compiler.CompileWithCore(code, L"@exp D", 0, nullptr, &env.core);
            FAIL() << "no error";
        } catch (const KTE_Exception& e) {
            EXPECT_EQ(e.GetCategory(), 8);
            EXPECT_EQ(e.GetTextNumber(), 33318);
            EXPECT_EQ(e.GetText(), L"D");
        }
        EXPECT_EQ(self->GetFlags(), KTE_FLAG_DEFINITION);  // the mark is cleared
    }
}

}  // namespace

// Control and operand instructions of the stack machine.
#include <gtest/gtest.h>

#include "engine/KTE_Function.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"
#include "engine/MachineFixture.h"

using namespace machinetest;

namespace {

// Records the arguments it is given and returns their count.
class RecordingFunction : public KTE_Function {
public:
    std::wstring GetName() const override { return L"rec"; }
    std::wstring GetSignature() const override { return L"rec(a,b)"; }
    std::wstring GetDescription() const override { return {}; }
    bool GetCTemplate(KTE_CText&) const override { return false; }
    std::unique_ptr<KTE_Function> Clone() const override { return std::make_unique<RecordingFunction>(); }
    std::uint32_t GetArgCount() const override { return 2; }
    std::uint32_t GetArgType(std::uint32_t, bool& isString) const override {
        isString = false;
        return KTE_TYPE_S32;
    }
    void CheckArgument(std::uint32_t, const KTE_Operand&, const KTE_Operand&) const override {}
    std::uint32_t GetResultType(bool& isString) const override {
        isString = false;
        return KTE_TYPE_S32;
    }
    KTE_Var Evaluate(std::uint32_t count, const KTE_VarRef* args) const override {
        seen.clear();
        for (std::uint32_t i = 0; i < count; ++i) seen.push_back(args[i].GetInt64());
        KTE_Var result = KTE_Var::FromInt32(5, static_cast<std::int32_t>(count));
        result.SetFlags(KTE_FLAG_CONSTANT);
        return result;
    }
    mutable std::vector<std::int64_t> seen;
};

// Runs code in a frame owned by the test, so its stack can be looked at afterwards.
struct Ran {
    std::int32_t state;
    std::vector<KTE_Var*> stack;  // bottom first
    std::vector<KTE_VarRef> refs;
};

Ran RunCode(KTE_Core& core, KTE_Code& code, KTE_Frame& frame) {
    frame.Init(nullptr, &code, 0);
    Ran r{core.Run(&frame), {}, {}};
    const KTE_ValueStack& s = frame.GetStack();
    for (std::uint32_t d = s.GetDepth(); d-- > 0;) {
        r.stack.push_back(s.Peek(d)->var);
        r.refs.push_back(*s.Peek(d));
    }
    return r;
}

}  // namespace

TEST(KTE_Instr, PopOnEmptyStackDoesNothing) {
    KTE_Core core;
    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Pop>(), KTE_Instr_Cell::Integer(1),
                                    KTE_Instr_Cell::Integer(2), std::make_unique<KTE_Instr_Pop>()));
    Ran r = RunCode(core, code, frame);
    EXPECT_EQ(r.state, KTE_STATE_FINISHED);
    ASSERT_EQ(r.stack.size(), 1u);
    EXPECT_EQ(r.stack[0]->GetInt64(), 1);
}

TEST(KTE_Instr, FailRaisesWhenBuilt) {
    EXPECT_EQ(ErrorOf([] { KTE_Instr_Fail fail; }), std::make_pair(17, 33284));
}

TEST(KTE_Instr, GotoSetsTheNextCommand) {
    KTE_Core core;
    TestFlowline main(L"main");
    TestCommand& off = main.Add("off", false);
    TestCommand& on = main.Add("on");
    core.PushCall(&main, nullptr, 0, 0);
    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Goto>(&off, 0), KTE_Instr_Cell::Integer(1)));
    Ran r = RunCode(core, code, frame);
    EXPECT_EQ(r.state, KTE_STATE_FINISHED);  // the frame stops at the jump
    EXPECT_EQ(frame.GetIndex(), 1u);
    EXPECT_EQ(core.PeekNextCommand(), &on);
}

TEST(KTE_Instr, GotoCondComparesTheLow32Bits) {
    struct Case {
        std::uint64_t value;
        std::uint32_t number;
        bool expected;
        bool jumps;
    } cases[] = {
        {0, 0, true, true},
        {5, 0, true, false},
        {5, 0, false, true},
        {5, 5, true, true},
        {0x100000005ull, 5, true, false},  // high bits set: not equal
        {0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KTE_Core core;
        TestFlowline main(L"main");
        TestCommand& target = main.Add("target");
        core.PushCall(&main, nullptr, 0, 0);
        KTE_Var v = UVar(c.value);
        KTE_Frame frame;
        KTE_Code code = MakeCode(Instrs(std::make_unique<PushRef>(v),
                                        std::make_unique<KTE_Instr_GotoCond>(&target, 0, c.number, c.expected)));
        Ran r = RunCode(core, code, frame);
        EXPECT_EQ(r.state, KTE_STATE_FINISHED);
        EXPECT_EQ(r.stack.size(), c.jumps ? 0u : 1u);
        EXPECT_EQ(core.PeekNextCommand(), c.jumps ? &target : nullptr);
    }
    // The tested value must be readable.
    KTE_Core core;
    KTE_Var unset(0, KTE_TYPE_S32);
    KTE_Frame frame;
    KTE_Code code =
        MakeCode(Instrs(std::make_unique<PushRef>(unset), std::make_unique<KTE_Instr_GotoCond>(nullptr, 0, 0, true)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, code, frame); }), std::make_pair(6, 33622));
}

TEST(KTE_Instr, BranchCondJumpsInsideTheBlock) {
    KTE_Core core;
    KTE_Var zero = UVar(0);
    KTE_Frame frame;
    // Taken: skips the cell at 2 and leaves the tested value.
    KTE_Code taken =
        MakeCode(Instrs(std::make_unique<PushRef>(zero), std::make_unique<KTE_Instr_BranchCond>(3, 0, true),
                        KTE_Instr_Cell::Integer(9), KTE_Instr_Cell::Integer(4)));
    Ran r = RunCode(core, taken, frame);
    ASSERT_EQ(r.stack.size(), 2u);
    EXPECT_EQ(r.stack[0], &zero);
    EXPECT_EQ(r.stack[1]->GetInt64(), 4);

    KTE_Code notTaken =
        MakeCode(Instrs(std::make_unique<PushRef>(zero), std::make_unique<KTE_Instr_BranchCond>(3, 0, false),
                        KTE_Instr_Cell::Integer(9)));
    EXPECT_EQ(RunCode(core, notTaken, frame).stack.size(), 2u);

    // A target past the end finishes the frame.
    KTE_Code beyond = MakeCode(Instrs(std::make_unique<PushRef>(zero),
                                      std::make_unique<KTE_Instr_BranchCond>(99, 0, true), KTE_Instr_Cell::Integer(9)));
    r = RunCode(core, beyond, frame);
    EXPECT_EQ(r.state, KTE_STATE_FINISHED);
    EXPECT_EQ(frame.GetIndex(), 3u);
    EXPECT_EQ(r.stack.size(), 1u);

    KTE_Var unsetZero(0, KTE_TYPE_U32);
    KTE_Code unread =
        MakeCode(Instrs(std::make_unique<PushRef>(unsetZero), std::make_unique<KTE_Instr_BranchCond>(2, 0, true)));
    EXPECT_EQ(RunCode(core, unread, frame).state, KTE_STATE_FINISHED);
}

TEST(KTE_Instr, VarResolvesEachTable) {
    KTE_Core core;
    TestFlowline foo(L"foo");
    KTE_MacroEntry entry;
    entry.name = L"foo";
    entry.parameters.Append(std::make_unique<KTE_Var>(Held(KTE_Var::FromInt32(0x40000000, 30))));
    entry.locals.Append(std::make_unique<KTE_Var>(Held(KTE_Var::FromInt32(0x20000000, 20))));
    core.GetMacros().Append(entry);
    std::uint32_t g = AddGlobal(core, Held(KTE_Var::FromInt32(0, 10)));

    struct Case {
        std::uint32_t id;
        bool needsCall;
        std::int64_t value;  // 0: error 2 / 33324
    } cases[] = {
        {g, false, 10},         {0x20000000, true, 20}, {0x40000000, true, 30},
        {0x10000001, false, 0},                                                  // past the globals
        {0x80000000, false, 0},                                                  // other table bits
        {0x30000000, true, 0},  {0x20000001, true, 0},  {0x20000000, false, 0},  // a local needs a call record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        core.PopCall();
        if (c.needsCall) core.PushCall(&foo, nullptr, 0, 0);
        KTE_Frame frame;
        KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Var>(c.id)));
        if (c.value == 0) {
            EXPECT_EQ(ErrorOf([&] { RunCode(core, code, frame); }), std::make_pair(2, 33324));
        } else {
            Ran r = RunCode(core, code, frame);
            ASSERT_EQ(r.stack.size(), 1u);
            EXPECT_EQ(r.stack[0]->GetInt64(), c.value);
            EXPECT_FALSE(r.refs[0].IsBitField());
        }
    }
    // An empty entry of a table.
    core.GetGlobals().Append(nullptr);
    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Var>(0x10000001)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, code, frame); }), std::make_pair(2, 33324));
}

TEST(KTE_Instr, PortAndPortPin) {
    KTE_Core core;
    std::uint32_t port = AddGlobal(core, Held(KTE_Var(0, KTE_TYPE_U8, KTE_Value(std::uint32_t{0xF0}))), L"$PORTB");
    KTE_Frame frame;

    KTE_Code whole = MakeCode(Instrs(std::make_unique<KTE_Instr_Port>(port)));
    Ran r = RunCode(core, whole, frame);
    EXPECT_EQ(r.refs[0].GetUInt64(), 0xF0u);

    KTE_Code bad = MakeCode(Instrs(std::make_unique<KTE_Instr_Port>(0x20000000)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, bad, frame); }), std::make_pair(2, 33324));
    KTE_Code badPin = MakeCode(Instrs(std::make_unique<KTE_Instr_Portpin>(0x10000005, 1)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, badPin, frame); }), std::make_pair(2, 33324));

    for (std::int32_t bit : {3, 4}) {
        KTE_Code pin = MakeCode(Instrs(std::make_unique<KTE_Instr_Portpin>(port, bit)));
        r = RunCode(core, pin, frame);
        EXPECT_EQ(r.refs[0].GetUInt64(), (0xF0u >> bit) & 1) << bit;
    }
    // Writing the pin changes only that bit: $PORTB3 = 1, $PORTB4 = 0.
    KTE_Code write = MakeCode(Instrs(std::make_unique<KTE_Instr_Portpin>(port, 3), KTE_Instr_Cell::Integer(1),
                                     std::make_unique<KTE_Instr_Assign>(), std::make_unique<KTE_Instr_Portpin>(port, 4),
                                     KTE_Instr_Cell::Integer(0), std::make_unique<KTE_Instr_Assign>()));
    RunCode(core, write, frame);
    EXPECT_EQ(Global(core, port).GetUInt64(), 0xE8u);
}

TEST(KTE_Instr, CellForms) {
    struct Case {
        std::unique_ptr<KTE_Instr_Cell> cell;
        std::uint32_t type;
        std::uint32_t dims;
    };
    Case cases[] = {{KTE_Instr_Cell::Integer(-3), 0x120, 0},
                    {KTE_Instr_Cell::Char(u'x'), 0x208, 0},
                    {KTE_Instr_Cell::Float(1.5f), 0x1020, 0},
                    {KTE_Instr_Cell::Text(L"hi"), 0x208, 1}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<KTE_Instr> clone = c.cell->Clone();
        for (KTE_Instr* instr : {static_cast<KTE_Instr*>(c.cell.get()), clone.get()}) {
            const KTE_Var& v = static_cast<KTE_Instr_Cell*>(instr)->GetValue();
            EXPECT_EQ(v.GetType(), c.type);
            EXPECT_EQ(v.GetDimCount(), c.dims);
            EXPECT_EQ(v.GetFlags(), KTE_FLAG_CONSTANT);
        }
    }
    EXPECT_EQ(cases[0].cell->GetValue().GetElements()[0].s, -3);  // sign-extended
    EXPECT_EQ(cases[0].cell->GetValue().GetUInt64(), 0xFFFFFFFFFFFFFFFDull);
    EXPECT_EQ(cases[1].cell->GetValue().GetElements()[0].u, u'x');
    EXPECT_EQ(cases[2].cell->GetValue().GetFloat(), 1.5f);
    EXPECT_EQ(cases[3].cell->GetValue().GetString(), L"hi");
}

TEST(KTE_Instr, AssignMarksTheTargetAndLeavesIt) {
    KTE_Core core;
    std::uint32_t a = AddGlobal(core, KTE_Var(0, KTE_TYPE_U8));
    std::uint32_t b = AddGlobal(core, KTE_Var(0, KTE_TYPE_S16));
    KTE_Frame frame;
    // a = b = 300: b keeps 300, a takes it narrowed to 8 bits.
    KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Var>(a), std::make_unique<KTE_Instr_Var>(b),
                                    KTE_Instr_Cell::Integer(300), std::make_unique<KTE_Instr_Assign>(),
                                    std::make_unique<KTE_Instr_Assign>()));
    Ran r = RunCode(core, code, frame);
    ASSERT_EQ(r.stack.size(), 1u);
    EXPECT_EQ(r.stack[0], &Global(core, a));
    EXPECT_EQ(Global(core, b).GetInt64(), 300);
    EXPECT_EQ(Global(core, a).GetUInt64(), 44u);
    EXPECT_EQ(Global(core, a).GetFlags(), KTE_FLAG_HAS_VALUE);
    EXPECT_EQ(Global(core, b).GetFlags(), KTE_FLAG_HAS_VALUE);

    // The source must be readable.
    core.GetGlobals().At(0)->SetFlags(0);
    KTE_Code fromUnset = MakeCode(Instrs(std::make_unique<KTE_Instr_Var>(b), std::make_unique<KTE_Instr_Var>(a),
                                         std::make_unique<KTE_Instr_Assign>()));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, fromUnset, frame); }), std::make_pair(6, 33622));
}

TEST(KTE_Instr, ArraySubscriptsAreCheckedUnsigned) {
    KTE_Var array(0x10000000, KTE_TYPE_S32);
    array.AddDimension(4);
    for (std::uint32_t i = 0; i < 4; ++i) array.SetValue(i, KTE_Value(static_cast<std::int32_t>(10 * i)));
    array.SetFlags(KTE_FLAG_HAS_VALUE);
    auto run = [&](KTE_Core& core, std::int32_t subscript, Ran* out) {
        KTE_Frame frame;
        KTE_Code code = MakeCode(Instrs(std::make_unique<PushRef>(array), KTE_Instr_Cell::Integer(subscript),
                                        std::make_unique<KTE_Instr_Array>()));
        *out = RunCode(core, code, frame);
    };
    KTE_Core base;
    Ran r;
    run(base, 2, &r);
    EXPECT_EQ(r.refs[0].offset, 2u);
    EXPECT_EQ(r.refs[0].GetInt64(), 20);
    for (std::int32_t bad : {4, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { run(base, bad, &r); }), std::make_pair(14, 33286));
        TolerantCore tolerant;
        run(tolerant, bad, &r);
        ASSERT_EQ(tolerant.faults.size(), 1u);
        EXPECT_EQ(tolerant.faults[0].code, 14);
        EXPECT_EQ(tolerant.faults[0].index, 2u);  // the instruction's own position
        EXPECT_EQ(r.refs[0].offset, 0u);          // applied as out of range
        EXPECT_EQ(r.refs[0].GetRemainingDims(), 0u);
    }
}

TEST(KTE_Instr, FuncHandsArgumentsInOrder) {
    KTE_Core core;
    RecordingFunction fn;
    KTE_Frame frame;
    // The compiler pushes the last argument first.
    KTE_Code code = MakeCode(
        Instrs(KTE_Instr_Cell::Integer(2), KTE_Instr_Cell::Integer(1), std::make_unique<KTE_Instr_Func>(&fn, 2)));
    Ran r = RunCode(core, code, frame);
    EXPECT_EQ(fn.seen, (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(r.stack.size(), 1u);
    EXPECT_EQ(r.stack[0]->GetInt64(), 2);
    EXPECT_EQ(r.stack[0]->GetId(), 5);
    EXPECT_EQ(r.stack[0]->GetFlags(), KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY);
    EXPECT_EQ(r.stack[0], &static_cast<KTE_Instr_Func*>(code.At(2))->GetResult());

    KTE_Code none = MakeCode(Instrs(KTE_Instr_Cell::Integer(2), std::make_unique<KTE_Instr_Func>(nullptr, 1)));
    EXPECT_EQ(RunCode(core, none, frame).stack.size(), 1u);  // no function: nothing happens

    // Arguments must be readable.
    KTE_Var unset(0, KTE_TYPE_S32);
    KTE_Code unread = MakeCode(Instrs(std::make_unique<PushRef>(unset), std::make_unique<KTE_Instr_Func>(&fn, 1)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, unread, frame); }), std::make_pair(6, 33622));
}

TEST(KTE_Instr, MacroWithoutDeclarationStopsWithoutSuspending) {
    KTE_Core core;
    TestFlowline main(L"main");
    core.PushCall(&main, nullptr, 0, 0);
    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(std::make_unique<KTE_Instr_Macro>(-1, L"gone", 0, 1), KTE_Instr_Cell::Integer(1)));
    Ran r = RunCode(core, code, frame);
    EXPECT_EQ(r.state, KTE_STATE_MACRO_CALL);
    ASSERT_EQ(r.stack.size(), 1u);
    EXPECT_EQ(r.stack[0]->GetType(), 0u);
    EXPECT_EQ(r.stack[0]->GetFlags(), KTE_FLAG_TEMPORARY);
    EXPECT_EQ(core.GetCallCount(), 1u);
    EXPECT_EQ(core.GetTopCall()->frame.GetCode(), nullptr);

    // An index outside the declared macros is refused.
    KTE_Code stale = MakeCode(Instrs(std::make_unique<KTE_Instr_Macro>(3, L"gone", 0, 1)));
    EXPECT_EQ(ErrorOf([&] { RunCode(core, stale, frame); }), std::make_pair(2, 33324));
}

TEST(KTE_Instr, MacroPassesArgumentsToParameters) {
    KTE_Core core;
    TestFlowline main(L"main"), foo(L"foo");
    TestCommand& first = foo.Add("first");
    KTE_MacroEntry entry;
    entry.name = L"foo";
    entry.macro = &foo;
    KTE_Var text(0x40000000, KTE_TYPE_CHAR);
    text.AddDimension(4);
    entry.parameters.Append(std::make_unique<KTE_Var>(Held(KTE_Var(0x40000000, KTE_TYPE_U8))));
    entry.parameters.Append(std::make_unique<KTE_Var>(Held(text)));
    core.GetMacros().Append(entry);
    core.PushCall(&main, nullptr, 0, 0);

    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(KTE_Instr_Cell::Text(L"abcdef"), KTE_Instr_Cell::Integer(257),
                                    std::make_unique<KTE_Instr_Macro>(0, L"foo", 2, 2)));
    frame.Init(nullptr, &code, 0);
    EXPECT_EQ(core.Run(&frame), KTE_STATE_MACRO_CALL);
    ASSERT_EQ(core.GetCallCount(), 2u);
    KTE_CallRecord* callee = core.GetTopCall();
    EXPECT_EQ(callee->parameters.At(0)->GetUInt64(), 1u);  // converted to the parameter's width
    EXPECT_EQ(callee->parameters.At(1)->GetString(), L"abcd");
    EXPECT_EQ(callee->tracker, nullptr);
    EXPECT_EQ(core.PeekNextCommand(), &first);
    EXPECT_EQ(core.GetMacros().At(0)->parameters.At(0)->GetUInt64(), 0u);  // the entry is untouched
    core.PopCall();
    // The caller's suspended frame holds only the placeholder; the frame that ran is empty.
    EXPECT_EQ(core.GetStackDepth(), 1u);
    EXPECT_EQ(core.Peek(0).var->GetId(), 2);
    EXPECT_EQ(frame.GetStack().GetDepth(), 0u);
}

TEST(KTE_Instr, ClonesBehaveAsTheOriginals) {
    KTE_Core core;
    std::uint32_t port = AddGlobal(core, Held(KTE_Var(0, KTE_TYPE_U8, KTE_Value(std::uint32_t{0x08}))));
    std::vector<std::unique_ptr<KTE_Instr>> originals =
        Instrs(std::make_unique<KTE_Instr_Portpin>(port, 3), std::make_unique<KTE_Instr_Port>(port),
               std::make_unique<KTE_Instr_Var>(port), KTE_Instr_Cell::Integer(6),
               std::make_unique<KTE_Instr_BranchCond>(6, 6, true), std::make_unique<KTE_Instr_Pop>(),
               std::make_unique<KTE_Instr_Add<KTE_U64, KTE_U64, KTE_U64>>(0));
    KTE_Code code = MakeCode(std::move(originals));
    KTE_Code copy(code);
    KTE_Frame a, b;
    Ran ra = RunCode(core, code, a);
    Ran rb = RunCode(core, copy, b);
    ASSERT_EQ(ra.refs.size(), rb.refs.size());
    for (std::size_t i = 0; i < ra.refs.size(); ++i) {
        EXPECT_EQ(ra.refs[i].GetUInt64(), rb.refs[i].GetUInt64()) << i;
        EXPECT_EQ(ra.refs[i].shift, rb.refs[i].shift) << i;
    }
    ASSERT_EQ(ra.refs.size(), 3u);  // the branch skipped the Pop
    EXPECT_EQ(ra.refs[2].GetUInt64(), 14u);
}

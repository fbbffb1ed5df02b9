// The stack machine: frames, runs, the value stack, results, the call stack, the walk to
// the next command, call flags, and suspension at macro calls.
#include <gtest/gtest.h>

#include "engine/KTE_Core.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"
#include "engine/MachineFixture.h"

using namespace machinetest;

namespace {

// The local count fixes how many slots a frame bound to this block has, so code that stores a
// temporary in slot n needs a count of at least n + 1. The default of four gives slots 0 to 3.
KTE_Code CodeOf(std::vector<std::unique_ptr<KTE_Instr>> instrs, std::uint32_t locals = 4) {
    return MakeCode(std::move(instrs), locals);
}

// The function runs as an ordinary instruction, so it sees the core in the middle of a run, with
// the frame current and the stack as the instructions before it left it. Most tests capture locals
// by reference, and those locals must outlive each run of the block.
std::unique_ptr<Probe> ProbeOf(std::function<void(KTE_Core&)> f) {
    return std::make_unique<Probe>(std::move(f));
}

// A declared macro with one signed 32-bit parameter and a signed 32-bit return value.
KTE_MacroEntry MacroEntry(const std::wstring& name, BVFlowline* macro) {
    KTE_MacroEntry entry;
    entry.name = name;
    entry.macro = macro;
    KTE_Var p = Held(KTE_Var(static_cast<std::int32_t>(KTE_TABLE_PARAMS), KTE_TYPE_S32));
    p.SetName(L"p");
    entry.parameters.Append(std::make_unique<KTE_Var>(p));
    KTE_Var r(static_cast<std::int32_t>(KTE_TABLE_LOCALS), KTE_TYPE_S32);
    r.SetName(L"Return");
    // The return value has to be the first local, because ReturnFromMacro reads and writes it as
    // locals.At(0).
    entry.locals.Append(std::make_unique<KTE_Var>(r));
    return entry;
}

// Notes how deep the call stack is at the moment of each notice. The depth, rather than a mere
// count of notices, is what shows whether the core tells the tracker before or after it changes
// the stack.
class CountingTracker : public KTE_MacroTracker {
public:
    void OnEnter(KTE_Core& core) override { depthsAtEnter.push_back(core.GetCallCount()); }
    void OnLeave(KTE_Core& core) override { depthsAtLeave.push_back(core.GetCallCount()); }
    std::vector<std::uint32_t> depthsAtEnter, depthsAtLeave;
};

}  // namespace

// --- Code blocks ---------------------------------------------------------------------

TEST(KTE_Code, AppendCopyAndClone) {
    KTE_Code a = CodeOf(Instrs(KTE_Instr_Cell::Integer(1)), 2);
    KTE_Code b = CodeOf(Instrs(KTE_Instr_Cell::Integer(2), std::make_unique<KTE_Instr_Pop>()), 5);
    // Append returns the index of the new instruction: the block already held one, so this one
    // lands at 1.
    EXPECT_EQ(a.Append(KTE_Instr_Cell::Integer(3)), 1u);

    KTE_Code empty;
    empty.AppendCopy(b, true);  // an empty block gets no separating Pop
    EXPECT_EQ(empty.GetSize(), 2u);
    EXPECT_EQ(empty.GetLocalCount(), 5u);

    // Two instructions of its own, one separating Pop and two clones make five. The local count
    // becomes the larger of 2 and 5, not their sum.
    a.AppendCopy(b, true);
    ASSERT_EQ(a.GetSize(), 5u);
    EXPECT_NE(dynamic_cast<KTE_Instr_Pop*>(a.At(2)), nullptr);
    EXPECT_NE(a.At(3), b.At(0));  // clones, not shared
    EXPECT_EQ(a.GetLocalCount(), 5u);

    KTE_Code copy(a);
    EXPECT_EQ(copy.GetSize(), 5u);
    EXPECT_EQ(copy.GetLocalCount(), 5u);
    // Index 3 is the first clone from b, after the two own instructions and the Pop, so it holds
    // 2. Copying the block again must keep both the value and its constant flag.
    auto* cell = dynamic_cast<KTE_Instr_Cell*>(copy.At(3));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetValue().GetInt64(), 2);
    EXPECT_EQ(cell->GetValue().GetFlags(), KTE_FLAG_CONSTANT);
    // Clearing the copy must leave the source with its five instructions, which holds only if the
    // two blocks own separate ones.
    copy.Clear();
    EXPECT_EQ(copy.GetSize(), 0u);
    EXPECT_EQ(a.GetSize(), 5u);
}

// --- Frames and runs -------------------------------------------------------------------

TEST(KTE_Core, FinishedFrameStartsOverWithEmptyStack) {
    KTE_Core core;
    std::vector<std::uint32_t> depths;
    // The probe stands first, so it reads the depth before this run has pushed anything. A second
    // reading of 2 instead of 0 would mean that values from the first run had leaked into the
    // next.
    KTE_Code code = CodeOf(Instrs(ProbeOf([&](KTE_Core& c) { depths.push_back(c.GetStackDepth()); }),
                                  KTE_Instr_Cell::Integer(1), KTE_Instr_Cell::Integer(2)));
    KTE_Frame frame;
    frame.Init(nullptr, &code, 0);
    EXPECT_EQ(core.Run(&frame), KTE_STATE_FINISHED);
    // Values left over at the end stay on the frame's stack after it finishes; they go when the
    // frame is run again.
    EXPECT_EQ(frame.GetStack().GetDepth(), 2u);
    EXPECT_EQ(core.Run(&frame), KTE_STATE_FINISHED);
    EXPECT_EQ(depths, (std::vector<std::uint32_t>{0, 0}));
    // Three instructions run twice give six: the step count belongs to the core and adds up over
    // runs.
    EXPECT_EQ(core.GetStepCount(), 6u);
    EXPECT_EQ(core.GetCurrentFrame(), nullptr);
}

TEST(KTE_Core, NoCodeAndNoFrameGiveIdle) {
    KTE_Core core;
    KTE_Frame frame;
    // A frame that was never bound to code is idle, which differs from a frame bound to an empty
    // block: that one counts as finished.
    EXPECT_EQ(core.Run(&frame), KTE_STATE_IDLE);
    EXPECT_EQ(core.Run(nullptr), KTE_STATE_IDLE);

    // An index past the end (an empty block) finishes at once.
    KTE_Code empty;
    frame.Init(nullptr, &empty, 0);
    EXPECT_EQ(core.Run(&frame), KTE_STATE_FINISHED);
}

TEST(KTE_Core, ExceptionInRunRestoresThePreviousFrame) {
    KTE_Core core;
    KTE_Code inner =
        CodeOf(Instrs(KTE_Instr_Cell::Integer(1), ProbeOf([](KTE_Core&) { throw KTE_Exception(11, 33289); })));
    KTE_Frame innerFrame;
    KTE_Frame outer;
    // The expectations sit inside a probe and would pass unnoticed if it never ran, so this flag
    // proves that it did.
    bool checked = false;
    KTE_Code outerCode = CodeOf(Instrs(ProbeOf([&](KTE_Core& c) {
        // The inner frame runs on the same core while the outer one is still in its own step, so
        // the core has to remember the outer frame and put it back even when the inner run ends by
        // an exception.
        innerFrame.Init(nullptr, &inner, 0);
        EXPECT_EQ(ErrorOf([&] { c.Run(&innerFrame); }), std::make_pair(11, 33289));
        EXPECT_EQ(c.GetCurrentFrame(), &outer);
        EXPECT_EQ(innerFrame.GetState(), KTE_STATE_RUNNING);  // the state before the failing step
        checked = true;
    })));
    outer.Init(nullptr, &outerCode, 0);
    // The exception was caught inside the probe, so the outer run goes on and finishes as usual.
    EXPECT_EQ(core.Run(&outer), KTE_STATE_FINISHED);
    EXPECT_TRUE(checked);
    EXPECT_EQ(core.GetCurrentFrame(), nullptr);
}

// --- Value stack -----------------------------------------------------------------------

TEST(KTE_Core, EmptyStackPopsGivePlaceholders) {
    // This core collects faults in a list, so the test can show that popping an empty stack
    // reports nothing, not merely that nothing was thrown.
    TolerantCore core;
    KTE_Code code = CodeOf(Instrs(ProbeOf([](KTE_Core& c) {
        // A pop from an empty stack still refers to a variable, so code that pops may use the
        // result without a null test. Peek is different: it gives a reference with a null
        // variable.
        KTE_VarRef a = c.Pop();
        ASSERT_NE(a.var, nullptr);
        EXPECT_EQ(a.var->GetName(), L"Pop:NULL");
        EXPECT_EQ(a.GetType(), 0u);
        KTE_VarRef b = c.PopRvalue();
        ASSERT_NE(b.var, nullptr);
        EXPECT_EQ(b.var->GetName(), L"PopRval:NULL");
        EXPECT_EQ(c.Peek(0).var, nullptr);
        // Whatever is done to a placeholder does not last.
        a.var->SetFlags(KTE_FLAG_HAS_VALUE);
        // Both the flags and the contents of the placeholder are changed here, and the next pops
        // must again show type 0 and flags 0. Otherwise one instruction's write would turn up as
        // another's operand.
        KTE_VarRef(a.var).ReplaceWith(KTE_Var::FromInt32(0, 3));
        EXPECT_EQ(c.Pop().GetType(), 0u);
        EXPECT_EQ(c.Pop().GetFlags(), 0u);
    })));
    // The result goes to a temporary that lives until the end of this statement; only the state
    // and the faults matter here.
    EXPECT_EQ(core.Evaluate(code, *std::make_unique<KTE_Var>()), KTE_STATE_FINISHED);
    EXPECT_TRUE(core.faults.empty());  // an empty stack is no fault
}

// Each row sets one flag alone. Being constant, temporary or holding a value is enough by itself
// to make a variable readable; no flags at all, or only the port flag, is not. Pop and peek must
// agree on this.
TEST(KTE_Core, ReadabilityOfPoppedValues) {
    struct Case {
        std::uint32_t flags;
        bool readable;
    } cases[] = {{0, false},
                 {KTE_FLAG_CONSTANT, true},
                 {KTE_FLAG_TEMPORARY, true},
                 {KTE_FLAG_HAS_VALUE, true},
                 {KTE_FLAG_PORT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        KTE_Var v(0, KTE_TYPE_S32);
        v.SetFlags(c.flags);
        // On the base core an unreadable value throws inside PopRvalue, so the comparison with &v
        // is reached only for readable rows. On the tolerant core the call returns, and the same
        // probe checks that the reference still names v.
        KTE_Code pop = CodeOf(
            Instrs(std::make_unique<PushRef>(v), ProbeOf([&](KTE_Core& k) { EXPECT_EQ(k.PopRvalue().var, &v); })));
        KTE_Code peek = CodeOf(
            Instrs(std::make_unique<PushRef>(v), ProbeOf([&](KTE_Core& k) { EXPECT_EQ(k.PeekRvalue(0).var, &v); })));
        KTE_Var out;
        KTE_Core base;
        // ErrorOf gives the pair 0, 0 when nothing is thrown, so one comparison covers both kinds
        // of row.
        EXPECT_EQ(ErrorOf([&] { base.Evaluate(pop, out); }),
                  c.readable ? std::make_pair(0, 0) : std::make_pair(6, 33622));
        EXPECT_EQ(ErrorOf([&] { base.Evaluate(peek, out); }),
                  c.readable ? std::make_pair(0, 0) : std::make_pair(6, 33622));

        TolerantCore tolerant;
        tolerant.Evaluate(pop, out);
        if (c.readable) {
            EXPECT_TRUE(tolerant.faults.empty());
        } else {
            ASSERT_EQ(tolerant.faults.size(), 1u);
            EXPECT_EQ(tolerant.faults[0].code, 6);
            // PushRef is instruction 0 and the probe is instruction 1; the index has already moved
            // on to 2 while the probe runs.
            EXPECT_EQ(tolerant.faults[0].index, 2u);  // the frame's index, past the popping instruction
            EXPECT_EQ(tolerant.faults[0].var, &v);
        }
    }
    // A reference to no variable is never readable.
    KTE_Core base;
    KTE_Var out;
    // The stack is empty, so position 3 does not exist and the reference has no variable. Reading
    // it as a value fails with the same error as an unreadable variable does.
    KTE_Code peekNothing = CodeOf(Instrs(ProbeOf([](KTE_Core& k) { k.PeekRvalue(3); })));
    EXPECT_EQ(ErrorOf([&] { base.Evaluate(peekNothing, out); }), std::make_pair(6, 33622));
}

TEST(KTE_Core, PushOperationsStoreTypedTemporaries) {
    KTE_Core core;
    KTE_Frame frame;
    KTE_Code code = CodeOf({}, 5);
    frame.Init(nullptr, &code, 0);
    KTE_Code probe =
        CodeOf(Instrs(ProbeOf([](KTE_Core& c) {
                   // The first argument picks the slot. The second shows up as bit 0x1 of the
                   // slot's flags, next to the bit 0x2 that all five pushes set: 1 gives flags 3,
                   // and 0 gives flags 2.
                   c.PushInt(0, 1, -5);
                   c.PushUInt(1, 0, 0x1FFFFFFFFull);
                   c.PushFloat(2, 0, 2.5f);
                   c.PushString(3, 1, L"abc");
                   c.PushVoid(4);
                   EXPECT_EQ(c.GetStackDepth(), 5u);
                   // The block has five locals, so slot 5 is the first one past the end. A push
                   // there throws, while GetLocal answers with null.
                   EXPECT_EQ(ErrorOf([&] { c.PushInt(5, 0, 1); }), std::make_pair(14, 33286));  // no such slot
                   EXPECT_EQ(c.GetLocal(5), nullptr);
                   // Asking for more values than there are, nine against five, just empties the
                   // stack.
                   c.PopValues(9);
                   EXPECT_EQ(c.GetStackDepth(), 0u);
               })),
               5);
    // Init binds the frame anew, this time to the block with the probe. That block needs its own
    // count of five, as the slots follow the code that is bound.
    frame.Init(nullptr, &probe, 0);
    core.Run(&frame);
    struct Expect {
        std::uint32_t type, flags;
    } expect[] = {{0x820, 3}, {0x420, 2}, {0x1020, 2}, {0x208, 3}, {0, 2}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Popping took only the stack entries away. The temporaries themselves lie in the frame's
        // slots and can still be read after the run.
        KTE_Var* slot = frame.GetSlot(i);
        EXPECT_EQ(slot->GetId(), static_cast<std::int32_t>(i));
        EXPECT_EQ(slot->GetType(), expect[i].type);
        EXPECT_EQ(slot->GetFlags(), expect[i].flags);
    }
    EXPECT_EQ(frame.GetSlot(0)->GetElements()[0].s, -5);
    EXPECT_EQ(frame.GetSlot(1)->GetElements()[0].u, 0x1FFFFFFFFull);  // all 64 bits are kept
    EXPECT_EQ(frame.GetSlot(2)->GetFloat(), 2.5f);
    EXPECT_EQ(frame.GetSlot(3)->GetString(), L"abc");
    // Three characters give a dimension of four, which leaves one element for a terminator.
    EXPECT_EQ(frame.GetSlot(3)->GetDimSize(0), 4u);
}

// A rebound frame is as a freshly made one: its slots are fresh and as many as the new
// code's locals, whatever ran in it before.
TEST(KTE_Core, ReboundFrameHasFreshSlotsForItsCode) {
    KTE_Core core;
    // Slots 0 and 2 get a string and an integer while slot 1 stays untouched, so a slot that was
    // not made fresh would show a wrong type as well as a wrong value.
    KTE_Code fill = CodeOf(Instrs(ProbeOf([](KTE_Core& c) {
                               c.PushString(0, 1, L"left over");
                               c.PushInt(2, 1, -5);
                           })),
                           3);
    KTE_Frame frame;
    frame.Init(nullptr, &fill, 0);
    core.Run(&frame);
    // Measured against the three slots of the filling code, the rows cover fewer, more, none and
    // the same number. The last is the one where old slots could be kept by mistake without the
    // count giving it away.
    for (std::uint32_t locals : {1u, 5u, 0u, 3u}) {
        SCOPED_TRACE(locals);
        KTE_Code code = CodeOf(Instrs(KTE_Instr_Cell::Integer(7)), locals);
        frame.Rebind(nullptr, &code, 0x2);
        EXPECT_EQ(frame.GetSlotCount(), locals);
        EXPECT_EQ(frame.GetSlot(locals), nullptr);
        EXPECT_EQ(frame.GetFlags(), 0x2u);
        EXPECT_EQ(frame.GetIndex(), 0u);
        // The frame had finished its last run; rebinding must set it back to running at index 0
        // with an empty stack.
        EXPECT_EQ(frame.GetState(), KTE_STATE_RUNNING);
        EXPECT_EQ(frame.GetStack().GetDepth(), 0u);
        const KTE_Var fresh;
        for (std::uint32_t i = 0; i < locals; ++i) {
            const KTE_Var* slot = frame.GetSlot(i);
            EXPECT_TRUE(slot->Equals(fresh, true, true)) << i;
            EXPECT_EQ(slot->GetName(), L"");
            EXPECT_EQ(slot->GetId(), 0);
            EXPECT_EQ(slot->GetFlags(), 0u);
        }
        EXPECT_EQ(core.Run(&frame), KTE_STATE_FINISHED);
        frame.Rebind(nullptr, &fill, 0);
        core.Run(&frame);  // fills the slots again for the next row
    }
}

// --- Results ---------------------------------------------------------------------------

TEST(KTE_Core, FrameResults) {
    KTE_Core core;
    // The output starts with a value that no case expects, so a result that was never written
    // would be noticed.
    KTE_Var out = KTE_Var::FromInt32(9, 9);

    // The Pop meets an empty stack and leaves nothing behind, so the frame's result is itself a
    // pop from an empty stack, and the placeholder's name reaches the output.
    KTE_Code nothing = CodeOf(Instrs(std::make_unique<KTE_Instr_Pop>()));
    EXPECT_EQ(core.Evaluate(nothing, out), KTE_STATE_FINISHED);
    EXPECT_EQ(out.GetName(), L"Pop:NULL");
    EXPECT_EQ(out.GetType(), 0u);

    KTE_Code call = CodeOf(Instrs(std::make_unique<KTE_Instr_Macro>(-1, L"m", 0, 0)));
    out = KTE_Var::FromInt32(9, 9);
    // A run that stops at a macro call has no result yet. The output is emptied and does not keep
    // the 9 set just before.
    EXPECT_EQ(core.Evaluate(call, out), KTE_STATE_MACRO_CALL);
    EXPECT_EQ(out.GetType(), 0u);
    EXPECT_EQ(out.GetId(), 0);

    KTE_Var named = Held(KTE_Var::FromInt32(0x10000003, 42));
    named.SetName(L"count");
    KTE_Code whole = CodeOf(Instrs(std::make_unique<PushRef>(named)));
    // A reference to a whole variable copies its name, id, value and flags into the output.
    EXPECT_EQ(core.Evaluate(whole, out), KTE_STATE_FINISHED);
    EXPECT_EQ(out.GetName(), L"count");
    EXPECT_EQ(out.GetId(), 0x10000003);
    EXPECT_EQ(out.GetInt64(), 42);
    EXPECT_EQ(out.GetFlags(), KTE_FLAG_HAS_VALUE);

    // A row of a [3][4] array.
    KTE_Var grid(0, KTE_TYPE_U8);
    grid.AddDimension(3);
    grid.AddDimension(4);
    // Each element holds its own index, so row 1 starts at 1 * 4 = 4 and ends at 7. The result has
    // one dimension less than the array.
    for (std::uint32_t i = 0; i < 12; ++i) grid.SetValue(i, KTE_Value(i));
    KTE_VarRef row(&grid);
    row.Subscript(1);
    KTE_Code sub = CodeOf(Instrs(std::make_unique<PushRef>(row)));
    core.Evaluate(sub, out);
    ASSERT_EQ(out.GetDimCount(), 1u);
    EXPECT_EQ(out.GetDimSize(0), 4u);
    EXPECT_EQ(out.GetUInt64(0), 4u);
    EXPECT_EQ(out.GetUInt64(3), 7u);

    // A pin reference yields the pin's value, not the whole register.
    KTE_Var port = Held(KTE_Var(0x10000000, KTE_TYPE_U8, KTE_Value(std::uint32_t{0xF0})));
    // The two bits lie on either side of the edge in 0xF0: shifted by 3 it is 0x1E, whose lowest
    // bit is 0; shifted by 4 it is 0xF, whose lowest bit is 1. The type stays that of the
    // register.
    for (std::uint32_t bit : {3u, 4u}) {
        KTE_VarRef pin(&port);
        pin.shift = bit;
        pin.mask = 1;
        KTE_Code pinCode = CodeOf(Instrs(std::make_unique<PushRef>(pin)));
        core.Evaluate(pinCode, out);
        EXPECT_EQ(out.GetUInt64(), bit == 4 ? 1u : 0u);
        EXPECT_EQ(out.GetType(), KTE_TYPE_U8);
    }
}

// --- Call stack ---------------------------------------------------------------------------

TEST(KTE_Core, PushCallClonesTheDeclaredEntry) {
    KTE_Core core;
    TestFlowline foo(L"FOO");
    TestFlowline bar(L"bar");
    // The entry's name and the macro's differ in case, so a lookup by name would have to ignore
    // case to find it.
    core.GetMacros().Append(MacroEntry(L"Foo", &foo));
    CountingTracker tracker;

    core.PushCall(&bar, nullptr, 0, 0);  // no declared entry: empty tables
    EXPECT_EQ(core.GetTopCall()->parameters.GetSize(), 0u);
    EXPECT_EQ(core.GetTopCall()->locals.GetSize(), 0u);
    core.SetCallFlags(0x6, 0);

    core.PushCall(&foo, &tracker, 0x1, 0x2);
    KTE_CallRecord* top = core.GetTopCall();
    EXPECT_EQ(top->macro, &foo);
    // The new record takes over the caller's 0x6, adds 0x1 and only then clears 0x2, which gives
    // 0x5. Clearing last is what lets a call drop a flag that its caller has.
    EXPECT_EQ(top->flags, (0x1u | 0x6u) & ~0x2u);
    ASSERT_EQ(top->parameters.GetSize(), 1u);
    EXPECT_NE(top->parameters.At(0), core.GetMacros().At(0)->parameters.At(0));
    // Writing 8 to the call's parameter must leave the declared one at 0, or one call's arguments
    // would become the next call's starting values.
    KTE_VarRef(top->parameters.At(0)).AssignVar(KTE_Var::FromInt32(0, 8));
    EXPECT_EQ(core.GetMacros().At(0)->parameters.At(0)->GetInt64(), 0);
    EXPECT_EQ(tracker.depthsAtEnter, (std::vector<std::uint32_t>{2}));  // told after the push

    // Positions count from the innermost call: 0 is the macro on top, 1 its caller, and a position
    // past the last record gives null.
    EXPECT_EQ(core.GetCallMacro(0), &foo);
    EXPECT_EQ(core.GetCallMacro(1), &bar);
    EXPECT_EQ(core.GetCallMacro(2), nullptr);

    TestCommand resume("resume");
    // The return point is set while the callee is still on top, yet it is the caller's next
    // command once the callee is popped. It must therefore be set before PopCall.
    core.SetReturnPoint(&resume, 0);
    core.PopCall();
    EXPECT_EQ(tracker.depthsAtLeave, (std::vector<std::uint32_t>{2}));  // told before the pop
    EXPECT_EQ(core.GetCallCount(), 1u);
    // Starts at 9 so that the 0 expected below can only come from the call writing it.
    std::uint8_t flag = 9;
    EXPECT_EQ(core.GetNextCommand(&flag), &resume);
    EXPECT_EQ(flag, 0);

    core.PopCall();
    core.PopCall();  // nothing on an empty stack
    EXPECT_EQ(core.GetNextCommand(&flag), nullptr);
    EXPECT_EQ(flag, 0);
}

TEST(KTE_Core, FindVariableSearchesParametersLocalsThenGlobals) {
    KTE_Core core;
    TestFlowline foo(L"foo");
    core.GetMacros().Append(MacroEntry(L"foo", &foo));
    // This global has the parameter's name in the other case, so the value found, 1 or the
    // parameter, tells which table was searched first.
    AddGlobal(core, Held(KTE_Var::FromInt32(0, 1)), L"P");
    AddGlobal(core, Held(KTE_Var::FromInt32(0, 2)), L"g");
    EXPECT_EQ(core.FindVariable(L"p", true, true)->GetInt64(), 1);  // no call record yet
    core.PushCall(&foo, nullptr, 0, 0);
    EXPECT_EQ(core.FindVariable(L"P", true, true), core.GetTopCall()->parameters.At(0));
    EXPECT_EQ(core.FindVariable(L"RETURN", true, true), core.GetTopCall()->locals.At(0));
    // With the first switch off, the call's own tables are skipped and the global shows through
    // again. The next line turns the globals off instead, and g is not found although it exists.
    EXPECT_EQ(core.FindVariable(L"p", false, true)->GetInt64(), 1);
    EXPECT_EQ(core.FindVariable(L"G", true, false), nullptr);
    EXPECT_EQ(core.FindVariable(L"G", true, true)->GetInt64(), 2);
    EXPECT_EQ(core.FindVariable(L"none", true, true), nullptr);
}

TEST(KTE_Core, CallFlagsInForce) {
    KTE_Core core;
    EXPECT_EQ(core.GetCallFlags(), 0u);
    // Without a call record there is nothing to hold the flags, so null comes back.
    EXPECT_EQ(core.SetCallFlags(1, 0), nullptr);

    TestFlowline m(L"m");
    core.PushCall(&m, nullptr, 0x4, 0);
    EXPECT_EQ(core.GetCallFlags(), 0x4u);  // the record's

    KTE_Code code = CodeOf(Instrs(KTE_Instr_Cell::Integer(1)));
    // A bound, running frame replaces the record's flags and does not add to them: the answer is
    // 0x10, not 0x14.
    core.GetTopCall()->frame.Init(nullptr, &code, 0x10);
    EXPECT_EQ(core.GetCallFlags(), 0x10u);  // its frame has code and is running

    KTE_Frame local;
    std::uint32_t seen = 0;
    KTE_Code probe = CodeOf(Instrs(ProbeOf([&](KTE_Core& c) { seen = c.GetCallFlags(); })));
    local.Init(nullptr, &probe, 0x20);
    core.Run(&local);
    EXPECT_EQ(seen, 0x20u);  // the current frame's while it runs

    // Resetting unbinds the frame's code, so the record's own 0x4 is in force again.
    core.ResetTopFrame();
    EXPECT_EQ(core.GetCallFlags(), 0x4u);
    KTE_CallRecord* top = core.SetCallFlags(0x1, 0x4);
    EXPECT_EQ(top, core.GetTopCall());
    EXPECT_EQ(top->flags, 0x1u);
    // The change goes to the record and its frame together, so a later switch between the two
    // sources does not lose it.
    EXPECT_EQ(top->frame.GetFlags(), 0x1u);
}

TEST(KTE_Core, CallFlagRanges) {
    KTE_Core core;
    TestFlowline m(L"m");
    for (int i = 0; i < 4; ++i) core.PushCall(&m, nullptr, 0, 0);
    // Depth 0 is the top call and -1 as the end means down to the last record. The first function
    // touches records only and the second frames only.
    core.SetCallFlagsRange(0x8, 0, 1, 2);    // depths 1 and 2
    core.SetFrameFlagsRange(0x2, 0, 2, -1);  // depths 2 and 3
    std::vector<std::uint32_t> records, frames;
    // Records are popped as they are read, so both lists run from the top call down to the first
    // one pushed.
    while (KTE_CallRecord* r = core.GetTopCall()) {
        records.push_back(r->flags);
        frames.push_back(r->frame.GetFlags());
        core.PopCall();
    }
    EXPECT_EQ(records, (std::vector<std::uint32_t>{0, 8, 8, 0}));
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{0, 0, 2, 2}));
}

// --- The walk to the next command ------------------------------------------------------------

class NextCommandTest : public ::testing::Test {
protected:
    // main: start, a (disabled), loop { hidden start (inactive), b, c (disabled) }, d, end
    void SetUp() override {
        start = &main.Add("start");
        a = &main.Add("a", false);
        loop = &main.Add("loop", true, true);
        // The link to the loop icon is what lets a walk that runs off the end of the body find its
        // way back.
        body.AttachTo(*loop);
        hidden = &body.Add("hidden", false);
        b = &body.Add("b");
        c = &body.Add("c", false);
        d = &main.Add("d");
        end = &main.Add("end", false);
        // The next command is kept in the call record, so without this push the walk would have
        // nothing to start from.
        core.PushCall(&main, nullptr, 0, 0);
    }
    BVCommand* Next(BVCommand* from, std::uint8_t flag, std::uint8_t* outFlag) {
        core.SetNextCommand(from, flag);
        return core.GetNextCommand(outFlag);
    }

    KTE_Core core;
    TestFlowline main{L"main"};
    TestFlowline body;
    TestCommand *start, *a, *loop, *hidden, *b, *c, *d, *end;
};

TEST_F(NextCommandTest, Walks) {
    struct Case {
        BVCommand* from;
        std::uint8_t flag;
        BVCommand* expect;
        std::uint8_t expectFlag;
    } cases[] = {
        {start, 0, start, 0},                            // an active command stops the walk at once
        {a, 0, loop, 0},                                 // inactive ones are skipped
        {hidden, 0, b, 0},        {c, 0, loop, 1},       // off the end of a body: back to its icon, re-entered
        {loop, 1, loop, 1},       {end, 0, nullptr, 0},  // off the end of the macro
        {nullptr, 1, nullptr, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<TestCommand*>(k.from) ? static_cast<TestCommand*>(k.from)->name : "null");
        // No row expects 7, so each expected flag has to be written by the walk.
        std::uint8_t flag = 7;
        EXPECT_EQ(Next(k.from, k.flag, &flag), k.expect);
        EXPECT_EQ(flag, k.expectFlag);
    }
    // A loop that refuses re-entry lets the walk go on after it.
    loop->active[1] = false;
    std::uint8_t flag = 7;
    EXPECT_EQ(Next(c, 0, &flag), d);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(core.PeekNextCommand(), d);
}

TEST(KTE_Core, NextCommandNeedsACallRecord) {
    KTE_Core core;
    TestCommand icon("x");
    // With no call record to keep it in, the command is dropped.
    core.SetNextCommand(&icon, 0);
    EXPECT_EQ(core.PeekNextCommand(), nullptr);
}

// --- Suspension at macro calls ------------------------------------------------------------------

class SuspendTest : public ::testing::Test {
protected:
    void SetUp() override {
        fooStart = &foo.Add("foo start");
        foo.Add("foo end");
        caller = &main.Add("caller");
        after = &main.Add("after");
        core.GetMacros().Append(MacroEntry(L"foo", &foo));
        a = AddGlobal(core, Held(KTE_Var::FromInt32(0, 5)), L"a");
        x = AddGlobal(core, KTE_Var(0, KTE_TYPE_S32), L"x");
        // The caller's record has to exist before an icon runs, because a frame that stops at a
        // macro call is kept there.
        core.PushCall(&main, nullptr, 0, 0);
    }

    // What the simulation does when the callee's end icon runs.
    void ReturnFromMacro(std::int32_t value) {
        KTE_VarRef(core.GetTopCall()->locals.At(0)).AssignVar(KTE_Var::FromInt32(0, value));
        // This must be a copy made before PopCall, which discards the record and the local in it.
        KTE_Var result = *core.GetTopCall()->locals.At(0);
        core.SetReturnPoint(after, 0);
        core.PopCall();
        // No frame is running now, so Pop and Push work on the suspended frame in the caller's
        // record. The placeholder that the macro call left on top is taken off, filled and put
        // back as the operand for the next instruction.
        KTE_VarRef placeholder = core.Pop();
        placeholder.ReplaceWith(result);
        core.Push(placeholder);
    }

    // Runs the caller's icon in a local frame that is gone when the icon returns.
    std::int32_t RunIcon(KTE_Code& code) {
        auto frame = std::make_unique<KTE_Frame>();
        frame->Init(caller, &code, core.GetCallFlags());
        return core.Run(frame.get());
    }

    KTE_Core core;
    TestFlowline main{L"main"}, foo{L"foo"};
    TestCommand *fooStart, *caller, *after;
    std::uint32_t a, x;
};

TEST_F(SuspendTest, ResultPlaceholderReceivesTheReturnValue) {
    // x = a * 2 + foo(a): the product lies in a slot of the frame that is suspended.
    KTE_Code code = CodeOf(
        Instrs(std::make_unique<KTE_Instr_Var>(x), std::make_unique<KTE_Instr_Var>(a), KTE_Instr_Cell::Integer(2),
               std::make_unique<KTE_Instr_Mul<KTE_S64, KTE_S64, KTE_S64>>(0), std::make_unique<KTE_Instr_Var>(a),
               std::make_unique<KTE_Instr_Macro>(0, L"foo", 1, 1),
               std::make_unique<KTE_Instr_Add<KTE_S64, KTE_S64, KTE_S64>>(2), std::make_unique<KTE_Instr_Assign>()),
        3);
    // The local frame is destroyed when RunIcon returns. The references on the stack, among them
    // the one to the product in a slot, must by then belong to the frame kept in the caller's
    // record.
    EXPECT_EQ(RunIcon(code), KTE_STATE_MACRO_CALL);

    ASSERT_EQ(core.GetCallCount(), 2u);
    EXPECT_EQ(core.GetTopCall()->macro, &foo);
    EXPECT_EQ(core.GetTopCall()->parameters.At(0)->GetInt64(), 5);
    EXPECT_EQ(core.PeekNextCommand(), fooStart);
    // The caller's record holds the suspended frame and so names its icon; the callee has run
    // nothing yet, so its frame has no owner.
    EXPECT_EQ(core.GetCallFrameOwner(1), caller);
    EXPECT_EQ(core.GetCallFrameOwner(0), nullptr);

    ReturnFromMacro(7);
    EXPECT_EQ(core.PeekNextCommand(), after);
    KTE_Frame& suspended = core.GetTopCall()->frame;
    EXPECT_EQ(suspended.GetOwner(), caller);
    // Unlike a finished frame, a suspended one goes on behind the macro call and does not start
    // over. With a = 5 that gives 5 * 2 + 7 = 17.
    EXPECT_EQ(core.Run(&suspended), KTE_STATE_FINISHED);
    core.ResetTopFrame();
    EXPECT_EQ(Global(core, x).GetInt64(), 17);
    EXPECT_EQ(core.GetTopCall()->frame.GetCode(), nullptr);
}

TEST_F(SuspendTest, ResumedFrameCallsAgain) {
    // x = foo(1) + foo(2): the second call suspends the frame that is already suspended.
    KTE_Code code = CodeOf(
        Instrs(std::make_unique<KTE_Instr_Var>(x), KTE_Instr_Cell::Integer(1),
               std::make_unique<KTE_Instr_Macro>(0, L"foo", 1, 0), KTE_Instr_Cell::Integer(2),
               std::make_unique<KTE_Instr_Macro>(0, L"foo", 1, 1),
               std::make_unique<KTE_Instr_Add<KTE_S64, KTE_S64, KTE_S64>>(2), std::make_unique<KTE_Instr_Assign>()),
        3);
    // Set on the caller's record, 0x2 reaches the frame through GetCallFlags in RunIcon and is
    // then inherited by the called macro.
    core.SetCallFlags(0x2, 0);
    EXPECT_EQ(RunIcon(code), KTE_STATE_MACRO_CALL);
    EXPECT_EQ(core.GetTopCall()->parameters.At(0)->GetInt64(), 1);
    EXPECT_EQ(core.GetTopCall()->flags, 0x2u);
    ReturnFromMacro(10);

    // This run starts from the frame inside the record, so the second call must suspend it in
    // place. The 10 from the first call has to survive that for the sum to reach 10 + 20 = 30.
    EXPECT_EQ(core.Run(&core.GetTopCall()->frame), KTE_STATE_MACRO_CALL);
    ASSERT_EQ(core.GetCallCount(), 2u);
    EXPECT_EQ(core.GetTopCall()->parameters.At(0)->GetInt64(), 2);
    EXPECT_EQ(core.GetCallFrameOwner(1), caller);
    ReturnFromMacro(20);

    EXPECT_EQ(core.Run(&core.GetTopCall()->frame), KTE_STATE_FINISHED);
    EXPECT_EQ(Global(core, x).GetInt64(), 30);
}

TEST(KTE_Core, ResetEmptiesEverything) {
    KTE_Core core;
    TestFlowline m(L"m");
    core.GetMacros().Append(MacroEntry(L"m", &m));
    core.GetComponents().Append(MacroEntry(L"LED1.On", nullptr));
    AddGlobal(core, KTE_Var::FromInt32(0, 1));
    core.PushCall(&m, nullptr, 0, 0);
    core.AddSteps(12);
    // AddSteps returns the 3 it was given, not the new total, which GetStepCount reports as 15.
    EXPECT_EQ(core.AddSteps(3), 3u);
    EXPECT_EQ(core.GetStepCount(), 15u);
    // Each table, the call stack and the step count were filled above, so a zero below means
    // emptied and not merely never used.
    core.Reset();
    EXPECT_EQ(core.GetStepCount(), 0u);
    EXPECT_EQ(core.GetCallCount(), 0u);
    EXPECT_EQ(core.GetGlobals().GetSize(), 0u);
    EXPECT_EQ(core.GetMacros().GetSize(), 0u);
    EXPECT_EQ(core.GetComponents().GetSize(), 0u);
    EXPECT_EQ(core.GetCurrentFrame(), nullptr);
}

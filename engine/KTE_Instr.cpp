/*
 * Implements the instructions that simulate flowchart expressions on the value stack of KTE_Core.
 * Operand instructions push variables, ports or constants; assignments, subscripts and function
 * calls pop their inputs and push one result. The returned state steers the run: KTE_STATE_RUNNING
 * goes on within the block, KTE_STATE_FINISHED ends it after SetNextCommand has named the next
 * icon, and KTE_STATE_MACRO_CALL reports a macro call. Variables are looked up by id when an
 * instruction executes, so locals and parameters belong to the call then on top.
 */
#include "engine/KTE_Instr.h"

#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Function.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"

// An id is a table code plus a position within that table. Locals and parameters come from the
// topmost call, so one id means a different variable at each depth of recursion and gives null
// when no call is active.
KTE_Var* KTE_FindVariableById(KTE_Core& core, std::uint32_t id) {
    std::uint32_t position = id & KTE_TABLE_INDEX_MASK;
    KTE_CallRecord* top = core.GetTopCall();
    switch (id & KTE_TABLE_MASK) {
        case KTE_TABLE_GLOBALS:
            return core.GetGlobals().At(position);
        case KTE_TABLE_LOCALS:
            return top ? top->locals.At(position) : nullptr;
        case KTE_TABLE_PARAMS:
            return top ? top->parameters.At(position) : nullptr;
        default:
            return nullptr;
    }
}

namespace {

KTE_Var* LookupVariable(KTE_Core& core, std::uint32_t id) {
    KTE_Var* var = KTE_FindVariableById(core, id);
    if (!var) KTE_RaiseError(2, 33324);
    return var;
}

// A port id that names locals or parameters is refused before the search, even if such a variable
// exists.
KTE_Var* LookupPort(KTE_Core& core, std::uint32_t id) {
    if ((id & KTE_TABLE_MASK) != KTE_TABLE_GLOBALS) KTE_RaiseError(2, 33324);
    return LookupVariable(core, id);
}

// Equal when the low 32 bits equal the number and the high 32 bits are 0.
bool EqualsNumber(const KTE_VarRef& ref, std::uint32_t number) {
    return ref.GetUInt64() == number;
}

// The first icon of a macro's flowline; flowlines carry their tree link as a BVTreeNode.
BVCommand* FirstCommandOf(BVFlowline* macro) {
    auto* node = dynamic_cast<BVTreeNode*>(macro);
    const BVTreeLink* first = node ? node->link.firstChild : nullptr;
    return first ? AsCommand(first->owner) : nullptr;
}

}  // namespace

// --- Pop, Fail -----------------------------------------------------------------

std::int32_t KTE_Instr_Pop::Execute(std::uint32_t, KTE_Core& core) {
    core.PopValues(1);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Pop::Clone() const {
    return std::make_unique<KTE_Instr_Pop>();
}

// Raising here makes the failure appear when the code is built, not when it runs. No instance is
// ever completed, so Execute and Clone only fill in the interface.
KTE_Instr_Fail::KTE_Instr_Fail() {
    KTE_RaiseError(17, 33284);
}

std::int32_t KTE_Instr_Fail::Execute(std::uint32_t, KTE_Core&) {
    return KTE_STATE_IDLE;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Fail::Clone() const {
    return nullptr;
}

// --- Flowchart jumps and branches -------------------------------------------------

std::int32_t KTE_Instr_Goto::Execute(std::uint32_t, KTE_Core& core) {
    core.SetNextCommand(m_target, m_flag);
    return KTE_STATE_FINISHED;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Goto::Clone() const {
    return std::make_unique<KTE_Instr_Goto>(m_target, m_flag);
}

std::int32_t KTE_Instr_GotoCond::Execute(std::uint32_t, KTE_Core& core) {
    KTE_VarRef value = core.PeekRvalue(0);
    // On a mismatch the value stays on the stack for the next test. With value 2 and tests for 1
    // and then 2, the first falls through and the second pops the value and leaves. With
    // m_expected false and m_number 0, any nonzero value leaves.
    if (EqualsNumber(value, m_number) != m_expected) return KTE_STATE_RUNNING;
    core.PopValues(1);
    core.SetNextCommand(m_target, m_flag);
    return KTE_STATE_FINISHED;
}

std::unique_ptr<KTE_Instr> KTE_Instr_GotoCond::Clone() const {
    return std::make_unique<KTE_Instr_GotoCond>(m_target, m_flag, m_number, m_expected);
}

// --- A run of icons in one block ---------------------------------------------------------

std::int32_t KTE_Instr_Icon::Execute(std::uint32_t, KTE_Core& core) {
    // The counters belong to the whole run and are shared by its icon instructions. With left 2
    // and unflat 5, two icons pass, and the third stops the run with unflat at 3.
    KTE_IconRun& run = *m_run;
    if (run.left == 0 || run.unflat == 0) {
        run.stopped = true;
        core.SetNextCommand(m_icon, m_flag);
        // Adding ~0u wraps round in unsigned arithmetic and so takes one step off the count.
        core.AddSteps(~0u);  // the run counts this instruction: the icon has not started
        return KTE_STATE_FINISHED;
    }
    --run.left;
    --run.unflat;
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Icon::Clone() const {
    return std::make_unique<KTE_Instr_Icon>(m_run, m_icon, m_flag, m_node);
}

std::int32_t KTE_Instr_Jump::Execute(std::uint32_t, KTE_Core& core) {
    // Values left by this icon are dropped, so that they cannot pile up when a loop keeps jumping
    // back within the same block.
    if (KTE_Frame* frame = core.GetCurrentFrame()) frame->GetStack().Clear();
    core.JumpTo(m_target);
    if (!m_counted) core.AddSteps(~0u);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Jump::Clone() const {
    return std::make_unique<KTE_Instr_Jump>(m_target, m_counted);
}

std::int32_t KTE_Instr_JumpCond::Execute(std::uint32_t, KTE_Core& core) {
    KTE_VarRef value = core.PeekRvalue(0);
    if (EqualsNumber(value, m_number) != m_expected) return KTE_STATE_RUNNING;
    // Clear also removes the tested value, so no PopValues is needed as in KTE_Instr_GotoCond.
    if (KTE_Frame* frame = core.GetCurrentFrame()) frame->GetStack().Clear();
    core.JumpTo(m_target);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_JumpCond::Clone() const {
    return std::make_unique<KTE_Instr_JumpCond>(m_target, m_number, m_expected);
}

std::int32_t KTE_Instr_Leave::Execute(std::uint32_t, KTE_Core& core) {
    core.SetNextCommand(m_target, m_flag);
    // An uncounted leave gives back the step that the run counts for this instruction.
    if (!m_counted) core.AddSteps(~0u);
    return KTE_STATE_FINISHED;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Leave::Clone() const {
    return std::make_unique<KTE_Instr_Leave>(m_target, m_flag, m_counted);
}

std::int32_t KTE_Instr_BranchCond::Execute(std::uint32_t, KTE_Core& core) {
    // The tested value stays on the stack whether or not the branch is taken, unlike in the other
    // conditional jumps, which drop it when they jump.
    if (EqualsNumber(core.Peek(0), m_number) == m_expected) core.JumpTo(m_target);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_BranchCond::Clone() const {
    return std::make_unique<KTE_Instr_BranchCond>(m_target, m_number, m_expected);
}

// --- Operands --------------------------------------------------------------------

std::int32_t KTE_Instr_Var::Execute(std::uint32_t, KTE_Core& core) {
    core.PushVar(*LookupVariable(core, m_id));
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Var::Clone() const {
    return std::make_unique<KTE_Instr_Var>(m_id);
}

std::int32_t KTE_Instr_Port::Execute(std::uint32_t, KTE_Core& core) {
    core.PushVar(*LookupPort(core, m_id));
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Port::Clone() const {
    return std::make_unique<KTE_Instr_Port>(m_id);
}

std::int32_t KTE_Instr_Portpin::Execute(std::uint32_t, KTE_Core& core) {
    KTE_VarRef ref(LookupPort(core, m_id));
    // Shift and mask narrow the reference to one bit: for m_bit 3 it stands for (port >> 3) & 1.
    ref.shift = static_cast<std::uint32_t>(m_bit);
    ref.mask = 1;
    core.Push(ref);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Portpin::Clone() const {
    return std::make_unique<KTE_Instr_Portpin>(m_id, m_bit);
}

KTE_Instr_Cell::KTE_Instr_Cell(const KTE_Var& value) : m_value(value) {
    m_value.SetFlags(KTE_FLAG_CONSTANT);
}

std::unique_ptr<KTE_Instr_Cell> KTE_Instr_Cell::Integer(std::int64_t value) {
    return std::make_unique<KTE_Instr_Cell>(KTE_Var(0, KTE_TYPE_LITERAL, KTE_Value(value)));
}

std::unique_ptr<KTE_Instr_Cell> KTE_Instr_Cell::Char(char16_t code) {
    return std::make_unique<KTE_Instr_Cell>(KTE_Var::FromChar(0, code));
}

std::unique_ptr<KTE_Instr_Cell> KTE_Instr_Cell::Float(float value) {
    return std::make_unique<KTE_Instr_Cell>(KTE_Var::FromFloat(0, value));
}

std::unique_ptr<KTE_Instr_Cell> KTE_Instr_Cell::Text(const std::wstring& text) {
    return std::make_unique<KTE_Instr_Cell>(KTE_Var(0, text));
}

std::int32_t KTE_Instr_Cell::Execute(std::uint32_t, KTE_Core& core) {
    core.PushVar(m_value);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Cell::Clone() const {
    return std::make_unique<KTE_Instr_Cell>(m_value);
}

// --- Assignment and subscripts ------------------------------------------------------

std::int32_t KTE_Instr_Assign::Execute(std::uint32_t, KTE_Core& core) {
    // The right side was pushed last and comes off first. The target is pushed back at the end, so
    // an assignment has a value, which KTE_Instr_Pop can drop.
    KTE_VarRef source = core.PopRvalue();
    KTE_VarRef target = core.Pop();
    target.Assign(source);
    target.SetFlags(KTE_FLAG_HAS_VALUE, KTE_FLAG_HAS_VALUE);
    core.Push(target);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Assign::Clone() const {
    return std::make_unique<KTE_Instr_Assign>();
}

std::int32_t KTE_Instr_Array::Execute(std::uint32_t index, KTE_Core& core) {
    KTE_VarRef subscript = core.PopRvalue();
    KTE_VarRef array = core.Pop();
    // Compared as unsigned, so negative subscripts are out of range.
    auto i = static_cast<std::uint32_t>(subscript.GetUInt64());
    // Each subscript handles one dimension, so a[1][2] runs this instruction twice. For size 10,
    // subscripts 10 and -1 (4294967295 as unsigned) both fail the test. The error is raised only
    // if OnRuntimeError returns false.
    if (i >= array.GetDimSize(array.nextDim) && !core.OnRuntimeError(14, index, subscript)) KTE_RaiseError(14, 33286);
    array.Subscript(i);
    core.Push(array);
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Array::Clone() const {
    return std::make_unique<KTE_Instr_Array>();
}

// --- Calls -----------------------------------------------------------------------

KTE_Instr_Func::KTE_Instr_Func(const KTE_Function* function, std::uint32_t argCount, std::uint32_t resultSlot)
    : m_function(function), m_args(argCount), m_argCount(argCount), m_resultSlot(resultSlot) {}

std::int32_t KTE_Instr_Func::Execute(std::uint32_t, KTE_Core& core) {
    if (!m_function) return KTE_STATE_RUNNING;
    // The first value popped becomes argument 0, so arguments must be pushed last to first: for
    // Mid$(s, 2, 3) that is 3, 2, s.
    for (std::uint32_t i = 0; i < m_argCount; ++i) m_args[i] = core.PopRvalue();
    KTE_Var* result = &m_result;
    // Without a slot the result lives in the instruction itself; with one it lives in the current
    // frame, so nested runs of the same code do not overwrite each other's results.
    if (m_resultSlot != kNoSlot) {
        KTE_Frame* frame = core.GetCurrentFrame();
        result = frame ? frame->GetSlot(m_resultSlot) : nullptr;
        // Code that names a slot its block did not reserve would write past the frame.
        if (!result) KTE_RaiseError(14, 33286);
    }
    *result = m_function->Evaluate(m_argCount, m_args.data());
    result->SetFlags(KTE_FLAG_TEMPORARY, 0);
    core.PushVar(*result);
    return KTE_STATE_RUNNING;
}

// The clone points to the same function object but gets its own argument array and result.
std::unique_ptr<KTE_Instr> KTE_Instr_Func::Clone() const {
    return std::make_unique<KTE_Instr_Func>(m_function, m_argCount, m_resultSlot);
}

std::int32_t KTE_Instr_Macro::Execute(std::uint32_t, KTE_Core& core) {
    if (m_macroIndex == -1) {
        core.PushVoid(m_resultSlot);
        return KTE_STATE_MACRO_CALL;
    }
    // An index outside the declared macros (code compiled against another declaration)
    // is refused like a variable id outside its table.
    const KTE_MacroEntry* entry = core.GetMacros().At(m_macroIndex);
    if (!entry) KTE_RaiseError(2, 33324);

    core.SuspendCurrentFrame();  // pops and pushes below act on the suspended frame
    auto record = std::make_unique<KTE_CallRecord>();
    record->macro = entry->macro;
    record->parameters = entry->parameters;
    record->locals = entry->locals;
    record->flags = core.GetCallFlags();
    // Argument 0 is on top here too. All m_argCount values are popped even when the macro declares
    // fewer parameters, so the stack stays balanced and surplus arguments are dropped.
    for (std::uint32_t i = 0; i < m_argCount; ++i) {
        KTE_VarRef argument = core.PopRvalue();
        if (KTE_Var* parameter = record->parameters.At(i)) KTE_VarRef(parameter).AssignElements(argument);
    }
    // Must follow the argument loop, or the loop would pop this placeholder as an argument.
    core.PushVoid(m_resultSlot);  // receives the return value when the call returns
    core.PushCallRecord(std::move(record));
    core.SetNextCommand(FirstCommandOf(entry->macro), 0);
    return KTE_STATE_MACRO_CALL;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Macro::Clone() const {
    return std::make_unique<KTE_Instr_Macro>(m_macroIndex, m_name, m_argCount, m_resultSlot);
}

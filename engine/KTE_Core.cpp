#include "engine/KTE_Core.h"

#include "engine/KTE_Exception.h"
#include "engine/KTE_Flat.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/text/Text.h"

namespace {

// The shared stand-ins that pops of an empty stack return. They are handed out fresh
// each time, so that nothing done to one (an assignment's flag, a replaced value) lasts.
KTE_Var& Placeholder(KTE_Var& var, const wchar_t* name) {
    var.Init(0, 0);
    var.SetName(name);
    return var;
}

KTE_Var& PopPlaceholder() {
    static KTE_Var var;
    return Placeholder(var, L"Pop:NULL");
}

KTE_Var& PopRvalPlaceholder() {
    static KTE_Var var;
    return Placeholder(var, L"PopRval:NULL");
}

bool IsReadable(const KTE_VarRef& ref) {
    return ref.var && (ref.var->GetFlags() & KTE_FLAGS_READABLE) != 0;
}

BVCommand* CommandOf(const BVTreeLink* link) {
    return link ? AsCommand(link->owner) : nullptr;
}

}  // namespace

KTE_Core::KTE_Core() {
    m_calls.reserve(16);
}

KTE_Core::~KTE_Core() {
    m_components.Clear();
    m_macros.Clear();
    m_globals.Clear();
    m_calls.clear();
}

bool KTE_Core::OnRuntimeError(std::int32_t, std::uint32_t, const KTE_VarRef&) {
    return false;
}

// --- Running code ---------------------------------------------------------------

std::int32_t KTE_Core::Run(KTE_Frame* frame) {
    if (!frame) frame = GetCurrentFrame();
    if (!frame) return KTE_STATE_IDLE;
    struct Restore {
        KTE_Core& core;
        KTE_Frame* previous;
        ~Restore() { core.m_current = previous; }
    } restore{*this, m_current};
    m_current = frame;
    if (m_flatExecution) {
        switch (KTE_RunFlat(*this, *frame)) {
            case KTE_FlatOutcome::Done:
                return frame->GetState();
            case KTE_FlatOutcome::Classic:
                while (frame->GetState() == KTE_STATE_RUNNING) {
                    frame->Step(*this);
                    ++m_steps;
                }
                return frame->GetState();
            case KTE_FlatOutcome::NotRun:
                break;
        }
    }
    do {
        frame->Step(*this);
        ++m_steps;
    } while (frame->GetState() == KTE_STATE_RUNNING);
    return frame->GetState();
}

std::int32_t KTE_Core::Evaluate(KTE_Code& code, KTE_Var& out) {
    KTE_Frame frame;
    frame.Init(nullptr, &code, 0);
    return GetFrameResult(&frame, out);
}

std::int32_t KTE_Core::GetFrameResult(KTE_Frame* frame, KTE_Var& out) {
    if (!frame) frame = GetCurrentFrame();
    if (!frame) {
        out.Init(0, 0);
        return KTE_STATE_IDLE;
    }
    std::int32_t state = Run(frame);
    if (state != KTE_STATE_FINISHED) {
        out.Init(0, 0);
        return state;
    }
    KTE_ValueStack& stack = frame->GetStack();
    KTE_VarRef ref = stack.GetDepth() ? stack.Pop() : KTE_VarRef(&PopPlaceholder());
    const KTE_Var* src = ref.var;
    std::wstring name = src ? src->GetName() : std::wstring();
    // Read before out changes: the result may be out itself.
    bool bitField = ref.IsBitField() && ref.GetRemainingDims() == 0;
    std::uint64_t field = bitField ? ref.GetUInt64() : 0;
    out.InitFromRef(src ? src->GetId() : 0, ref);
    out.SetName(name);
    if (bitField) {
        // A pin reference yields the pin, not the whole port.
        KTE_Var value = KTE_Var(0, KTE_TYPE_U32, KTE_Value(field));
        KTE_VarRef(&out).AssignVar(value);
    }
    return state;
}

void KTE_Core::JumpTo(std::uint32_t i) {
    if (KTE_Frame* f = GetCurrentFrame()) f->SetIndex(i);
}

std::uint32_t KTE_Core::GetInstructionIndex() {
    KTE_Frame* f = GetCurrentFrame();
    return f ? f->GetIndex() : 0;
}

// --- Value stack -----------------------------------------------------------------

KTE_VarRef KTE_Core::PopEmpty() {
    return KTE_VarRef(&PopPlaceholder());
}

KTE_VarRef KTE_Core::PopRvalueEmpty() {
    return KTE_VarRef(&PopRvalPlaceholder());
}

KTE_VarRef KTE_Core::Unreadable(const KTE_VarRef& ref) {
    if (!OnRuntimeError(6, GetInstructionIndex(), ref)) KTE_RaiseError(6, 33622);
    return ref;
}

KTE_VarRef KTE_Core::Peek(std::uint32_t depth) {
    KTE_Frame* f = GetCurrentFrame();
    const KTE_VarRef* ref = f ? f->GetStack().Peek(depth) : nullptr;
    return ref ? *ref : KTE_VarRef();
}

KTE_VarRef KTE_Core::PeekRvalue(std::uint32_t depth) {
    KTE_VarRef ref = Peek(depth);
    return IsReadable(ref) ? ref : Unreadable(ref);
}

void KTE_Core::PopValues(std::uint32_t n) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_ValueStack& stack = f->GetStack();
    for (; n > 0 && stack.GetDepth() > 0; --n) stack.Pop();
}

std::uint32_t KTE_Core::GetStackDepth() {
    KTE_Frame* f = GetCurrentFrame();
    return f ? f->GetStack().GetDepth() : 0;
}

KTE_Var* KTE_Core::GetLocal(std::uint32_t i) {
    KTE_Frame* f = GetCurrentFrame();
    return f ? f->GetSlot(i) : nullptr;
}

KTE_Var& KTE_Core::ResultSlot(KTE_Frame& frame, std::uint32_t slot) {
    KTE_Var* var = frame.GetSlot(slot);
    // Code that names a slot its block did not reserve would write past the frame.
    if (!var) KTE_RaiseError(14, 33286);
    return *var;
}

void KTE_Core::PushInt(std::uint32_t slot, std::uint32_t flags, std::int64_t value) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_Var& var = ResultSlot(*f, slot);
    var.Init(static_cast<std::int32_t>(slot), KTE_TYPE_S32, KTE_Value(value));
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    f->GetStack().Push(KTE_VarRef(&var));
}

void KTE_Core::PushUInt(std::uint32_t slot, std::uint32_t flags, std::uint64_t value) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_Var& var = ResultSlot(*f, slot);
    var.Init(static_cast<std::int32_t>(slot), KTE_TYPE_U32, KTE_Value(value));
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    f->GetStack().Push(KTE_VarRef(&var));
}

void KTE_Core::PushFloat(std::uint32_t slot, std::uint32_t flags, float value) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_Var& var = ResultSlot(*f, slot);
    var.Init(static_cast<std::int32_t>(slot), KTE_TYPE_FLOAT, KTE_Value(value));
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    f->GetStack().Push(KTE_VarRef(&var));
}

void KTE_Core::PushString(std::uint32_t slot, std::uint32_t flags, const std::wstring& text) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_Var& var = ResultSlot(*f, slot);
    var.InitString(static_cast<std::int32_t>(slot), text);
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    f->GetStack().Push(KTE_VarRef(&var));
}

void KTE_Core::PushVoid(std::uint32_t slot, std::uint32_t flags) {
    KTE_Frame* f = GetCurrentFrame();
    if (!f) return;
    KTE_Var& var = ResultSlot(*f, slot);
    var.Init(static_cast<std::int32_t>(slot), KTE_TYPE_NONE);
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    f->GetStack().Push(KTE_VarRef(&var));
}

// --- Call stack ------------------------------------------------------------------

void KTE_Core::PushCall(BVFlowline* macro, KTE_MacroTracker* tracker, std::uint32_t set, std::uint32_t clear) {
    auto record = std::make_unique<KTE_CallRecord>();
    record->macro = macro;
    record->tracker = tracker;
    record->flags = (set | GetCallFlags()) & ~clear;
    if (const KTE_MacroEntry* entry = macro ? m_macros.Find(macro->GetName()) : nullptr) {
        record->parameters = entry->parameters;
        record->locals = entry->locals;
    }
    m_calls.push_back(std::move(record));
    if (tracker) tracker->OnEnter(*this);
}

void KTE_Core::PushCallRecord(std::unique_ptr<KTE_CallRecord> record) {
    if (!record) return;
    if (record->tracker) record->tracker->OnEnter(*this);
    m_calls.push_back(std::move(record));
}

void KTE_Core::PopCall() {
    if (m_calls.empty()) return;
    KTE_CallRecord& top = *m_calls.back();
    BVCommand* command = top.returnCommand;
    std::uint8_t flag = top.returnFlag;
    if (top.tracker) top.tracker->OnLeave(*this);
    // A frame of the record being removed must not stay current.
    if (m_current == &m_calls.back()->frame) m_current = nullptr;
    m_calls.pop_back();
    SetNextCommand(command, flag);
}

void KTE_Core::SetReturnPoint(BVCommand* command, std::uint8_t flag) {
    if (m_calls.empty()) return;
    m_calls.back()->returnCommand = command;
    m_calls.back()->returnFlag = flag;
}

void KTE_Core::SetNextCommand(BVCommand* command, std::uint8_t flag) {
    if (m_calls.empty()) return;
    const BVTreeLink* flowline = command ? command->link.parent : nullptr;
    for (;;) {
        while (command && !command->IsActive(flag)) {
            flowline = command->link.parent;
            command = CommandOf(command->link.next);
            flag = 0;
        }
        if (command) break;
        // Off the end of a flowline: a branch or loop body goes back to its icon, which is
        // asked whether it accepts being re-entered; a macro's top level ends the walk.
        BVCommand* owner = flowline ? CommandOf(flowline->parent) : nullptr;
        if (!owner) break;
        command = owner;
        flowline = owner->link.parent;
        flag = 1;
    }
    m_calls.back()->nextCommand = command;
    m_calls.back()->nextFlag = flag;
}

BVCommand* KTE_Core::GetNextCommand(std::uint8_t* flag) const {
    const KTE_CallRecord* top = GetTopCall();
    if (flag) *flag = top ? top->nextFlag : 0;
    return top ? top->nextCommand : nullptr;
}

BVCommand* KTE_Core::PeekNextCommand() const {
    return GetNextCommand(nullptr);
}

void KTE_Core::ResetTopFrame() {
    if (m_calls.empty()) return;
    KTE_Frame& frame = m_calls.back()->frame;
    if (m_current == &frame) m_current = nullptr;
    frame.Reset();
}

BVFlowline* KTE_Core::GetCallMacro(std::uint32_t depth) const {
    if (depth >= m_calls.size()) return nullptr;
    return m_calls[m_calls.size() - 1 - depth]->macro;
}

BVCommand* KTE_Core::GetCallFrameOwner(std::uint32_t depth) const {
    if (depth >= m_calls.size()) return nullptr;
    return m_calls[m_calls.size() - 1 - depth]->frame.GetOwner();
}

std::uint32_t KTE_Core::GetCallFlags() {
    if (m_calls.empty()) return 0;
    if (m_current && (m_current->GetState() & 1)) return m_current->GetFlags();
    const KTE_CallRecord& top = *m_calls.back();
    if (top.frame.GetCode() && (top.frame.GetState() & 1)) return top.frame.GetFlags();
    return top.flags;
}

KTE_CallRecord* KTE_Core::SetCallFlags(std::uint32_t set, std::uint32_t clear) {
    if (m_calls.empty()) return nullptr;
    std::uint32_t flags = set | (GetCallFlags() & ~clear);
    KTE_CallRecord& top = *m_calls.back();
    top.flags = flags;
    top.frame.SetFlags(flags);
    return &top;
}

template <typename Apply>
void KTE_Core::ForRecords(std::uint32_t from, std::int32_t count, Apply apply) {
    std::size_t n = m_calls.size();
    for (std::size_t depth = from; depth < n && (count < 0 || depth < from + static_cast<std::size_t>(count)); ++depth)
        apply(*m_calls[n - 1 - depth]);
}

void KTE_Core::SetCallFlagsRange(std::uint32_t set, std::uint32_t clear, std::uint32_t from, std::int32_t count) {
    std::uint32_t flags = set | (GetCallFlags() & ~clear);
    ForRecords(from, count, [flags](KTE_CallRecord& r) { r.flags = flags; });
}

void KTE_Core::SetFrameFlagsRange(std::uint32_t set, std::uint32_t clear, std::uint32_t from, std::int32_t count) {
    std::uint32_t flags = set | (GetCallFlags() & ~clear);
    ForRecords(from, count, [flags](KTE_CallRecord& r) { r.frame.SetFlags(flags); });
}

void KTE_Core::SuspendCurrentFrame() {
    if (m_calls.empty()) return;
    std::uint32_t flags = GetCallFlags();
    KTE_Frame* current = GetCurrentFrame();
    m_calls.back()->frame.CopyFrom(*current, flags);
    m_current = nullptr;
}

KTE_Var* KTE_Core::FindVariable(const std::wstring& name, bool searchCall, bool searchGlobals) const {
    if (searchCall && !m_calls.empty()) {
        const KTE_CallRecord& top = *m_calls.back();
        if (KTE_Var* v = top.parameters.Find(name)) return v;
        if (KTE_Var* v = top.locals.Find(name)) return v;
    }
    if (searchGlobals) return m_globals.Find(name);
    return nullptr;
}

// --- Declarations ------------------------------------------------------------------

void KTE_Core::Reset() {
    m_steps = 0;
    m_current = nullptr;
    m_calls.clear();
    m_globals.Clear();
    m_macros.Clear();
    m_components.Clear();
    m_componentCalls.clear();
}

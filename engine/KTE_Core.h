#pragma once
// The stack machine: runs code blocks on frames and keeps the call stack of the
// flowchart program's macro calls, the declared globals and the declared macros.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Frame.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"
#include "engine/KTE_VarTable.h"

class BVCommand;
class BVFlowline;
class BVProject;
class KTE_Core;
class VarManager;
class Variable;

// Told when a call record that names it is pushed and before it is popped.
class KTE_MacroTracker {
public:
    virtual ~KTE_MacroTracker() = default;
    virtual void OnEnter(KTE_Core& core) = 0;
    virtual void OnLeave(KTE_Core& core) = 0;
};

// One active macro call of the flowchart program.
struct KTE_CallRecord {
    BVFlowline* macro = nullptr;         // not owned
    BVCommand* returnCommand = nullptr;  // where the caller continues
    std::uint8_t returnFlag = 0;
    KTE_VarTable parameters;  // owned clones of the declared parameters
    KTE_VarTable locals;      // owned clones of the declared locals, return value last
    std::uint32_t flags = 0;
    KTE_Frame frame;                   // an icon of this macro suspended at a macro call, else empty
    BVCommand* nextCommand = nullptr;  // the command this macro runs next
    std::uint8_t nextFlag = 0;         // 1: re-entered from one of its own branches
    KTE_MacroTracker* tracker = nullptr;
};

// Variable flags that make a value readable.
constexpr std::uint32_t KTE_FLAGS_READABLE = KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY | KTE_FLAG_HAS_VALUE;

class KTE_Core {
public:
    KTE_Core();
    KTE_Core(const KTE_Core&) = delete;
    KTE_Core& operator=(const KTE_Core&) = delete;
    virtual ~KTE_Core();

    // Run-time faults come here first (code: engine error category, index: the failing
    // instruction, ref: the offending value). False makes the instruction raise the error;
    // true lets it go on with a defined result.
    virtual bool OnRuntimeError(std::int32_t code, std::uint32_t index, const KTE_VarRef& ref);

    // --- Running code ---
    // Runs frame (null: the current frame) until its state is no longer running.
    std::int32_t Run(KTE_Frame* frame);
    // Runs code in a temporary frame and stores its result in out.
    std::int32_t Evaluate(KTE_Code& code, KTE_Var& out);
    std::int32_t GetFrameResult(KTE_Frame* frame, KTE_Var& out);
    void JumpTo(std::uint32_t i);
    std::uint32_t GetInstructionIndex();
    // The frame set current, else the frame of the top call record; null with neither.
    KTE_Frame* GetCurrentFrame() {
        if (m_current) return m_current;
        return m_calls.empty() ? nullptr : &m_calls.back()->frame;
    }
    std::uint32_t AddSteps(std::uint32_t n) {
        m_steps += n;
        return n;
    }
    std::uint32_t GetStepCount() const { return m_steps; }
    // Whether Run uses the flat execution form of code blocks (on by default); off, every
    // instruction runs through its own Execute. Both give the same results and step counts.
    void SetFlatExecution(bool on) { m_flatExecution = on; }
    bool GetFlatExecution() const { return m_flatExecution; }

    // --- Value stack of the current frame ---
    void Push(const KTE_VarRef& ref) {
        if (KTE_Frame* f = GetCurrentFrame()) f->GetStack().Push(ref);
    }
    void PushVar(KTE_Var& var) { Push(KTE_VarRef(&var)); }
    KTE_VarRef Pop() {
        KTE_Frame* f = GetCurrentFrame();
        if (f && f->GetStack().GetDepth() != 0) return f->GetStack().Pop();
        return PopEmpty();
    }
    // Pops a value that is to be read: one that was never given a value goes through
    // OnRuntimeError (6) first.
    KTE_VarRef PopRvalue() {
        KTE_Frame* f = GetCurrentFrame();
        if (!f || f->GetStack().GetDepth() == 0) return PopRvalueEmpty();
        KTE_VarRef ref = f->GetStack().Pop();
        if (ref.var && (ref.var->GetFlags() & KTE_FLAGS_READABLE)) return ref;
        return Unreadable(ref);
    }
    KTE_VarRef Peek(std::uint32_t depth);
    KTE_VarRef PeekRvalue(std::uint32_t depth);
    void PopValues(std::uint32_t n);
    std::uint32_t GetStackDepth();
    KTE_Var* GetLocal(std::uint32_t i);
    // Store a result in a temporary slot of the current frame and push a reference to it.
    void PushInt(std::uint32_t slot, std::uint32_t flags, std::int64_t value);
    void PushUInt(std::uint32_t slot, std::uint32_t flags, std::uint64_t value);
    void PushFloat(std::uint32_t slot, std::uint32_t flags, float value);
    void PushString(std::uint32_t slot, std::uint32_t flags, const std::wstring& text);
    void PushVoid(std::uint32_t slot, std::uint32_t flags = 0);

    // --- Call stack ---
    void PushCall(BVFlowline* macro, KTE_MacroTracker* tracker, std::uint32_t set, std::uint32_t clear);
    void PushCallRecord(std::unique_ptr<KTE_CallRecord> record);
    void PopCall();
    void SetReturnPoint(BVCommand* command, std::uint8_t flag);
    // From command, the first active command in run order (see the walk in the source).
    void SetNextCommand(BVCommand* command, std::uint8_t flag);
    BVCommand* GetNextCommand(std::uint8_t* flag = nullptr) const;
    BVCommand* PeekNextCommand() const;
    void ResetTopFrame();
    KTE_CallRecord* GetTopCall() const { return m_calls.empty() ? nullptr : m_calls.back().get(); }
    std::uint32_t GetCallCount() const { return static_cast<std::uint32_t>(m_calls.size()); }
    BVFlowline* GetCallMacro(std::uint32_t depth) const;
    BVCommand* GetCallFrameOwner(std::uint32_t depth) const;
    std::uint32_t GetCallFlags();
    KTE_CallRecord* SetCallFlags(std::uint32_t set, std::uint32_t clear);
    // From the record `from` places below the top, for count records (-1: all the rest).
    void SetCallFlagsRange(std::uint32_t set, std::uint32_t clear, std::uint32_t from, std::int32_t count);
    void SetFrameFlagsRange(std::uint32_t set, std::uint32_t clear, std::uint32_t from, std::int32_t count);
    // Moves the running frame into the top call record, where it waits for a macro call.
    void SuspendCurrentFrame();
    KTE_Var* FindVariable(const std::wstring& name, bool searchCall, bool searchGlobals) const;

    // --- Declarations ---
    // Step counter 0, no current frame, no call records, no globals, no declared macros, no
    // component macro looked up.
    void Reset();
    // The global members of the set, in the set's order.
    void DeclareVariables(VarManager& variables);
    // The project the core's names come from; its port variables read the project's pins.
    void SetProject(BVProject* project) {
        m_project = project;
        m_componentCalls.clear();
    }
    BVProject* GetProject() const { return m_project; }
    // Every macro of the project's macro list, in order.
    void DeclareMacros(BVProject* document);
    // One entry with the macro's parameters, locals and return value.
    void DeclareMacro(BVFlowline* macro);
    // The engine variable of a program variable appended to table; null when none was made.
    KTE_Var* AddVariable(KTE_VarTable& table, std::uint32_t tableBits, const std::wstring& macroName,
                         Variable* variable);
    // The placed components' callable macros are declared by the document layer
    // (document/KTE_CoreDeclareComponents.h) into GetComponents().
    // The simulated call of a component macro with the argumentCount arguments on the stack
    // (argument 0 on top); pushes its result into resultSlot (engine/KTE_Instr_Component.cpp).
    void CallComponentMacro(const std::wstring& component, const std::wstring& macro, std::uint32_t argumentCount,
                            std::uint32_t resultSlot);

    KTE_VarTable& GetGlobals() { return m_globals; }
    KTE_MacroTable& GetMacros() { return m_macros; }
    KTE_MacroTable& GetComponents() { return m_components; }

private:
    friend class KTE_FlatRun;
    KTE_VarRef PopEmpty();
    KTE_VarRef PopRvalueEmpty();
    // Reports a value that is not readable; returns it when the core lets the run go on.
    KTE_VarRef Unreadable(const KTE_VarRef& ref);
    template <typename Apply>
    void ForRecords(std::uint32_t from, std::int32_t count, Apply apply);
    KTE_Var& ResultSlot(KTE_Frame& frame, std::uint32_t slot);

    std::vector<std::unique_ptr<KTE_CallRecord>> m_calls;  // top last; records never move
    KTE_VarTable m_globals;
    KTE_MacroTable m_macros;
    KTE_MacroTable m_components;
    KTE_Frame* m_current = nullptr;  // not owned
    std::uint32_t m_steps = 0;
    BVProject* m_project = nullptr;  // not owned
    // The component macros called since the last reset, each looked up once (the control,
    // the macro's place and types, its pins' connections), by component and macro name.
    struct ComponentCall;
    std::unordered_map<std::wstring, std::shared_ptr<ComponentCall>> m_componentCalls;
    std::uint64_t m_componentsVersion = 0;  // the project's components they were asked of
    bool m_flatExecution = true;
};

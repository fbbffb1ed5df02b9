#pragma once
// Control and operand instructions of the stack machine: pushing variables, constants,
// port bits and function results, assignment, subscripts, discarding, jumps inside a code
// block, flowchart jumps and macro calls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

class BVCommand;
class KTE_Function;

// The variable an id names: a global, or a local or parameter of the top call record;
// null when there is none.
KTE_Var* KTE_FindVariableById(KTE_Core& core, std::uint32_t id);

// Discards the top entry (nothing on an empty stack).
class KTE_Instr_Pop final : public KTE_Instr {
public:
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
};

// Built where no typed operator fits: constructing one raises engine error 17 / 33284.
class KTE_Instr_Fail final : public KTE_Instr {
public:
    KTE_Instr_Fail();
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
};

// Continues the flowchart at the target (or the first active command after it).
class KTE_Instr_Goto final : public KTE_Instr {
public:
    KTE_Instr_Goto(BVCommand* target, std::uint8_t flag) : m_target(target), m_flag(flag) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    BVCommand* GetTarget() const { return m_target; }
    std::uint8_t GetFlag() const { return m_flag; }

private:
    BVCommand* m_target;  // not owned
    std::uint8_t m_flag;
};

// Pops the top value and continues the flowchart at the target when (value == number)
// is the expected truth; otherwise leaves the value and goes on.
class KTE_Instr_GotoCond final : public KTE_Instr {
public:
    KTE_Instr_GotoCond(BVCommand* target, std::uint8_t flag, std::uint32_t number, bool expected)
        : m_target(target), m_flag(flag), m_number(number), m_expected(expected) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    BVCommand* GetTarget() const { return m_target; }
    std::uint8_t GetFlag() const { return m_flag; }
    std::uint32_t GetNumber() const { return m_number; }
    bool GetExpected() const { return m_expected; }

private:
    BVCommand* m_target;
    std::uint8_t m_flag;
    std::uint32_t m_number;
    bool m_expected;
};

// --- A run of icons in one block -----------------------------------------------------------
// The icons' code blocks one after the other, each started by a KTE_Instr_Icon; their
// flowchart jumps to icons of the run become jumps inside the block, the others end it.
// Every icon counts the steps its own run would.

// One run of such a block: how many more icons may start in it; stopped when the block
// ended because no more might. When none are left, a block running in its flat form asks
// more (if set) how many more may start (0: none) before it ends; the instructions end the
// block there, and the next run of the block may take the flat form.
struct KTE_IconRun {
    std::uint32_t left = 0;
    // How many icons the instructions may start (at least one) before the block ends, so
    // that a block whose flat form could not start (a variable it writes has no value yet,
    // say) gets that form at its next icon instead of running all its icons without it.
    std::uint32_t unflat = 0xFFFFFFFFu;
    bool stopped = false;
    std::uint32_t (*more)(void* context) = nullptr;
    void* moreContext = nullptr;
    // Whether more icons were granted; left holds them.
    bool Refill() { return more && (left = more(moreContext)) != 0; }
};

// The start of an icon: counts as the step of starting it and records it in the run. When
// the run allows no more icons, the block ends with this icon as the next command, and
// the start does not count.
class KTE_Instr_Icon final : public KTE_Instr {
public:
    KTE_Instr_Icon(KTE_IconRun* run, BVCommand* icon, std::uint8_t flag, std::uint32_t node)
        : m_run(run), m_icon(icon), m_flag(flag), m_node(node) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    BVCommand* GetIcon() const { return m_icon; }
    std::uint8_t GetFlag() const { return m_flag; }
    std::uint32_t GetNode() const { return m_node; }
    KTE_IconRun& GetRun() const { return *m_run; }

private:
    KTE_IconRun* m_run;  // not owned
    BVCommand* m_icon;   // not owned
    std::uint8_t m_flag;
    std::uint32_t m_node;  // the icon's number in its run
};

// Empties the stack and goes on at target; counted: it stands for a flowchart jump of the
// icon (one step), else for the step to the following icon (none).
class KTE_Instr_Jump final : public KTE_Instr {
public:
    KTE_Instr_Jump(std::uint32_t target, bool counted) : m_target(target), m_counted(counted) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::uint32_t GetTarget() const { return m_target; }
    bool IsCounted() const { return m_counted; }

private:
    std::uint32_t m_target;
    bool m_counted;
};

// A conditional flowchart jump to an icon of the run: when (top value == number) is the
// expected truth, empties the stack and goes on at target; otherwise leaves the value.
class KTE_Instr_JumpCond final : public KTE_Instr {
public:
    KTE_Instr_JumpCond(std::uint32_t target, std::uint32_t number, bool expected)
        : m_target(target), m_number(number), m_expected(expected) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::uint32_t GetTarget() const { return m_target; }
    std::uint32_t GetNumber() const { return m_number; }
    bool GetExpected() const { return m_expected; }

private:
    std::uint32_t m_target;
    std::uint32_t m_number;
    bool m_expected;
};

// Ends the block with the flowchart going on at the target (as KTE_Instr_Goto); counted as
// KTE_Instr_Jump.
class KTE_Instr_Leave final : public KTE_Instr {
public:
    KTE_Instr_Leave(BVCommand* target, std::uint8_t flag, bool counted)
        : m_target(target), m_flag(flag), m_counted(counted) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;

private:
    BVCommand* m_target;  // not owned
    std::uint8_t m_flag;
    bool m_counted;
};

// Jumps inside the code block when (top value == number) is the expected truth; the value
// stays on the stack either way.
class KTE_Instr_BranchCond final : public KTE_Instr {
public:
    KTE_Instr_BranchCond(std::uint32_t target, std::uint32_t number, bool expected)
        : m_target(target), m_number(number), m_expected(expected) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    // The compiler fills the target in once it is known.
    void SetTarget(std::uint32_t target) { m_target = target; }
    std::uint32_t GetTarget() const { return m_target; }
    std::uint32_t GetNumber() const { return m_number; }
    bool GetExpected() const { return m_expected; }

private:
    std::uint32_t m_target;
    std::uint32_t m_number;
    bool m_expected;
};

// Pushes a whole variable: a global, or a local or parameter of the top call record.
class KTE_Instr_Var final : public KTE_Instr {
public:
    explicit KTE_Instr_Var(std::uint32_t id) : m_id(id) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::uint32_t GetId() const { return m_id; }

private:
    std::uint32_t m_id;  // table bits and position
};

// Pushes a global port variable.
class KTE_Instr_Port final : public KTE_Instr {
public:
    explicit KTE_Instr_Port(std::uint32_t id) : m_id(id) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::uint32_t GetId() const { return m_id; }

private:
    std::uint32_t m_id;
};

// Pushes one bit of a global port variable (shift = bit, mask 1).
class KTE_Instr_Portpin final : public KTE_Instr {
public:
    KTE_Instr_Portpin(std::uint32_t id, std::int32_t bit) : m_id(id), m_bit(bit) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::uint32_t GetId() const { return m_id; }
    std::int32_t GetBit() const { return m_bit; }

private:
    std::uint32_t m_id;
    std::int32_t m_bit;
};

// Pushes its own constant.
class KTE_Instr_Cell final : public KTE_Instr {
public:
    // The constant keeps its value and is marked constant (flag 1).
    explicit KTE_Instr_Cell(const KTE_Var& value);
    // Integer literal: type 0x120, the value sign-extended.
    static std::unique_ptr<KTE_Instr_Cell> Integer(std::int64_t value);
    // Character literal: type 0x208, the 16-bit code as an unsigned value.
    static std::unique_ptr<KTE_Instr_Cell> Char(char16_t code);
    // Floating literal: type 0x1020.
    static std::unique_ptr<KTE_Instr_Cell> Float(float value);
    // Text literal: a string.
    static std::unique_ptr<KTE_Instr_Cell> Text(const std::wstring& text);

    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    const KTE_Var& GetValue() const { return m_value; }

private:
    KTE_Var m_value;
};

// Assigns the source (top) to the target below it and leaves the target on the stack.
class KTE_Instr_Assign final : public KTE_Instr {
public:
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
};

// Applies the subscript (top) to the array reference below it.
class KTE_Instr_Array final : public KTE_Instr {
public:
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
};

// Calls a built-in function with the arguments on the stack (the first on top). The
// result goes into a temporary slot of the running frame, so that a suspended caller keeps
// its value while a recursive call runs the same code; without a slot (code built by hand)
// the instruction keeps it.
class KTE_Instr_Func final : public KTE_Instr {
public:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    KTE_Instr_Func(const KTE_Function* function, std::uint32_t argCount, std::uint32_t resultSlot = kNoSlot);
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    const KTE_Var& GetResult() const { return m_result; }
    const KTE_Function* GetFunction() const { return m_function; }
    std::uint32_t GetArgCount() const { return m_argCount; }
    std::uint32_t GetResultSlot() const { return m_resultSlot; }

private:
    const KTE_Function* m_function;  // not owned
    std::vector<KTE_VarRef> m_args;  // one per argument, filled at each call
    std::uint32_t m_argCount;
    std::uint32_t m_resultSlot;
    KTE_Var m_result;
};

// Calls a declared macro of the flowchart program: the running code waits in the caller's
// call record and the callee's record is pushed.
class KTE_Instr_Macro final : public KTE_Instr {
public:
    KTE_Instr_Macro(std::int32_t macroIndex, const std::wstring& name, std::uint32_t argCount, std::uint32_t resultSlot)
        : m_macroIndex(macroIndex), m_name(name), m_argCount(argCount), m_resultSlot(resultSlot) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;
    std::int32_t GetMacroIndex() const { return m_macroIndex; }
    std::uint32_t GetArgCount() const { return m_argCount; }

private:
    std::int32_t m_macroIndex;  // -1: none
    std::wstring m_name;
    std::uint32_t m_argCount;
    std::uint32_t m_resultSlot;
};

// Calls a macro of a placed component, once per element when an array argument is taken
// apart (engine/KTE_Instr_Component.cpp).
class KTE_Instr_Component final : public KTE_Instr {
public:
    KTE_Instr_Component(std::int32_t entryIndex, const std::wstring& component, const std::wstring& macro,
                        std::uint32_t argCount, std::int32_t arrayArgument, std::uint32_t resultSlot)
        : m_entryIndex(entryIndex),
          m_component(component),
          m_macro(macro),
          m_argCount(argCount),
          m_arrayArgument(arrayArgument),
          m_resultSlot(resultSlot) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;

    std::int32_t GetEntryIndex() const { return m_entryIndex; }
    const std::wstring& GetComponentName() const { return m_component; }
    const std::wstring& GetMacroName() const { return m_macro; }
    std::uint32_t GetArgCount() const { return m_argCount; }
    std::int32_t GetArrayArgument() const { return m_arrayArgument; }  // -1: none
    std::uint32_t GetResultSlot() const { return m_resultSlot; }

private:
    std::int32_t m_entryIndex;
    std::wstring m_component;
    std::wstring m_macro;
    std::uint32_t m_argCount;
    std::int32_t m_arrayArgument;
    std::uint32_t m_resultSlot;
};

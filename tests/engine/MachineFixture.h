#pragma once
// Small real pieces for stack-machine tests: icons and flowlines linked as a flowchart,
// a tolerant core that records run-time faults, an instruction that pushes a given
// reference, and helpers that build and run code blocks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"

namespace machinetest {

// An icon whose parts are active as told.
class TestCommand : public BVCommand {
public:
    explicit TestCommand(std::string name, bool active0 = true, bool active1 = false)
        : name(std::move(name)), active{active0, active1} {}
    bool IsActive(int part) const override { return part >= 0 && part < 2 && active[part]; }

    std::string name;
    bool active[2];
};

// A real flowline: a macro's top level (with a name) or a branch attached to an icon; it
// owns the icons added to it.
class TestFlowline : public BVFlowline {
public:
    explicit TestFlowline(std::wstring name = L"") { SetMacroName(name); }

    // Appends an icon at the end of this flowline.
    TestCommand& Add(std::unique_ptr<TestCommand> icon) {
        TestCommand* added = icon.release();
        AppendCommand(added);
        return *added;
    }
    TestCommand& Add(const std::string& iconName, bool active0 = true, bool active1 = false) {
        return Add(std::make_unique<TestCommand>(iconName, active0, active1));
    }
    // Makes this flowline a branch of the icon.
    void AttachTo(TestCommand& icon) { link.InsertAfter(&icon.link, nullptr); }
};

// Records every run-time fault and lets the run go on.
class TolerantCore : public KTE_Core {
public:
    struct Fault {
        std::int32_t code;
        std::uint32_t index;
        KTE_Var* var;
        std::wstring name;  // var's name when the fault came (a temporary does not outlive its run)
    };
    bool OnRuntimeError(std::int32_t code, std::uint32_t index, const KTE_VarRef& ref) override {
        faults.push_back({code, index, ref.var, ref.var ? ref.var->GetName() : std::wstring()});
        return true;
    }
    std::vector<Fault> faults;
};

// Pushes a reference it was given (operands prepared by the test).
class PushRef final : public KTE_Instr {
public:
    explicit PushRef(KTE_VarRef ref) : m_ref(ref) {}
    explicit PushRef(KTE_Var& var) : m_ref(&var) {}
    std::int32_t Execute(std::uint32_t, KTE_Core& core) override {
        core.Push(m_ref);
        return KTE_STATE_RUNNING;
    }
    std::unique_ptr<KTE_Instr> Clone() const override { return std::make_unique<PushRef>(m_ref); }

private:
    KTE_VarRef m_ref;
};

// Runs a callback inside a frame (sees the core while its frame is current).
class Probe final : public KTE_Instr {
public:
    explicit Probe(std::function<void(KTE_Core&)> f, std::int32_t result = KTE_STATE_RUNNING)
        : m_f(std::move(f)), m_result(result) {}
    std::int32_t Execute(std::uint32_t, KTE_Core& core) override {
        m_f(core);
        return m_result;
    }
    std::unique_ptr<KTE_Instr> Clone() const override { return std::make_unique<Probe>(m_f, m_result); }

private:
    std::function<void(KTE_Core&)> m_f;
    std::int32_t m_result;
};

// A code block from instructions, with the number of temporary slots it needs.
inline KTE_Code MakeCode(std::vector<std::unique_ptr<KTE_Instr>> instrs, std::uint32_t locals = 4) {
    KTE_Code code;
    for (auto& i : instrs) code.Append(std::move(i));
    code.SetLocalCount(locals);
    return code;
}

template <typename... T>
std::vector<std::unique_ptr<KTE_Instr>> Instrs(std::unique_ptr<T>... instrs) {
    std::vector<std::unique_ptr<KTE_Instr>> v;
    (v.push_back(std::move(instrs)), ...);
    return v;
}

// Runs f and returns (category, text number) of the engine error it raised, or (0, 0).
inline std::pair<int, int> ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const KTE_Exception& e) {
        return {e.GetCategory(), e.GetTextNumber()};
    }
    return {0, 0};
}

// A variable that holds a value (flag 8).
inline KTE_Var Held(KTE_Var v) {
    v.SetFlags(KTE_FLAG_HAS_VALUE);
    return v;
}

inline KTE_Var Constant(KTE_Var v) {
    v.SetFlags(KTE_FLAG_CONSTANT);
    return v;
}

constexpr std::uint32_t kU64 = 0x440;  // unsigned 64-bit
constexpr std::uint32_t kS64 = 0x840;  // signed 64-bit

inline KTE_Var UVar(std::uint64_t v, std::uint32_t type = kU64) {
    KTE_Value x;
    x.u = v;
    return Held(KTE_Var(0, type, x));
}

inline KTE_Var SVar(std::int64_t v, std::uint32_t type = kS64) {
    KTE_Value x;
    x.s = v;
    return Held(KTE_Var(0, type, x));
}

inline KTE_Var FVar(float f) {
    return Held(KTE_Var::FromFloat(0, f));
}

inline KTE_Var TextVar(const std::wstring& text) {
    return Held(KTE_Var(0, text));
}

inline KTE_Var CharVar(char16_t c) {
    return Held(KTE_Var::FromChar(0, c));
}

// Adds a global variable and returns its id.
inline std::uint32_t AddGlobal(KTE_Core& core, KTE_Var var, const std::wstring& name = L"") {
    std::uint32_t id = KTE_TABLE_GLOBALS | core.GetGlobals().GetSize();
    var.SetId(static_cast<std::int32_t>(id));
    if (!name.empty()) var.SetName(name);
    core.GetGlobals().Append(std::make_unique<KTE_Var>(var));
    return id;
}

inline KTE_Var& Global(KTE_Core& core, std::uint32_t id) {
    return *core.GetGlobals().At(id & KTE_TABLE_INDEX_MASK);
}

}  // namespace machinetest

#pragma once
// Code blocks and declarations shared by the engine benchmarks and the engine's tests.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KTE_Core.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"

namespace enginecode {

// Appends a global of the type, named, with the value and flags; returns its id.
inline std::uint32_t DeclareGlobal(KTE_Core& core, const std::wstring& name, std::uint32_t type, std::int32_t value,
                                   std::uint32_t flags) {
    const std::uint32_t id = KTE_TABLE_GLOBALS | core.GetGlobals().GetSize();
    auto v = std::make_unique<KTE_Var>(static_cast<std::int32_t>(id), type, KTE_Value(value));
    v->SetName(name);
    v->SetFlags(flags);
    core.GetGlobals().Append(std::move(v));
    return id;
}

// Globals g1 ... gN, signed 32-bit, gK = K.
inline void DeclareTerms(KTE_Core& core, int n) {
    for (int k = 1; k <= n; ++k) DeclareGlobal(core, L"g" + std::to_wstring(k), KTE_TYPE_S32, k, KTE_FLAG_HAS_VALUE);
}

// while (i < n) { s = s + i * 3; if (i & 1) odd = odd + 1; i = i + 1; } as one block that
// jumps inside itself; the result is the last comparison.
inline void AppendCountingLoop(KTE_Code& code, std::uint32_t i, std::uint32_t s, std::uint32_t odd, std::int32_t n) {
    using S = KTE_S64;
    auto var = [](std::uint32_t id) { return std::make_unique<KTE_Instr_Var>(id); };
    auto num = [](std::int32_t v) { return KTE_Instr_Cell::Integer(v); };
    auto assign = [] { return std::make_unique<KTE_Instr_Assign>(); };
    auto pop = [] { return std::make_unique<KTE_Instr_Pop>(); };
    const std::uint32_t end = 32, skip = 23;
    code.Append(var(i));  // 0: i < n
    code.Append(num(n));
    code.Append(std::make_unique<KTE_Instr_Lt<KTE_U64, S, S>>(0));
    code.Append(std::make_unique<KTE_Instr_BranchCond>(end, 0, true));
    code.Append(pop());
    code.Append(var(s));  // 5: s = s + i * 3
    code.Append(var(s));
    code.Append(var(i));
    code.Append(num(3));
    code.Append(std::make_unique<KTE_Instr_Mul<S, S, S>>(1));
    code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(2));
    code.Append(assign());
    code.Append(pop());
    code.Append(var(i));  // 13: if (i & 1) odd = odd + 1
    code.Append(num(1));
    code.Append(std::make_unique<KTE_Instr_And<S, S, S>>(1));
    code.Append(std::make_unique<KTE_Instr_BranchCond>(skip, 0, true));
    code.Append(pop());
    code.Append(var(odd));
    code.Append(var(odd));
    code.Append(num(1));
    code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(2));
    code.Append(assign());
    code.Append(pop());   // 23: one entry on either path
    code.Append(var(i));  // 24: i = i + 1
    code.Append(var(i));
    code.Append(num(1));
    code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(1));
    code.Append(assign());
    code.Append(pop());
    code.Append(num(0));  // 30: back to the test
    code.Append(std::make_unique<KTE_Instr_BranchCond>(0, 0, true));
    code.SetLocalCount(3);
}

}  // namespace enginecode

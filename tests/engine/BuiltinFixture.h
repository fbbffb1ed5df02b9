/*
 * Finds a built-in by name and evaluates it on references to the given arguments, which come
 * either as values or as ready-made references such as a single array cell.
 */
#pragma once
// Calls a built-in by name, as the function instruction does.
#include <gtest/gtest.h>

#include <vector>

#include "engine/KTE_Function.h"
#include "engine/MachineFixture.h"

namespace machinetest {

inline const KTE_Function& Builtin(const std::wstring& name) {
    std::int32_t i = KTE_FindFunction(name);
    // This failure does not end the test, so function 0 stands in to keep the index valid.
    EXPECT_GE(i, 0) << "no built-in";
    return *KTE_BuiltinFunctions[i < 0 ? 0 : i];
}

inline KTE_Var Call(const std::wstring& name, std::vector<KTE_Var> args) {
    std::vector<KTE_VarRef> refs;
    // The references point into this call's own copies, which outlive the evaluation.
    for (KTE_Var& a : args) refs.emplace_back(&a);
    return Builtin(name).Evaluate(static_cast<std::uint32_t>(refs.size()), refs.data());
}

inline KTE_Var Call(const std::wstring& name, std::vector<KTE_VarRef> refs) {
    return Builtin(name).Evaluate(static_cast<std::uint32_t>(refs.size()), refs.data());
}

}  // namespace machinetest

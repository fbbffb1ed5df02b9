#pragma once
// Typed operator instructions: one class template per operator, instantiated over the
// result kind and the operand kinds, so that no instruction looks at types at run time.
// Only the instances declared at the end of this file exist.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KTE_Code.h"

// Operand and result kinds.
struct KTE_U64 {};  // unsigned 64-bit integer
struct KTE_S64 {};  // signed 64-bit integer
struct KTE_F32 {};  // 32-bit float
struct KTE_Str {};  // text
struct KTE_Chr {};  // one character

#define KTE_DECLARE_BINARY_OP(Name)                                           \
    template <class R, class L, class Rt>                                     \
    class Name final : public KTE_Instr {                                     \
    public:                                                                   \
        explicit Name(std::uint32_t resultSlot) : m_resultSlot(resultSlot) {} \
        std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;   \
        std::unique_ptr<KTE_Instr> Clone() const override;                    \
        std::uint32_t GetResultSlot() const { return m_resultSlot; }          \
                                                                              \
    private:                                                                  \
        std::uint32_t m_resultSlot;                                           \
    };

#define KTE_DECLARE_UNARY_OP(Name)                                            \
    template <class R, class A>                                               \
    class Name final : public KTE_Instr {                                     \
    public:                                                                   \
        explicit Name(std::uint32_t resultSlot) : m_resultSlot(resultSlot) {} \
        std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;   \
        std::unique_ptr<KTE_Instr> Clone() const override;                    \
        std::uint32_t GetResultSlot() const { return m_resultSlot; }          \
                                                                              \
    private:                                                                  \
        std::uint32_t m_resultSlot;                                           \
    };

KTE_DECLARE_BINARY_OP(KTE_Instr_Add)
KTE_DECLARE_BINARY_OP(KTE_Instr_Sub)
KTE_DECLARE_BINARY_OP(KTE_Instr_Mul)
KTE_DECLARE_BINARY_OP(KTE_Instr_Div)
KTE_DECLARE_BINARY_OP(KTE_Instr_Mod)
KTE_DECLARE_BINARY_OP(KTE_Instr_Orr)
KTE_DECLARE_BINARY_OP(KTE_Instr_Xor)
KTE_DECLARE_BINARY_OP(KTE_Instr_And)
KTE_DECLARE_BINARY_OP(KTE_Instr_Lsl)
KTE_DECLARE_BINARY_OP(KTE_Instr_Lsr)
KTE_DECLARE_BINARY_OP(KTE_Instr_Asr)
KTE_DECLARE_BINARY_OP(KTE_Instr_Eq)
KTE_DECLARE_BINARY_OP(KTE_Instr_Ne)
KTE_DECLARE_BINARY_OP(KTE_Instr_Gt)
KTE_DECLARE_BINARY_OP(KTE_Instr_Lt)
KTE_DECLARE_BINARY_OP(KTE_Instr_Ge)
KTE_DECLARE_BINARY_OP(KTE_Instr_Le)
KTE_DECLARE_UNARY_OP(KTE_Instr_Bool)
KTE_DECLARE_UNARY_OP(KTE_Instr_Bnot)
KTE_DECLARE_UNARY_OP(KTE_Instr_Not)
KTE_DECLARE_UNARY_OP(KTE_Instr_Neg)
KTE_DECLARE_UNARY_OP(KTE_Instr_Pos)

#undef KTE_DECLARE_BINARY_OP
#undef KTE_DECLARE_UNARY_OP

// The instances (defined in KTE_InstrOps.cpp), written Op<result, left, right> or
// Op<result, operand>. The float remainder computes in floats, as the generated C does.
#define KTE_OPERATOR_INSTANCES(X)               \
    X(KTE_Instr_Add, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Add, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Add, KTE_F32, KTE_F32, KTE_F32) \
    X(KTE_Instr_Add, KTE_Str, KTE_Str, KTE_Str) \
    X(KTE_Instr_Add, KTE_Str, KTE_Str, KTE_Chr) \
    X(KTE_Instr_Add, KTE_Str, KTE_Chr, KTE_Str) \
    X(KTE_Instr_Sub, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Sub, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Sub, KTE_F32, KTE_F32, KTE_F32) \
    X(KTE_Instr_Mul, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Mul, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Mul, KTE_F32, KTE_F32, KTE_F32) \
    X(KTE_Instr_Div, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Div, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Div, KTE_F32, KTE_F32, KTE_F32) \
    X(KTE_Instr_Mod, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Mod, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Mod, KTE_F32, KTE_F32, KTE_F32) \
    X(KTE_Instr_Orr, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Orr, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Orr, KTE_U64, KTE_F32, KTE_F32) \
    X(KTE_Instr_Xor, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Xor, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Xor, KTE_U64, KTE_F32, KTE_F32) \
    X(KTE_Instr_And, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_And, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_And, KTE_U64, KTE_F32, KTE_F32) \
    X(KTE_Instr_Lsl, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Lsl, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Lsr, KTE_U64, KTE_U64, KTE_U64) \
    X(KTE_Instr_Asr, KTE_S64, KTE_S64, KTE_S64) \
    X(KTE_Instr_Eq, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Eq, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Eq, KTE_U64, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Ne, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Ne, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Ne, KTE_U64, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Gt, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Gt, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Gt, KTE_U64, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Lt, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Lt, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Lt, KTE_U64, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Ge, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Ge, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Ge, KTE_U64, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Le, KTE_U64, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Le, KTE_U64, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Le, KTE_U64, KTE_F32, KTE_F32)

#define KTE_UNARY_INSTANCES(X)          \
    X(KTE_Instr_Bool, KTE_U64, KTE_U64) \
    X(KTE_Instr_Bool, KTE_U64, KTE_S64) \
    X(KTE_Instr_Bool, KTE_U64, KTE_F32) \
    X(KTE_Instr_Bnot, KTE_U64, KTE_U64) \
    X(KTE_Instr_Bnot, KTE_U64, KTE_S64) \
    X(KTE_Instr_Bnot, KTE_U64, KTE_F32) \
    X(KTE_Instr_Not, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Not, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Not, KTE_U64, KTE_F32)  \
    X(KTE_Instr_Neg, KTE_S64, KTE_U64)  \
    X(KTE_Instr_Neg, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Neg, KTE_F32, KTE_F32)  \
    X(KTE_Instr_Pos, KTE_U64, KTE_U64)  \
    X(KTE_Instr_Pos, KTE_S64, KTE_S64)  \
    X(KTE_Instr_Pos, KTE_F32, KTE_F32)

#define KTE_EXTERN_BINARY(Op, R, L, Rt) extern template class Op<R, L, Rt>;
#define KTE_EXTERN_UNARY(Op, R, A) extern template class Op<R, A>;
KTE_OPERATOR_INSTANCES(KTE_EXTERN_BINARY)
KTE_UNARY_INSTANCES(KTE_EXTERN_UNARY)
#undef KTE_EXTERN_BINARY
#undef KTE_EXTERN_UNARY

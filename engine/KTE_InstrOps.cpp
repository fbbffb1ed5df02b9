#include "engine/KTE_InstrOps.h"

#include <cmath>
#include <limits>

#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_OpSemantics.h"
#include "engine/KTE_VarRef.h"

namespace {

// How each kind is read from a reference and stored as a result.
template <class K>
struct Kind;

template <>
struct Kind<KTE_U64> {
    using T = std::uint64_t;
    static T Read(const KTE_VarRef& ref) { return ref.GetUInt64(); }
    static void Push(KTE_Core& core, std::uint32_t slot, std::uint32_t flags, T v) { core.PushUInt(slot, flags, v); }
};

template <>
struct Kind<KTE_S64> {
    using T = std::int64_t;
    static T Read(const KTE_VarRef& ref) { return ref.GetInt64(); }
    static void Push(KTE_Core& core, std::uint32_t slot, std::uint32_t flags, T v) { core.PushInt(slot, flags, v); }
};

template <>
struct Kind<KTE_F32> {
    using T = float;
    static T Read(const KTE_VarRef& ref) { return ref.GetFloat(); }
    static void Push(KTE_Core& core, std::uint32_t slot, std::uint32_t flags, T v) { core.PushFloat(slot, flags, v); }
};

template <>
struct Kind<KTE_Str> {
    using T = std::wstring;
    static T Read(const KTE_VarRef& ref) { return ref.GetString(); }
    static void Push(KTE_Core& core, std::uint32_t slot, std::uint32_t flags, const T& v) {
        core.PushString(slot, flags, v);
    }
};

template <>
struct Kind<KTE_Chr> {
    using T = char16_t;
    static T Read(const KTE_VarRef& ref) { return static_cast<char16_t>(ref.GetUInt64() & 0xFFFF); }
};

struct OpContext {
    KTE_Core& core;
    std::uint32_t index;
    const KTE_VarRef& right;

    // Division or remainder by zero: the engine error, unless the core lets the run go on.
    void DivideByZero() const {
        if (!core.OnRuntimeError(5, index, right)) KTE_RaiseError(5, 33287);
    }
};

using namespace kte_ops;

template <class Op, class R, class L, class Rt>
std::int32_t RunBinary(KTE_Core& core, std::uint32_t index, std::uint32_t slot) {
    KTE_VarRef right = core.PopRvalue();  // the right operand is on top
    KTE_VarRef left = core.PopRvalue();
    auto a = Kind<L>::Read(left);
    auto b = Kind<Rt>::Read(right);
    // Constant only when both operands were.
    std::uint32_t flags = left.GetFlags() & right.GetFlags() & KTE_FLAG_CONSTANT;
    OpContext ctx{core, index, right};
    Kind<R>::Push(core, slot, flags, Op::Apply(ctx, a, b));
    return KTE_STATE_RUNNING;
}

template <class Op, class R, class A>
std::int32_t RunUnary(KTE_Core& core, std::uint32_t index, std::uint32_t slot) {
    KTE_VarRef operand = core.PopRvalue();
    auto a = Kind<A>::Read(operand);
    std::uint32_t flags = operand.GetFlags() & KTE_FLAG_CONSTANT;
    OpContext ctx{core, index, operand};
    Kind<R>::Push(core, slot, flags, Op::Apply(ctx, a));
    return KTE_STATE_RUNNING;
}

}  // namespace

#define KTE_DEFINE_BINARY(Name, Op)                                             \
    template <class R, class L, class Rt>                                       \
    std::int32_t Name<R, L, Rt>::Execute(std::uint32_t index, KTE_Core& core) { \
        return RunBinary<Op, R, L, Rt>(core, index, m_resultSlot);              \
    }                                                                           \
    template <class R, class L, class Rt>                                       \
    std::unique_ptr<KTE_Instr> Name<R, L, Rt>::Clone() const {                  \
        return std::make_unique<Name>(m_resultSlot);                            \
    }

#define KTE_DEFINE_UNARY(Name, Op)                                          \
    template <class R, class A>                                             \
    std::int32_t Name<R, A>::Execute(std::uint32_t index, KTE_Core& core) { \
        return RunUnary<Op, R, A>(core, index, m_resultSlot);               \
    }                                                                       \
    template <class R, class A>                                             \
    std::unique_ptr<KTE_Instr> Name<R, A>::Clone() const {                  \
        return std::make_unique<Name>(m_resultSlot);                        \
    }

KTE_DEFINE_BINARY(KTE_Instr_Add, AddOp)
KTE_DEFINE_BINARY(KTE_Instr_Sub, SubOp)
KTE_DEFINE_BINARY(KTE_Instr_Mul, MulOp)
KTE_DEFINE_BINARY(KTE_Instr_Div, DivOp)
KTE_DEFINE_BINARY(KTE_Instr_Mod, ModOp)
KTE_DEFINE_BINARY(KTE_Instr_Orr, OrrOp)
KTE_DEFINE_BINARY(KTE_Instr_Xor, XorOp)
KTE_DEFINE_BINARY(KTE_Instr_And, AndOp)
KTE_DEFINE_BINARY(KTE_Instr_Lsl, LslOp)
KTE_DEFINE_BINARY(KTE_Instr_Lsr, LsrOp)
KTE_DEFINE_BINARY(KTE_Instr_Asr, AsrOp)
KTE_DEFINE_BINARY(KTE_Instr_Eq, EqOp)
KTE_DEFINE_BINARY(KTE_Instr_Ne, NeOp)
KTE_DEFINE_BINARY(KTE_Instr_Gt, GtOp)
KTE_DEFINE_BINARY(KTE_Instr_Lt, LtOp)
KTE_DEFINE_BINARY(KTE_Instr_Ge, GeOp)
KTE_DEFINE_BINARY(KTE_Instr_Le, LeOp)
KTE_DEFINE_UNARY(KTE_Instr_Bool, BoolOp)
KTE_DEFINE_UNARY(KTE_Instr_Bnot, BnotOp)
KTE_DEFINE_UNARY(KTE_Instr_Not, NotOp)
KTE_DEFINE_UNARY(KTE_Instr_Neg, NegOp)
KTE_DEFINE_UNARY(KTE_Instr_Pos, PosOp)

#define KTE_INSTANTIATE_BINARY(Op, R, L, Rt) template class Op<R, L, Rt>;
#define KTE_INSTANTIATE_UNARY(Op, R, A) template class Op<R, A>;
KTE_OPERATOR_INSTANCES(KTE_INSTANTIATE_BINARY)
KTE_UNARY_INSTANCES(KTE_INSTANTIATE_UNARY)

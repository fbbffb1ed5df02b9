#include "engine/KTE_InstrOps.h"

#include <cmath>
#include <limits>

#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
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

using U = std::uint64_t;
using S = std::int64_t;

// Signed arithmetic is done on the bit patterns, wrapping modulo 2^64.
constexpr S Wrap(U v) {
    return static_cast<S>(v);
}
constexpr U Bits(S v) {
    return static_cast<U>(v);
}

// A float truncated toward zero; a value that does not fit, or NaN, gives the most
// negative 64-bit integer.
S Truncate(float f) {
    constexpr float kTwo63 = 9223372036854775808.0f;
    if (!(f >= -kTwo63 && f < kTwo63)) return std::numeric_limits<S>::min();
    return static_cast<S>(f);
}

// Shift counts are taken modulo 256; 64 and more shift everything out.
constexpr unsigned Count(U b) {
    return static_cast<unsigned>(b & 0xFF);
}

struct AddOp {
    static U Apply(const OpContext&, U a, U b) { return a + b; }
    static S Apply(const OpContext&, S a, S b) { return Wrap(Bits(a) + Bits(b)); }
    static float Apply(const OpContext&, float a, float b) { return a + b; }
    static std::wstring Apply(const OpContext&, const std::wstring& a, const std::wstring& b) { return a + b; }
    static std::wstring Apply(const OpContext&, const std::wstring& a, char16_t c) {
        return a + static_cast<wchar_t>(c);
    }
    static std::wstring Apply(const OpContext&, char16_t c, const std::wstring& b) {
        return static_cast<wchar_t>(c) + b;
    }
};

struct SubOp {
    static U Apply(const OpContext&, U a, U b) { return a - b; }
    static S Apply(const OpContext&, S a, S b) { return Wrap(Bits(a) - Bits(b)); }
    static float Apply(const OpContext&, float a, float b) { return a - b; }
};

struct MulOp {
    static U Apply(const OpContext&, U a, U b) { return a * b; }
    static S Apply(const OpContext&, S a, S b) { return Wrap(Bits(a) * Bits(b)); }
    static float Apply(const OpContext&, float a, float b) { return a * b; }
};

struct DivOp {
    static U Apply(const OpContext& ctx, U a, U b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        return a / b;
    }
    static S Apply(const OpContext& ctx, S a, S b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        if (b == -1) return Wrap(0 - Bits(a));  // the most negative value stays itself
        return a / b;
    }
    static float Apply(const OpContext& ctx, float a, float b) {
        if (b == 0.0f) return ctx.DivideByZero(), 0.0f;  // NaN is not zero
        return a / b;
    }
};

struct ModOp {
    static U Apply(const OpContext& ctx, U a, U b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        return a % b;
    }
    static S Apply(const OpContext& ctx, S a, S b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        if (b == -1) return 0;
        return a % b;  // takes the sign of the left operand
    }
    static float Apply(const OpContext& ctx, float a, float b) {
        if (b == 0.0f) return ctx.DivideByZero(), 0.0f;
        return std::fmod(a, b);
    }
};

struct OrrOp {
    static U Apply(const OpContext&, U a, U b) { return a | b; }
    static S Apply(const OpContext&, S a, S b) { return a | b; }
    static U Apply(const OpContext&, float a, float b) { return Bits(Truncate(a)) | Bits(Truncate(b)); }
};

struct XorOp {
    static U Apply(const OpContext&, U a, U b) { return a ^ b; }
    static S Apply(const OpContext&, S a, S b) { return a ^ b; }
    static U Apply(const OpContext&, float a, float b) { return Bits(Truncate(a)) ^ Bits(Truncate(b)); }
};

struct AndOp {
    static U Apply(const OpContext&, U a, U b) { return a & b; }
    static S Apply(const OpContext&, S a, S b) { return a & b; }
    static U Apply(const OpContext&, float a, float b) { return Bits(Truncate(a)) & Bits(Truncate(b)); }
};

struct LslOp {
    static U Apply(const OpContext&, U a, U b) { return Count(b) < 64 ? a << Count(b) : 0; }
    static S Apply(const OpContext&, S a, S b) { return Count(Bits(b)) < 64 ? Wrap(Bits(a) << Count(Bits(b))) : 0; }
};

struct LsrOp {
    static U Apply(const OpContext&, U a, U b) { return Count(b) < 64 ? a >> Count(b) : 0; }
};

struct AsrOp {
    static S Apply(const OpContext&, S a, S b) {
        if (Count(Bits(b)) < 64) return a >> Count(Bits(b));
        return a < 0 ? -1 : 0;
    }
};

// Comparisons: unsigned, signed, or IEEE (a NaN operand makes all but != false).
#define KTE_COMPARISON(Name, op)                                                      \
    struct Name {                                                                     \
        static U Apply(const OpContext&, U a, U b) { return a op b ? 1 : 0; }         \
        static U Apply(const OpContext&, S a, S b) { return a op b ? 1 : 0; }         \
        static U Apply(const OpContext&, float a, float b) { return a op b ? 1 : 0; } \
    };
KTE_COMPARISON(EqOp, ==)
KTE_COMPARISON(NeOp, !=)
KTE_COMPARISON(GtOp, >)
KTE_COMPARISON(LtOp, <)
KTE_COMPARISON(GeOp, >=)
KTE_COMPARISON(LeOp, <=)
#undef KTE_COMPARISON

struct BoolOp {
    static U Apply(const OpContext&, U a) { return a != 0 ? 1 : 0; }
    static U Apply(const OpContext&, S a) { return a != 0 ? 1 : 0; }
    static U Apply(const OpContext&, float a) { return a != 0.0f ? 1 : 0; }  // NaN gives 1
};

struct BnotOp {
    static U Apply(const OpContext&, U a) { return a == 0 ? 1 : 0; }
    static U Apply(const OpContext&, S a) { return a == 0 ? 1 : 0; }
    static U Apply(const OpContext&, float a) { return Truncate(a) == 0 ? 1 : 0; }  // 0.5 gives 1
};

struct NotOp {
    static U Apply(const OpContext&, U a) { return ~a; }
    static S Apply(const OpContext&, S a) { return ~a; }
    static U Apply(const OpContext&, float a) { return ~Bits(Truncate(a)); }
};

struct NegOp {
    static S Apply(const OpContext&, U a) { return Wrap(0 - a); }
    static S Apply(const OpContext&, S a) { return Wrap(0 - Bits(a)); }
    static float Apply(const OpContext&, float a) { return -a; }
};

struct PosOp {
    static U Apply(const OpContext&, U a) { return a; }
    static S Apply(const OpContext&, S a) { return a; }
    static float Apply(const OpContext&, float a) { return a; }
};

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

#pragma once
// What each typed operator computes, shared by the operator instructions and the flat
// interpreter. A context's DivideByZero () reports division or remainder by zero.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace kte_ops {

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
inline S Truncate(float f) {
    constexpr float kTwo63 = 9223372036854775808.0f;
    if (!(f >= -kTwo63 && f < kTwo63)) return std::numeric_limits<S>::min();
    return static_cast<S>(f);
}

// Shift counts are taken modulo 256; 64 and more shift everything out.
constexpr unsigned Count(U b) {
    return static_cast<unsigned>(b & 0xFF);
}

struct AddOp {
    static U Apply(const auto&, U a, U b) { return a + b; }
    static S Apply(const auto&, S a, S b) { return Wrap(Bits(a) + Bits(b)); }
    static float Apply(const auto&, float a, float b) { return a + b; }
    static std::wstring Apply(const auto&, const std::wstring& a, const std::wstring& b) { return a + b; }
    static std::wstring Apply(const auto&, const std::wstring& a, char16_t c) { return a + static_cast<wchar_t>(c); }
    static std::wstring Apply(const auto&, char16_t c, const std::wstring& b) { return static_cast<wchar_t>(c) + b; }
};

struct SubOp {
    static U Apply(const auto&, U a, U b) { return a - b; }
    static S Apply(const auto&, S a, S b) { return Wrap(Bits(a) - Bits(b)); }
    static float Apply(const auto&, float a, float b) { return a - b; }
};

struct MulOp {
    static U Apply(const auto&, U a, U b) { return a * b; }
    static S Apply(const auto&, S a, S b) { return Wrap(Bits(a) * Bits(b)); }
    static float Apply(const auto&, float a, float b) { return a * b; }
};

struct DivOp {
    static U Apply(const auto& ctx, U a, U b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        return a / b;
    }
    static S Apply(const auto& ctx, S a, S b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        if (b == -1) return Wrap(0 - Bits(a));  // the most negative value stays itself
        return a / b;
    }
    static float Apply(const auto& ctx, float a, float b) {
        if (b == 0.0f) return ctx.DivideByZero(), 0.0f;  // NaN is not zero
        return a / b;
    }
};

struct ModOp {
    static U Apply(const auto& ctx, U a, U b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        return a % b;
    }
    static S Apply(const auto& ctx, S a, S b) {
        if (b == 0) return ctx.DivideByZero(), 0;
        if (b == -1) return 0;
        return a % b;  // takes the sign of the left operand
    }
    static float Apply(const auto& ctx, float a, float b) {
        if (b == 0.0f) return ctx.DivideByZero(), 0.0f;
        return std::fmod(a, b);
    }
};

struct OrrOp {
    static U Apply(const auto&, U a, U b) { return a | b; }
    static S Apply(const auto&, S a, S b) { return a | b; }
    static U Apply(const auto&, float a, float b) { return Bits(Truncate(a)) | Bits(Truncate(b)); }
};

struct XorOp {
    static U Apply(const auto&, U a, U b) { return a ^ b; }
    static S Apply(const auto&, S a, S b) { return a ^ b; }
    static U Apply(const auto&, float a, float b) { return Bits(Truncate(a)) ^ Bits(Truncate(b)); }
};

struct AndOp {
    static U Apply(const auto&, U a, U b) { return a & b; }
    static S Apply(const auto&, S a, S b) { return a & b; }
    static U Apply(const auto&, float a, float b) { return Bits(Truncate(a)) & Bits(Truncate(b)); }
};

struct LslOp {
    static U Apply(const auto&, U a, U b) { return Count(b) < 64 ? a << Count(b) : 0; }
    static S Apply(const auto&, S a, S b) { return Count(Bits(b)) < 64 ? Wrap(Bits(a) << Count(Bits(b))) : 0; }
};

struct LsrOp {
    static U Apply(const auto&, U a, U b) { return Count(b) < 64 ? a >> Count(b) : 0; }
};

struct AsrOp {
    static S Apply(const auto&, S a, S b) {
        if (Count(Bits(b)) < 64) return a >> Count(Bits(b));
        return a < 0 ? -1 : 0;
    }
};

// Comparisons: unsigned, signed, or IEEE (a NaN operand makes all but != false).
#define KTE_COMPARISON(Name, op)                                                 \
    struct Name {                                                                \
        static U Apply(const auto&, U a, U b) { return a op b ? 1 : 0; }         \
        static U Apply(const auto&, S a, S b) { return a op b ? 1 : 0; }         \
        static U Apply(const auto&, float a, float b) { return a op b ? 1 : 0; } \
    };
KTE_COMPARISON(EqOp, ==)
KTE_COMPARISON(NeOp, !=)
KTE_COMPARISON(GtOp, >)
KTE_COMPARISON(LtOp, <)
KTE_COMPARISON(GeOp, >=)
KTE_COMPARISON(LeOp, <=)
#undef KTE_COMPARISON

struct BoolOp {
    static U Apply(const auto&, U a) { return a != 0 ? 1 : 0; }
    static U Apply(const auto&, S a) { return a != 0 ? 1 : 0; }
    static U Apply(const auto&, float a) { return a != 0.0f ? 1 : 0; }  // NaN gives 1
};

struct BnotOp {
    static U Apply(const auto&, U a) { return a == 0 ? 1 : 0; }
    static U Apply(const auto&, S a) { return a == 0 ? 1 : 0; }
    static U Apply(const auto&, float a) { return Truncate(a) == 0 ? 1 : 0; }  // 0.5 gives 1
};

struct NotOp {
    static U Apply(const auto&, U a) { return ~a; }
    static S Apply(const auto&, S a) { return ~a; }
    static U Apply(const auto&, float a) { return ~Bits(Truncate(a)); }
};

struct NegOp {
    static S Apply(const auto&, U a) { return Wrap(0 - a); }
    static S Apply(const auto&, S a) { return Wrap(0 - Bits(a)); }
    static float Apply(const auto&, float a) { return -a; }
};

struct PosOp {
    static U Apply(const auto&, U a) { return a; }
    static S Apply(const auto&, S a) { return a; }
    static float Apply(const auto&, float a) { return a; }
};

}  // namespace kte_ops

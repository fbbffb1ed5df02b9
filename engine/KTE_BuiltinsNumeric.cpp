// Simulation of the mathematical and floating-point built-ins: arguments are read as
// 32-bit floats, computed in double precision with the C runtime's functions, and the
// result rounded back to a float. Domain errors, overflow and division by zero give
// NaNs and infinities, never an engine error.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/KTE_Functions.h"

namespace {

constexpr double kE = 2.718281828459045;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kThird = 0.3333333333333333;

KTE_Var FloatResult(double d) {
    return KTE_Var::FromFloat(0, KTE_RoundToFloat(d));
}

// 0 or 1 as an unsigned 32-bit value.
KTE_Var TruthResult(bool b) {
    return KTE_Var::FromUInt32(0, b ? 1 : 0);
}

// A float truncated toward zero to 32 bits; outside the range (or NaN) the most negative
// value, as the processor's conversion gives.
std::int32_t TruncateToInt32(double f) {
    if (!(f >= -2147483648.0 && f < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

}  // namespace

#define KTE_ARG(i) static_cast<double>(Arg(count, args, i).GetFloat())

KTE_Var KTEFn_Cos::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::cos(KTE_ARG(0)));
}

KTE_Var KTEFn_Sin::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::sin(KTE_ARG(0)));
}

KTE_Var KTEFn_Tan::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::tan(KTE_ARG(0)));
}

KTE_Var KTEFn_Acos::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::acos(KTE_ARG(0)));
}

KTE_Var KTEFn_Asin::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::asin(KTE_ARG(0)));
}

KTE_Var KTEFn_Atan::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::atan(KTE_ARG(0)));
}

KTE_Var KTEFn_Atan2::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double y = KTE_ARG(0);
    double x = KTE_ARG(1);
    return FloatResult(std::atan2(y, x));
}

KTE_Var KTEFn_Acosh::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(std::log(std::sqrt(x * x - 1) + x));
}

KTE_Var KTEFn_Asinh::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(std::log(std::sqrt(x * x + 1) + x));
}

KTE_Var KTEFn_Atanh::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(std::log((x + 1) / (1 - x)) * 0.5);
}

KTE_Var KTEFn_Fact::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double c = KTE_RoundToFloat(std::floor(KTE_ARG(0)));
    double d = 1;
    if (c > 170) {
        d = std::pow(c / kE, c) * std::sqrt(c * kTwoPi);  // Stirling
    } else {
        for (; c > 0; c -= 1) d *= c;
    }
    return FloatResult(d);
}

KTE_Var KTEFn_Log::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::log(KTE_ARG(0)));
}

KTE_Var KTEFn_Log10::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::log(KTE_ARG(0)) / std::log(10.0));
}

KTE_Var KTEFn_Sqrt::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::sqrt(KTE_ARG(0)));
}

KTE_Var KTEFn_Cbrt::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(x >= 0 ? std::pow(x, kThird) : -std::pow(-x, kThird));
}

KTE_Var KTEFn_Exp::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::exp(KTE_ARG(0)));
}

KTE_Var KTEFn_Fmod::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    double y = KTE_ARG(1);
    return FloatResult(std::fmod(x, y));
}

KTE_Var KTEFn_Fabs::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(std::fabs(KTE_ARG(0)));
}

KTE_Var KTEFn_Isnan::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TruthResult(std::isnan(KTE_ARG(0)));
}

// Only the infinities, as the generated program's isinf answers.
KTE_Var KTEFn_Isinf::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TruthResult(std::isinf(KTE_ARG(0)));
}

KTE_Var KTEFn_Random::Evaluate(std::uint32_t, const KTE_VarRef*) const {
    // The C runtime's shared generator, cut to the platform's 15-bit range; never seeded here.
    std::int32_t m = std::rand() & 0x7FFF;
    if (std::rand() & 1) m = m == 0 ? -32768 : -m;
    return KTE_Var::FromUInt32(0, static_cast<std::uint32_t>(m));
}

KTE_Var KTEFn_Fround::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    std::int64_t n = TruncateToInt32(KTE_ARG(1));
    double s = 1;
    double base = 10;
    for (std::uint64_t e = static_cast<std::uint64_t>(n < 0 ? -n : n); e != 0; e >>= 1) {
        if (e & 1) s *= base;
        base *= base;
    }
    if (n < 0) s = 1 / s;
    if (s == 0) return FloatResult(0);  // rounded to a power of ten beyond the doubles
    double b = x * s;
    // Rounded in double, halves away from zero. A scaled value with no fraction left
    // (or an infinite one) is already rounded: the result is x itself.
    if (!std::isfinite(b) || std::fabs(b) >= 4503599627370496.0) return FloatResult(x);
    double r = b > 0 ? std::trunc(b + 0.5) : std::trunc(b - 0.5);
    if (r == 0) r = 0;  // no negative zero
    return FloatResult(r / s);
}

KTE_Var KTEFn_Power::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    double y = KTE_ARG(1);
    return FloatResult(std::pow(x, y));
}

KTE_Var KTEFn_PicAdd::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(x + KTE_ARG(1));
}

KTE_Var KTEFn_PicSub::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(x - KTE_ARG(1));
}

KTE_Var KTEFn_PicMul::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(x * KTE_ARG(1));
}

KTE_Var KTEFn_PicDiv::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return FloatResult(x / KTE_ARG(1));
}

KTE_Var KTEFn_PicFloatLE::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return TruthResult(x <= KTE_ARG(1));
}

KTE_Var KTEFn_PicFloatLT::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return TruthResult(x < KTE_ARG(1));
}

KTE_Var KTEFn_PicFloatEQ::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return TruthResult(x == KTE_ARG(1));
}

KTE_Var KTEFn_PicFloatGT::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return TruthResult(x > KTE_ARG(1));
}

KTE_Var KTEFn_PicFloatGE::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    double x = KTE_ARG(0);
    return TruthResult(x >= KTE_ARG(1));
}

KTE_Var KTEFn_Float2Int::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return KTE_Var::FromInt32(0, TruncateToInt32(KTE_ARG(0)));
}

KTE_Var KTEFn_Int2Float::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return FloatResult(static_cast<double>(Arg(count, args, 0).GetInt64()));
}

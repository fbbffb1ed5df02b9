// Mathematical and floating-point built-ins in simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "engine/BuiltinFixture.h"

using namespace machinetest;

namespace {

// NaN equals nothing, not even itself, so the tests below check for it with isnan instead of
// comparing with this value.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

KTE_Var F(float f) {
    return Held(KTE_Var::FromFloat(0, f));
}

KTE_Var I(std::int32_t v) {
    return Held(KTE_Var::FromInt32(0, v));
}

// Unlike I, this gives the argument the literal type, so the tables can mix literals with typed
// values.
KTE_Var Literal(std::int32_t v) {
    return Constant(KTE_Var(0, KTE_TYPE_LITERAL, KTE_Value(v)));
}

// Expected values are worked out in double and rounded to float once, because the results are
// compared for exact equality.
float Near(double d) {
    return static_cast<float>(d);
}

struct FloatCase {
    const wchar_t* name;
    std::vector<KTE_Var> args;
    float expect;  // NaN: any NaN
};

}  // namespace

TEST(KTE_BuiltinNumeric, FloatResults) {
    const double pi = std::acos(-1.0);
    // An argument outside a function's domain yields NaN or an infinity, and the call still
    // returns normally. The cube root of a negative number is that of its magnitude with the sign
    // put back, unlike pow, which gives NaN for -8 to the power 0.5. 16777217 is 2^24 + 1, which a
    // float cannot hold, so it becomes 16777216 before the cosine is taken.
    FloatCase cases[] = {
        {L"cos", {F(0)}, 1.0f},
        {L"sin", {F(1)}, Near(std::sin(1.0))},
        {L"tan", {F(1)}, Near(std::tan(1.0))},
        {L"acos", {F(2)}, kNaN},  // domain errors give NaN without an error
        {L"asin", {F(1)}, Near(pi / 2)},
        {L"atan", {F(1)}, Near(pi / 4)},
        {L"atan2", {F(1), F(0)}, Near(pi / 2)},  // y first
        {L"atan2", {F(0), F(-1)}, Near(pi)},
        {L"acosh", {F(2)}, Near(std::log(std::sqrt(3.0) + 2))},
        {L"asinh", {F(1)}, Near(std::log(std::sqrt(2.0) + 1))},
        {L"atanh", {F(0.5f)}, Near(std::log(1.5 / 0.5) * 0.5)},
        {L"atanh", {F(1)}, kInf},
        {L"log", {F(0)}, -kInf},
        {L"log", {F(-1)}, kNaN},
        {L"log10", {F(1000)}, Near(std::log(1000.0) / std::log(10.0))},
        {L"sqrt", {F(-1)}, kNaN},
        {L"sqrt", {F(2)}, Near(std::sqrt(2.0))},
        {L"cbrt", {F(27)}, Near(std::pow(27.0, 0.3333333333333333))},
        {L"cbrt", {F(-8)}, Near(-std::pow(8.0, 0.3333333333333333))},
        {L"exp", {F(1)}, Near(std::exp(1.0))},
        {L"exp", {F(1000)}, kInf},
        {L"fmod", {F(7.5f), F(2)}, 1.5f},
        {L"fmod", {F(1), F(0)}, kNaN},
        {L"fabs", {F(-2.5f)}, 2.5f},
        {L"pow", {F(2), F(10)}, 1024.0f},
        {L"pow", {F(-8), F(0.5f)}, kNaN},
        {L"fadd", {F(0.1f), F(0.2f)}, Near(static_cast<double>(0.1f) + static_cast<double>(0.2f))},
        {L"fsub", {F(1), F(3)}, -2.0f},
        {L"fmul", {F(3e38f), F(10)}, kInf},  // the double is finite, the float is not
        {L"fdiv", {F(1), F(0)}, kInf},
        {L"fdiv", {F(0), F(0)}, kNaN},
        // Integers convert exactly up to 2^24 and round above.
        {L"cos", {I(16777217)}, Near(std::cos(16777216.0))},
        {L"fadd", {I(3), Literal(4)}, 7.0f},
    };
    for (FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        KTE_Var out = Call(c.name, c.args);
        // The result is a plain float without dimensions even when the arguments were integers.
        EXPECT_EQ(out.GetType(), KTE_TYPE_FLOAT);
        EXPECT_EQ(out.GetId(), 0);
        EXPECT_EQ(out.GetDimCount(), 0u);
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(out.GetFloat()));
        else
            EXPECT_EQ(out.GetFloat(), c.expect);
    }
}

TEST(KTE_BuiltinNumeric, Factorial) {
    // The argument is cut to a whole number first, so 4.9 gives 4! = 24, and anything below zero
    // gives 1, minus infinity included. 34! is about 2.95e38 and still fits a float; 35! is about
    // 1.03e40 and becomes infinity.
    FloatCase cases[] = {
        {L"fact", {F(0)}, 1.0f},
        {L"fact", {F(-3)}, 1.0f},
        {L"fact", {F(4.9f)}, 24.0f},
        {L"fact", {F(10)}, 3628800.0f},
        {L"fact", {F(34)}, Near(2.9523279903960412e38)},
        {L"fact", {F(35)}, kInf},   // beyond the floats
        {L"fact", {F(170)}, kInf},  // finite as a double, not as a float
        {L"fact", {F(171)}, kInf},  // Stirling's approximation overflows
        {L"fact", {F(-kInf)}, 1.0f},
    };
    for (FloatCase& c : cases) {
        // The function is the same in each case, so the argument identifies a failure.
        SCOPED_TRACE(c.args[0].GetFloat());
        EXPECT_EQ(Call(c.name, c.args).GetFloat(), c.expect);
    }
}

TEST(KTE_BuiltinNumeric, Fround) {
    // Halves round away from zero: -2.5 becomes -3 and 0.5 becomes 1. Negative places round to the
    // left of the point: with -1, 123.456 counts as 12.3 tens, rounds to 12 and gives 120. Places
    // of 1.9 count as 1, so 1.25 becomes 1.3.
    struct Case {
        float x;
        KTE_Var places;
        float expect;
    } cases[] = {
        {2.345f, Literal(2), Near(2.35)},
        {-2.5f, Literal(0), -3.0f},
        {0.5f, Literal(0), 1.0f},
        {-0.5f, Literal(0), -1.0f},
        {0.4f, Literal(0), 0.0f},
        {-0.4f, Literal(0), 0.0f},  // no negative zero
        {123.456f, Literal(-1), 120.0f},
        {1.25f, F(1.9f), Near(1.3)},  // places truncate toward zero
        // A scaled value beyond 32 bits is rounded all the same.
        {1e10f, Literal(2), 1e10f},
        {-3e9f, Literal(0), -3e9f},
        {2.5f, Literal(400), 2.5f},   // no fraction left to round
        {2.5f, Literal(-400), 0.0f},  // rounded to a power of ten beyond the doubles
        {2.5f, F(1e20f), 0.0f},       // places out of range count as -2147483648
        {kInf, Literal(2), kInf},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.x);
        KTE_Var out = Call(L"fround", {F(c.x), c.places});
        EXPECT_EQ(out.GetFloat(), c.expect);
        // Minus zero equals zero, so the comparison above would let it through; the sign bit tells
        // them apart.
        EXPECT_FALSE(std::signbit(out.GetFloat()) && c.expect == 0);
    }
    // Kept out of the table because an equality check can never succeed on NaN.
    EXPECT_TRUE(std::isnan(Call(L"fround", {F(kNaN), Literal(1)}).GetFloat()));
}

TEST(KTE_BuiltinNumeric, TruthResults) {
    // Truth values are unsigned 32-bit 0 or 1. Every comparison with a NaN operand is false, so
    // float_gt and float_le can both be 0 for the same pair and neither may be computed as the
    // negation of the other. Zero and minus zero are equal.
    struct Case {
        const wchar_t* name;
        std::vector<KTE_Var> args;
        std::uint32_t expect;
    } cases[] = {
        {L"isnan", {F(kNaN)}, 1},
        {L"isnan", {F(std::sqrt(-1.0f))}, 1},
        {L"isnan", {F(std::numeric_limits<float>::signaling_NaN())}, 1},
        {L"isnan", {F(kInf)}, 0},
        {L"isnan", {F(1)}, 0},
        {L"isinf", {F(kInf)}, 1},
        {L"isinf", {F(-kInf)}, 1},
        {L"isinf", {F(kNaN)}, 0},  // only the infinities
        {L"isinf", {F(3e38f)}, 0},
        {L"float_le", {F(1), F(1)}, 1},
        {L"float_le", {F(2), F(1)}, 0},
        {L"float_lt", {F(1), F(2)}, 1},
        {L"float_lt", {F(1), F(1)}, 0},
        {L"float_eq", {F(0), F(-0.0f)}, 1},
        {L"float_eq", {F(kNaN), F(kNaN)}, 0},
        {L"float_gt", {F(2), F(1)}, 1},
        {L"float_gt", {F(kNaN), F(1)}, 0},
        {L"float_ge", {F(1), F(1)}, 1},
        {L"float_ge", {F(1), F(kNaN)}, 0},
        {L"float_le", {F(kNaN), F(1)}, 0},
        {L"float_lt", {F(kNaN), F(kNaN)}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTE_Var out = Call(c.name, c.args);
        EXPECT_EQ(out.GetType(), KTE_TYPE_U32);
        EXPECT_EQ(out.GetUInt64(), c.expect);
    }
}

TEST(KTE_BuiltinNumeric, IntegerConversions) {
    KTE_Var u8 = Held(KTE_Var(0, KTE_TYPE_U8, KTE_Value(std::uint32_t{200})));
    KTE_Value minus56;
    // The cell holds the bare bits, 200; read as a signed byte they mean 200 - 256 = -56. The
    // unsigned variable above holds the same 200 and must stay 200.
    minus56.s = 0xC8;  // -56 in 8 bits
    KTE_Var s8 = Held(KTE_Var(0, KTE_TYPE_S8, minus56));
    EXPECT_EQ(Call(L"int2float", {u8}).GetFloat(), 200.0f);
    EXPECT_EQ(Call(L"int2float", {s8}).GetFloat(), -56.0f);
    EXPECT_EQ(Call(L"int2float", {I(16777217)}).GetFloat(), 16777216.0f);
    // A float argument is cut to an integer first, so its fraction is lost.
    EXPECT_EQ(Call(L"int2float", {F(2.7f)}).GetFloat(), 2.0f);

    // The fraction is dropped toward zero, so -0.5 gives 0 and -2.7 gives -2. 2147483520 is 2^31 -
    // 128, the largest float below 2^31; the next float is 2^31 itself, which is already out of
    // range.
    struct Case {
        float x;
        std::int64_t expect;
    } cases[] = {
        {-2.7f, -2},
        {2.7f, 2},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},
        // Outside the 32-bit range (and NaN): the most negative value.
        {2147483648.0f, -2147483648LL},
        {-3e9f, -2147483648LL},
        {kNaN, -2147483648LL},
        {kInf, -2147483648LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KTE_Var out = Call(L"float2int", {F(c.x)});
        EXPECT_EQ(out.GetType(), KTE_TYPE_S32);
        EXPECT_EQ(out.GetInt64(), c.expect);
    }
}

TEST(KTE_BuiltinNumeric, ArgumentsWithDimensionsAreRefused) {
    KTE_Var array(0, KTE_TYPE_FLOAT);
    array.AddDimension(3);
    // The first number of the pair is the same for both refusals; the second tells a float
    // argument from an integer one.
    EXPECT_EQ(ErrorOf([&] { Call(L"sin", {Held(array)}); }), std::make_pair(11, 33291));
    EXPECT_EQ(ErrorOf([&] { Call(L"int2float", {Held(array)}); }), std::make_pair(11, 33290));
    // A cell of the array is fine.
    KTE_VarRef cell(&array);
    // One subscript uses up the only dimension, which leaves a scalar. The cell was never written
    // and reads as 0, hence the cosine of 1.
    cell.Subscript(1);
    EXPECT_EQ(Call(L"cos", std::vector<KTE_VarRef>{cell}).GetFloat(), 1.0f);
}

TEST(KTE_BuiltinNumeric, RandomUsesTheRuntimeGenerator) {
    std::srand(7);
    std::vector<std::uint64_t> first;
    std::set<std::int32_t> signs;
    for (int i = 0; i < 2000; ++i) {
        // The vector type is spelled out because empty braces would fit both overloads of Call.
        KTE_Var out = Call(L"random", std::vector<KTE_Var>{});
        EXPECT_EQ(out.GetType(), KTE_TYPE_U32);
        std::uint64_t bits = out.GetElements()[0].u;
        // A negative result must not be extended into the upper half of the 64-bit cell: -1 is
        // stored as 4294967295.
        ASSERT_LT(bits, 1ull << 32);
        // Taken as signed 32 bits, the value must lie in the signed 16-bit range.
        auto m = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        ASSERT_GE(m, -32768);
        ASSERT_LE(m, 32767);
        signs.insert(m < 0 ? -1 : 1);
        first.push_back(bits);
    }
    // Both signs have to turn up among the 2000 draws.
    EXPECT_EQ(signs.size(), 2u);
    // The same seed must replay the same sequence, which ties the built-in to the runtime's rand
    // state. Any other use of rand inside this loop would shift it.
    std::srand(7);
    for (std::uint64_t bits : first) ASSERT_EQ(Call(L"random", std::vector<KTE_Var>{}).GetElements()[0].u, bits);

    // Read back through 16 bits a negative result is the negative number.
    std::srand(7);
    for (std::uint64_t bits : first) {
        // One negative draw is enough, so the loop stops after the first.
        if (static_cast<std::int32_t>(bits) >= 0) continue;
        KTE_Var s16(0, KTE_TYPE_S16);
        // The assignment keeps the low 16 bits: 4294967295 becomes 0xFFFF, which is -1 as a signed
        // 16-bit number.
        KTE_VarRef(&s16).AssignVar(KTE_Var(0, KTE_TYPE_U32, KTE_Value(bits)));
        EXPECT_EQ(s16.GetInt64(), static_cast<std::int32_t>(bits));
        break;
    }
}

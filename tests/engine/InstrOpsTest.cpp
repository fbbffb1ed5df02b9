// Typed operator instructions: every instance over the widths, signs and special values
// that matter, run on the machine (and again as a clone).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/KTE_InstrOps.h"
#include "engine/MachineFixture.h"

using namespace machinetest;

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using Maker = std::unique_ptr<KTE_Instr> (*)(std::uint32_t slot);

template <template <class, class, class> class Op, class R, class L, class Rt>
std::unique_ptr<KTE_Instr> Bin(std::uint32_t slot) {
    return std::make_unique<Op<R, L, Rt>>(slot);
}

template <template <class, class> class Op, class R, class A>
std::unique_ptr<KTE_Instr> Un(std::uint32_t slot) {
    return std::make_unique<Op<R, A>>(slot);
}

struct Expect {
    char kind;  // 'u' unsigned, 's' signed, 'f' float, 't' text
    std::uint64_t u = 0;
    std::int64_t s = 0;
    float f = 0;
    std::wstring t;
};
Expect EU(std::uint64_t v) {
    return {'u', v, 0, 0, {}};
}
Expect ES(std::int64_t v) {
    return {'s', 0, v, 0, {}};
}
Expect EF(float v) {
    return {'f', 0, 0, v, {}};
}
Expect ET(const std::wstring& v) {
    return {'t', 0, 0, 0, v};
}

struct Case {
    const char* what;
    Maker make;
    KTE_Var left;
    KTE_Var right;  // unused by unary instances (type 0)
    Expect expect;
};

bool IsUnary(const Case& c) {
    return c.right.GetType() == 0;
}

// Runs left [right] op in a fresh frame; returns the result copied out of its slot.
KTE_Var RunOp(KTE_Core& core, std::unique_ptr<KTE_Instr> op, KTE_Var& left, KTE_Var* right) {
    std::vector<std::unique_ptr<KTE_Instr>> instrs;
    instrs.push_back(std::make_unique<PushRef>(left));
    if (right) instrs.push_back(std::make_unique<PushRef>(*right));
    instrs.push_back(std::move(op));
    KTE_Code code = MakeCode(std::move(instrs), 1);
    KTE_Var out;
    EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
    return out;
}

void CheckResult(const KTE_Var& out, const Expect& e) {
    const KTE_Value& v = out.GetElements()[0];
    EXPECT_EQ(out.GetFlags() & KTE_FLAG_TEMPORARY, KTE_FLAG_TEMPORARY);
    EXPECT_EQ(out.GetId(), 0);
    switch (e.kind) {
        case 'u':
            EXPECT_EQ(out.GetType(), 0x420u);
            EXPECT_EQ(v.u, e.u);
            break;
        case 's':
            EXPECT_EQ(out.GetType(), 0x820u);
            EXPECT_EQ(v.s, e.s);
            break;
        case 'f':
            EXPECT_EQ(out.GetType(), 0x1020u);
            if (std::isnan(e.f)) {
                EXPECT_TRUE(std::isnan(v.f));
            } else {
                EXPECT_EQ(v.f, e.f);
                EXPECT_EQ(std::signbit(v.f), std::signbit(e.f));
            }
            break;
        default:
            EXPECT_EQ(out.GetType(), 0x208u);
            EXPECT_EQ(out.GetDimCount(), 1u);
            EXPECT_EQ(out.GetString(), e.t);
            break;
    }
}

KTE_Var None() {
    return KTE_Var();
}

std::vector<Case> Cases() {
    using U = KTE_U64;
    using S = KTE_S64;
    using F = KTE_F32;
    using T = KTE_Str;
    using C = KTE_Chr;
    KTE_Var u8 = UVar(0x1FF, KTE_TYPE_U8);  // reads as 255
    KTE_Var s8 = SVar(0x80, KTE_TYPE_S8);   // reads as -128
    KTE_Var wide(0, KTE_TYPE_CHAR);         // 20 characters holding "ab"
    wide.AddDimension(20);
    wide.SetStringChars(L"ab");
    wide = Held(wide);
    KTE_Value bigChar;
    bigChar.u = 0x10063;  // a character reads as its low 16 bits: 'c'
    KTE_Var chr = Held(KTE_Var(0, KTE_TYPE_CHAR, bigChar));
    KTE_Value wideChar;
    wideChar.u = 0x12345;  // read at the variable's width, then its low 16 bits
    KTE_Var chr16 = Held(KTE_Var(0, 0x210, wideChar));
    KTE_Var chr8 = Held(KTE_Var(0, KTE_TYPE_CHAR, wideChar));
    const float two63 = 9223372036854775808.0f;
    const float below63 = std::nextafter(two63, 0.0f);  // 2^63 - 2^39, the largest that fits
    return {
        {"u64 add wraps", Bin<KTE_Instr_Add, U, U, U>, UVar(kAll), UVar(2), EU(1)},
        {"u8 operand is read masked", Bin<KTE_Instr_Add, U, U, U>, u8, UVar(1), EU(256)},
        {"s64 add wraps", Bin<KTE_Instr_Add, S, S, S>, SVar(kMax), SVar(1), ES(kMin)},
        {"s8 operand is read sign-extended", Bin<KTE_Instr_Add, S, S, S>, s8, SVar(0), ES(-128)},
        {"f32 add", Bin<KTE_Instr_Add, F, F, F>, FVar(1.5f), FVar(2.25f), EF(3.75f)},
        {"text + text", Bin<KTE_Instr_Add, T, T, T>, wide, TextVar(L"cd"), ET(L"abcd")},
        {"text + char", Bin<KTE_Instr_Add, T, T, C>, TextVar(L"ab"), chr, ET(L"abc")},
        {"char + text", Bin<KTE_Instr_Add, T, C, T>, chr, TextVar(L"ab"), ET(L"cab")},
        {"16-bit char keeps 16 bits", Bin<KTE_Instr_Add, T, T, C>, TextVar(L"a"), chr16, ET(L"a\u2345")},
        {"8-bit char keeps 8 bits", Bin<KTE_Instr_Add, T, C, T>, chr8, TextVar(L"a"), ET(L"Ea")},

        {"u64 7 - 9", Bin<KTE_Instr_Sub, U, U, U>, UVar(7), UVar(9), EU(kAll - 1)},
        {"s64 sub wraps", Bin<KTE_Instr_Sub, S, S, S>, SVar(kMin), SVar(1), ES(kMax)},
        {"f32 sub", Bin<KTE_Instr_Sub, F, F, F>, FVar(1.0f), FVar(0.25f), EF(0.75f)},

        {"u64 mul wraps", Bin<KTE_Instr_Mul, U, U, U>, UVar(1ull << 32), UVar(1ull << 32), EU(0)},
        {"s64 mul", Bin<KTE_Instr_Mul, S, S, S>, SVar(-3), SVar(4), ES(-12)},
        {"s64 min * -1", Bin<KTE_Instr_Mul, S, S, S>, SVar(kMin), SVar(-1), ES(kMin)},
        {"f32 mul overflows", Bin<KTE_Instr_Mul, F, F, F>, FVar(1e30f), FVar(1e30f), EF(kInf)},

        {"u64 7 / 2", Bin<KTE_Instr_Div, U, U, U>, UVar(7), UVar(2), EU(3)},
        {"u64 div is unsigned", Bin<KTE_Instr_Div, U, U, U>, UVar(kAll), UVar(2), EU(kAll >> 1)},
        {"s64 7 / 2", Bin<KTE_Instr_Div, S, S, S>, SVar(7), SVar(2), ES(3)},
        {"s64 -7 / 2", Bin<KTE_Instr_Div, S, S, S>, SVar(-7), SVar(2), ES(-3)},
        {"s64 min / -1", Bin<KTE_Instr_Div, S, S, S>, SVar(kMin), SVar(-1), ES(kMin)},
        {"f32 div", Bin<KTE_Instr_Div, F, F, F>, FVar(1.0f), FVar(4.0f), EF(0.25f)},
        {"f32 div by NaN", Bin<KTE_Instr_Div, F, F, F>, FVar(1.0f), FVar(kNaN), EF(kNaN)},

        {"u64 7 mod 3", Bin<KTE_Instr_Mod, U, U, U>, UVar(7), UVar(3), EU(1)},
        {"s64 -7 mod 2", Bin<KTE_Instr_Mod, S, S, S>, SVar(-7), SVar(2), ES(-1)},
        {"s64 7 mod -2", Bin<KTE_Instr_Mod, S, S, S>, SVar(7), SVar(-2), ES(1)},
        {"s64 min mod -1", Bin<KTE_Instr_Mod, S, S, S>, SVar(kMin), SVar(-1), ES(0)},
        {"f32 7.5 mod 2.0", Bin<KTE_Instr_Mod, F, F, F>, FVar(7.5f), FVar(2.0f), EF(1.5f)},
        {"f32 7.5 mod 0.5", Bin<KTE_Instr_Mod, F, F, F>, FVar(7.5f), FVar(0.5f), EF(0.0f)},
        {"f32 -7.5 mod 2.0", Bin<KTE_Instr_Mod, F, F, F>, FVar(-7.5f), FVar(2.0f), EF(-1.5f)},

        {"u64 or", Bin<KTE_Instr_Orr, U, U, U>, UVar(0xF0), UVar(0x0F), EU(0xFF)},
        {"s64 or", Bin<KTE_Instr_Orr, S, S, S>, SVar(-8), SVar(1), ES(-7)},
        {"f32 or truncates", Bin<KTE_Instr_Orr, U, F, F>, FVar(2.9f), FVar(4.2f), EU(6)},
        {"f32 or of NaN", Bin<KTE_Instr_Orr, U, F, F>, FVar(kNaN), FVar(0.0f), EU(1ull << 63)},
        {"f32 or out of range", Bin<KTE_Instr_Orr, U, F, F>, FVar(1e30f), FVar(1.0f), EU((1ull << 63) | 1)},
        {"f32 or of a negative", Bin<KTE_Instr_Orr, U, F, F>, FVar(-1.5f), FVar(0.0f), EU(kAll)},
        {"f32 or of 2^63 is out of range", Bin<KTE_Instr_Orr, U, F, F>, FVar(two63), FVar(0.0f), EU(1ull << 63)},
        {"f32 or just below 2^63", Bin<KTE_Instr_Orr, U, F, F>, FVar(below63), FVar(0.0f), EU(0x7FFFFF8000000000ull)},
        {"f32 or of -2^63 fits", Bin<KTE_Instr_Orr, U, F, F>, FVar(-two63), FVar(1.0f), EU((1ull << 63) | 1)},
        {"u64 xor", Bin<KTE_Instr_Xor, U, U, U>, UVar(0xFF), UVar(0x0F), EU(0xF0)},
        {"s64 xor", Bin<KTE_Instr_Xor, S, S, S>, SVar(-1), SVar(5), ES(-6)},
        {"f32 xor", Bin<KTE_Instr_Xor, U, F, F>, FVar(7.0f), FVar(2.0f), EU(5)},
        {"u64 and", Bin<KTE_Instr_And, U, U, U>, UVar(0xFF), UVar(0x0F), EU(0x0F)},
        {"s64 and", Bin<KTE_Instr_And, S, S, S>, SVar(-8), SVar(0xFF), ES(0xF8)},
        {"f32 and", Bin<KTE_Instr_And, U, F, F>, FVar(-1.0f), FVar(255.0f), EU(255)},

        {"u64 1 << 3", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(3), EU(8)},
        {"u64 1 << 63", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(63), EU(1ull << 63)},
        {"u64 1 << 64", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(64), EU(0)},
        {"u64 1 << 255", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(255), EU(0)},
        {"u64 1 << 256", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(256), EU(1)},
        {"u64 1 << 257", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(257), EU(2)},
        {"u64 1 << 300 is 1 << 44", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar(300), EU(1ull << 44)},
        {"u64 count 2^40 + 5", Bin<KTE_Instr_Lsl, U, U, U>, UVar(1), UVar((1ull << 40) + 5), EU(32)},
        {"s64 -1 << 63", Bin<KTE_Instr_Lsl, S, S, S>, SVar(-1), SVar(63), ES(kMin)},
        {"s64 1 << 64", Bin<KTE_Instr_Lsl, S, S, S>, SVar(1), SVar(64), ES(0)},
        {"s64 count -255 is 1", Bin<KTE_Instr_Lsl, S, S, S>, SVar(1), SVar(-255), ES(2)},
        {"u64 >> 63", Bin<KTE_Instr_Lsr, U, U, U>, UVar(1ull << 63), UVar(63), EU(1)},
        {"u64 >> 64", Bin<KTE_Instr_Lsr, U, U, U>, UVar(kAll), UVar(64), EU(0)},
        {"u64 >> 256", Bin<KTE_Instr_Lsr, U, U, U>, UVar(1ull << 63), UVar(256), EU(1ull << 63)},
        {"s64 -8 >> 1", Bin<KTE_Instr_Asr, S, S, S>, SVar(-8), SVar(1), ES(-4)},
        {"s64 -8 >> 70", Bin<KTE_Instr_Asr, S, S, S>, SVar(-8), SVar(70), ES(-1)},
        {"s64 8 >> 70", Bin<KTE_Instr_Asr, S, S, S>, SVar(8), SVar(70), ES(0)},
        {"s64 -8 >> 256", Bin<KTE_Instr_Asr, S, S, S>, SVar(-8), SVar(256), ES(-8)},
        {"s64 0 >> 64", Bin<KTE_Instr_Asr, S, S, S>, SVar(0), SVar(64), ES(0)},
        {"s64 0 >> 255", Bin<KTE_Instr_Asr, S, S, S>, SVar(0), SVar(255), ES(0)},
        {"s64 min >> 300 is >> 44", Bin<KTE_Instr_Asr, S, S, S>, SVar(kMin), SVar(300), ES(kMin >> 44)},

        {"u64 eq", Bin<KTE_Instr_Eq, U, U, U>, UVar(5), UVar(5), EU(1)},
        {"s64 eq", Bin<KTE_Instr_Eq, U, S, S>, SVar(-1), SVar(-1), EU(1)},
        {"f32 eq NaN", Bin<KTE_Instr_Eq, U, F, F>, FVar(kNaN), FVar(kNaN), EU(0)},
        {"f32 eq of zeros", Bin<KTE_Instr_Eq, U, F, F>, FVar(0.0f), FVar(-0.0f), EU(1)},
        {"u64 ne", Bin<KTE_Instr_Ne, U, U, U>, UVar(5), UVar(6), EU(1)},
        {"s64 ne", Bin<KTE_Instr_Ne, U, S, S>, SVar(-1), SVar(-1), EU(0)},
        {"f32 ne NaN", Bin<KTE_Instr_Ne, U, F, F>, FVar(kNaN), FVar(1.0f), EU(1)},
        {"u64 gt is unsigned", Bin<KTE_Instr_Gt, U, U, U>, UVar(kAll), UVar(1), EU(1)},
        {"s64 gt is signed", Bin<KTE_Instr_Gt, U, S, S>, SVar(-1), SVar(1), EU(0)},
        {"f32 gt", Bin<KTE_Instr_Gt, U, F, F>, FVar(2.0f), FVar(1.0f), EU(1)},
        {"f32 gt NaN", Bin<KTE_Instr_Gt, U, F, F>, FVar(kNaN), FVar(1.0f), EU(0)},
        {"u64 lt", Bin<KTE_Instr_Lt, U, U, U>, UVar(1), UVar(kAll), EU(1)},
        {"s64 lt", Bin<KTE_Instr_Lt, U, S, S>, SVar(-1), SVar(1), EU(1)},
        {"f32 lt NaN", Bin<KTE_Instr_Lt, U, F, F>, FVar(kNaN), FVar(1.0f), EU(0)},
        {"u64 ge", Bin<KTE_Instr_Ge, U, U, U>, UVar(5), UVar(5), EU(1)},
        {"s64 ge", Bin<KTE_Instr_Ge, U, S, S>, SVar(-2), SVar(-1), EU(0)},
        {"f32 ge NaN", Bin<KTE_Instr_Ge, U, F, F>, FVar(kNaN), FVar(kNaN), EU(0)},
        {"u64 le", Bin<KTE_Instr_Le, U, U, U>, UVar(6), UVar(5), EU(0)},
        {"s64 le", Bin<KTE_Instr_Le, U, S, S>, SVar(kMin), SVar(kMax), EU(1)},
        {"f32 le NaN", Bin<KTE_Instr_Le, U, F, F>, FVar(1.0f), FVar(kNaN), EU(0)},

        {"u64 bool 0", Un<KTE_Instr_Bool, U, U>, UVar(0), None(), EU(0)},
        {"u64 bool high bit", Un<KTE_Instr_Bool, U, U>, UVar(1ull << 63), None(), EU(1)},
        {"s64 bool", Un<KTE_Instr_Bool, U, S>, SVar(-1), None(), EU(1)},
        {"f32 bool 0.5", Un<KTE_Instr_Bool, U, F>, FVar(0.5f), None(), EU(1)},
        {"f32 bool NaN", Un<KTE_Instr_Bool, U, F>, FVar(kNaN), None(), EU(1)},
        {"f32 bool -0", Un<KTE_Instr_Bool, U, F>, FVar(-0.0f), None(), EU(0)},
        {"u64 bnot", Un<KTE_Instr_Bnot, U, U>, UVar(0), None(), EU(1)},
        {"u64 bnot 5", Un<KTE_Instr_Bnot, U, U>, UVar(5), None(), EU(0)},
        {"s64 bnot", Un<KTE_Instr_Bnot, U, S>, SVar(0), None(), EU(1)},
        {"f32 bnot 0.5 truncates", Un<KTE_Instr_Bnot, U, F>, FVar(0.5f), None(), EU(1)},
        {"f32 bnot 1.5", Un<KTE_Instr_Bnot, U, F>, FVar(1.5f), None(), EU(0)},
        {"f32 bnot NaN", Un<KTE_Instr_Bnot, U, F>, FVar(kNaN), None(), EU(0)},
        {"u64 not", Un<KTE_Instr_Not, U, U>, UVar(0), None(), EU(kAll)},
        {"s64 not", Un<KTE_Instr_Not, S, S>, SVar(0), None(), ES(-1)},
        {"f32 not truncates", Un<KTE_Instr_Not, U, F>, FVar(1.9f), None(), EU(kAll - 1)},
        {"f32 not NaN", Un<KTE_Instr_Not, U, F>, FVar(kNaN), None(), EU(static_cast<std::uint64_t>(kMax))},
        {"neg of unsigned", Un<KTE_Instr_Neg, S, U>, UVar(5), None(), ES(-5)},
        {"neg of unsigned high bit", Un<KTE_Instr_Neg, S, U>, UVar(1ull << 63), None(), ES(kMin)},
        {"s64 neg", Un<KTE_Instr_Neg, S, S>, SVar(3), None(), ES(-3)},
        {"s64 neg min", Un<KTE_Instr_Neg, S, S>, SVar(kMin), None(), ES(kMin)},
        {"f32 neg", Un<KTE_Instr_Neg, F, F>, FVar(1.5f), None(), EF(-1.5f)},
        {"f32 neg zero", Un<KTE_Instr_Neg, F, F>, FVar(0.0f), None(), EF(-0.0f)},
        {"u64 pos", Un<KTE_Instr_Pos, U, U>, u8, None(), EU(255)},
        {"s64 pos", Un<KTE_Instr_Pos, S, S>, s8, None(), ES(-128)},
        {"f32 pos", Un<KTE_Instr_Pos, F, F>, FVar(-2.5f), None(), EF(-2.5f)},
    };
}

}  // namespace

TEST(KTE_InstrOps, EveryInstanceComputes) {
    std::vector<Case> cases = Cases();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        KTE_Core core;
        KTE_Var* right = IsUnary(c) ? nullptr : &c.right;
        CheckResult(RunOp(core, c.make(0), c.left, right), c.expect);
        std::unique_ptr<KTE_Instr> clone = c.make(0)->Clone();
        CheckResult(RunOp(core, std::move(clone), c.left, right), c.expect);
    }
}

TEST(KTE_InstrOps, ResultsInheritConstantness) {
    KTE_Core core;
    KTE_Var c1 = Constant(KTE_Var::FromInt32(0, 2));
    KTE_Var c2 = Constant(KTE_Var::FromInt32(0, 3));
    KTE_Var held = Held(KTE_Var::FromInt32(0, 4));
    auto add = Bin<KTE_Instr_Add, KTE_S64, KTE_S64, KTE_S64>;
    EXPECT_EQ(RunOp(core, add(0), c1, &c2).GetFlags(), KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY);
    EXPECT_EQ(RunOp(core, add(0), c1, &held).GetFlags(), KTE_FLAG_TEMPORARY);
    EXPECT_EQ(RunOp(core, Un<KTE_Instr_Neg, KTE_S64, KTE_S64>(0), c1, nullptr).GetFlags(),
              KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY);
    EXPECT_EQ(RunOp(core, Un<KTE_Instr_Neg, KTE_S64, KTE_S64>(0), held, nullptr).GetFlags(), KTE_FLAG_TEMPORARY);

    // The result lands in its own slot, numbered as the instruction says.
    KTE_Frame frame;
    KTE_Code code = MakeCode(Instrs(std::make_unique<PushRef>(c1), std::make_unique<PushRef>(c2), add(2)), 3);
    frame.Init(nullptr, &code, 0);
    core.Run(&frame);
    EXPECT_EQ(frame.GetStack().Peek(0)->var, frame.GetSlot(2));
    EXPECT_EQ(frame.GetSlot(2)->GetId(), 2);
}

TEST(KTE_InstrOps, DivisionByZero) {
    struct Case {
        const char* what;
        Maker make;
        KTE_Var left, right;
        Expect zero;
    };
    Case cases[] = {
        {"u64 /", Bin<KTE_Instr_Div, KTE_U64, KTE_U64, KTE_U64>, UVar(5), UVar(0), EU(0)},
        {"s64 /", Bin<KTE_Instr_Div, KTE_S64, KTE_S64, KTE_S64>, SVar(5), SVar(0), ES(0)},
        {"f32 /", Bin<KTE_Instr_Div, KTE_F32, KTE_F32, KTE_F32>, FVar(5), FVar(0.0f), EF(0)},
        {"f32 / -0", Bin<KTE_Instr_Div, KTE_F32, KTE_F32, KTE_F32>, FVar(5), FVar(-0.0f), EF(0)},
        {"u64 mod", Bin<KTE_Instr_Mod, KTE_U64, KTE_U64, KTE_U64>, UVar(5), UVar(0), EU(0)},
        {"s64 mod", Bin<KTE_Instr_Mod, KTE_S64, KTE_S64, KTE_S64>, SVar(5), SVar(0), ES(0)},
        {"f32 mod", Bin<KTE_Instr_Mod, KTE_F32, KTE_F32, KTE_F32>, FVar(5), FVar(0.0f), EF(0)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        KTE_Core base;
        KTE_Frame frame;
        KTE_Code code =
            MakeCode(Instrs(std::make_unique<PushRef>(c.left), std::make_unique<PushRef>(c.right), c.make(0)), 1);
        frame.Init(nullptr, &code, 0);
        EXPECT_EQ(ErrorOf([&] { base.Run(&frame); }), std::make_pair(5, 33287));
        EXPECT_EQ(frame.GetStack().GetDepth(), 0u);  // operands popped, nothing pushed

        TolerantCore tolerant;
        CheckResult(RunOp(tolerant, c.make(0), c.left, &c.right), c.zero);
        ASSERT_EQ(tolerant.faults.size(), 1u);
        EXPECT_EQ(tolerant.faults[0].code, 5);
        EXPECT_EQ(tolerant.faults[0].index, 2u);
        EXPECT_EQ(tolerant.faults[0].var, &c.right);
    }
    // A 64-bit divisor of 2^32 is not zero.
    KTE_Core base;
    KTE_Var big = UVar(1ull << 32);
    KTE_Var five = UVar(5ull << 32);
    CheckResult(RunOp(base, Bin<KTE_Instr_Div, KTE_U64, KTE_U64, KTE_U64>(0), five, &big), EU(5));
}

TEST(KTE_InstrOps, OperandFaults) {
    KTE_Core base;
    KTE_Var unset(0, KTE_TYPE_S32);
    KTE_Var one = SVar(1);
    KTE_Var text = TextVar(L"ab");
    auto addS = Bin<KTE_Instr_Add, KTE_S64, KTE_S64, KTE_S64>;
    auto addT = Bin<KTE_Instr_Add, KTE_Str, KTE_Str, KTE_Str>;
    EXPECT_EQ(ErrorOf([&] { RunOp(base, addS(0), unset, &one); }), std::make_pair(6, 33622));
    EXPECT_EQ(ErrorOf([&] { RunOp(base, addS(0), text, &one); }), std::make_pair(11, 33290));
    EXPECT_EQ(ErrorOf([&] { RunOp(base, addT(0), one, &text); }), std::make_pair(11, 33292));
    EXPECT_EQ(ErrorOf([&] { RunOp(base, Bin<KTE_Instr_Lsr, KTE_U64, KTE_U64, KTE_U64>(0), text, &one); }),
              std::make_pair(11, 33289));

    // A tolerant core goes on with the unreadable value as it is.
    TolerantCore tolerant;
    KTE_Var out = RunOp(tolerant, addS(0), unset, &one);
    EXPECT_EQ(out.GetElements()[0].s, 1);
    ASSERT_EQ(tolerant.faults.size(), 1u);
    EXPECT_EQ(tolerant.faults[0].code, 6);
}

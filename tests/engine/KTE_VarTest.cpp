/*
 * Exercises typed variables, references into them and the errors they raise, mostly through tables
 * of cases that pair an input with an exact expected result. A type code carries its width in bits
 * in the low byte and its kind in the bits above, and that pair decides which part of a stored
 * value is used and how it is masked, sign-extended or converted. Small builders make values with
 * one chosen part, and an error helper turns a raised engine error into a comparable pair. A
 * variable subclass logs element traffic through the read and write hooks. References add a
 * position, consumed dimensions and an optional bit field on top of a variable, so many checks
 * write through a reference and then look at the variable's raw elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

namespace {

// Sets the signed part by hand and leaves the other parts as default construction made them. A
// case can therefore hold a 64-bit pattern such as 0x100000001 that a 32-bit constructor argument
// could not carry.
KTE_Value Signed(std::int64_t v) {
    KTE_Value x;
    x.s = v;
    return x;
}
KTE_Value Unsigned(std::uint64_t v) {
    KTE_Value x;
    x.u = v;
    return x;
}
KTE_Value Float(float v) {
    return KTE_Value(v);
}

// Runs f and returns (category, text number) of the engine error it raised, or (0, 0).
std::pair<int, int> ErrorOf(const std::function<void()>& f) {
    // Just KTE_Exception is caught, so an exception of another type leaves this function and fails
    // the calling test instead of passing as (0, 0).
    try {
        f();
    } catch (const KTE_Exception& e) {
        return {e.GetCategory(), e.GetTextNumber()};
    }
    return {0, 0};
}

// Records every element read and write, and can refuse writes.
class HookedVar : public KTE_Var {
public:
    using KTE_Var::KTE_Var;
    // The bias is added to the value handed in, and the number the reader gets includes it. The
    // stored element stays as it was: two reads of a stored 'b' with a bias of 1 both give 'c',
    // not 'c' and then 'd'.
    void OnRead(std::uint32_t index, KTE_Value& value) const override {
        reads.push_back(index);
        value.u += readBias;
    }
    void OnWrite(std::uint32_t index, KTE_Value& value) override {
        // Throws before the index is logged, so a refused write leaves no entry in writes.
        if (refuseWrites) throw KTE_Exception(6, 33622);
        writes.push_back(index);
    }
    // Mutable because OnRead is const and still has to log the index.
    mutable std::vector<std::uint32_t> reads;
    std::vector<std::uint32_t> writes;
    std::uint64_t readBias = 0;
    bool refuseWrites = false;
};

}  // namespace

TEST(KTE_Value, ConstructorsSetOnePart) {
    // The argument's type picks the part: signed goes to s, unsigned and character to u, float to
    // f. The untouched parts must be zero, since other tests compare all three parts.
    KTE_Value a(std::int32_t{-2});
    EXPECT_EQ(a.s, -2);
    EXPECT_EQ(a.u, 0u);
    // With all 32 bits set, this would show up as -1 or as a sign-extended 64-bit number if it
    // took the signed route.
    KTE_Value b(std::uint32_t{0xFFFFFFFF});
    EXPECT_EQ(b.u, 0xFFFFFFFFu);
    EXPECT_EQ(b.s, 0);
    KTE_Value c(u'\u20ac');
    EXPECT_EQ(c.u, 0x20ACu);
    KTE_Value d(2.5f);
    EXPECT_EQ(d.f, 2.5f);
    EXPECT_EQ(d.u, 0u);
    EXPECT_EQ(d.s, 0);
}

TEST(KTE_Var, ConstructorsGiveTheirTypes) {
    EXPECT_EQ(KTE_Var::FromUInt32(1, 7).GetType(), 0x420u);
    EXPECT_EQ(KTE_Var::FromInt32(1, -7).GetInt64(), -7);
    EXPECT_EQ(KTE_Var::FromInt32(1, -7).GetType(), 0x820u);
    EXPECT_EQ(KTE_Var::FromFloat(1, 1.5f).GetType(), 0x1020u);
    // The double is narrowed to float first, so 0.1 compares equal to 0.1f. A value beyond float
    // range, such as 1e300, becomes infinity and raises nothing.
    EXPECT_EQ(KTE_Var::FromDouble(1, 0.1).GetFloat(), 0.1f);
    EXPECT_TRUE(std::isinf(KTE_Var::FromDouble(1, 1e300).GetFloat()));
    KTE_Var ch = KTE_Var::FromChar(3, u'x');
    EXPECT_EQ(ch.GetType(), 0x208u);
    EXPECT_EQ(ch.GetDimCount(), 0u);
    EXPECT_EQ(ch.GetUInt64(), static_cast<std::uint64_t>('x'));
    // A variable made from a name gets id 0.
    KTE_Var named(L"count", 0x810, Signed(5));
    EXPECT_EQ(named.GetName(), L"count");
    EXPECT_EQ(named.GetId(), 0);
    // Even a variable of type 0 owns one element, so element 0 can be looked at without a size
    // check.
    KTE_Var empty;
    EXPECT_EQ(empty.GetType(), 0u);
    EXPECT_EQ(empty.GetElements().size(), 1u);
}

// Reading one element as each of the three numbers, by kind and width.
TEST(KTE_Var, ReadsByKindAndWidth) {
    // One stored value with the three numbers that reading it must give.
    struct Case {
        std::uint32_t type;
        KTE_Value stored;
        std::uint64_t u;
        std::int64_t s;
        float f;
    };
    // Integer reads mask to the width, then sign-extend for signed kinds: 0x80 in type 0x808 is
    // 128 unsigned and -128 signed. Kind 0x100 is not cut at its width, so 0x100000001 survives
    // there but wraps to 1 in type 0x420. Floats truncate toward zero first: 200.9 in type 0x1008
    // gives 200, and its low eight bits read as signed give -56. At width 0x20 a float of -1.5
    // read as unsigned keeps all 64 bits set, while at width 8 it gives 255.
    const Case cases[] = {
        {0x808, Signed(0x80), 128, -128, -128.0f},
        {0x408, Unsigned(0x1FF), 255, 255, 255.0f},
        // 32-bit values wrap and sign-extend at 32 bits, as on the chip.
        {0x420, Unsigned(0x100000001ull), 1, 1, 1.0f},
        {0x820, Signed(0x80000000ll), 0x80000000ull, -2147483648ll, -2147483648.0f},
        {0x120, Signed(0x100000001ll), 0x100000001ull, 0x100000001ll, 4294967296.0f},
        {0x820, Signed(-5), 0xFFFFFFFBull, -5, -5.0f},
        {0x810, Signed(0x18000), 0x8000, -32768, -32768.0f},
        {0x120, Signed(-1), static_cast<std::uint64_t>(-1), -1, -1.0f},
        {0x208, Unsigned(0x1234), 0x34, 0x34, 52.0f},
        {0x401, Unsigned(2), 0, 0, 0.0f},
        {0x1020, Float(-1.5f), static_cast<std::uint64_t>(-1), -1, -1.5f},
        {0x1008, Float(-1.5f), 255, -1, -1.5f},
        {0x1008, Float(200.9f), 200, -56, 200.9f},
        // The unsigned part of a 64-bit variable converts as an unsigned number.
        {0x440, Unsigned(0x8000000000000000ull), 0x8000000000000000ull, std::numeric_limits<std::int64_t>::min(),
         9223372036854775808.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KTE_Var v(0, c.type, c.stored);
        EXPECT_EQ(v.GetUInt64(), c.u);
        EXPECT_EQ(v.GetInt64(), c.s);
        EXPECT_EQ(v.GetFloat(), c.f);
    }
}

TEST(KTE_Var, FloatToIntegerHasNoUndefinedCases) {
    // A plain C++ cast from float to integer is undefined for NaN and for values out of range. The
    // conversion therefore has fixed answers: NaN gives 0, and values too large or too small stop
    // at the 64-bit limits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(KTE_Var::FloatToInt64(nan), 0);
    EXPECT_EQ(KTE_Var::FloatToInt64(inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(KTE_Var::FloatToInt64(-inf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(KTE_Var::FloatToInt64(1e30f), std::numeric_limits<std::int64_t>::max());
    // Exactly -2^63 is still representable, so this is the lowest float that converts without
    // being limited.
    EXPECT_EQ(KTE_Var::FloatToInt64(-9223372036854775808.0f), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(KTE_Var::FloatToInt64(-2.9f), -2);
    // 1e30 first stops at the 64-bit maximum, whose low 16 bits are all ones. Masked to 16 bits
    // that is 0xFFFF, and sign-extended it is -1.
    KTE_Var big(0, 0x1010, Float(1e30f));
    EXPECT_EQ(big.GetUInt64(), 0xFFFFu);
    EXPECT_EQ(big.GetInt64(), -1);
}

TEST(KTE_Var, MaskAndSignExtendAtEveryWidth) {
    // The width is the low byte of the type, so 0x408 keeps eight bits and 0x401 keeps one. A
    // width of 0 keeps nothing.
    EXPECT_EQ(KTE_Var::Mask(0x408, 0x1FF), 0xFFu);
    EXPECT_EQ(KTE_Var::Mask(0x401, 3), 1u);
    EXPECT_EQ(KTE_Var::Mask(0x420, 0x1FFFFFFFFull), 0xFFFFFFFFull);
    EXPECT_EQ(KTE_Var::Mask(0x120, 0x1FFFFFFFFull), 0x1FFFFFFFFull);  // a literal keeps its value
    EXPECT_EQ(KTE_Var::Mask(0x440, ~0ull), ~0ull);
    EXPECT_EQ(KTE_Var::Mask(0x400, 0xFF), 0u);
    EXPECT_EQ(KTE_Var::SignExtend(0x808, 0x7F), 0x7Fu);
    // Bits above the width are dropped before the sign is taken: 0x180 becomes 0x80, bit 7 is set,
    // and bits 7 to 63 come out as ones.
    EXPECT_EQ(KTE_Var::SignExtend(0x808, 0x180), ~0ull << 7);
    // Widths need not be powers of two. With width 31 the sign bit is bit 30.
    EXPECT_EQ(KTE_Var::SignExtend(0x81F, 0x40000000), ~0ull << 30);
    EXPECT_EQ(KTE_Var::SignExtend(0x820, 0xFFFFFFFF), ~0ull);
    // Bit 32 is discarded and bit 31 is clear, so the result stays positive.
    EXPECT_EQ(KTE_Var::SignExtend(0x820, 0x17FFFFFFFull), 0x7FFFFFFFull);
    EXPECT_EQ(KTE_Var::SignExtend(0x800, 0xFF), 0u);
}

TEST(KTE_Var, ErrorsOfReadsAndIndices) {
    // Scalar, so the reads below fail because of the kind and not because of the shape.
    KTE_Var noKind(0, 0x2008);  // kind bits that name none of the five kinds
    KTE_Var arr(0, 0x408);
    arr.AddDimension(3);
    KTE_Var s8(0, 0x808);
    s8.AddDimension(4);
    struct Case {
        const char* what;
        std::function<void()> f;
        int category;
        int text;
    };
    // The lambdas capture the three variables by reference and run later in the loop, so those
    // variables must live as long as the table. Valid indices of arr are 0 to 2, which makes 3 the
    // first bad one. A reference with dimensions left raises the same numbers as a read of no
    // kind, because it does not designate a single number.
    const Case cases[] = {
        {"unsigned read of no kind", [&] { (void)noKind.GetUInt64(); }, 11, 33289},
        {"signed read of no kind", [&] { (void)noKind.GetInt64(); }, 11, 33290},
        {"float read of no kind", [&] { (void)noKind.GetFloat(); }, 11, 33291},
        {"read past the end", [&] { (void)arr.GetValue(3); }, 14, 33286},
        {"write past the end", [&] { arr.SetValue(3, KTE_Value()); }, 14, 33286},
        {"text of a signed byte array", [&] { (void)s8.GetString(); }, 11, 33293},
        {"text of a float", [&] { (void)KTE_Var::FromFloat(0, 1).GetString(); }, 11, 33293},
        {"number read of an array ref", [&] { (void)KTE_VarRef(arr).GetUInt64(); }, 11, 33289},
        {"signed read of an array ref", [&] { (void)KTE_VarRef(arr).GetInt64(); }, 11, 33290},
        {"float read of an array ref", [&] { (void)KTE_VarRef(arr).GetFloat(); }, 11, 33291},
        {"text read of a scalar ref", [&] { (void)KTE_VarRef(noKind).GetString(); }, 11, 33292},
        {"text store into a scalar ref", [&] { KTE_VarRef(noKind).SetString(L"x"); }, 14, 33288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.f), std::make_pair(c.category, c.text));
    }
    EXPECT_TRUE(s8.IsString());  // counts as a string, yet cannot be read as text
}

TEST(KTE_VarRef, AssignConvertsToTheTargetKindAndWidth) {
    // The expected value is the raw element after the store, with all three parts given.
    struct Case {
        std::uint32_t target;
        KTE_Var source;
        KTE_Value expected;
    };
    // The source is read by its own type first and then fitted to the target: 0x1FF in an
    // eight-bit source is 255 before it becomes 255.0. Fitting keeps the low bits, so 300 stored
    // in eight bits is 300 - 256 = 44, and 200 stored in a signed eight-bit target is -56. Floats
    // lose their fraction toward zero, so -2.75 becomes -2.
    const Case cases[] = {
        {0x208, KTE_Var::FromInt32(0, 300), Unsigned(44)},
        {0x410, KTE_Var::FromUInt32(0, 0x1FFFF), Unsigned(0xFFFF)},
        {0x810, KTE_Var::FromInt32(0, -1), Signed(-1)},
        {0x808, KTE_Var::FromInt32(0, 200), Signed(-56)},
        {0x408, KTE_Var::FromInt32(0, -1), Unsigned(255)},
        {0x420, KTE_Var(0, 0x440, Unsigned(0x100000001ull)), Unsigned(1)},
        {0x820, KTE_Var::FromFloat(0, -2.75f), Signed(-2)},
        {0x1020, KTE_Var::FromInt32(0, -3), Float(-3.0f)},
        {0x1020, KTE_Var(0, 0x408, Unsigned(0x1FF)), Float(255.0f)},
        {0x120, KTE_Var::FromChar(0, u'A'), Signed(65)},
        {0x401, KTE_Var::FromInt32(0, 3), Unsigned(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        KTE_Var target(0, c.target);
        KTE_VarRef(target).AssignVar(c.source);
        // Looks at the element itself, because a read through GetUInt64 or GetInt64 would mask
        // again and hide a value stored too wide. The parts the target's kind does not use must be
        // zero.
        const KTE_Value& got = target.GetElements()[0];
        EXPECT_EQ(got.u, c.expected.u);
        EXPECT_EQ(got.s, c.expected.s);
        EXPECT_EQ(got.f, c.expected.f);
    }
}

TEST(KTE_VarRef, AssignShapeErrorsAndNoTypeTarget) {
    // A scalar of type 0 swallows the assignment, while an array of type 0 raises an error, as the
    // first case below shows.
    KTE_Var none(0, 0);
    KTE_VarRef(none).AssignVar(KTE_Var(0, L"text"));  // nothing happens, nothing raised
    EXPECT_EQ(none.GetType(), 0u);

    // Builds a variable by appending dimensions in order. An empty list leaves a scalar.
    auto withDims = [](std::uint32_t type, std::vector<std::uint32_t> dims) {
        KTE_Var v(0, type);
        for (std::uint32_t d : dims) v.AddDimension(d);
        return v;
    };
    struct Case {
        KTE_Var target;
        int category;
        int text;
    };
    // The error depends on the target's type and shape: one-dimensional arrays of these number
    // types, two-dimensional character or byte arrays, and a scalar of unknown kind each have
    // their own pair.
    const Case cases[] = {
        {withDims(0, {2}), 11, 33294},     {withDims(0x208, {2, 2}), 11, 33295}, {withDims(0x408, {2, 2}), 11, 33295},
        {withDims(0x410, {2}), 11, 33296}, {withDims(0x820, {2}), 11, 33296},    {withDims(0x1020, {2}), 11, 33296},
        {withDims(0x120, {2}), 11, 33296}, {withDims(0x2008, {}), 2, 33297},
    };
    const KTE_Var source = KTE_Var::FromInt32(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.GetType());
        // The table is const and a reference needs a variable it can change, so each case works on
        // a copy.
        KTE_Var target = c.target;
        EXPECT_EQ(ErrorOf([&] { KTE_VarRef(target).AssignVar(source); }), std::make_pair(c.category, c.text));
        // CanAssign must agree with AssignVar: where one raises, the other answers false.
        EXPECT_FALSE(KTE_VarRef(target).CanAssign(source));
    }
    // The source's own reads raise when its shape does not fit the target.
    KTE_Var scalar(0, 0x420);
    // The target is an unsigned scalar, so the source is read as unsigned, and that read fails
    // with the number for unsigned reads.
    KTE_Var array = withDims(0x420, {3});
    EXPECT_EQ(ErrorOf([&] { KTE_VarRef(scalar).AssignVar(array); }), std::make_pair(11, 33289));
    EXPECT_EQ(ErrorOf([&] { KTE_VarRef(scalar).AssignVar(KTE_Var(0, L"ab")); }), std::make_pair(11, 33289));
}

TEST(KTE_VarRef, BitFieldsReadAndMerge) {
    // A field read is the value shifted right and then masked: 0xF0 >> 3 is 0x1E, and its lowest
    // bit is 0. Writing 1 puts it back at bit 3, giving 0xF8 with the other bits kept.
    KTE_Var byte(0, 0x408, Unsigned(0xF0));
    KTE_VarRef bit(byte);
    bit.shift = 3;
    bit.mask = 1;
    EXPECT_TRUE(bit.IsBitField());
    EXPECT_EQ(bit.GetUInt64(), 0u);
    bit.AssignVar(KTE_Var::FromInt32(0, 1));
    EXPECT_EQ(byte.GetUInt64(), 0xF8u);
    EXPECT_EQ(bit.GetUInt64(), 1u);
    bit.AssignVar(KTE_Var::FromInt32(0, 2));  // only the field's bit is taken: 2 has it clear
    EXPECT_EQ(byte.GetUInt64(), 0xF0u);

    // A signed field never reads as negative, and merging keeps the other bits.
    KTE_Var word(0, 0x810, Signed(-1));
    // All 16 bits are set, so the four-bit field reads as 15. It is not sign-extended to -1,
    // although the variable is signed.
    KTE_VarRef nibble(word);
    nibble.shift = 4;
    nibble.mask = 0xF;
    EXPECT_EQ(nibble.GetInt64(), 15);
    nibble.AssignVar(KTE_Var::FromInt32(0, 0));
    // Merging works on 32 bits: 0xFFFFFFFF with bits 4 to 7 cleared is 0xFFFFFF0F, stored as a
    // positive 64-bit number. The sign comes back on reading, since the low 16 bits 0xFF0F
    // sign-extend to -241.
    EXPECT_EQ(word.GetElements()[0].s, 0xFFFFFF0Fll);  // upper 32 bits left zero
    EXPECT_EQ(word.GetInt64(), -241);

    // The shift is taken modulo 32; a float read ignores the field.
    KTE_Var wide(0, 0x420, Unsigned(0x80000000u));
    KTE_VarRef top(wide);
    // 63 modulo 32 is 31, so the field is the top bit of the 32-bit value.
    top.shift = 63;
    top.mask = 1;
    EXPECT_EQ(top.GetUInt64(), 1u);
    EXPECT_EQ(top.GetFloat(), 2147483648.0f);
    // The merged value keeps only the low 32 bits.
    KTE_Var big(0, 0x440, Unsigned(0x1234567800000000ull));
    // Just the mask is set here, and that alone makes the write a merge. The field takes 0x1AB &
    // 0xFF = 0xAB, and the upper half 0x12345678 is lost.
    KTE_VarRef low(big);
    low.mask = 0xFF;
    low.AssignVar(KTE_Var::FromInt32(0, 0x1AB));
    EXPECT_EQ(big.GetUInt64(), 0xABu);
}

TEST(KTE_Var, StringsHoldCharactersAndTerminator) {
    KTE_Var s;
    s.InitString(0, L"abc");
    EXPECT_EQ(s.GetType(), 0x208u);
    ASSERT_EQ(s.GetDimCount(), 1u);
    // Three characters plus the terminator.
    EXPECT_EQ(s.GetDimSize(0), 4u);
    const std::vector<std::uint64_t> expected = {'a', 'b', 'c', 0};
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(s.GetElements()[i].u, expected[i]);
    EXPECT_TRUE(s.IsString());

    KTE_VarRef ref(s);
    ref.SetString(L"abcdef");  // fills the four elements, no terminator
    EXPECT_EQ(s.GetElements()[3].u, static_cast<std::uint64_t>('d'));
    EXPECT_EQ(ref.GetString(), L"abcd");
    // A shorter text clears what follows it: element 2 held 'c' from the store before and must now
    // be 0.
    ref.SetString(L"z");
    EXPECT_EQ(s.GetString(), L"z");
    EXPECT_EQ(s.GetElements()[2].u, 0u);

    // Characters above 0xFF are kept as text, while a number read is masked to the width.
    KTE_Var wide(0, L"\u20ac\u0416");
    EXPECT_EQ(wide.GetString(), L"\u20ac\u0416");
    EXPECT_EQ(wide.GetUInt64(0), 0xACu);
    // A character outside the 16-bit range takes two elements, as in UTF-16.
    KTE_Var astral(0, L"x\U0001F600");
    // One element for x, two for the surrogate pair and one for the terminator.
    EXPECT_EQ(astral.GetElementCount(), 4u);
    EXPECT_EQ(astral.GetString(), L"x\U0001F600");
    EXPECT_EQ(astral.GetString(1, 2), L"\uFFFD");  // half a pair

    // First and end pick a range; end is limited to the element count.
    KTE_Var t(0, L"hello");
    // The end is exclusive, so elements 1 and 2 are taken. A first index behind the end gives an
    // empty text and no error.
    EXPECT_EQ(t.GetString(1, 3), L"el");
    EXPECT_EQ(t.GetString(2, 1000), L"llo");
    EXPECT_EQ(t.GetString(4, 2), L"");

    // A byte array is a string too; SetStringValue keeps id and name.
    KTE_Var bytes(7, 0x408);
    bytes.SetName(L"buf");
    bytes.AddDimension(3);
    // The text is cut at the array's three elements, and the array keeps its type and size.
    KTE_VarRef(bytes).AssignVar(KTE_Var(0, L"hi there"));
    EXPECT_EQ(bytes.GetString(), L"hi ");
    // Unlike the assignment above, this reshapes the variable: it becomes a character array of two
    // characters plus terminator.
    bytes.SetStringValue(L"ok");
    EXPECT_EQ(bytes.GetType(), 0x208u);
    EXPECT_EQ(bytes.GetId(), 7);
    EXPECT_EQ(bytes.GetName(), L"buf");
    EXPECT_EQ(bytes.GetDimSize(0), 3u);
}

TEST(KTE_VarRef, SubscriptsWalkRowMajorElements) {
    KTE_Var grid(0, 0x820);
    grid.AddDimension(3);
    grid.AddDimension(4);
    EXPECT_EQ(grid.GetElementCount(), 12u);
    // Asking for a dimension that does not exist gives 0, not an error.
    EXPECT_EQ(grid.GetDimSize(2), 0u);
    // Element i holds i, so a value read below is also the offset it came from.
    for (std::uint32_t i = 0; i < 12; ++i) grid.SetValue(i, Signed(i));

    KTE_VarRef ref(grid);
    EXPECT_EQ(ref.GetRemainingDims(), 2u);
    EXPECT_EQ(ref.GetRemainingCount(), 12u);
    // Each step adds the index times the elements of one sub-array: with rows of four, index 2
    // moves the offset to 2 * 4 = 8.
    ref.Subscript(2);
    EXPECT_EQ(ref.offset, 8u);
    EXPECT_EQ(ref.GetRemainingDims(), 1u);
    EXPECT_EQ(ref.GetRemainingCount(), 4u);
    // The dimension is still used up, so the reference ends as a readable scalar at the old offset
    // instead of raising an error.
    ref.Subscript(7);  // out of range: consumed, offset unchanged
    EXPECT_EQ(ref.offset, 8u);
    EXPECT_EQ(ref.GetRemainingDims(), 0u);
    ref.Subscript(1);  // nothing left to subscript
    EXPECT_EQ(ref.offset, 8u);
    EXPECT_EQ(ref.GetInt64(), 8);

    // Row 1, column 3 is 1 * 4 + 3 = element 7.
    KTE_VarRef cell(grid);
    cell.Subscript(1);
    cell.Subscript(3);
    EXPECT_EQ(cell.GetInt64(), 7);
    cell.AssignVar(KTE_Var::FromInt32(0, 70));
    EXPECT_EQ(grid.GetInt64(7), 70);
    // Subscripts consume dimensions of the reference, not of the variable, so the sizes can still
    // be asked for afterwards.
    EXPECT_EQ(cell.GetDimSize(1), 4u);
}

TEST(KTE_Var, DimensionsResizeTheElementList) {
    KTE_Var s(0, L"abcdefghijklmnopqrst");
    // Size 0 removes the last dimension. The 21 elements shrink to one and the first character
    // stays.
    s.SetLastDimension(0);
    EXPECT_EQ(s.GetDimCount(), 0u);
    EXPECT_EQ(s.GetElements().size(), 1u);
    EXPECT_EQ(s.GetUInt64(), static_cast<std::uint64_t>('a'));

    KTE_Var grid(0, 0x408);
    grid.AddDimension(3);
    grid.AddDimension(4);
    for (std::uint32_t i = 0; i < 12; ++i) grid.SetValue(i, Unsigned(i + 1));
    // Going from 3 by 4 to 3 keeps the first three elements in storage order, which are 1, 2 and
    // 3. It does not pick the first element of each row, where index 2 would give 9.
    grid.SetLastDimension(0);
    ASSERT_EQ(grid.GetDimCount(), 1u);
    EXPECT_EQ(grid.GetElements().size(), 3u);
    EXPECT_EQ(grid.GetUInt64(2), 3u);
    // Growing from three to five elements adds zeros at the end.
    grid.SetLastDimension(5);  // replace the size; kept elements stay at their indices
    EXPECT_EQ(grid.GetDimSize(0), 5u);
    EXPECT_EQ(grid.GetUInt64(0), 1u);
    EXPECT_EQ(grid.GetUInt64(4), 0u);

    KTE_Var scalar(0, 0x408, Unsigned(9));
    scalar.SetLastDimension(3);  // no dimensions: nothing happens
    EXPECT_EQ(scalar.GetDimCount(), 0u);
    // A dimension of size 0 keeps one element, so the element list is never empty.
    KTE_Var zero(0, 0x408, Unsigned(9));
    // The count computed from the dimensions is 0 while one element stays stored, so code must not
    // take GetElementCount as the length of the list. The kept value 9 is readable again once the
    // dimension is removed.
    zero.AddDimension(0);
    EXPECT_EQ(zero.GetElementCount(), 0u);
    EXPECT_EQ(zero.GetElements().size(), 1u);
    zero.SetLastDimension(0);
    EXPECT_EQ(zero.GetUInt64(), 9u);
}

TEST(KTE_VarRef, EqualsComparesValuesAndTypes) {
    KTE_Var u8(0, 0x408, Unsigned(5));
    KTE_Var s32 = KTE_Var::FromInt32(0, 5);
    KTE_Var f = KTE_Var::FromFloat(0, 5.0f);
    KTE_Var s16(0, 0x810, Signed(5));
    KTE_Var u8b(0, 0x408, Unsigned(6));
    KTE_Var str1(0, L"ab");
    KTE_Var str2(0, L"ab");
    KTE_Var str3(0, L"abc");
    KTE_Var bytes(0, 0x408);
    // Same element count and characters as "ab" with its terminator, but with the byte type, which
    // the text store leaves in place.
    bytes.AddDimension(3);
    bytes.SetStringChars(L"ab");
    // types and values say which comparisons are made. With both off, Equals answers true for
    // unrelated variables.
    struct Case {
        const KTE_Var* a;
        const KTE_Var* b;
        bool types;
        bool values;
        bool expected;
    };
    // As scalars, integers of different width and sign count as one type, while float and integer
    // do not. Comparing types alone ignores the array length, so "ab" and "abc" match; comparing
    // values does not.
    const Case cases[] = {
        {&f, &str3, false, false, true},
        {&u8, &s32, true, true, true},
        {&f, &s32, true, true, false},
        {&f, &s32, true, false, false},
        {&u8, &s16, false, true, true},
        {&u8, &u8b, true, true, false},
        {&u8, &u8b, true, false, true},
        {&str1, &str2, true, true, true},
        {&str1, &str3, true, true, false},  // different element counts
        {&str1, &str3, true, false, true},
        {&str1, &bytes, true, true, true},  // char and unsigned 8-bit: integer kinds of one width
        {&str1, &s16, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a->GetType() << " " << c.b->GetType());
        EXPECT_EQ(c.a->Equals(*c.b, c.types, c.values), c.expected);
    }
    // Integers of different widths are of one type only as scalars.
    KTE_Var arr16(0, 0x810);
    arr16.AddDimension(2);
    KTE_Var arr8(0, 0x408);
    arr8.AddDimension(2);
    EXPECT_FALSE(arr16.Equals(arr8, true, false));
    EXPECT_TRUE(KTE_VarRef(arr16).Equals(KTE_Var(0, 0x810), false, false));
}

TEST(KTE_VarRef, CanAssignNeverTouchesTheTarget) {
    KTE_Var words(0, 0x410);
    words.AddDimension(3);
    // A marker value that a trial assignment writing to the real target would overwrite.
    words.SetValue(1, Unsigned(77));
    EXPECT_FALSE(KTE_VarRef(words).CanAssign(KTE_Var(0, L"text")));
    EXPECT_EQ(words.GetUInt64(1), 77u);

    HookedVar port(0, 0x408, Unsigned(1));
    // Starts from an empty log, so an entry found afterwards can only come from CanAssign.
    port.writes.clear();
    EXPECT_TRUE(KTE_VarRef(port).CanAssign(KTE_Var::FromInt32(0, 9)));
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(port.GetElements()[0].u, 1u);
    // A reference without a variable accepts assignments, in line with stores through it doing
    // nothing.
    EXPECT_TRUE(KTE_VarRef().CanAssign(KTE_Var::FromInt32(0, 9)));
}

TEST(KTE_VarRef, ReplaceWithCopiesWhatTheSourceDesignates) {
    KTE_Var grid(0, 0x820);
    grid.SetName(L"grid");
    grid.SetFlags(KTE_FLAG_CONSTANT);
    grid.AddDimension(2);
    grid.AddDimension(3);
    for (std::uint32_t i = 0; i < 6; ++i) grid.SetValue(i, Signed(10 + i));
    // Designates the second row, which starts at offset 3 and holds 13, 14 and 15.
    KTE_VarRef row(grid);
    row.Subscript(1);

    KTE_Var target(42, 0x1020, Float(1.0f));
    target.SetName(L"t");
    target.SetFlags(KTE_FLAG_TEMPORARY);
    KTE_VarRef ref(target);
    // The position belongs to the old shape. Left at 5, it would point behind the three elements
    // the target has after the replacement.
    ref.offset = 5;  // stale position: reset by ReplaceWith
    ref.nextDim = 1;
    ref.shift = 2;
    ref.ReplaceWith(row);
    EXPECT_EQ(target.GetId(), 42);
    // The id and the target's own flags survive, the name is cleared, and type, dimensions and
    // elements come from the source. The source's constant flag is not taken over.
    EXPECT_EQ(target.GetName(), L"");
    EXPECT_EQ(target.GetType(), 0x820u);
    EXPECT_EQ(target.GetFlags(), KTE_FLAG_TEMPORARY);
    ASSERT_EQ(target.GetDimCount(), 1u);
    EXPECT_EQ(target.GetDimSize(0), 3u);
    EXPECT_EQ(target.GetInt64(0), 13);
    EXPECT_EQ(target.GetInt64(2), 15);
    EXPECT_EQ(ref.offset, 0u);
    EXPECT_EQ(ref.nextDim, 0u);
    // Just the position is reset. The bit field settings stay with the reference.
    EXPECT_EQ(ref.shift, 2u);

    // InitFromRef copies the source's flags; a reference into the variable itself works.
    KTE_Var copy;
    copy.InitFromRef(3, row);
    EXPECT_EQ(copy.GetFlags(), KTE_FLAG_CONSTANT);
    // The source row lies in the variable being rebuilt, so its elements have to be taken before
    // the old ones are dropped. Afterwards row still holds an offset for the old shape and is not
    // used again.
    grid.InitFromRef(grid.GetId(), row);
    EXPECT_EQ(grid.GetElementCount(), 3u);
    EXPECT_EQ(grid.GetInt64(0), 13);
    EXPECT_EQ(grid.GetName(), L"");

    KTE_Var none(5, 0x408, Unsigned(3));
    // A source without a variable still sets the new id but leaves type 0.
    none.InitFromRef(6, KTE_VarRef());
    EXPECT_EQ(none.GetType(), 0u);
    EXPECT_EQ(none.GetId(), 6);
    KTE_VarRef().ReplaceWith(grid);  // no variable: nothing happens
}

TEST(KTE_VarRef, AssignElementsCopiesWithoutConversion) {
    KTE_Var a(0, 0x408);
    a.AddDimension(3);
    KTE_Var b(0, 0x408);
    b.AddDimension(3);
    // A converting assignment would cut 0x102 to 2, so finding 0x102 in the target proves a raw
    // copy.
    for (std::uint32_t i = 0; i < 3; ++i) b.SetValue(i, Unsigned(0x100 + i));  // beyond the width: copied as stored
    KTE_VarRef(a).AssignElements(KTE_VarRef(b));
    EXPECT_EQ(a.GetElements()[2].u, 0x102u);

    // Different types fall back to Assign, here a text copy.
    KTE_Var chars(0, L"xyz");
    KTE_VarRef(a).AssignElements(KTE_VarRef(chars));
    EXPECT_EQ(a.GetString(), L"xyz");
    // Scalars of different types convert.
    KTE_Var s(0, 0x808);
    KTE_Var n = KTE_Var::FromInt32(0, 255);
    KTE_VarRef(s).AssignElements(KTE_VarRef(n));
    EXPECT_EQ(s.GetInt64(), -1);
}

TEST(KTE_Var, HooksSeeEveryElementReadAndWrite) {
    HookedVar v(0, 0x408);
    v.AddDimension(3);
    // Drops what the setup may have logged, so the list below holds just the writes of SetString.
    v.writes.clear();
    v.readBias = 1;
    KTE_VarRef ref(v);
    ref.SetString(L"ab");
    // Index 2 is there because the rest of the array is filled with zeros, and those writes pass
    // the hook too.
    EXPECT_EQ(v.writes, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(v.GetUInt64(1), static_cast<std::uint64_t>('b') + 1);
    v.reads.clear();
    // The bias turns a, b, 0 into b, c, 1. The end of the text is judged on the value after the
    // hook, so the former terminator counts as a character and reading goes on to the last
    // element.
    EXPECT_EQ(ref.GetString(), L"bc\x01");
    EXPECT_EQ(v.reads, (std::vector<std::uint32_t>{0, 1, 2}));

    // A refused write leaves the variable as it was.
    HookedVar locked(9, 0x420, Unsigned(5));
    locked.refuseWrites = true;
    EXPECT_EQ(ErrorOf([&] { locked.Init(1, 0x808, Signed(1)); }), std::make_pair(6, 33622));
    EXPECT_EQ(ErrorOf([&] { KTE_VarRef(locked).AssignVar(KTE_Var::FromInt32(0, 1)); }), std::make_pair(6, 33622));
    KTE_Var abc(0, L"abc");
    EXPECT_EQ(ErrorOf([&] { locked.InitFromRef(2, KTE_VarRef(abc)); }), std::make_pair(6, 33622));
    // Id, type and element are still the old ones after three failed changes, so the write hook
    // has to be asked before anything is altered.
    EXPECT_EQ(locked.GetId(), 9);
    EXPECT_EQ(locked.GetType(), 0x420u);
    EXPECT_EQ(locked.GetElements()[0].u, 5u);

    // Clone keeps everything; assignment copies content but not the class.
    std::unique_ptr<KTE_Var> clone = v.Clone();
    EXPECT_EQ(clone->GetElements().size(), 3u);
    EXPECT_EQ(dynamic_cast<HookedVar*>(clone.get()), nullptr);
    HookedVar target(0, 0);
    // Goes through the base reference to use the assignment of KTE_Var. The object stays a
    // HookedVar and takes over just the content.
    static_cast<KTE_Var&>(target) = KTE_Var(0, L"q");
    EXPECT_EQ(target.GetElements()[0].u, static_cast<std::uint64_t>('q'));
}

TEST(KTE_VarRef, FlagsAndClassification) {
    KTE_Var v(0, 0x420);
    KTE_VarRef ref(v);
    // The second argument says which flags may change. The next call covers constant and
    // temporary, so it clears the first and sets the second, and the value flag outside that mask
    // stays set.
    ref.SetFlags(KTE_FLAG_CONSTANT | KTE_FLAG_HAS_VALUE, 0xFFFFFFFF);
    ref.SetFlags(KTE_FLAG_TEMPORARY, KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY);
    EXPECT_EQ(v.GetFlags(), KTE_FLAG_TEMPORARY | KTE_FLAG_HAS_VALUE);
    EXPECT_TRUE(ref.IsInteger());
    EXPECT_FALSE(ref.IsString());

    KTE_VarRef none;
    EXPECT_EQ(none.GetType(), 0u);
    EXPECT_EQ(none.GetFlags(), 0u);
    // Writes through a reference without a variable are ignored, but reading a number from it
    // raises the error for unsigned reads.
    none.SetFlags(1, 1);
    none.SetValue(KTE_Value(1));
    EXPECT_EQ(ErrorOf([&] { (void)none.GetUInt64(); }), std::make_pair(11, 33289));

    KTE_Var text(0, L"ab");
    KTE_VarRef t(text);
    EXPECT_TRUE(t.IsString());
    // After the subscript a single character is left, and that counts as an integer, no longer as
    // a string.
    t.Subscript(0);
    EXPECT_TRUE(t.IsInteger());
    EXPECT_TRUE(KTE_Var::FromFloat(0, 1).IsFloat());
    EXPECT_FALSE(text.IsFloat());
}

TEST(KTE_Exception, RaisingFunctionsCarryTheirArguments) {
    try {
        // The third argument travels as the number and the text stays empty.
        KTE_RaiseErrorAt(7, 33300, 12);
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetCategory(), 7);
        EXPECT_EQ(e.GetTextNumber(), 33300);
        EXPECT_EQ(e.GetNumber(), 12);
        EXPECT_TRUE(e.GetText().empty());
    }
    try {
        // A text passed directly becomes the exception's text and the number stays 0. what() must
        // contain it in narrow form.
        KTE_RaiseErrorText(9, 33301, std::wstring(L"name"));
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetText(), L"name");
        EXPECT_EQ(e.GetNumber(), 0);
        EXPECT_NE(std::string(e.what()).find("name"), std::string::npos);
    }
    // With a loader installed, passing a number in place of a text makes the loader supply it: 352
    // becomes "text 352".
    KTE_SetTextLoader([](std::uint32_t n) { return L"text " + std::to_wstring(n); });
    try {
        KTE_RaiseErrorText(9, 33301, 352u);
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetText(), L"text 352");
    }
    // The loader is shared state that outlives this test, so it is taken out again to keep later
    // tests from getting its texts.
    KTE_SetTextLoader(nullptr);
}

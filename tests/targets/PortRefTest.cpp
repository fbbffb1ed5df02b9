/*
 * Checks how a PortRef packs a port or register number, a width and a shift into one DWORD, and
 * how it moves between the bare form, a number alone, and the explicit form with all parts. Most
 * tests set a reference and compare its raw value. Validity also depends on a port limit shared by
 * the whole program, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include "targets/PortRef.h"

namespace {

constexpr DWORD Field(DWORD port, DWORD width, DWORD shift, bool reg = false) {
    return PortRef::MakeRaw(port, width, shift, reg);
}

// Restores the program-wide limit that some tests change.
class PortLimitGuard {
public:
    // Saving here and restoring in the destructor also covers a failed ASSERT, which returns from
    // the test early.
    PortLimitGuard() : m_saved(PortRef::GetPortLimit()) {}
    ~PortLimitGuard() { PortRef::SetPortLimit(m_saved); }

private:
    int m_saved;
};

TEST(PortRefTest, NewReferenceIsNoPort) {
    const PortRef ref;
    // 0xFFF, the highest number the 12 port bits can hold, marks "no port". Width and shift still
    // read as a whole byte.
    EXPECT_EQ(ref.GetRaw(true), 0xFFFu);
    EXPECT_TRUE(ref.IsBare());
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(ref.GetWidth(), 8);
    EXPECT_EQ(ref.GetShift(), 0);
    EXPECT_EQ(ref.GetMask(), 0xFFu);
}

TEST(PortRefTest, SetPortAndSetGiveTheRequestedForm) {
    PortRef ref;
    ref.SetPort(2, false);
    EXPECT_EQ(ref.GetRaw(false), Field(2, 8, 0));
    EXPECT_EQ(ref.GetPortLetter(), L'C');
    ref.SetPort(2, true);
    EXPECT_EQ(ref.GetRaw(true), 2u);

    ref.Set(3, false);
    EXPECT_EQ(ref.GetIndex(), 3);
    EXPECT_FALSE(ref.IsBare());
    EXPECT_EQ(ref.GetWidth(), 8);
    ref.Set(3, true);
    EXPECT_EQ(ref.GetRaw(true), 3u);
    // An explicit value stays explicit when bare is asked for.
    ref.Set(Field(1, 4, 2), true);
    EXPECT_FALSE(ref.IsBare());
    // Bits 12-15 and 31 are dropped.
    ref.Set(0x8000F001u | Field(0, 3, 1), true);
    EXPECT_EQ(ref.GetRaw(false), Field(1, 3, 1));
    EXPECT_EQ(PortRef(0x8000F003u).GetRaw(false), Field(3, 8, 0));
}

TEST(PortRefTest, FormConversions) {
    struct Case {
        DWORD raw;
        bool toBare;
        DWORD expected;
    };
    const Case cases[] = {
        {Field(1, 8, 8), true, 2},                                 // byte 1 of port B is port C
        {2, false, Field(2, 8, 0)},                                // and back: port C, not port B at shift 8
        {Field(1, 4, 3), true, 1},                                 // bits within the first byte stay on the port
        {Field(0xFFE, 8, 8), true, 0xFFF},                         // the sum is cut to 12 bits
        {Field(0x0B, 8, 8, true), true, Field(0x0B, 8, 8, true)},  // registers never convert
        {Field(5, 8, 0), false, Field(5, 8, 0)},                   // already in the asked form
    };
    for (const Case& c : cases) {
        PortRef source;
        // Asking for bare keeps a plain 2 as it is, so the conversion happens in GetRaw and Assign
        // and not already here.
        source.Set(c.raw, true);
        EXPECT_EQ(source.GetRaw(c.toBare), c.expected) << std::hex << c.raw;
        PortRef copy;
        copy.Assign(source, c.toBare);
        EXPECT_EQ(copy.GetRaw(c.toBare), c.expected) << std::hex << c.raw;
    }
}

TEST(PortRefTest, MasksAndFieldShapes) {
    PortRef ref;
    for (int width = 0; width < 128; ++width) {
        ref.Set(Field(0, static_cast<DWORD>(width), 1), false);
        // Widths from 32 up give a full mask; they are split off because shifting a 32-bit value
        // by 32 or more is undefined. Width 0 gives an empty mask.
        const DWORD expected = width > 31 ? 0xFFFFFFFFu : (DWORD{1} << width) - 1;
        ASSERT_EQ(ref.GetMask(), expected) << width;
    }
    ref.Set(1, true);
    ref.MakeSingleBit();
    EXPECT_EQ(ref.GetRaw(false), Field(1, 1, 0));
    ref.Set(Field(0x0B, 8, 4, true), false);
    // The shift of 4 is dropped along with the width, while the register mark stays.
    ref.MakeSingleBit();
    EXPECT_EQ(ref.GetRaw(false), Field(0x0B, 1, 0, true));

    PortRef bare;
    bare.Set(1, true);
    bare.MakeExplicit();
    EXPECT_EQ(bare.GetRaw(false), Field(1, 8, 0));
    bare.Set(1, true);
    EXPECT_TRUE(bare.SameField(PortRef(Field(1, 8, 0))));
    // The bare port 1 counts as 8 bits at shift 0, so the same port at shift 8 is another field.
    EXPECT_FALSE(bare.SameField(PortRef(Field(1, 8, 8))));
}

TEST(PortRefTest, ValidityAgainstThePortLimitAndAnOwnCount) {
    PortLimitGuard guard;
    PortRef::SetPortLimit(3);
    PortRef two, three, none;
    two.SetPort(2, true);
    three.SetPort(3, true);
    EXPECT_TRUE(two.IsValid());
    EXPECT_FALSE(three.IsValid());
    EXPECT_FALSE(none.IsValid());
    // A count passed in replaces the program's limit, whether it is larger or smaller.
    EXPECT_TRUE(three.IsValid(4));
    EXPECT_FALSE(two.IsValid(2));
    EXPECT_FALSE(two.IsValid(0));
    // 0xFFF is far below this limit, so "no port" must be refused for its own sake.
    PortRef::SetPortLimit(0x7FFFFFFF);
    EXPECT_FALSE(none.IsValid());
}

}  // namespace

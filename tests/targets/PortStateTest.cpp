/*
 * Checks the stored state of a chip's ports and analogue inputs. PortRef fields select bits in a
 * port's word or, where the state has a register file, in a register slot, and slot 11 and certain
 * port pins mirror each other in both directions. References outside the state's own size read as
 * 0 and write nothing. Input and enable marks are kept apart from the values and outlive a reset.
 */
#include <gtest/gtest.h>

#include "targets/PortState.h"

namespace {

constexpr DWORD Field(DWORD port, DWORD width, DWORD shift, bool reg = false) {
    return PortRef::MakeRaw(port, width, shift, reg);
}

PortRef Port(int port) {
    PortRef ref;
    ref.SetPort(port, false);
    return ref;
}

// The 4-bit field at shift 2 covers bits 2-5, or 0x3C. Writing 0xF fills them and leaves the other
// bits of 0xC3, so the port becomes 0xFF. The mask counts from the port's bit 0, not the field's:
// 0x08 clears bit 3 and gives 0xF7.
TEST(PortStateTest, WriteAndReadAFieldInPlace) {
    PortState state(4, false);
    state.Write(Port(0), 0xC3, 0xFF);
    state.Write(PortRef(Field(0, 4, 2)), 0xF, 0xFF);
    EXPECT_EQ(state.GetPortValue(0), 0xC3u | 0x3Cu);
    EXPECT_EQ(state.Read(PortRef(Field(0, 4, 2))), 0xFu);
    // The mask applies in place: only bit 3 of the field's bits 2-5 is written.
    state.Write(PortRef(Field(0, 4, 2)), 0x0, 0x08);
    EXPECT_EQ(state.GetPortValue(0), 0xF7u);
    EXPECT_EQ(state.Read(Port(0)), 0xF7u);
    // A field shifted out of the word writes and reads nothing.
    state.Write(PortRef(Field(0, 8, 40)), 0xFF, 0xFFFFFFFF);
    EXPECT_EQ(state.GetPortValue(0), 0xF7u);
    EXPECT_EQ(state.Read(PortRef(Field(0, 8, 40))), 0u);
}

TEST(PortStateTest, ReferencesOutsideItsOwnPortsAreIgnoredWhateverTheProgramLimit) {
    const int saved = PortRef::GetPortLimit();
    PortRef::SetPortLimit(12);  // a larger chip loaded elsewhere
    PortState state(2, false);
    // Ports 2, 5 and 11 lie below the program's limit of 12 but beyond this state's two ports, so
    // the state must check its own count.
    for (int port : {2, 5, 11, 0xFFE}) {
        state.Write(Port(port), 0xFF, 0xFF);
        state.SetBit(Port(port), 0);
        state.MarkInputBit(Port(port), 0);
        EXPECT_EQ(state.Read(Port(port)), 0u);
        EXPECT_FALSE(state.TestBit(Port(port), 0));
    }
    state.Write(PortRef(), 0xFF, 0xFF);
    EXPECT_EQ(state.GetPortValue(0) | state.GetPortValue(1), 0u);
    // Only EXPECT checks stand before this line, so it runs even after a failure. An ASSERT above
    // it would leave the limit at 12 for later tests.
    PortRef::SetPortLimit(saved);
}

// The target bit is shift plus n, and only the range 0-31 limits it, not the field's width: n = 4
// passes on a 4-bit field. With shift 3, 28 reaches bit 31 and 29 falls out; -3 reaches bit 0 and
// -4 falls out.
TEST(PortStateTest, BitOperationsCountFromTheFieldsFirstBit) {
    PortState state(2, false);
    const PortRef field(Field(1, 4, 3));
    struct Case {
        int n;
        bool inRange;
    };
    for (const Case c :
         {Case{0, true}, Case{4, true}, Case{28, true}, Case{29, false}, Case{-3, true}, Case{-4, false}}) {
        state.Reset();
        state.SetBit(field, c.n);
        EXPECT_EQ(state.GetPortValue(1), c.inRange ? DWORD{1} << (3 + c.n) : 0u) << c.n;
        EXPECT_EQ(state.TestBit(field, c.n), c.inRange) << c.n;
        state.ClearBit(field, c.n);
        EXPECT_EQ(state.GetPortValue(1), 0u) << c.n;
    }
    state.MarkInputBit(field, 1);
    EXPECT_EQ(state.GetInputMarks(1), 0x10u);
    EXPECT_EQ(state.GetPortValue(1), 0u);
    state.SetBit(field, 1);
    state.Reset();
    EXPECT_EQ(state.GetPortValue(1), 0u);
    EXPECT_EQ(state.GetInputMarks(1), 0x10u);  // marks survive a reset
}

// The slot is the number above bit 7 times 32 plus the low five bits; bits 5-7 drop out. 0x10B
// gives 1 * 32 + 11 = 43, and 0x7FF gives 7 * 32 + 31 = 255.
TEST(PortStateTest, RegisterSlots) {
    EXPECT_EQ(PortState::RegisterSlot(0x10B), 43);
    EXPECT_EQ(PortState::RegisterSlot(0x0B), 11);
    EXPECT_EQ(PortState::RegisterSlot(0x2B), 11);
    EXPECT_EQ(PortState::RegisterSlot(0x7FF), 255);
}

TEST(PortStateTest, RegisterFileMirrorsPinsInSlot11) {
    // Register references are checked against the port count like ports are.
    PortState state(16, true);
    const PortRef slot11(Field(0x0B, 32, 0, true));

    state.SetBit(Port(1), 2);
    EXPECT_EQ(state.GetRegisterValue(11), 1u << 8);
    state.Write(Port(0), 0x0F, 0xFF);
    // A0-A3 appear as bits 1-4 of the slot, so 0x0F adds 0x1E to the 0x100 of B2.
    EXPECT_EQ(state.GetRegisterValue(11), 0x11Eu);

    // Every mirrored pin is set, then slot 11 takes only B2.
    for (int port : {0, 1, 2, 4}) state.Write(Port(port), 0xFF, 0xFF);
    // Writing the slot drives the mirrored pins and leaves the rest of each port alone, so B0, B1
    // and B3 stay set.
    state.Write(slot11, 0x100, 0xFFFFFFFF);
    EXPECT_EQ(state.GetPortValue(0), 0xF0u);  // A0-A3 cleared
    EXPECT_EQ(state.GetPortValue(1), 0x0Fu);  // B4-B7 cleared, B2 set
    EXPECT_EQ(state.GetPortValue(2), 0xB8u);  // C0-C2 and C6 cleared
    EXPECT_EQ(state.GetPortValue(4), 0xF8u);  // E0-E2 cleared
    EXPECT_EQ(state.Read(slot11), 0x100u);

    // Port D is not mirrored.
    state.Write(Port(3), 0xFF, 0xFF);
    EXPECT_EQ(state.GetRegisterValue(11), 0x100u);

    // Without a register file register references do nothing.
    PortState plain(16, false);
    plain.Write(slot11, 0x100, 0xFFFFFFFF);
    plain.SetBit(slot11, 8);
    EXPECT_EQ(plain.Read(slot11), 0u);
    EXPECT_EQ(plain.GetPortValue(1), 0u);
}

// Assignment replaces port count and register file along with the values, both when shrinking from
// 16 ports to 2 and when growing back.
TEST(PortStateTest, AssignmentTakesTheOthersShape) {
    PortState small(2, false);
    small.Write(Port(1), 0x5A, 0xFF);
    PortState big(16, true);
    big.Write(PortRef(Field(0x0B, 8, 0, true)), 0x7, 0xFF);
    PortState copy = big;
    copy = small;
    EXPECT_EQ(copy.GetPortCount(), 2);
    EXPECT_FALSE(copy.HasRegisters());
    EXPECT_EQ(copy.GetPortValue(1), 0x5Au);
    copy = big;
    EXPECT_TRUE(copy.HasRegisters());
    EXPECT_EQ(copy.GetRegisterValue(11), 0x7u);
}

TEST(AnalogStateTest, OutOfRangeReadsZeroAndWritesNothing) {
    AnalogState state(3);
    state.SetValue(2, 1.5);
    state.SetEnabled(0, true);
    for (int i : {-1, 3, 1000}) {
        state.SetValue(i, 9.0);
        state.SetEnabled(i, true);
        EXPECT_EQ(state.GetValue(i), 0.0);
        EXPECT_FALSE(state.IsEnabled(i));
    }
    EXPECT_EQ(state.GetValue(2), 1.5);
    state.Reset();
    EXPECT_EQ(state.GetValue(2), 0.0);
    EXPECT_TRUE(state.IsEnabled(0));  // marks survive a reset
    // A negative count gives an empty state, where index 0 is already out of range.
    AnalogState none(-2);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetValue(0), 0.0);
}

}  // namespace

/*
 * Keeps the port words and optional register slots that PortRef fields address, each with a word
 * of input marks, and beside them a list of analog values with in-use flags. Accesses through a
 * PortRef pass Usable first, so an unusable reference reads as 0 or false and changes nothing.
 * Some bits of one register slot and some port pins are two copies of one state: a value change on
 * either side must be copied to the other, which Write does itself and SetBit and ClearBit do
 * through AfterBitChange.
 */
#include "targets/PortState.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kPortA = 0, kPortB = 1, kPortC = 2, kPortE = 4;

// Register slot 11 bit -> the port pin it mirrors.
struct MirrorPin {
    int slotBit;
    int port;
    int bit;
};
// Each slot bit and each pin appears once, so copying one way and then the other changes nothing.
// A duplicate would let a later row overwrite an earlier one.
constexpr MirrorPin kMirror[] = {
    {1, kPortA, 0},  {2, kPortA, 1},  {3, kPortA, 2},  {4, kPortA, 3},  {5, kPortE, 0},  {6, kPortE, 1},
    {7, kPortE, 2},  {8, kPortB, 2},  {9, kPortB, 4},  {10, kPortB, 5}, {11, kPortB, 6}, {12, kPortB, 7},
    {13, kPortC, 2}, {14, kPortC, 0}, {15, kPortC, 1}, {16, kPortC, 6},
};

// value << shift within 32 bits (a shift of 32 or more leaves nothing).
DWORD ShiftIn(DWORD value, int shift) {
    // A PortRef can carry a shift of up to 127, and C++ leaves shifts by the full width of the
    // type or more undefined.
    return shift < 32 ? static_cast<DWORD>(static_cast<std::uint64_t>(value) << shift) : 0;
}

}  // namespace

// A negative count is taken as 0, which makes every reference unusable. Without registers the two
// slot vectors stay empty.
PortState::PortState(int portCount, bool withRegisters)
    : m_values(static_cast<size_t>(std::max(portCount, 0)), 0),
      m_inputMarks(static_cast<size_t>(std::max(portCount, 0)), 0),
      m_portCount(std::max(portCount, 0)),
      m_hasRegisters(withRegisters) {
    if (withRegisters) {
        m_registerValues.assign(kRegisterSlots, 0);
        m_registerInputMarks.assign(kRegisterSlots, 0);
    }
}

// Ports and registers are cleared together, which keeps the mirrored bits equal; the input marks
// stay.
void PortState::Reset() {
    std::fill(m_values.begin(), m_values.end(), 0);
    std::fill(m_registerValues.begin(), m_registerValues.end(), 0);
}

// Checks against this object's own port count, not the shared limit in PortRef. The unchecked
// indexing in Read, Write and Word relies on it.
bool PortState::Usable(const PortRef& ref) const {
    if (!ref.IsValid(m_portCount)) return false;
    return !ref.IsRegister() || m_hasRegisters;
}

DWORD PortState::GetPortValue(int port) const {
    return port >= 0 && port < m_portCount ? m_values[port] : 0;
}

DWORD PortState::GetInputMarks(int port) const {
    return port >= 0 && port < m_portCount ? m_inputMarks[port] : 0;
}

DWORD PortState::GetRegisterValue(int slot) const {
    // Without registers the vector is empty, so that test has to come before the index.
    return m_hasRegisters && slot >= 0 && slot < kRegisterSlots ? m_registerValues[slot] : 0;
}

DWORD PortState::GetRegisterInputMarks(int slot) const {
    return m_hasRegisters && slot >= 0 && slot < kRegisterSlots ? m_registerInputMarks[slot] : 0;
}

// Writes m_values directly instead of going through Write, so the copy does not bounce back to the
// slot. Pins outside the table keep their value.
void PortState::MirrorSlotToPins() {
    const DWORD slot = m_registerValues[kMirrorSlot];
    for (const MirrorPin& pin : kMirror) {
        // A chip with three ports has no port E, so those rows are passed over.
        if (pin.port >= m_portCount) continue;
        const DWORD bit = DWORD{1} << pin.bit;
        if (slot & (DWORD{1} << pin.slotBit))
            m_values[pin.port] |= bit;
        else
            m_values[pin.port] &= ~bit;
    }
}

void PortState::MirrorPortToSlot(int port) {
    if (!m_hasRegisters) return;
    if (port != kPortA && port != kPortB && port != kPortC && port != kPortE) return;
    DWORD& slot = m_registerValues[kMirrorSlot];
    for (const MirrorPin& pin : kMirror) {
        if (pin.port != port) continue;
        const DWORD bit = DWORD{1} << pin.slotBit;
        if (m_values[port] & (DWORD{1} << pin.bit))
            slot |= bit;
        else
            slot &= ~bit;
    }
}

// For a port, value is right-aligned but mask is in port bit positions. A field of 4 bits from bit
// 4, value 5, mask 0xFF and old word 0x0F give m = 0xF0 and the new word 0x5F.
void PortState::Write(const PortRef& ref, DWORD value, DWORD mask) {
    if (!Usable(ref)) return;
    if (ref.IsRegister()) {
        const int slot = RegisterSlot(ref.GetIndex());
        // For a register, value and mask apply to the whole word; the width and shift of the
        // reference play no part.
        m_registerValues[slot] = (m_registerValues[slot] & ~mask) | (value & mask);
        if (slot == kMirrorSlot) MirrorSlotToPins();
        return;
    }
    const int port = ref.GetIndex();
    const DWORD m = mask & ShiftIn(ref.GetMask(), ref.GetShift());
    m_values[port] = (ShiftIn(value, ref.GetShift()) & m) | (m_values[port] & ~m);
    MirrorPortToSlot(port);
}

DWORD PortState::Read(const PortRef& ref) const {
    if (!Usable(ref)) return 0;
    if (ref.IsRegister()) return m_registerValues[RegisterSlot(ref.GetIndex())];
    const int shift = ref.GetShift();
    if (shift >= 32) return 0;
    // The reverse of Write: 0x5F read through a 4-bit field from bit 4 gives 5.
    return (m_values[ref.GetIndex()] & ShiftIn(ref.GetMask(), shift)) >> shift;
}

// Bit n counts from the field's first bit: shift 4 and n = 1 give bit 5. Only the 32 bits of the
// word limit it, not the field's width, so a larger n reaches the bits beyond the field.
bool PortState::LocateBit(const PortRef& ref, int n, int& bit) const {
    if (!Usable(ref)) return false;
    // Added in 64 bits so that a very large n cannot overflow.
    const std::int64_t position = static_cast<std::int64_t>(ref.GetShift()) + n;
    if (position < 0 || position >= 32) return false;
    bit = static_cast<int>(position);
    return true;
}

// Does no checks of its own: call LocateBit first, and AfterBitChange once a value word has been
// changed.
DWORD& PortState::Word(const PortRef& ref, bool marks) {
    if (ref.IsRegister()) {
        const int slot = RegisterSlot(ref.GetIndex());
        return marks ? m_registerInputMarks[slot] : m_registerValues[slot];
    }
    return marks ? m_inputMarks[ref.GetIndex()] : m_values[ref.GetIndex()];
}

// Must run after the change, since it copies the word as it now stands.
void PortState::AfterBitChange(const PortRef& ref) {
    if (!ref.IsRegister())
        MirrorPortToSlot(ref.GetIndex());
    else if (RegisterSlot(ref.GetIndex()) == kMirrorSlot)
        MirrorSlotToPins();
}

void PortState::SetBit(const PortRef& ref, int n) {
    int bit = 0;
    if (!LocateBit(ref, n, bit)) return;
    Word(ref, false) |= DWORD{1} << bit;
    AfterBitChange(ref);
}

void PortState::ClearBit(const PortRef& ref, int n) {
    int bit = 0;
    if (!LocateBit(ref, n, bit)) return;
    Word(ref, false) &= ~(DWORD{1} << bit);
    AfterBitChange(ref);
}

bool PortState::TestBit(const PortRef& ref, int n) const {
    int bit = 0;
    if (!LocateBit(ref, n, bit)) return false;
    // Picks the word here because Word is not const.
    const DWORD word = ref.IsRegister() ? m_registerValues[RegisterSlot(ref.GetIndex())] : m_values[ref.GetIndex()];
    return (word & (DWORD{1} << bit)) != 0;
}

void PortState::MarkInputBit(const PortRef& ref, int n) {
    int bit = 0;
    // Marks are not mirrored, so no AfterBitChange follows.
    if (LocateBit(ref, n, bit)) Word(ref, true) |= DWORD{1} << bit;
}

// --- AnalogState -------------------------------------------------------------------------

AnalogState::AnalogState(int count)
    : m_values(static_cast<size_t>(std::max(count, 0)), 0.0),
      m_inUse(static_cast<size_t>(std::max(count, 0)), 0),
      m_count(std::max(count, 0)) {}

// The in-use flags survive a reset.
void AnalogState::Reset() {
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

double AnalogState::GetValue(int i) const {
    return InRange(i) ? m_values[i] : 0.0;
}

void AnalogState::SetValue(int i, double v) {
    // The value is stored whether or not the entry is in use; a bad index is ignored.
    if (InRange(i)) m_values[i] = v;
}

bool AnalogState::IsEnabled(int i) const {
    return InRange(i) && m_inUse[i] != 0;
}

void AnalogState::SetEnabled(int i, bool on) {
    if (InRange(i)) m_inUse[i] = on ? 1 : 0;
}

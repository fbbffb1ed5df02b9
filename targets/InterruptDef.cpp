/*
 * Moves an interrupt's pin masks between the bit order of the registers and the order of the pins.
 * MapMasksToPinOrder and RemapMasks are opposites that overwrite the masks in place, so they must
 * be called alternately; GatherPinBits converts a caller's selection and leaves the definition
 * alone.
 */
#include "targets/InterruptDef.h"

namespace {

constexpr std::int64_t kMaskBits = 8 * kInterruptMaskSize;

bool GetBit(const InterruptPinBits& bits, std::int64_t n) {
    return (bits[static_cast<size_t>(n / 8)] >> (n % 8)) & 1;
}

// Bit n takes value (a later entry for the same bit wins).
void PutBit(InterruptPinBits& bits, std::int64_t n, bool value) {
    BYTE& byte = bits[static_cast<size_t>(n / 8)];
    const BYTE bit = static_cast<BYTE>(1u << (n % 8));
    byte = value ? static_cast<BYTE>(byte | bit) : static_cast<BYTE>(byte & ~bit);
}

bool Holds(std::int64_t n) {
    return n >= 0 && n < kMaskBits;
}

}  // namespace

// With mapBit 0 standing for bit 3 of port 1, mask bit 0 moves to bit 11. The results are built in
// separate arrays because source and target positions overlap, and bits without an entry end up 0.
void InterruptDef::MapMasksToPinOrder() {
    if (pinMap.empty()) return;
    InterruptPinBits rising{}, falling{};
    for (const PinMapEntry& entry : pinMap) {
        const std::int64_t pin = entry.PinOrder();
        // An entry without a port has pin order 32760 or more, far outside the 256 bits, and is
        // skipped before it can index the arrays.
        if (!Holds(entry.mapBit) || !Holds(pin)) continue;
        PutBit(rising, pin, GetBit(risingMask, entry.mapBit));
        PutBit(falling, pin, GetBit(fallingMask, entry.mapBit));
    }
    risingMask = rising;
    fallingMask = falling;
}

void InterruptDef::RemapMasks() {
    if (pinMap.empty()) return;
    InterruptPinBits rising{}, falling{};
    for (const PinMapEntry& entry : pinMap) {
        const std::int64_t pin = entry.PinOrder();
        if (!Holds(entry.mapBit) || !Holds(pin)) continue;
        PutBit(rising, entry.mapBit, GetBit(risingMask, pin));
        PutBit(falling, entry.mapBit, GetBit(fallingMask, pin));
    }
    risingMask = rising;
    fallingMask = falling;
}

void InterruptDef::GatherPinBits(const InterruptPinBits& pinBits, InterruptPinBits& out) const {
    if (pinMap.empty()) return;
    // pinBits and out must be different arrays, because out is cleared before pinBits is read.
    out.fill(0);
    for (const PinMapEntry& entry : pinMap) {
        const std::int64_t pin = entry.PinOrder();
        if (Holds(entry.mapBit) && Holds(pin)) PutBit(out, entry.mapBit, GetBit(pinBits, pin));
    }
}

void InterruptSettings::Reset() {
    isCustom = 0;
    optionValues.fill(0);
    isTimer = false;
    edgeMode = 3;
    prescale = -1;
    postscale = -1;
    rollover = -1;
    reserved = 0;
    risingPins.fill(0xFF);
    fallingPins.fill(0xFF);
}

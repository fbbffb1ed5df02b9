#pragma once
// One interrupt source of a chip definition, and the choice an interrupt icon makes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "targets/PortRef.h"

// Bytes of each pin mask and pin selection: one bit per pin, 256 pins.
constexpr int kInterruptMaskSize = 32;
using InterruptPinBits = std::array<BYTE, kInterruptMaskSize>;

class InterruptDef {
public:
    static constexpr int kMaxOptionGroups = 4;
    static constexpr int kMaxOptionEntries = 64;
    static constexpr int kMaxPinMapEntries = 8 * kInterruptMaskSize;

    // Group names are "Opt%d"; the group that RolloverOpt names uses it as the format of
    // its number. Entries hold a label and the C text chosen by that label; slots from
    // count on are empty.
    struct OptionGroup {
        std::wstring name;
        std::int32_t count = 0;
        std::array<std::wstring, kMaxOptionEntries> labels;
        std::array<std::wstring, kMaxOptionEntries> values;
    };

    // A pin that a bit of the register masks stands for (bit number mapBit in map order).
    struct PinMapEntry {
        PortRef port;  // explicit, width 8, shift 0
        std::int32_t bit = 0;
        std::int32_t mapBit = 0;
        // Port number x 8 + bit: the pin's position in pin order.
        std::int64_t PinOrder() const { return static_cast<std::int64_t>(port.GetIndex()) * 8 + bit; }
    };

    // Both masks from pin order back into map order; nothing without a pin map.
    void RemapMasks();
    // out := pinBits (pin order) gathered into map order; out untouched without a pin map.
    void GatherPinBits(const InterruptPinBits& pinBits, InterruptPinBits& out) const;
    // Both masks from map order (as in the file) into pin order; nothing without a pin map.
    void MapMasksToPinOrder();

    std::int32_t GetPinMapCount() const { return static_cast<std::int32_t>(pinMap.size()); }

    std::wstring section;  // the section name: the key the icons look the interrupt up by
    std::wstring Name;
    std::int32_t MaxTimerOverflow = 0;
    std::wstring HandlerCode;
    std::wstring EnableCode;
    std::wstring DisableCode;
    std::int32_t OptCnt = 0;
    // The group (1 to 4, 0 none) that plays each role.
    std::int32_t EdgeOpt = 0;
    std::int32_t PrescaleOpt = 0;
    std::int32_t BitCountOpt = 0;
    std::int32_t PostScaleOpt = 0;
    std::int32_t RolloverOpt = 0;
    std::array<OptionGroup, kMaxOptionGroups> options;
    std::vector<PinMapEntry> pinMap;
    InterruptPinBits risingMask{};   // pin order once loaded
    InterruptPinBits fallingMask{};  // pin order once loaded
    // Bit 3: pins are chosen; bits 0, 1, 2: rising, falling, both may be chosen.
    std::int32_t ConfOpt = 0;
    std::int32_t ExtTmrRange = 0;
};

// What an interrupt icon chose: the source and its options, the timing values its dialog
// derives and the pins of a pin-change source (bit b of byte p: bit b of port p).
class InterruptSettings {
public:
    InterruptSettings() { Reset(); }
    // Numbers and pin sets to their starting values (every pin selected); texts kept.
    void Reset();

    std::int32_t isCustom = 0;
    std::wstring handlerMacro;
    std::wstring customName;
    std::wstring customText1;
    std::wstring customText2;
    std::wstring customFlagRegister;
    std::wstring customFlagBit;
    std::wstring customText3;
    std::wstring customHandlerCode;
    std::wstring customEnableCode;
    std::wstring customDisableCode;
    std::wstring sourceName;  // the InterruptDef section
    std::array<std::int32_t, 4> optionValues{};
    bool isTimer = false;
    std::int32_t edgeMode = 3;  // 1 rising, 2 falling, 3 both
    std::int32_t prescale = -1;
    std::int32_t postscale = -1;
    std::int32_t rollover = -1;
    std::int32_t reserved = 0;  // the counter width the interrupt dialog derives
    InterruptPinBits risingPins{};
    InterruptPinBits fallingPins{};
};

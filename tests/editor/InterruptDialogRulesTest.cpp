// The port and interrupt dialogs' rules that need no window: bit lists with gaps, the stored
// bits, the option rows, the timing an interrupt icon derives and the rate against clock,
// prescaler and rollover, the pin masks of the shipped chips' pin-change interrupts, the pin
// picker's edge states and the legend's colours.
#include <gtest/gtest.h>

#include "editor/InterruptDialogRules.h"
#include "platform/sys/Sys.h"
#include "targets/BVPICDevice.h"

using namespace icondlg;

namespace {

InterruptDef::OptionGroup Group(const wchar_t* name, std::vector<std::wstring> labels) {
    InterruptDef::OptionGroup g;
    g.name = name;
    g.count = static_cast<int>(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) g.labels[i] = labels[i];
    return g;
}

// A timer with all four kinds of group: prescaler, counter width, postscaler, rollover.
InterruptDef FullTimer() {
    InterruptDef def;
    def.section = L"TMRX";
    def.Name = L"Timer X";
    def.MaxTimerOverflow = 256;
    def.OptCnt = 4;
    def.PrescaleOpt = 1;
    def.BitCountOpt = 2;
    def.PostScaleOpt = 3;
    def.RolloverOpt = 4;
    def.options[0] = Group(L"Prescaler", {L"1:1", L"1:8", L"", L"1:64"});
    def.options[1] = Group(L"Width", {L"8-bit", L"16-bit", L"free"});
    def.options[2] = Group(L"Postscaler", {L"1:1", L"1:4"});
    def.options[3] = Group(L"Rollover", {L"100", L"200"});
    return def;
}

}  // namespace

TEST(PortDialogRules, BitItemsKeepGapsSoThatAnItemsIndexIsItsBit) {
    const std::vector<std::wstring> want{L"0", L"1", L"2", L"", L"", L"5"};
    EXPECT_EQ(BitChoiceItems(0x27), want);
    EXPECT_TRUE(BitChoiceItems(0).empty());
    EXPECT_EQ(BitChoiceItems(0x80000000u).size(), 32u);
    EXPECT_EQ(BitChoiceItems(0x80000000u).back(), L"31");

    struct Case {
        DWORD existing;
        bool single;
        DWORD bits;
        int item;
    } cases[] = {
        {0xFF, true, 0x08, 3},   // stored bit 3 opens on item 3
        {0x07, true, 0x08, 0},   // a port without bit 3: item 0
        {0x27, true, 0x10, 0},   // bit 4 is a gap
        {0xFF, false, 0x08, 0},  // not single-bit
        {0xFF, true, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(InitialBitItem(c.existing, c.single, c.bits), c.item) << c.bits;
}

TEST(PortDialogRules, StoredBitsAndTheChecksOfOk) {
    // Mask mode keeps only the bits the port has, whatever cells are ticked.
    EXPECT_EQ(StoredPortBits(false, -1, true, 0xFF, 0x7F), 0x7Fu);
    EXPECT_EQ(StoredPortBits(false, -1, true, 0x81, 0x27), 0x01u);
    // Single bit: exactly one bit.
    EXPECT_EQ(StoredPortBits(true, 5, true, 0xFF, 0x27), 0x20u);
    // Whole port without the mask: 0.
    EXPECT_EQ(StoredPortBits(false, 3, false, 0xFF, 0xFF), 0u);

    EXPECT_EQ(PortSelectionProblem(0x27, true, 3), 604);  // a gap
    EXPECT_EQ(PortSelectionProblem(0x27, true, -1), 604);
    EXPECT_EQ(PortSelectionProblem(0x27, true, 5), 0);
    EXPECT_EQ(PortSelectionProblem(0x27, false, -1), 0);
    EXPECT_EQ(PortSelectionProblem(0, false, 0), 376);
    EXPECT_EQ(PortSelectionProblem(0, true, 0), 376);
}

TEST(InterruptRules, RatiosAndWidthsAreReadLikeTheCLibrary) {
    EXPECT_EQ(RatioAfterColon(L"1:8", -1), 8);
    EXPECT_EQ(RatioAfterColon(L"1:1024 (slow)", -1), 1024);
    EXPECT_EQ(RatioAfterColon(L"none", -1), -1);
    EXPECT_EQ(RatioAfterColon(L":8", 1), 1);  // ":" must not be first
    EXPECT_EQ(RatioAfterColon(L"1:", 1), 0);
    EXPECT_EQ(CountBeforeDash(L"8-bit", -1), 8);
    EXPECT_EQ(CountBeforeDash(L"-8", -1), -1);
    EXPECT_EQ(CountBeforeDash(L"free", -1), -1);
    EXPECT_EQ(LeadingInt(L"  42abc"), 42);
    EXPECT_EQ(LeadingInt(L"-7"), -7);
    EXPECT_EQ(LeadingInt(L"x"), 0);
    EXPECT_EQ(LeadingInt(L"99999999999"), 0x7FFFFFFF);
}

TEST(InterruptRules, RowItemsSkipEmptyChoicesBothWays) {
    const RowItems items = OptionRowItems(FullTimer().options[0]);
    EXPECT_EQ(items.texts, (std::vector<std::wstring>{L"1:1", L"1:8", L"1:64"}));
    EXPECT_EQ(items.ItemOfChoice(3, 4), 2);
    EXPECT_EQ(items.ChoiceOfItem(2), 3);
    EXPECT_EQ(items.ItemOfChoice(9, 4), 0);    // past the group: the first item
    EXPECT_EQ(items.ItemOfChoice(-1, 4), -1);  // disabled row: nothing
    EXPECT_EQ(items.ChoiceOfItem(-1), 0);      // no selection stores 0
}

TEST(InterruptRules, RolloverCountsAreClampedToTheMaximum) {
    EXPECT_EQ(ClampRollover(0, 256), 256u);
    EXPECT_EQ(ClampRollover(257, 256), 256u);
    EXPECT_EQ(ClampRollover(-5, 256), 256u);  // unsigned: too large
    EXPECT_EQ(ClampRollover(256, 256), 256u);
    EXPECT_EQ(ClampRollover(100, 256), 100u);
}

TEST(InterruptRules, ComputeTimingFromTheSelections) {
    InterruptDef def = FullTimer();
    InterruptSettings s;
    s.optionValues = {1, 0, 1, 200};
    ComputeTiming(def, s);
    EXPECT_EQ(s.sourceName, L"TMRX");
    EXPECT_TRUE(s.isTimer);
    EXPECT_EQ(s.prescale, 8);
    EXPECT_EQ(s.reserved, 8);
    EXPECT_EQ(s.postscale, 4);
    EXPECT_EQ(s.rollover, 200);
    EXPECT_EQ(s.edgeMode, 3);

    // A chosen text without ":" leaves -1 while the flag stays set; no width group: -1.
    s.optionValues = {2, 2, 0, 0};
    ComputeTiming(def, s);
    EXPECT_TRUE(s.isTimer);
    EXPECT_EQ(s.prescale, -1);
    EXPECT_EQ(s.reserved, -1);

    // An edge interrupt: edge = selection + 1, no timing.
    InterruptDef edge;
    edge.section = L"INT0";
    edge.OptCnt = 1;
    edge.EdgeOpt = 1;
    edge.options[0] = Group(L"Edge", {L"Rising", L"Falling", L"Any"});
    s.optionValues = {1, 0, 0, 0};
    ComputeTiming(edge, s);
    EXPECT_FALSE(s.isTimer);
    EXPECT_EQ(s.edgeMode, 2);
    EXPECT_EQ(s.prescale, -1);
    EXPECT_EQ(s.rollover, -1);
}

TEST(InterruptRules, TheRateFollowsClockPrescalerWidthAndRollover) {
    BVPICDevice chip;
    ASSERT_EQ(chip.Load(L"ATMEGA328P"), 0);
    const InterruptDef def = FullTimer();
    struct Case {
        std::vector<std::wstring> rows;
        double rate;
    } cases[] = {
        // 8-bit width: / 256 whatever the count.
        {{L"1:8", L"8-bit", L"1:1", L"100"}, 16e6 / 8 / 256},
        // No width: / count.
        {{L"1:8", L"free", L"1:4", L"100"}, 16e6 / 8 / 4 / 100},
        // A count out of range: the maximum.
        {{L"1:1", L"free", L"1:1", L"1000"}, 16e6 / 256},
        {{L"1:1", L"free", L"1:1", L"0"}, 16e6 / 256},
    };
    for (const Case& c : cases) {
        const RateInputs in = ReadRateInputs(def, c.rows);
        EXPECT_DOUBLE_EQ(chip.GetTimerRate(16e6, in.prescaler, in.counterBits, in.postscaler, in.count), c.rate)
            << c.rows[0] << " " << c.rows[1] << " " << c.rows[3];
    }
    // The shipped TMR0 at 16 MHz with 1:64: 976.5625 Hz.
    const InterruptDef tmr0 = chip.GetInterrupt(chip.FindInterrupt(L"TMR0"));
    const RateInputs in = ReadRateInputs(tmr0, {L"1:64"});
    EXPECT_EQ(in.count, 256);
    EXPECT_EQ(RateText(chip.GetTimerRate(16e6, in.prescaler, in.counterBits, in.postscaler, in.count), L"Hz"),
              L"976.562 Hz");
    // A ratio of 0 reaches no rate.
    const RateInputs zero = ReadRateInputs(tmr0, {L"1:0"});
    EXPECT_EQ(RateText(chip.GetTimerRate(16e6, zero.prescaler, zero.counterBits, zero.postscaler, zero.count), L"Hz"),
              L"- Hz");
    EXPECT_EQ(ClockText(16000000, L"Hz"), L"16000000 Hz");
}

TEST(InterruptRules, PinMasksOfTheShippedPinChangeInterrupts) {
    BVPICDevice chip;
    ASSERT_EQ(chip.Load(L"ATMEGA328P"), 0);
    InterruptSettings s;  // every pin chosen after a reset
    const InterruptDef portc = chip.GetInterrupt(chip.FindInterrupt(L"PORTC"));
    ASSERT_TRUE(IsPinSelection(portc));
    PinMaskTexts texts = MakePinMaskTexts(portc, s, chip.GetPortCount());
    // Map bits 8..14 are C0..C6: byte 1 of the register image.
    EXPECT_EQ(texts.rising, L"0x00 0x7f 0x00 0x00");
    EXPECT_EQ(texts.falling, L"0x00 0x7f 0x00 0x00");
    // C3 rising only.
    SetPinEdgeState(s, 2, 3, 1);
    texts = MakePinMaskTexts(portc, s, chip.GetPortCount());
    EXPECT_EQ(texts.rising, L"0x00 0x7f 0x00 0x00");
    EXPECT_EQ(texts.falling, L"0x00 0x77 0x00 0x00");

    // An interrupt that is not pin-change leaves every pin unchoosable.
    const InterruptDef tmr0 = chip.GetInterrupt(chip.FindInterrupt(L"TMR0"));
    EXPECT_FALSE(IsPinSelection(tmr0));
    EXPECT_EQ(PickerPinState(tmr0, s, 1, 0, false), 1);
}

TEST(PinPicker, ClicksCycleThroughTheStatesTheFlagsAllow) {
    struct Case {
        std::int32_t conf;
        int step;
        std::vector<int> states;  // from 0, click after click
    } cases[] = {
        {8 | 1, +1, {1, 0, 1}},     // rising only
        {8 | 1, -1, {1, 0, 1}},     // the same in reverse
        {8 | 7, +1, {1, 2, 3, 0}},  // all: back to none after four
        {8 | 7, -1, {3, 2, 1, 0}},  // reverse
        {8 | 4, +1, {3, 0, 3}},     // both only (the shipped pin-change interrupts)
        {8 | 2, +1, {2, 0}},        // falling only
        {8, +1, {0, 0}},            // none allowed: stays none
    };
    for (const Case& c : cases) {
        int state = 0;
        for (int want : c.states) {
            state = NextEdgeState(state, c.step, c.conf);
            EXPECT_EQ(state, want) << "conf " << c.conf << " step " << c.step;
        }
    }
}

TEST(PinPicker, PinStatesFromBothSetsAndTheCapabilityMasks) {
    InterruptDef def;
    def.ConfOpt = 8 | 7;
    def.risingMask[1] = 0x0F;
    def.fallingMask[1] = 0x30;
    InterruptSettings s;  // all ones: both edges
    EXPECT_EQ(PickerPinState(def, s, 1, 0, false), 5);
    EXPECT_EQ(PickerPinState(def, s, 1, 5, false), 5);
    EXPECT_EQ(PickerPinState(def, s, 1, 7, false), 1);  // in neither mask
    EXPECT_EQ(PickerPinState(def, s, 1, 0, true), 1);   // a register reference
    EXPECT_EQ(PickerPinState(def, s, 0, 0, false), 1);
    SetPinEdgeState(s, 1, 0, 1);
    EXPECT_EQ(PickerPinState(def, s, 1, 0, false), 3);
    EXPECT_EQ(s.fallingPins[1], 0xFE);
    EXPECT_EQ(s.risingPins[1], 0xFF);
    SetPinEdgeState(s, 1, 0, 2);
    EXPECT_EQ(PickerPinState(def, s, 1, 0, false), 4);
    SetPinEdgeState(s, 1, 0, 0);
    EXPECT_EQ(PickerPinState(def, s, 1, 0, false), 0);
    EXPECT_EQ(PinEdgeState(s, 1, 1), 3);
    def.ConfOpt = 7;  // not pin-selection
    EXPECT_EQ(PickerPinState(def, s, 1, 1, false), 1);
}

TEST(PinPicker, LegendColourArithmetic) {
    // Each channel's lowest bit cleared, then (c + 254) / 2 and (c + 48) / 2.
    EXPECT_EQ(LightenColour(RGB(255, 0, 0)), RGB(254, 127, 127));
    EXPECT_EQ(DarkenColour(RGB(255, 0, 0)), RGB(151, 24, 24));
    EXPECT_EQ(LightenColour(RGB(80, 80, 80)), RGB(167, 167, 167));
    EXPECT_EQ(DarkenColour(RGB(80, 80, 80)), RGB(64, 64, 64));
    EXPECT_EQ(LightenColour(RGB(128, 255, 81)), RGB(191, 254, 167));
    EXPECT_EQ(DarkenColour(RGB(128, 255, 81)), RGB(88, 151, 64));
    EXPECT_EQ(LegendColour(0), RGB(255, 0, 0));
    EXPECT_EQ(LegendColour(1), RGB(80, 80, 80));
    EXPECT_EQ(LegendColour(2), RGB(128, 255, 80));
    EXPECT_EQ(SunkenSwatch(1), 0);
    EXPECT_EQ(SunkenSwatch(3), 2);
    EXPECT_EQ(SunkenSwatch(0), -1);
    EXPECT_EQ(SunkenSwatch(-1), -1);
}

TEST(InterruptRules, CustomInterruptsNeedTheirTexts) {
    EXPECT_TRUE(CustomInterruptComplete(true, L"T", L"en", L"", L"h"));
    EXPECT_FALSE(CustomInterruptComplete(true, L"", L"en", L"", L"h"));
    EXPECT_FALSE(CustomInterruptComplete(true, L"T", L"", L"dis", L"h"));
    EXPECT_FALSE(CustomInterruptComplete(true, L"T", L"en", L"dis", L""));
    EXPECT_TRUE(CustomInterruptComplete(false, L"T", L"", L"dis", L""));
    EXPECT_FALSE(CustomInterruptComplete(false, L"T", L"en", L"", L"h"));
    EXPECT_TRUE(CustomInterruptComplete(true, L"T", std::wstring(100 * 1024, L'x'), L"", L"h"));
}

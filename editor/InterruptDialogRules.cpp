/*
 * Works out what the port, interrupt and pin dialogs show and what they store, without a window.
 * ComputeTiming and ReadRateInputs read ratios and bit counts with the same small parsers, the
 * first from option labels picked by the stored selections, the second from the texts now in the
 * rows. The definition numbers its option groups from 1, and a number outside the valid range
 * means there is no such option. A pin's edge choice is a two-bit state spread over the rising and
 * falling arrays of the settings, which the picker functions read, change and step through.
 */
#include "editor/InterruptDialogRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "support/BitAndCLiteral.h"

namespace icondlg {

// --- Input and output dialogs --------------------------------------------------------------

std::vector<std::wstring> BitChoiceItems(DWORD existingBits) {
    std::vector<std::wstring> items;
    // Bit 31 is masked off because the helper takes a signed value; the next line puts it back as
    // the top.
    const int highest = HighestSetBit(static_cast<std::int32_t>(existingBits & 0x7FFFFFFF));
    const int top = (existingBits & 0x80000000u) ? 31 : highest;
    // Missing bits get an empty text instead of being left out, so an item's index is its bit
    // number: bits 0x5 give "0", "" and "2".
    for (int i = 0; i <= top; ++i) items.push_back((existingBits >> i) & 1 ? std::to_wstring(i) : std::wstring());
    return items;
}

int InitialBitItem(DWORD existingBits, bool singleBit, DWORD bits) {
    if (!singleBit) return 0;
    const int bit = LowestSetBit(static_cast<std::int32_t>(bits));
    // The sign test must precede the shift. A stored bit the port does not have falls back to item
    // 0.
    if (bit < 0 || !((existingBits >> bit) & 1)) return 0;
    return bit;
}

DWORD StoredPortBits(bool singleBit, int chosenItem, bool maskMode, DWORD tickedCells, DWORD existingBits) {
    if (singleBit) return chosenItem >= 0 ? BitMask(static_cast<unsigned>(chosenItem)) : 0;
    // Ticks on bits the port lacks are dropped: 0xF0 ticked with 0x3F existing stores 0x30.
    if (maskMode) return tickedCells & existingBits;
    return 0;
}

int PortSelectionProblem(DWORD existingBits, bool singleBit, int chosenItem) {
    if (existingBits == 0) return 376;
    // An item inside the list can still be an empty gap from BitChoiceItems, so the bit itself is
    // tested, after the range check that keeps the shift valid.
    if (singleBit && (chosenItem < 0 || chosenItem > 31 || !((existingBits >> chosenItem) & 1))) return 604;
    return 0;
}

// --- Interrupt option rows -----------------------------------------------------------------

int LeadingInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Stays at 2147483648 however many digits follow, so the long long cannot overflow.
        // Negated, that is the smallest int; a positive value is brought down to 2147483647 below.
        if (value > 0x7FFFFFFF) value = 0x80000000LL;  // saturates like the library
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<int>(value);
}

int RatioAfterColon(const std::wstring& text, int fallback) {
    const size_t p = text.find(L':');
    // "1:8" gives 8. The fallback covers a text without a colon or starting with one, while "1:"
    // gives 0.
    if (p == std::wstring::npos || p == 0) return fallback;
    return LeadingInt(text.substr(p + 1));
}

int CountBeforeDash(const std::wstring& text, int fallback) {
    const size_t p = text.find(L'-');
    // "8-bit" gives 8; a leading dash counts as no number and gives the fallback.
    if (p == std::wstring::npos || p == 0) return fallback;
    return LeadingInt(text.substr(0, p));
}

int RowItems::ItemOfChoice(int choice, int choiceCount) const {
    if (choice < 0) return -1;
    // With choices {0, 2}, choice 2 is item 1, while the hidden choice 1 and any choice past the
    // count show item 0. A negative choice stays unselected.
    if (choice >= choiceCount) return texts.empty() ? -1 : 0;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == choice) return static_cast<int>(i);
    return texts.empty() ? -1 : 0;
}

int RowItems::ChoiceOfItem(int item) const {
    // Not an exact inverse of ItemOfChoice: an unselected row, item -1, comes back as choice 0.
    return item >= 0 && item < static_cast<int>(choices.size()) ? choices[item] : 0;
}

RowItems OptionRowItems(const InterruptDef::OptionGroup& group) {
    RowItems items;
    const int count = std::min<int>(group.count, InterruptDef::kMaxOptionEntries);
    for (int i = 0; i < count; ++i) {
        // Empty labels get no row, so choices keeps the original index for each item shown.
        if (group.labels[i].empty()) continue;
        items.texts.push_back(group.labels[i]);
        items.choices.push_back(i);
    }
    return items;
}

std::uint32_t ClampRollover(std::int64_t count, std::int32_t maxOverflow) {
    const auto value = static_cast<std::uint32_t>(count);
    const auto max = static_cast<std::uint32_t>(maxOverflow);
    // Zero and anything above the limit become the limit. A typed -1 does too, since the cast
    // makes it 4294967295.
    return value == 0 || value > max ? max : value;
}

std::wstring ChosenOptionText(const InterruptDef& def, int group, int selection) {
    // The group counts from 1 and the selection from 0. Out of range gives an empty text, for
    // which the ratio and count parsers return their fallback.
    if (group < 1 || group > InterruptDef::kMaxOptionGroups) return {};
    if (selection < 0 || selection >= InterruptDef::kMaxOptionEntries) return {};
    return def.options[group - 1].labels[selection];
}

namespace {
int SelectionOf(const InterruptSettings& settings, int group) {
    return group >= 1 && group <= 4 ? settings.optionValues[group - 1] : -1;
}
bool IsGroup(int group) {
    return group >= 1 && group <= InterruptDef::kMaxOptionGroups;
}
}  // namespace

void ComputeTiming(const InterruptDef& def, InterruptSettings& settings) {
    bool timing = false;
    // These values are stored when the definition has no such option: edge mode 3, and -1 for the
    // others.
    int edge = 3, prescaler = -1, postscaler = -1, rollover = -1, bits = -1;
    // Selections 0, 1 and 2 become edge modes 1, 2 and 3.
    if (IsGroup(def.EdgeOpt)) edge = SelectionOf(settings, def.EdgeOpt) + 1;
    if (IsGroup(def.PrescaleOpt)) {
        timing = true;
        prescaler = RatioAfterColon(ChosenOptionText(def, def.PrescaleOpt, SelectionOf(settings, def.PrescaleOpt)), -1);
    }
    if (IsGroup(def.BitCountOpt))
        bits = CountBeforeDash(ChosenOptionText(def, def.BitCountOpt, SelectionOf(settings, def.BitCountOpt)), -1);
    if (IsGroup(def.PostScaleOpt)) {
        timing = true;
        postscaler =
            RatioAfterColon(ChosenOptionText(def, def.PostScaleOpt, SelectionOf(settings, def.PostScaleOpt)), -1);
    }
    if (IsGroup(def.RolloverOpt)) {
        timing = true;
        // Unlike the scalers, this keeps the selection as it is, with no label parsed. Prescale,
        // postscale and rollover options mark a timer; edge and bit count options do not.
        rollover = SelectionOf(settings, def.RolloverOpt);
    }
    settings.sourceName = def.section;
    settings.isTimer = timing;
    settings.edgeMode = edge;
    settings.prescale = prescaler;
    settings.postscale = postscaler;
    settings.rollover = rollover;
    settings.reserved = bits;
}

RateInputs ReadRateInputs(const InterruptDef& def, const std::vector<std::wstring>& rowTexts) {
    auto textOf = [&](int group) {
        // A row that is absent reads as empty, so a ratio falls back to 1 and leaves the rate
        // unscaled.
        return IsGroup(group) && group <= static_cast<int>(rowTexts.size()) ? rowTexts[group - 1] : std::wstring();
    };
    RateInputs in;
    if (IsGroup(def.PrescaleOpt)) in.prescaler = RatioAfterColon(textOf(def.PrescaleOpt), 1);
    if (IsGroup(def.BitCountOpt)) in.counterBits = CountBeforeDash(textOf(def.BitCountOpt), -1);
    if (IsGroup(def.PostScaleOpt)) in.postscaler = RatioAfterColon(textOf(def.PostScaleOpt), 1);
    // Without a rollover option the 0 is turned into MaxTimerOverflow by ClampRollover.
    const std::int64_t typed = IsGroup(def.RolloverOpt) ? LeadingInt(textOf(def.RolloverOpt)) : 0;
    in.count = static_cast<int>(ClampRollover(typed, def.MaxTimerOverflow));
    return in;
}

bool HasRate(const InterruptDef& def) {
    return IsGroup(def.PrescaleOpt) || IsGroup(def.PostScaleOpt);
}

std::wstring RateText(double rate, const std::wstring& unit) {
    if (!std::isfinite(rate) || rate < 0) return L"- " + unit;
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.3f ", rate);
    return buffer + unit;
}

std::wstring ClockText(std::uint32_t clock, const std::wstring& unit) {
    return std::to_wstring(static_cast<std::int32_t>(clock)) + L" " + unit;
}

PinMaskTexts MakePinMaskTexts(const InterruptDef& def, const InterruptSettings& settings, int portCount) {
    // The masks are remapped in a copy because def is const, and the pin bits are gathered through
    // the unmapped def.
    InterruptDef copy = def;
    copy.RemapMasks();
    InterruptPinBits rising = settings.risingPins, falling = settings.fallingPins;
    def.GatherPinBits(settings.risingPins, rising);
    def.GatherPinBits(settings.fallingPins, falling);
    PinMaskTexts texts;
    for (int p = 0; p < portCount && p < kInterruptMaskSize; ++p) {
        wchar_t buffer[16];
        if (p > 0) {
            texts.falling += L' ';
            texts.rising += L' ';
        }
        // A mask of 0x0F with pin bits 0x3C prints "0x0c"; ports are separated by one space.
        std::swprintf(buffer, 16, L"0x%.2x", copy.fallingMask[p] & falling[p]);
        texts.falling += buffer;
        std::swprintf(buffer, 16, L"0x%.2x", copy.risingMask[p] & rising[p]);
        texts.rising += buffer;
    }
    return texts;
}

// --- Pin picker ----------------------------------------------------------------------------

namespace {
bool InRange(int port, int bit) {
    return port >= 0 && port < kInterruptMaskSize && bit >= 0 && bit < 8;
}
}  // namespace

bool PinCanBeChosen(const InterruptDef& def, int port, int bit) {
    if (!InRange(port, bit)) return false;
    return (((def.risingMask[port] | def.fallingMask[port]) >> bit) & 1) != 0;
}

int PinEdgeState(const InterruptSettings& settings, int port, int bit) {
    if (!InRange(port, bit)) return 0;
    // Bit 0 is rising and bit 1 falling, so 3 means both edges.
    return ((settings.risingPins[port] >> bit) & 1) | (((settings.fallingPins[port] >> bit) & 1) << 1);
}

void SetPinEdgeState(InterruptSettings& settings, int port, int bit, int state) {
    if (!InRange(port, bit)) return;
    const BYTE mask = static_cast<BYTE>(1 << bit);
    // Clearing the bit first lets state 0 remove an edge, and the port's other seven pins stay as
    // they were.
    settings.risingPins[port] = static_cast<BYTE>((settings.risingPins[port] & ~mask) | ((state & 1) ? mask : 0));
    settings.fallingPins[port] = static_cast<BYTE>((settings.fallingPins[port] & ~mask) | ((state & 2) ? mask : 0));
}

int NextEdgeState(int state, int step, std::int32_t confOpt) {
    int next = (state + step) & 3;
    while (next != 0 && !((confOpt >> (next - 1)) & 1)) next = (next + step) & 3;
    return next;
}

int PickerPinState(const InterruptDef& def, const InterruptSettings& settings, int port, int bit, bool isRegister) {
    // 1 marks a pin that cannot be chosen; the edge states 0 to 3 map to 0, 3, 4 and 5 below.
    if (!IsPinSelection(def) || isRegister || !PinCanBeChosen(def, port, bit)) return 1;
    switch (PinEdgeState(settings, port, bit)) {
        case 3:
            return 5;
        case 2:
            return 4;
        case 1:
            return 3;
        default:
            return 0;
    }
}

namespace {
BYTE Blend(BYTE channel, int towards) {
    // Clearing the low bit keeps the sum even for the even targets used here, and the largest
    // result is 254, which fits a byte.
    return static_cast<BYTE>(((channel & 0xFE) + towards) / 2);
}
}  // namespace

COLORREF LightenColour(COLORREF c) {
    return RGB(Blend(GetRValue(c), 254), Blend(GetGValue(c), 254), Blend(GetBValue(c), 254));
}

COLORREF DarkenColour(COLORREF c) {
    // Each channel moves halfway to 48: 200 gives 124, and 0 gives 24.
    return RGB(Blend(GetRValue(c), 48), Blend(GetGValue(c), 48), Blend(GetBValue(c), 48));
}

COLORREF LegendColour(int swatch) {
    switch (swatch) {
        case 0:
            return RGB(255, 0, 0);
        case 1:
            return RGB(80, 80, 80);
        default:
            return RGB(128, 255, 80);
    }
}

// --- Interrupt and custom interrupt dialogs ------------------------------------------------

bool CustomInterruptComplete(bool enabling, const std::wstring& name, const std::wstring& enableCode,
                             const std::wstring& disableCode, const std::wstring& handlerCode) {
    if (name.empty()) return false;
    // Enabling needs the enable and handler code, disabling just the disable code; the code of the
    // other mode is not looked at.
    return enabling ? !enableCode.empty() && !handlerCode.empty() : !disableCode.empty();
}

}  // namespace icondlg

#pragma once
// The rules of the port and interrupt icon dialogs that need no window: the bit choice of a
// port, the bits an input or output icon stores, the option rows of a chip interrupt, the
// timing an interrupt icon derives, the interrupt rate, the pin masks and the pin picker's
// edge states and legend colours.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "targets/InterruptDef.h"

class BVPICDevice;

namespace icondlg {

// --- Input and output dialogs --------------------------------------------------------------

// One item per bit number from 0 to the highest existing bit: its number, or an empty text
// for a bit the port does not have, so that an item's index is its bit number.
std::vector<std::wstring> BitChoiceItems(DWORD existingBits);
// The item to select: in single-bit mode the lowest set bit of bits when the port has it,
// else item 0.
int InitialBitItem(DWORD existingBits, bool singleBit, DWORD bits);
// What the icon stores: one bit for single-bit mode, the ticked cells that exist for mask
// mode, otherwise 0.
DWORD StoredPortBits(bool singleBit, int chosenItem, bool maskMode, DWORD tickedCells, DWORD existingBits);
// The check of OK: 0 when it passes, else the number of the text to show (604: the chosen
// item is no bit of the port; 376: the port has no bits).
int PortSelectionProblem(DWORD existingBits, bool singleBit, int chosenItem);

// --- Interrupt option rows -----------------------------------------------------------------

// The C library's decimal conversion: optional blanks and sign, leading digits, 0 without.
int LeadingInt(const std::wstring& text);
// The integer after a ":" at a position above 0, else fallback ("1:8" gives 8).
int RatioAfterColon(const std::wstring& text, int fallback);
// The integer before a "-" at a position above 0, else fallback ("8-bit" gives 8).
int CountBeforeDash(const std::wstring& text, int fallback);

// The items of an option group: its non-empty labels, with the choice index of each.
struct RowItems {
    std::vector<std::wstring> texts;
    std::vector<int> choices;
    // The item holding a choice (first item for a choice past the group, -1 for a negative one).
    int ItemOfChoice(int choice, int choiceCount) const;
    // The choice of an item; 0 for no item.
    int ChoiceOfItem(int item) const;
};
RowItems OptionRowItems(const InterruptDef::OptionGroup& group);

// A rollover count as the dialog keeps it: 0 or above the maximum (compared unsigned, so
// negative counts too) becomes the maximum.
std::uint32_t ClampRollover(std::int64_t count, std::int32_t maxOverflow);

// The chosen text of a group (1-based) at its selection slot; empty outside.
std::wstring ChosenOptionText(const InterruptDef& def, int group, int selection);
// The timing members of the settings from their selections, and the interrupt's key.
void ComputeTiming(const InterruptDef& def, InterruptSettings& settings);

// What the rate depends on, read from the rows' texts.
struct RateInputs {
    int prescaler = 1;
    int counterBits = -1;
    int postscaler = 1;
    int count = 0;
};
// rowTexts[g - 1]: the text shown in group g's row.
RateInputs ReadRateInputs(const InterruptDef& def, const std::vector<std::wstring>& rowTexts);
// True when the interrupt shows a rate (it has a prescaler or a postscaler group).
bool HasRate(const InterruptDef& def);
// "%.3f <unit>" of the rate, or "-" when no rate results (a ratio of 0).
std::wstring RateText(double rate, const std::wstring& unit);
// "%d <unit>" of the clock.
std::wstring ClockText(std::uint32_t clock, const std::wstring& unit);

// The falling and rising masks ("0x%.2x" per port, single spaces) of the chosen pins.
struct PinMaskTexts {
    std::wstring falling;
    std::wstring rising;
};
PinMaskTexts MakePinMaskTexts(const InterruptDef& def, const InterruptSettings& settings, int portCount);

// --- Pin picker ----------------------------------------------------------------------------

inline bool IsPinSelection(const InterruptDef& def) {
    return (def.ConfOpt & 8) != 0;
}
// Bit b of (rising OR falling capability byte p).
bool PinCanBeChosen(const InterruptDef& def, int port, int bit);
// Rising bit + 2 x falling bit of the pin in the settings.
int PinEdgeState(const InterruptSettings& settings, int port, int bit);
void SetPinEdgeState(InterruptSettings& settings, int port, int bit, int state);
// The next state of a click (step +1 or -1) through the states the flags allow.
int NextEdgeState(int state, int step, std::int32_t confOpt);
// The picture's state of a pin: 1 not selectable, 0 none, 3 rising, 4 falling, 5 both.
int PickerPinState(const InterruptDef& def, const InterruptSettings& settings, int port, int bit, bool isRegister);

// Colours as 0x00BBGGRR. Each channel with its lowest bit cleared, then (c + 254) / 2 or
// (c + 48) / 2.
COLORREF LightenColour(COLORREF colour);
COLORREF DarkenColour(COLORREF colour);
// The state colours of the picture's legend: rising, falling, both.
COLORREF LegendColour(int swatch);
// The sunken swatch for a pin's edge state (-1 for none).
inline int SunkenSwatch(int edgeState) {
    return edgeState >= 1 && edgeState <= 3 ? edgeState - 1 : -1;
}

// --- Interrupt and custom interrupt dialogs ------------------------------------------------

// The texts a custom interrupt needs: enabling, a name, enable and handler code; disabling,
// a name and disable code.
bool CustomInterruptComplete(bool enabling, const std::wstring& name, const std::wstring& enableCode,
                             const std::wstring& disableCode, const std::wstring& handlerCode);

}  // namespace icondlg

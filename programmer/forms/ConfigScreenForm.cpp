/*
 * Drives the configuration screen without drawing it: choosing a range leads to a chip, the chip's
 * definition fills the model, and the model is laid out as field rows and word buttons. Values
 * flow both ways, since a word is split into row selections and the selections are joined into
 * words again. The model's ConfigValues hold the working copy between these steps. They come from
 * the shared state when the screen is shown and go back only when it is stored.
 */
#include "programmer/forms/ConfigScreenForm.h"

#include <algorithm>

#include "programmer/data/KtPicChip.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

ConfigScreenForm::ConfigScreenForm(QLPState& state, ConfigScreenModel& model, KtQLPComms& engine,
                                   TKtQLPregistry& registry)
    : m_state(state), m_model(model), m_engine(engine), m_registry(registry) {}

const std::vector<std::string>& ConfigScreenForm::Ranges() {
    static const std::vector<std::string> ranges = {"(all)",   "PIC10",   "PIC12", "PIC16", "PIC18",  "PIC24",
                                                    "dsPIC30", "dsPIC33", "PIC32", "AT90",  "ATmega", "ATtiny"};
    return ranges;
}

// The stored words must be copied into the model before ChangeRange, because laying out the chip
// picks the row selections from ConfigValues.
void ConfigScreenForm::Show() {
    OptionsButtonVisible = m_model.ConfigOnly;
    AutodetectEnabled = m_engine.bCanReadBack;
    for (int i = 0; i < MAX_CONFIG_WORDS; ++i)
        m_model.ConfigValues[static_cast<size_t>(i)] = m_state.ConfigWords[static_cast<size_t>(i)];
    Caption = "PICmicro Configuration (expert) - Slot " + std::to_string(m_state.ConfigSlot);
    ChangeRange(0);
}

// Out-of-range indexes are clamped: -1 becomes 0 and 50 becomes 11, the last entry. Index 0 lists
// all chips. If the range leaves no chip selected, the configuration area is not rebuilt.
void ConfigScreenForm::ChangeRange(int index) {
    const auto& ranges = Ranges();
    RangeIndex = std::clamp(index, 0, static_cast<int>(ranges.size()) - 1);
    m_model.ShowChipList(ranges[static_cast<size_t>(RangeIndex)], RangeIndex == 0);
    if (m_model.SelectedChip >= 0) ChangeChip(m_model.ChipList[static_cast<size_t>(m_model.SelectedChip)]);
}

// A name outside the list clears the selection but its definition is still loaded and laid out;
// Store then leaves the chip name as it was.
void ConfigScreenForm::ChangeChip(const std::string& name) {
    auto it = std::find(m_model.ChipList.begin(), m_model.ChipList.end(), name);
    m_model.SelectedChip = it == m_model.ChipList.end() ? -1 : static_cast<int>(it - m_model.ChipList.begin());
    vcl::TIniFile file(KtPicChip::CfgFileNameFromChipName(m_state, name));
    m_model.PopulateConfigArea(file, name);
    LayoutConfigArea();
}

// Rebuilds all rows and buttons from blank ones, so nothing of the previous chip remains. The
// order matters: rows get a first selection, SelectFieldOptions adjusts them to the current
// values, and only then can ComposeConfigWords run, as it throws on a row without a selection.
void ConfigScreenForm::LayoutConfigArea() {
    for (int i = 0; i < MAX_CONFIG_FIELDS; ++i) {
        ConfigFieldRow& row = Rows[static_cast<size_t>(i)];
        row = ConfigFieldRow{};
        if (i >= m_model.nConfigFieldCount) continue;
        const Kt_ConfigField& field = m_model.Fields[static_cast<size_t>(i)];
        row.visible = true;
        row.label = field.description + ":";
        for (int k = 0; k < field.optionCount; ++k) row.items.push_back(field.options[static_cast<size_t>(k)].name);
        row.selection = row.items.empty() ? -1 : 0;
    }
    // At least 1, since it is used as a divisor. With 2 slots per word, slots 0, 2 and 4 belong to
    // buttons 0, 1 and 2.
    const int perWord = std::max(1, m_model.ConfigSlotsPerWord);
    for (ConfigWordButton& b : Buttons) b = ConfigWordButton{};
    for (int i = 0; i < MAX_CONFIG_WORDS; ++i) {
        const Kt_ConfigWord& word = m_model.Words[static_cast<size_t>(i)];
        // Slots between two words carry no name of their own; a name here means the definition
        // does not fit the slot width.
        if (i % perWord != 0) {
            if (!word.name.empty()) throw vcl::Exception("ConfigWordName is not blank but should be!");
            continue;
        }
        if (i >= m_model.ConfigSlotCount) continue;
        ConfigWordButton& button = Buttons[static_cast<size_t>(i / perWord)];
        button.visible = true;
        button.slot = i;
        button.label = word.name;
        button.enabled = !word.name.empty();
        if (!button.enabled) button.text = "-";
    }
    for (const ConfigWordButton& b : Buttons)
        if (b.visible) SelectFieldOptions(b.slot, m_model.ConfigValues[static_cast<size_t>(b.slot)]);
    ComposeConfigWords();
}

// Splits a word into its fields: a row takes the option whose value equals the word's bits under
// the field's mask. With mask 0x18, the value 0x3F72 leaves 0x10, so the option valued 0x10 is
// chosen. Where no option fits, the row keeps its earlier selection; where several do, the last
// wins.
void ConfigScreenForm::SelectFieldOptions(int slot, int value) {
    const Kt_ConfigWord* word = nullptr;
    for (const Kt_ConfigWord& w : m_model.Words)
        if (w.index == slot) word = &w;
    if (!word) throw vcl::Exception("Could not find cfgWordStruct for " + std::to_string(slot));
    for (int j = 0; j < m_model.nConfigFieldCount; ++j) {
        const Kt_ConfigField& field = m_model.Fields[static_cast<size_t>(j)];
        // Compares addresses, so fields must point into the model's own Words array, not at
        // copies.
        if (field.word != word) continue;
        for (int k = 0; k < field.optionCount; ++k) {
            const Kt_ConfigFieldOption& option = field.options[static_cast<size_t>(k)];
            // Options with a zero mask can be picked by hand but are never matched from a value.
            if (option.nOptMask == 0) continue;
            if ((value & field.mask) == option.nOptValue) {
                Rows[static_cast<size_t>(j)].selection = k;
                Rows[static_cast<size_t>(j)].hint = option.name;
            }
        }
    }
}

// The reverse of SelectFieldOptions: starts from the word's unused bits and ORs in the chosen
// option of each of its fields. An unused mask of 0x0600 with options 0x10 and 0x04 gives 0x0614.
// Both the model value and the button text are replaced.
void ConfigScreenForm::ComposeConfigWords() {
    const int perWord = std::max(1, m_model.ConfigSlotsPerWord);
    for (int i = 0; i < m_model.ConfigSlotCount; i += perWord) {
        const Kt_ConfigWord& word = m_model.Words[static_cast<size_t>(i)];
        int value = word.unusedMask;
        for (int j = 0; j < m_model.nConfigFieldCount; ++j) {
            const ConfigFieldRow& row = Rows[static_cast<size_t>(j)];
            if (row.selection < 0) throw vcl::Exception("You must select a value from each box");
            const Kt_ConfigField& field = m_model.Fields[static_cast<size_t>(j)];
            if (field.word == &word) value |= field.options[static_cast<size_t>(row.selection)].nOptValue;
        }
        m_model.ConfigValues[static_cast<size_t>(i)] = value;
        Buttons[static_cast<size_t>(i / perWord)].text = ShowConfigWordValue(value);
    }
}

// -1 marks a word without a value. Binary text has a fixed width of 8 or 14 digits, so 5 in a
// byte-wide word reads %00000101.
std::string ConfigScreenForm::ShowConfigWordValue(int value) const {
    if (value == -1) return "-";
    switch (m_model.Mode) {
        case ConfigScreenModel::DisplayMode::Hexadecimal:
            return "0x" + vcl::IntToHex(value, m_model.ByteWideConfig ? 2 : 4);
        case ConfigScreenModel::DisplayMode::Binary: {
            int bits = m_model.ByteWideConfig ? 8 : 14;
            std::string text = "%";
            for (int b = bits - 1; b >= 0; --b) text += (value >> b) & 1 ? '1' : '0';
            return text;
        }
        case ConfigScreenModel::DisplayMode::Decimal:
            return std::to_string(value);
    }
    return {};
}

// Takes back the forms ShowConfigWordValue produces for real values.
int ConfigScreenForm::ReadValue(const std::string& text) {
    if (!text.empty() && text[0] == '%') {
        long long value = 0;
        long long power = 1;
        // Walks from the last digit and stops short of the % sign: %0101 gives 1 + 4 = 5. Any
        // character but 1 counts as zero, and the cap on power keeps very long input from
        // overflowing the shift.
        for (auto it = text.rbegin(); it != text.rend() - 1; ++it) {
            if (*it == '1') value += power;
            if (power < (1LL << 40)) power <<= 1;
        }
        return static_cast<int>(value);
    }
    return vcl::StrToInt(text);
}

int ConfigScreenForm::ButtonOfSlot(int slot) const {
    for (int k = 0; k < MAX_CONFIG_WORDS; ++k)
        if (Buttons[static_cast<size_t>(k)].slot == slot) return k;
    return -1;
}

// The new selection is set before the words are composed; a selection of -1 therefore ends in
// ComposeConfigWords' exception.
void ConfigScreenForm::ChangeField(int row, int selection) {
    if (row < 0 || row >= MAX_CONFIG_FIELDS)
        throw vcl::Exception("fldIdx/MAX_CONFIG_FIELDS is higher than number of labels");
    ConfigFieldRow& r = Rows[static_cast<size_t>(row)];
    r.selection = selection;
    if (selection >= 0 && selection < static_cast<int>(r.items.size()))
        r.hint = r.items[static_cast<size_t>(selection)];
    ComposeConfigWords();
}

// The button texts depend on the mode, so they have to be built again.
void ConfigScreenForm::SetDisplayMode(ConfigScreenModel::DisplayMode mode) {
    m_model.Mode = mode;
    ComposeConfigWords();
}

void ConfigScreenForm::EditRegister(int button, const std::string& answer) {
    if (button < 0 || button >= MAX_CONFIG_WORDS)
        throw vcl::Exception("cfgIdx/MAX_CONFIG_WORDS is higher than number of labels");
    ConfigWordButton& b = Buttons[static_cast<size_t>(button)];
    int value = ReadValue(answer);
    int shown = ReadValue(b.text);
    // Compares numbers rather than text, so retyping the same value in another notation changes
    // nothing.
    if (value == shown) return;
    SelectFieldOptions(b.slot, value);
    b.text = ShowConfigWordValue(value);
    // The typed value is kept as it stands, without composing. A later change of a field or of the
    // display mode builds the word again from the rows.
    m_model.ConfigValues[static_cast<size_t>(b.slot)] = value;
}

// Asks the engine for the chip and passes a listed name to change. When detection returns false,
// name carries the text to show instead. Program mode is left on every path, after change has run.
void AutodetectChip(QLPState& state, KtQLPComms& engine, const std::vector<std::string>& chips,
                    const std::string& notListed, const std::function<void(const std::string&)>& change) {
    std::string name;
    int deviceId = 0;
    bool failed = false;
    auto leave = [&] {
        try {
            engine.LeaveProgramMode();
        } catch (const EVantrel& e) {
            // Stays silent if detection already failed, so the user gets one message for one
            // problem.
            if (!failed) state.ShowMessage("Failed to turn program mode off:\n\n" + e.BareMessage());
        }
    };
    try {
        if (!engine.AutodetectPIC(name, deviceId)) {
            state.ShowMessage(name);
            failed = true;
        } else if (std::find(chips.begin(), chips.end(), name) == chips.end()) {
            state.ShowMessage(name + notListed);
        } else {
            change(name);
            state.ShowMessage("PICmicro changed to: " + name);
        }
    } catch (...) {
        // Set before leaving, so that a second error there cannot hide the one being rethrown.
        failed = true;
        leave();
        throw;
    }
    leave();
}

void ConfigScreenForm::Autodetect() {
    AutodetectChip(m_state, m_engine, m_model.ChipList, " was not found in this list.",
                   [this](const std::string& name) { ChangeChip(name); });
}

void ConfigScreenForm::Store() {
    if (m_model.SelectedChip >= 0) m_state.ChipName = m_model.ChipList[static_cast<size_t>(m_model.SelectedChip)];
    m_state.ConfigWords[0] = Buttons[0].visible ? m_model.ConfigValues[0] : -1;
    m_state.ConfigWords[1] = Buttons[1].visible ? m_model.ConfigValues[1] : -1;
    const int perWord = std::max(1, m_model.ConfigSlotsPerWord);
    // Visits the first slot of each word. A slot with no visible button gets -1 and an empty name,
    // which clears what a chip with more words left behind.
    for (int i = 0; i < MAX_CONFIG_WORDS; i += perWord) {
        const ConfigWordButton& b = Buttons[static_cast<size_t>(i / perWord)];
        if (b.visible && b.slot == i) {
            m_state.ConfigWords[static_cast<size_t>(i)] = m_model.ConfigValues[static_cast<size_t>(i)];
            m_state.ConfigWordNames[static_cast<size_t>(i)] = b.label;
        } else {
            m_state.ConfigWords[static_cast<size_t>(i)] = -1;
            m_state.ConfigWordNames[static_cast<size_t>(i)].clear();
        }
    }
    // Saves label and chosen text separated by a tab. Unused rows store an empty string, so old
    // options do not linger.
    for (int j = 0; j < MAX_CONFIG_FIELDS && j < kConfigOptionCount; ++j) {
        const ConfigFieldRow& row = Rows[static_cast<size_t>(j)];
        std::string text;
        if (row.visible && row.selection >= 0 && row.selection < static_cast<int>(row.items.size()))
            text = row.label + "\t" + row.items[static_cast<size_t>(row.selection)];
        m_state.ConfigOptions[static_cast<size_t>(j)] = text;
    }
    // When opened from the HEX view, the choice stays in the shared state: neither the registry
    // nor the selected chip is touched. A chip that cannot be set is reported, and storing carries
    // on.
    if (!m_model.FromHexView) {
        m_registry.SaveConfiguration(m_state.ConfigSlot);
        try {
            m_model.SetChip(m_state.ChipName);
        } catch (const EVantrel& e) {
            m_state.ShowMessage("Could not set selected chip:\n\n" + e.BareMessage());
        }
    }
    m_engine.Is18F = m_model.ByteWideConfig;
}

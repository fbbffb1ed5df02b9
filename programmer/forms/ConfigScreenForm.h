#pragma once
// The expert configuration screen's rows and word buttons apart from its window: the layout
// after each chip read, the field lists and word buttons kept in step, the value display modes,
// register editing, chip detection and what OK stores.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "programmer/forms/ConfigScreenModel.h"

class QLPState;
class KtQLPComms;
class TKtQLPregistry;

struct ConfigFieldRow {
    bool visible = false;
    std::string label;
    std::vector<std::string> items;
    int selection = -1;
    std::string hint;
};

struct ConfigWordButton {
    bool visible = false;
    bool enabled = false;
    int slot = -1;
    std::string label;
    std::string text;
};

// Reads the chip on the board and, when it is one of the chips, changes to it through change;
// the outcome is told to the user (notListed follows the chip's name when it is not listed).
void AutodetectChip(QLPState& state, KtQLPComms& engine, const std::vector<std::string>& chips,
                    const std::string& notListed, const std::function<void(const std::string&)>& change);

class ConfigScreenForm {
public:
    ConfigScreenForm(QLPState& state, ConfigScreenModel& model, KtQLPComms& engine, TKtQLPregistry& registry);

    // The range list's entries; "(all)" first.
    static const std::vector<std::string>& Ranges();

    std::array<ConfigFieldRow, MAX_CONFIG_FIELDS> Rows;
    std::array<ConfigWordButton, MAX_CONFIG_WORDS> Buttons;
    std::string Caption;
    bool OptionsButtonVisible = false;
    bool AutodetectEnabled = false;
    int RangeIndex = 0;

    // Showing: the main form's words, the caption, the chip list of the first range.
    void Show();
    void ChangeRange(int index);
    // A chip chosen in the chip list.
    void ChangeChip(const std::string& name);
    void ChangeField(int row, int selection);
    void SetDisplayMode(ConfigScreenModel::DisplayMode mode);
    // A word button pressed: the user's answer to "Enter new config value:".
    void EditRegister(int button, const std::string& answer);
    void Autodetect();
    // OK: stores into the main form and, unless opened from the HEX viewer, the registry.
    void Store();

    std::string ShowConfigWordValue(int value) const;
    // The word button of a slot index (word-wide chips: buttons 0 and 1, then register rows).
    int ButtonOfSlot(int slot) const;
    static int ReadValue(const std::string& text);
    ConfigScreenModel& Model() { return m_model; }

private:
    void LayoutConfigArea();
    void SelectFieldOptions(int slot, int value);
    void ComposeConfigWords();

    QLPState& m_state;
    ConfigScreenModel& m_model;
    KtQLPComms& m_engine;
    TKtQLPregistry& m_registry;
};

#pragma once
// The simple configuration screen apart from its window: the first configuration word of a
// mid-range chip from an oscillator, a watchdog and a low-voltage-programming choice, with the
// chips and their bits from qlp_config_data_simple.cfg.
#include <array>
#include <string>
#include <vector>

class QLPState;
class KtQLPComms;
class TKtQLPregistry;
class ConfigScreenModel;

// One chip's section of the simple file.
struct SimpleChipSettings {
    bool Has2Words = false;
    int Base = -1;
    bool HasLVP = false;
    std::array<bool, 3> HasOsc{};
    std::array<bool, 2> HasWatch{};
    int LVP_Mask = -1;
    int Osc_Mask = -1;
    int Watch_Mask = -1;
    int LVP_off = -1;
    int LVP_on = -1;
    std::array<int, 3> Osc{-1, -1, -1};
    std::array<int, 2> Watch{-1, -1};
};

class SimpleConfigForm {
public:
    static constexpr const char* kFileName = "qlp_config_data_simple.cfg";
    // The radio buttons: oscillator RC, XTAL, Internal, then watchdog On, Off.
    enum Choice { RC, XTAL, Internal, WatchOn, WatchOff, kChoiceCount };

    SimpleConfigForm(QLPState& state, ConfigScreenModel& expert, KtQLPComms& engine, TKtQLPregistry& registry);

    std::string Caption;
    bool OptionsButtonVisible = false;
    bool AutodetectEnabled = false;
    std::vector<std::string> ChipList;  // sorted
    std::string SelectedChip;
    std::array<bool, kChoiceCount> Enabled{};
    std::array<bool, kChoiceCount> Checked{};
    SimpleChipSettings Settings;

    // Showing: the main form's words, the chip list, the main form's chip (or PIC16F84A).
    void Show();
    void ChangeChip(const std::string& name);
    void Choose(Choice choice);
    void Autodetect();
    // The composed first configuration word.
    int PopulateConfigWord();
    // OK: the chip and words into the main form, the registry, the expert screen's chip.
    void Store();

    static SimpleChipSettings ReadChipSettings(const std::string& fileName, const std::string& chip);

private:
    void PopulateConfigArea();

    QLPState& m_state;
    ConfigScreenModel& m_expert;
    KtQLPComms& m_engine;
    TKtQLPregistry& m_registry;
    int m_word0 = -1;
};

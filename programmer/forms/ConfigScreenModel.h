#pragma once
// The model of the expert configuration screen: the chip list of file 1, one chip's
// configuration registers, their fields and options as read from its definition file, the
// screen's working values and its chip definition object. The window shows and edits it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "programmer/data/KtPicChip.h"

class QLPState;
namespace vcl {
class TIniFile;
}

inline constexpr int MAX_CONFIG_WORDS = 18;
inline constexpr int MAX_CONFIG_FIELDS = 59;
inline constexpr int MAX_CONFIG_OPTIONS = 256;

struct Kt_ConfigWord {
    std::string name;  // empty: slot not used
    int address = -1;
    int unusedMask = -1;
    int index = -1;
};

struct Kt_ConfigFieldOption {
    int nOptMask = 0;  // 0 marks an unused entry
    int nOptValue = -1;
    std::string name;
};

struct Kt_ConfigField {
    Kt_ConfigWord* word = nullptr;
    std::string name;
    int mask = -1;
    std::string description;
    int optionCount = -1;
    std::array<Kt_ConfigFieldOption, MAX_CONFIG_OPTIONS> options;
};

class ConfigScreenModel {
public:
    enum class DisplayMode { Hexadecimal, Binary, Decimal };

    // Made once at start: the chip of the state's ChipName, or PIC16F84A after the message
    // "Unrecognised chip on command line: <name>". Registers itself as the state's screen.
    explicit ConfigScreenModel(QLPState& state);
    ~ConfigScreenModel();
    ConfigScreenModel(const ConfigScreenModel&) = delete;
    ConfigScreenModel& operator=(const ConfigScreenModel&) = delete;

    void SetChip(const std::string& name);
    // Fills ChipList for a range entry ("(all)" is the first entry and shows every chip).
    void ShowChipList(const std::string& rangeText, bool firstRange);
    void PopulateConfigArea(const vcl::TIniFile& file, const std::string& chipName);
    void ClearConfigArea();

    std::array<Kt_ConfigWord, MAX_CONFIG_WORDS> Words;
    std::vector<Kt_ConfigField> Fields;  // MAX_CONFIG_FIELDS records
    int nConfigFieldCount = 0;
    int ConfigSlotCount = 0;
    int ConfigSlotsPerWord = 1;
    int ProgMemWords = 0;
    std::array<int, MAX_CONFIG_WORDS> ConfigValues{};
    bool ByteWideConfig = false;
    bool ConfigOnly = false;
    bool FromHexView = false;
    DisplayMode Mode = DisplayMode::Hexadecimal;
    std::unique_ptr<KtPicChip> CurrentChip;

    // The chip list (sorted) and the index of the state's ChipName in it, or -1.
    std::vector<std::string> ChipList;
    int SelectedChip = -1;
    // The information texts of the chip last read ("Start = ...", "erase = ...", ...).
    std::vector<std::string> InfoTexts;
    // The chip's programming script names and id texts as read.
    std::string EraseName, ProgName, ConfigName, DataName, DevIdText, IdMaskText, IdText;

private:
    QLPState& m_state;
};

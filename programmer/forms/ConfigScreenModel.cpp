#include "programmer/forms/ConfigScreenModel.h"

#include <algorithm>

#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

constexpr const char* kListSource = "TfrmConfigScreen::ShowChipList";
constexpr const char* kAreaSource = "TfrmConfigScreen::PopulateConfigArea";

// "a,b,c": the text before the first comma, between the first two, and after the second.
void SplitThree(const std::string& value, std::string& a, std::string& b, std::string& c) {
    size_t first = value.find(',');
    if (first == std::string::npos) {
        a = value;
        b.clear();
        c.clear();
        return;
    }
    a = value.substr(0, first);
    size_t second = value.find(',', first + 1);
    b = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    c = second == std::string::npos ? std::string() : value.substr(second + 1);
}

// "name=<number>" as the first or second line of the chip list.
int CountLine(const std::string& line, const std::string& key) {
    std::string prefix = key + "=";
    if (line.rfind(prefix, 0) != 0) throw EVantrel("No count data for <" + key + "> (1)", kListSource);
    if (line.size() < prefix.size() + 1) throw EVantrel("No count data for <" + key + "> (2)", kListSource);
    int value = 0;
    if (!vcl::TryStrToInt(line.substr(prefix.size()), value) || value < 0)
        throw EVantrel("No count data for <" + key + "> (3)", kListSource);
    return value;
}

}  // namespace

ConfigScreenModel::ConfigScreenModel(QLPState& state) : Fields(MAX_CONFIG_FIELDS), m_state(state) {
    try {
        SetChip(m_state.ChipName);
    } catch (const EVantrel&) {
        m_state.ShowMessage("Unrecognised chip on command line: <" + m_state.ChipName + ">");
        m_state.ChipName = "PIC16F84A";
        SetChip("PIC16F84A");
    }
    m_state.ConfigScreen = this;
}

ConfigScreenModel::~ConfigScreenModel() {
    if (m_state.ConfigScreen == this) m_state.ConfigScreen = nullptr;
}

void ConfigScreenModel::SetChip(const std::string& name) {
    CurrentChip.reset();
    CurrentChip = std::make_unique<KtPicChip>(m_state, name);
}

void ConfigScreenModel::ShowChipList(const std::string& rangeText, bool firstRange) {
    std::vector<std::string> lines =
        vcl::LoadStringsFromFile(m_state.ProgramFile(std::string(kChipFilePrefix) + "1.cfg"));
    ChipList.clear();
    SelectedChip = -1;
    int start = vcl::IndexOfLine(lines, "[ChipList]", false);
    int end = vcl::IndexOfLine(lines, "[/ChipList]", false);
    if (start < 0 || end < 0 || end - start < 3) throw EVantrel("Bad [ChipList] entry", kListSource);
    CountLine(lines[static_cast<size_t>(start + 1)], "cfg_files");
    int expected = CountLine(lines[static_cast<size_t>(start + 2)], "count");
    int read = 0, displayed = 0;
    for (int i = start + 3; i < end; ++i) {
        std::string line = lines[static_cast<size_t>(i)];
        if (line.empty()) continue;
        ++read;
        if (line[0] == 'x' || line[0] == 'X') continue;
        if (line.rfind("DS", 0) == 0) line.replace(0, 2, "ds");
        if (!firstRange && line.find(rangeText) == std::string::npos) continue;
        ChipList.insert(std::upper_bound(ChipList.begin(), ChipList.end(), line), line);
        ++displayed;
    }
    if (expected != read)
        m_state.ShowMessage("Warning - chiplist total incorrect:\n  count = " + std::to_string(expected) +
                            "\n  read  = " + std::to_string(read) + "\n  disp  = " + std::to_string(displayed));
    auto it = std::find(ChipList.begin(), ChipList.end(), m_state.ChipName);
    if (it != ChipList.end()) SelectedChip = static_cast<int>(it - ChipList.begin());
}

void ConfigScreenModel::ClearConfigArea() {
    for (Kt_ConfigWord& w : Words) w = Kt_ConfigWord{};
    for (Kt_ConfigField& f : Fields) {
        f.word = nullptr;
        f.name.clear();
        f.mask = -1;
        f.description.clear();
        f.optionCount = -1;
        for (Kt_ConfigFieldOption& o : f.options) o = Kt_ConfigFieldOption{};
    }
}

void ConfigScreenModel::PopulateConfigArea(const vcl::TIniFile& file, const std::string& chip) {
    const std::string& path = file.FileName();
    auto text = [&](const std::string& key) { return file.ReadString(chip, key, ""); };
    std::string cfgFirst = text("cfgmem"), cfgLast = text("~cfgmem");
    if (cfgFirst.empty() || cfgLast.empty())
        throw vcl::Exception("Could not find config start or end address in " + path);
    std::string pgmFirst = text("pgmmem"), pgmLast = text("~pgmmem");
    if (pgmFirst.empty() || pgmLast.empty())
        throw vcl::Exception("Could not find program start or end address in " + path);
    ProgMemWords = vcl::StrToInt(pgmLast) - vcl::StrToInt(pgmFirst) + 1;
    EraseName = text("erase");
    ProgName = text("prog");
    ConfigName = text("config");
    DataName = text("data");
    std::string eeFirst = text("eedata"), eeLast = text("~eedata");
    int eepromSize = (!eeFirst.empty() && !eeLast.empty()) ? vcl::StrToInt(eeLast) - vcl::StrToInt(eeFirst) + 1 : 0;
    DevIdText = text("devid");
    IdMaskText = text("idmask");
    IdText = text("id");
    int slots = file.ReadInteger(chip, "configslots", -1);
    if (slots <= 0) throw vcl::Exception("Could not find 'configslots' value in " + path);
    switch (KtPicChip::ChipFamilyFromName(chip)) {
        case 0:
            throw EVantrel("Unknown chiptype from name", kAreaSource);
        case 9:
        case 10:
        case 11:
        case 12:
            ConfigSlotsPerWord = 2;
            break;
        case 13:
            ConfigSlotsPerWord = 4;
            break;
        default:
            ConfigSlotsPerWord = 1;
            break;
    }
    if (slots >= 19) throw vcl::Exception("'configslots' value is too high (" + std::to_string(slots) + ") in " + path);
    ConfigSlotCount = slots;
    ByteWideConfig =
        !(vcl::StartsText("PIC10", chip) || vcl::StartsText("PIC12", chip) || vcl::StartsText("PIC16", chip));

    InfoTexts = {"Start = " + pgmFirst,
                 "End = " + pgmLast,
                 "TOTAL = " + std::to_string(ProgMemWords) + " words",
                 "Start = " + eeFirst,
                 "End = " + eeLast,
                 "TOTAL = " + std::to_string(eepromSize) + " bytes",
                 "erase = " + EraseName,
                 "prog = " + ProgName,
                 "config = " + ConfigName,
                 "data = " + DataName,
                 "ID Location = " + DevIdText,
                 "ID Mask = " + IdMaskText,
                 "Chip ID = " + IdText};

    ClearConfigArea();
    nConfigFieldCount = 0;
    int address = vcl::StrToInt(cfgFirst);
    int digits = static_cast<int>(cfgFirst.size()) - 2;
    for (int i = 0; i < ConfigSlotCount; ++i, ++address) {
        Kt_ConfigWord& word = Words[static_cast<size_t>(i)];
        std::string key = "0x" + vcl::IntToHex(address, digits);
        word.name = text(key);
        word.address = vcl::StrToInt(key);
        word.index = i;
        if (word.name.empty()) continue;
        word.unusedMask = file.ReadInteger(chip, word.name + "_unused", -1);
        if (word.unusedMask < 0) throw vcl::Exception("No unused mask for " + word.name + " in " + path);
        for (int j = 1;; ++j) {
            std::string fieldKey = word.name + "~" + std::to_string(j);
            std::string value = text(fieldKey);
            if (value.empty()) break;
            if (nConfigFieldCount >= MAX_CONFIG_FIELDS)
                throw EVantrel("nConfigFieldCount has become too large", kAreaSource);
            std::string name, mask, description;
            SplitThree(value, name, mask, description);
            Kt_ConfigField& field = Fields[static_cast<size_t>(nConfigFieldCount)];
            field.word = &word;
            field.name = name;
            field.mask = vcl::StrToInt(mask);
            field.description = description;
            int options = 0;
            for (int k = 1;; ++k) {
                std::string optionKey = fieldKey + "~" + std::to_string(k);
                std::string optionValue = text(optionKey);
                if (optionValue.empty()) break;
                if (options >= MAX_CONFIG_OPTIONS) {
                    m_state.ShowMessage("Warning - more than " + std::to_string(MAX_CONFIG_OPTIONS) + " options for <" +
                                        fieldKey + ">; the rest are ignored.");
                    break;
                }
                std::string optMask, optValue, optName;
                SplitThree(optionValue, optMask, optValue, optName);
                Kt_ConfigFieldOption& option = field.options[static_cast<size_t>(options)];
                option.nOptMask = vcl::StrToInt(optMask);
                option.nOptValue = vcl::StrToInt(optValue);
                option.name = optName;
                if ((option.nOptMask & ~field.mask) != 0)
                    m_state.ShowMessage("Warning - nOptMask for <" + optionKey + "> is wrong.");
                if ((option.nOptValue & ~option.nOptMask) != 0)
                    m_state.ShowMessage("Warning - nOptValue for <" + optionKey + "> is outside the mask.");
                ++options;
            }
            field.optionCount = options;
            ++nConfigFieldCount;
        }
    }
}

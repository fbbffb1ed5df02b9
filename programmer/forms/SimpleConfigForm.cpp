#include "programmer/forms/SimpleConfigForm.h"

#include <algorithm>

#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/ConfigScreenForm.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/TKtQLPCommsBase.h"

namespace {
constexpr const char* kShowSource = "TfrmSimpleConfig::FormShow";
constexpr const char* kAreaSource = "TfrmSimpleConfig::PopulateConfigArea";
constexpr const char* kWordSource = "TfrmSimpleConfig::PopulateConfigWord";
}  // namespace

SimpleConfigForm::SimpleConfigForm(QLPState& state, ConfigScreenModel& expert, KtQLPComms& engine,
                                   TKtQLPregistry& registry)
    : m_state(state), m_expert(expert), m_engine(engine), m_registry(registry) {}

SimpleChipSettings SimpleConfigForm::ReadChipSettings(const std::string& fileName, const std::string& chip) {
    vcl::TIniFile ini(fileName);
    auto flag = [&](const std::string& key) { return ini.ReadInteger(chip, key, 0) != 0; };
    auto number = [&](const std::string& key) { return ini.ReadInteger(chip, key, -1); };
    SimpleChipSettings s;
    s.Has2Words = flag("Has2Words");
    s.Base = number("Base");
    s.HasLVP = flag("HasLVP");
    for (int k = 0; k < 3; ++k) {
        s.HasOsc[static_cast<size_t>(k)] = flag("HasOsc_" + std::to_string(k));
        s.Osc[static_cast<size_t>(k)] = number("Osc_" + std::to_string(k));
    }
    for (int k = 0; k < 2; ++k) {
        s.HasWatch[static_cast<size_t>(k)] = flag("HasWatch_" + std::to_string(k));
        s.Watch[static_cast<size_t>(k)] = number("Watch_" + std::to_string(k));
    }
    s.LVP_Mask = number("LVP_Mask");
    s.Osc_Mask = number("Osc_Mask");
    s.Watch_Mask = number("Watch_Mask");
    s.LVP_off = number("LVP_off");
    s.LVP_on = number("LVP_on");
    return s;
}

void SimpleConfigForm::Show() {
    OptionsButtonVisible = m_expert.ConfigOnly;
    AutodetectEnabled = m_engine.bCanReadBack;
    m_word0 = m_state.ConfigWords[0];
    Caption = "PICmicro Configuration (simple) - Slot " + std::to_string(m_state.ConfigSlot);
    vcl::TIniFile ini(m_state.ProgramFile(kFileName));
    ChipList.clear();
    SelectedChip.clear();
    int count = ini.ReadInteger("ChipList", "count", -1);
    if (count < 0) throw EVantrel("No count data for <ChipList>", kShowSource);
    for (int i = 0; i < count; ++i) {
        std::string name = ini.ReadString("ChipList", std::to_string(i), "");
        if (name.empty()) throw EVantrel("ChipList (" + std::to_string(i) + ") is missing", kShowSource);
        if (name[0] != 'x' && name[0] != 'X') ChipList.push_back(name);
    }
    std::sort(ChipList.begin(), ChipList.end());
    auto listed = [&](const std::string& name) {
        return std::find(ChipList.begin(), ChipList.end(), name) != ChipList.end();
    };
    std::string chip = m_state.ChipName;
    if (!listed(chip)) chip = "PIC16F84A";
    if (!listed(chip)) throw EVantrel("Failed to default to a PICmicro", kShowSource);
    ChangeChip(chip);
}

void SimpleConfigForm::ChangeChip(const std::string& name) {
    SelectedChip = name;
    Settings = ReadChipSettings(m_state.ProgramFile(kFileName), name);
    PopulateConfigArea();
}

void SimpleConfigForm::PopulateConfigArea() {
    for (int k = 0; k < 3; ++k) Enabled[static_cast<size_t>(k)] = Settings.HasOsc[static_cast<size_t>(k)];
    for (int k = 0; k < 2; ++k) Enabled[static_cast<size_t>(WatchOn + k)] = Settings.HasWatch[static_cast<size_t>(k)];
    Checked.fill(false);
    int oscChecked = -1;
    for (int k = 0; k < 3; ++k)
        if (Enabled[static_cast<size_t>(k)] && (m_word0 & Settings.Osc_Mask) == Settings.Osc[static_cast<size_t>(k)])
            oscChecked = k;
    if (oscChecked >= 0) Checked[static_cast<size_t>(oscChecked)] = true;
    int watchChecked = -1;
    for (int k = 0; k < 2; ++k)
        if (Enabled[static_cast<size_t>(WatchOn + k)] &&
            (m_word0 & Settings.Watch_Mask) == Settings.Watch[static_cast<size_t>(k)])
            watchChecked = k;
    if (watchChecked >= 0) Checked[static_cast<size_t>(WatchOn + watchChecked)] = true;
    if (oscChecked < 0) {
        auto first = std::find(Enabled.begin(), Enabled.begin() + 3, true);
        if (first == Enabled.begin() + 3) throw EVantrel("No oscillator setting for this chip", kAreaSource);
        Checked[static_cast<size_t>(first - Enabled.begin())] = true;
    }
    if (Enabled[WatchOn] && !Checked[WatchOn] && !Checked[WatchOff]) Checked[WatchOff] = true;
}

void SimpleConfigForm::Choose(Choice choice) {
    const bool oscillator = choice < WatchOn;
    for (int k = oscillator ? 0 : WatchOn; k < (oscillator ? WatchOn : kChoiceCount); ++k)
        Checked[static_cast<size_t>(k)] = k == choice;
}

int SimpleConfigForm::PopulateConfigWord() {
    int word = Settings.Base;
    bool taken = false;
    for (int k = 0; k < 3; ++k) {
        if (!Enabled[static_cast<size_t>(k)] || !Checked[static_cast<size_t>(k)]) continue;
        if (taken) throw EVantrel("Multiple rdoOsc_x are set", kWordSource);
        const std::string n = std::to_string(k);
        if (!Settings.HasOsc[static_cast<size_t>(k)])
            throw EVantrel("rdoOsc_" + n + " selected, but chip bHasOsc_" + n + " is false", kWordSource);
        word |= Settings.Osc[static_cast<size_t>(k)];
        taken = true;
    }
    if (!taken) throw EVantrel("rdoOsc_x was not set", kWordSource);
    taken = false;
    for (int k = 0; k < 2; ++k) {
        const auto button = static_cast<size_t>(WatchOn + k);
        if (!Enabled[button] || !Checked[button]) continue;
        if (taken) throw EVantrel("Multiple rdoWatch_x are set", kWordSource);
        const std::string n = std::to_string(k);
        if (!Settings.HasWatch[static_cast<size_t>(k)])
            throw EVantrel("rdoWatch_" + n + " selected, but chip bHasWatch_" + n + " is false", kWordSource);
        word |= Settings.Watch[static_cast<size_t>(k)];
        taken = true;
    }
    if (!taken) throw EVantrel("rdoWatch_x was not set", kWordSource);
    if (Settings.HasLVP) {
        if (!m_engine.GetTransport()) m_engine.SelectTransport(true);
        std::string reason;
        m_engine.GetTransport()->CheckCable(reason, false);
        // No transport records a low-voltage programming mode: the boards program with high voltage.
        word |= Settings.LVP_off;
    }
    return word;
}

void SimpleConfigForm::Autodetect() {
    AutodetectChip(m_state, m_engine, ChipList, " was not found in this list - please use the 'expert' config screen.",
                   [this](const std::string& name) { ChangeChip(name); });
}

void SimpleConfigForm::Store() {
    m_state.ChipName = SelectedChip;
    m_state.ConfigWords[0] = PopulateConfigWord();
    if (Settings.Has2Words) m_state.ConfigWords[1] = 0x3FFC;
    m_registry.SaveConfiguration(m_state.ConfigSlot);
    try {
        m_expert.SetChip(m_state.ChipName);
    } catch (const EVantrel& e) {
        m_state.ShowMessage("Could not set selected chip:\n\n" + e.BareMessage());
    }
    m_engine.Is18F = false;
}

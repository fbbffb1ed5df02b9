/*
 * Loads voltage ranges, board ids, USB settings and the program-mode sequences from an ini file
 * and serves the sequences by section name. Load fills two maps, one with text lines for the older
 * transport and one with encoded schemes for the newer. Script and Scheme then look them up
 * without touching the file.
 */
#include "programmer/transports/KtScriptData.h"

#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/transports/SchemeKeywords.h"

const std::array<const char*, 8> KtScriptData::kScriptSections = {
    "EnterProgramMode13V",    "LeaveProgramMode13V",    "EnterProgramModeLVP",       "LeaveProgramModeLVP",
    "EnterProgramModeVddVpp", "EnterProgramModeVppVdd", "EnterProgramModeLVPVddVpp", "EnterProgramModeLVPVppVdd",
};

const std::array<const char*, 8> KtScriptData::kSchemeSections = {
    "EnterProgramScheme13V",       "LeaveProgramScheme13V",       "EnterProgramSchemeLVP",
    "LeaveProgramSchemeLVP",       "EnterProgramSchemeVddVpp",    "EnterProgramSchemeVppVdd",
    "EnterProgramSchemeLVPVddVpp", "EnterProgramSchemeLVPVppVdd",
};

void KtScriptData::Load(QLPState& state, const USBIdsReceiver& setUSBIds) {
    vcl::TIniFile ini(state.ProgramFile(kScriptDataFileName));
    // The current value doubles as the default, so a missing key leaves the member as it was.
    auto read = [&](const char* section, const char* key, int& value) { value = ini.ReadInteger(section, key, value); };
    read("VoltageRanges", "VMAX_MINI", VMAX_MINI);
    read("VoltageRanges", "VMIN_MINI", VMIN_MINI);
    read("VoltageRanges", "VOFF_MINI", VOFF_MINI);
    read("VoltageRanges", "VMAX_VERSA", VMAX_VERSA);
    read("VoltageRanges", "VMIN_VERSA", VMIN_VERSA);
    read("VoltageRanges", "VMIN_LVP_VERSA", VMIN_LVP_VERSA);
    read("VoltageRanges", "VOFF_VERSA", VOFF_VERSA);
    read("BoardID", "TOLERANCE", TOLERANCE);
    read("BoardID", "COMPACT2", COMPACT2);
    read("BoardID", "BENCH3", BENCH3);
    read("BoardID", "VERSA3", VERSA3);
    read("General", "nUSBTimeout", nUSBTimeout);
    read("General", "ProductID", ProductID);
    read("General", "VendorID", VendorID);
    read("General", "progPid", progPid);
    read("General", "bootPid", bootPid);
    // The ids are passed on before the sections are read, so a bad section cannot hold them back.
    if (setUSBIds) setUSBIds(VendorID, progPid, bootPid);
    read("General", "ScriptStartIdx", ScriptStartIdx);
    state.ScriptStartIdx = ScriptStartIdx;

    // The first section without a count ends the loading: sections already read stay usable, later
    // ones are not filled. As scripts come first, a fault there also keeps every scheme from
    // loading.
    try {
        for (const char* section : kScriptSections) PopulateScript(ini, section);
        for (const char* section : kSchemeSections) PopulateScheme(ini, section);
    } catch (const EVantrel& e) {
        state.ShowMessage("Could not read script data:\n\n" + e.BareMessage());
    }
}

void KtScriptData::PopulateScript(const vcl::TIniFile& ini, const std::string& section) {
    int count = ini.ReadInteger(section, "count", -1);
    if (count < 0) throw EVantrel("No <count> for " + section, "KtQLPComms_USB::PopulateScript");
    std::vector<std::string> lines;
    // Only the reservation is capped, so a huge count does not claim memory at once; the loop
    // still reads every line. A missing line becomes an empty string, which RunScript passes over.
    lines.reserve(static_cast<size_t>(count < 4096 ? count : 4096));
    for (int i = 0; i < count; ++i) lines.push_back(ini.ReadString(section, std::to_string(i), ""));
    m_scripts[section] = std::move(lines);
}

void KtScriptData::PopulateScheme(const vcl::TIniFile& ini, const std::string& section) {
    int count = ini.ReadInteger(section, "count", -1);
    if (count < 0) throw EVantrel("No <count> for " + section, "KtQLPComms_USB::PopulateScheme");
    KtBoardScheme scheme;
    // This holds the declared count, not the number stored, so RunScheme can refuse a scheme whose
    // count lies between the maximum and 255. Entries beyond the maximum are not read.
    scheme.count = static_cast<std::uint8_t>(count & 0xFF);
    int stored = count < kMaxSchemeSize ? count : kMaxSchemeSize;
    for (int i = 0; i < stored; ++i)
        scheme.entries[static_cast<size_t>(i)] =
            SchemeCodeFromText(ini.ReadString(section, std::to_string(i), ""), SchemeTable::Board);
    m_schemes[section] = scheme;
}

// An unknown section gives an empty list, so running it does nothing. The reference points into
// the map and its content changes if the section is loaded again.
const std::vector<std::string>& KtScriptData::Script(const std::string& section) const {
    static const std::vector<std::string> kEmpty;
    auto it = m_scripts.find(section);
    return it == m_scripts.end() ? kEmpty : it->second;
}

const KtBoardScheme& KtScriptData::Scheme(const std::string& section) const {
    static const KtBoardScheme kEmpty;
    auto it = m_schemes.find(section);
    return it == m_schemes.end() ? kEmpty : it->second;
}

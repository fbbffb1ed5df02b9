/*
 * Checks that each chip named in the first file's ChipList has the entries programming depends on.
 * The bracketed PIC sections of both files are counted first and shown beside the list's own
 * count, for the user to compare. The list is then walked by number, and each name is looked up in
 * the file its family belongs to. Nothing is written back.
 */
#include "programmer/forms/ChipFileChecker.h"

#include <string>

#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

constexpr const char* kSource = "TfrmConfigScreen::FormShow";

// Lines "[...]" whose name, upper-cased, begins with "PIC".
int CountChipSections(const std::string& fileName) {
    int count = 0;
    for (const std::string& line : vcl::LoadStringsFromFile(fileName)) {
        if (line.empty() || line[0] != '[') continue;
        const std::string upper = vcl::UpperCase(line);
        // The size test keeps size - 2 from wrapping round on a lone "[". For "[PIC16F84]" the
        // brackets are cut off and PIC16F84 is tested.
        if (upper.size() >= 2 && upper.substr(1, upper.size() - 2).rfind("PIC", 0) == 0) ++count;
    }
    return count;
}

// An absent key and a key with an empty value count alike, as both read as "".
bool AnyMissing(const vcl::TIniFile& ini, const std::string& section, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (ini.ReadString(section, key, "").empty()) return true;
    return false;
}

}  // namespace

void CheckChipFiles(QLPState& state) {
    const std::string file1 = state.ProgramFile("qlp_config_data1.cfg");
    const std::string file2 = state.ProgramFile("qlp_config_data2.cfg");
    const int chips = CountChipSections(file1) + CountChipSections(file2);
    const vcl::TIniFile ini1(file1);
    const vcl::TIniFile ini2(file2);
    try {
        // The default -1 tells a missing count from a list of 0 chips, which passes.
        const int count = ini1.ReadInteger("ChipList", "count", -1);
        if (count < 0) throw EVantrel("No count data for <ChipList>", kSource);
        const bool eeprom = state.AskYesNo("Chip count = " + std::to_string(chips) + "\n" +
                                           "ChipList count = " + std::to_string(count) + "\n\nShow EEPROM data?");
        for (int i = 0; i < count; ++i) {
            std::string name = ini1.ReadString("ChipList", std::to_string(i), "");
            if (name.empty()) throw EVantrel("ChipList (" + std::to_string(i) + ") is missing", kSource);
            // A leading x belongs to the list entry only: xPIC12F675 is looked up as section
            // PIC12F675.
            if (name[0] == 'x' || name[0] == 'X') name.erase(0, 1);
            const vcl::TIniFile& ini = vcl::StartsText("PIC16F", name) ? ini2 : ini1;
            if (AnyMissing(ini, name, {"pgmmem", "~pgmmem", "cfgmem", "~cfgmem", "configslots"}))
                state.ShowMessage("Bad / no chip data for " + name);
            if (eeprom && AnyMissing(ini, name, {"eedata", "~eedata"}))
                state.Log().AddDebugLine("Warning: no EEPROM for " + name, true);
            if (AnyMissing(ini, name, {"erase", "prog", "config"}))
                state.Log().AddDebugLine("Error: no script data " + name, true);
        }
    } catch (const EVantrel&) {
        // Shown before rethrowing, so the user sees it ahead of whatever the caller does with the
        // error.
        state.ShowMessage("done");
        throw;
    }
    state.ShowMessage("done");
}

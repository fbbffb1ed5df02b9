/*
 * Gathers what is known about one chip from numbered configuration files: memory spans, device id,
 * configuration masks and scripts. The prefix of the chip's name selects a family, and the family
 * selects the file with the chip's section. A chip known only by its device id is first looked up
 * in the table of file 1, and the user is asked for a name if that finds nothing or the definition
 * does not load. LoadDefinition resets the object, reads and checks the section, and passes the
 * script names to PopulateScripts last.
 */
#include "programmer/data/KtPicChip.h"

#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/SchemeKeywords.h"

namespace {

constexpr const char* kLoadSource = "KtPicChip::KtPicChip";

// The code identifies the family to callers, while file is the number in the configuration file's
// name; several families share one file.
struct Family {
    const char* prefix;
    int code;
    int file;
};

// Searches stop at the first prefix that fits. No prefix here begins another, so the order is
// free; adding a shorter one such as "PIC16" in front would capture the PIC16F names.
constexpr Family kFamilies[] = {
    {"PIC16F", 1, 2}, {"PIC16LF", 2, 2},  {"PIC16HV", 18, 2}, {"PIC18F", 3, 3},   {"PIC18LF", 4, 13},
    {"PIC10F", 5, 4}, {"PIC12F", 6, 4},   {"PIC12HV", 17, 4}, {"PIC12C", 7, 4},   {"PIC16C", 8, 4},
    {"PIC24F", 9, 5}, {"PIC24H", 10, 6},  {"dsPIC30", 11, 7}, {"dsPIC33", 12, 8}, {"PIC32", 13, 9},
    {"AT90", 14, 10}, {"ATmega", 15, 11}, {"ATtiny", 16, 12},
};

int FileOfFamily(int code) {
    for (const Family& f : kFamilies)
        if (f.code == code) return f.file;
    return -1;
}

// Splits "name,mask,id" at its last two commas.
bool SplitAtLastTwoCommas(const std::string& line, std::string& first, std::string& second, std::string& third) {
    size_t last = line.rfind(',');
    // A comma at position 0 has to be refused here, because last - 1 would wrap round and the
    // second search would find the same comma again.
    if (last == std::string::npos || last == 0) return false;
    size_t before = line.rfind(',', last - 1);
    if (before == std::string::npos) return false;
    // Splitting from the right lets the name itself contain commas: "A,B,0x3,0x1" gives "A,B",
    // "0x3" and "0x1".
    first = line.substr(0, before);
    second = line.substr(before + 1, last - before - 1);
    third = line.substr(last + 1);
    return true;
}

}  // namespace

KtPicChip::KtPicChip(QLPState& state, bool is18F) : m_state(state) {
    Reset();
    Is18F = is18F;
}

KtPicChip::KtPicChip(QLPState& state, const std::string& name) : m_state(state) {
    try {
        LoadDefinition(name);
    } catch (const EVantrel&) {
        // Whatever EVantrel the load raised, an unknown family or a missing section alike, the
        // caller sees this one message.
        throw EVantrel("Unrecognised chip: <" + name + ">", "KtPicChip::KtPicChip(AnsiString)");
    }
}

KtPicChip::KtPicChip(QLPState& state, int deviceId, bool is18F) : m_state(state) {
    Reset();
    // Must be set before the lookup, which chooses between the two device id tables by this flag.
    Is18F = is18F;
    LoadFromDeviceId(deviceId);
}

// The user gets one chance to type a name: a failure to load the typed chip goes straight to the
// caller. So does a malformed id table, as the lookup stands outside the try block.
void KtPicChip::LoadFromDeviceId(int deviceId) {
    std::string name = ChipNameFromDeviceId(deviceId);
    if (name.empty()) {
        std::string typed = AskChipName("PICmicro not found from ID 0x" + vcl::IntToHex(deviceId, 4));
        if (typed.empty()) throw EVantrel("PICmicro identification failed", kLoadSource);
        LoadDefinition(typed);
        return;
    }
    try {
        LoadDefinition(name);
    } catch (const EVantrel& e) {
        std::string typed = AskChipName(e.BareMessage());
        // Without a name the chip stays unidentified: a half-loaded definition is no chip.
        if (typed.empty()) throw EVantrel("PICmicro identification failed", kLoadSource);
        LoadDefinition(typed);
    }
}

// Is18F is not touched here, so each path that resets has to set it afterwards.
void KtPicChip::Reset() {
    Name = "???";
    ProgramSpan = -1;
    EEPROMSpan = -1;
    DeviceId = -1;
    IdMask = -1;
    UnusedMasks.fill(-1);
    Config0Unused = -1;
    Config1Unused = -1;
    HasConfig2 = false;
    HasOscCal = false;
    HasBandGap = false;
    EraseScript.clear();
    ProgScript.clear();
    ConfigScript.clear();
    DataScript.clear();
    EraseScheme.fill(0);
    ProgScheme.fill(0);
    ConfigScheme.fill(0);
    DataScheme.fill(0);
}

// Two byte registers make one numbered pair: 0 is CONFIG1L, 1 is CONFIG1H and 17 is CONFIG9H.
std::string KtPicChip::ByteRegisterName(int i) {
    return "CONFIG" + std::to_string(i / 2 + 1) + (i % 2 == 0 ? "L" : "H");
}

void KtPicChip::LoadDefinition(const std::string& name) {
    Reset();
    std::string eraseName, progName, configName, dataName;
    {
        vcl::TIniFile ini(CfgFileNameFromChipName(m_state, name));
        // This key doubles as the test that the section exists, hence a default that stands for
        // absence.
        int slots = ini.ReadInteger(name, "configslots", -1);
        if (slots == -1) throw EVantrel("PIC section not found: [" + name + "]", kLoadSource);
        Name = name;
        Is18F = vcl::StartsText("PIC18F", name);
        int first = ini.ReadInteger(name, "pgmmem", -1);
        int last = ini.ReadInteger(name, "~pgmmem", -1);
        if (first < 0 || last < 0) throw EVantrel("<pgmmem> not found for [" + name + "]", kLoadSource);
        // A span is last minus first, one less than the number of locations: 0 to 0x7FF gives
        // 0x7FF. The EEPROM span follows the same rule, but a missing range there is accepted as
        // -1.
        ProgramSpan = last - first;
        int eeFirst = ini.ReadInteger(name, "eedata", -1);
        int eeLast = ini.ReadInteger(name, "~eedata", -1);
        EEPROMSpan = (eeFirst < 0 || eeLast < 0) ? -1 : eeLast - eeFirst;
        DeviceId = ini.ReadInteger(name, "id", 0);
        IdMask = ini.ReadInteger(name, "idmask", 0);
        HasConfig2 = slots >= 2;
        Config0Unused = ini.ReadInteger(name, "CONFIG_unused", -1);
        Config1Unused = ini.ReadInteger(name, "CONFIG2_unused", -1);
        for (int i = 0; i < 18; ++i) {
            std::string reg = ByteRegisterName(i);
            int used = 0;
            // Fields are numbered from 1 without gaps; the first absent number ends the search, so
            // later ones would go unread.
            for (int j = 1;; ++j) {
                std::string field = ini.ReadString(name, reg + "~" + std::to_string(j), "");
                if (field.empty()) break;
                std::string fieldName, mask, text;
                if (!SplitAtLastTwoCommas(field, fieldName, mask, text))
                    throw vcl::EConvertError(vcl::InvalidIntegerMessage(field));
                used |= vcl::StrToInt(mask);
            }
            // Bits that no field claims are unused: masks 0x03 and 0x08 join to 0x0B and leave
            // 0xF4. A register without fields ends up as 0xFF, wholly unused.
            UnusedMasks[static_cast<size_t>(i)] = ~used & 0xFF;
        }
        // Bit 0 marks oscillator calibration and bit 1 the band gap, so 3 means both and an
        // unlisted chip has neither.
        int calibration = ini.ReadInteger("OscCalBandGapList", name, 0);
        HasOscCal = (calibration & 1) != 0;
        HasBandGap = (calibration & 2) != 0;
        eraseName = ini.ReadString(name, "erase", "");
        progName = ini.ReadString(name, "prog", "");
        configName = ini.ReadString(name, "config", "");
        dataName = ini.ReadString(name, "data", "");
        if (eraseName.empty()) throw EVantrel("<EraseScript> not found for [" + name + "]", kLoadSource);
        if (progName.empty()) throw EVantrel("<ProgScript> not found for [" + name + "]", kLoadSource);
        if (configName.empty()) throw EVantrel("<ConfigScript> not found for [" + name + "]", kLoadSource);
        if (dataName.empty()) throw EVantrel("<DataScript> not found for [" + name + "]", kLoadSource);
    }
    PopulateScripts(eraseName, progName, configName, dataName);
}

int KtPicChip::ChipFamilyFromName(std::string_view name) {
    for (const Family& f : kFamilies)
        if (vcl::StartsText(f.prefix, name)) return f.code;
    return 0;
}

// "PIC18F4550" has family code 3 and file 3, so the name ends in "3.cfg"; "PIC18LF4550" has code 4
// and leads to file 13.
std::string KtPicChip::CfgFileNameFromChipName(const QLPState& state, std::string_view name) {
    int file = FileOfFamily(ChipFamilyFromName(name));
    if (file < 0) throw EVantrel("Unknown chiptype from name", "KtPicChip::CfgFileNameFromChipName");
    return state.ProgramFile(kChipFilePrefix + std::to_string(file) + ".cfg");
}

// An id without a matching row returns an empty name, while a damaged table throws;
// LoadFromDeviceId relies on that difference to decide whether to ask the user.
std::string KtPicChip::ChipNameFromDeviceId(int deviceId) const {
    std::vector<std::string> lines =
        vcl::LoadStringsFromFile(m_state.ProgramFile(std::string(kChipFilePrefix) + "1.cfg"));
    const std::string startMarker = Is18F ? "[DeviceIdData18F]" : "[DeviceIdData]";
    const std::string endMarker = Is18F ? "[/DeviceIdData18F]" : "[/DeviceIdData]";
    const char* source = "TfrmConfigScreen::ShowChipList";
    int start = vcl::IndexOfLine(lines, startMarker, true);
    int end = vcl::IndexOfLine(lines, endMarker, true);
    // A difference of 3 is the least that leaves room for the count line and one row; the test
    // also catches an end marker that comes before the start.
    if (start < 0 || end < 0 || end - start < 3) throw EVantrel("Bad " + startMarker + " entry", source);
    const std::string& countLine = lines[static_cast<size_t>(start + 1)];
    if (countLine.rfind("idCount=", 0) != 0) throw EVantrel("No count data for <idCount> (1)", source);
    if (countLine.size() < 9) throw EVantrel("No count data for <idCount> (2)", source);
    int count = 0;
    if (!vcl::TryStrToInt(countLine.substr(8), count) || count < 0)
        throw EVantrel("No count data for <idCount> (3)", source);
    // The end marker bounds the rows, and empty lines between them are allowed.
    for (int i = start + 2; i < end; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        if (line.empty()) continue;
        std::string name, mask, id;
        if (!SplitAtLastTwoCommas(line, name, mask, id)) throw vcl::EConvertError(vcl::InvalidIntegerMessage(line));
        int maskValue = vcl::StrToInt(mask);
        int idValue = vcl::StrToInt(id);
        // The mask is applied to the id that was read, not to the row's: 0x1234 under mask 0xFFE0
        // becomes 0x1220 and matches a row listing 0x1220. The first match wins, so row order
        // matters where masks overlap.
        if (idValue == (deviceId & maskValue)) return name;
    }
    return {};
}

std::string KtPicChip::AskChipName(const std::string& message) {
    auto answer = m_state.InputBox("Chip identification", message + "\n\nPlease enter the chip name:", "");
    // Cancelling and entering nothing look the same to the caller, which treats both as giving up.
    if (!answer || answer->empty()) return {};
    std::string name = *answer;
    // Lets the user leave out the prefix for these two series: "16f84" becomes "PIC16F84".
    if (name.rfind("16", 0) == 0 || name.rfind("12", 0) == 0) name = "PIC" + name;
    return vcl::UpperCase(name);
}

std::uint8_t KtPicChip::SchemeCodeFromKeyword(std::string_view text) {
    return SchemeCodeFromText(text, SchemeTable::Chip);
}

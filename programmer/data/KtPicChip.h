#pragma once
// One chip's definition, read from the chip definition files "qlp_config_data" + N + ".cfg"
// of the program folder, with its four programming scripts and schemes from the script data
// file. Also the name-to-file rule and the look-up of a chip name from a device ID.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QLPState;

inline constexpr const char* kChipFilePrefix = "qlp_config_data";
inline constexpr int kSchemeBytes = 40;

class KtPicChip {
public:
    using Scheme = std::array<std::uint8_t, kSchemeBytes>;

    // An empty chip of the given family; no file is read.
    KtPicChip(QLPState& state, bool is18F);
    // Loads the named chip; an EVantrel of the load becomes "Unrecognised chip: <name>".
    KtPicChip(QLPState& state, const std::string& name);
    // (A text literal would otherwise choose the 18F-flag constructor.)
    KtPicChip(QLPState& state, const char* name) : KtPicChip(state, std::string(name)) {}
    // Finds the chip from a device ID read from the chip, asking the user when needed.
    KtPicChip(QLPState& state, int deviceId, bool is18F);
    KtPicChip(const KtPicChip&) = delete;
    KtPicChip& operator=(const KtPicChip&) = delete;

    void Reset();
    void LoadDefinition(const std::string& name);
    void PopulateScripts(const std::string& eraseName, const std::string& progName, const std::string& configName,
                         const std::string& dataName);

    static int ChipFamilyFromName(std::string_view name);
    // The definition file's full path; EVantrel "Unknown chiptype from name" for family 0.
    static std::string CfgFileNameFromChipName(const QLPState& state, std::string_view name);
    static std::uint8_t SchemeCodeFromKeyword(std::string_view text);
    // The chip whose ID line matches (device ID AND mask), from file 1; empty when none does.
    std::string ChipNameFromDeviceId(int deviceId) const;
    // The name typed into an input box, "PIC" put before "16..." and "12...", upper case.
    std::string AskChipName(const std::string& message);

    // --- The definition ---
    std::string Name = "???";
    int ProgramSpan = -1;  // last program word address relative to the first
    int EEPROMSpan = -1;
    int DeviceId = -1;
    int IdMask = -1;
    bool Is18F = false;
    std::array<int, 18> UnusedMasks;  // per byte register CONFIG1L ... CONFIG9H
    int Config0Unused = -1;           // "CONFIG_unused"
    int Config1Unused = -1;           // "CONFIG2_unused"
    bool HasConfig2 = false;
    bool HasOscCal = false;
    bool HasBandGap = false;
    std::vector<std::string> EraseScript, ProgScript, ConfigScript, DataScript;
    Scheme EraseScheme{}, ProgScheme{}, ConfigScheme{}, DataScheme{};

    // "CONFIG" + (i/2 + 1) + "L" or "H": the name of byte register i.
    static std::string ByteRegisterName(int i);

private:
    void LoadFromDeviceId(int deviceId);

    QLPState& m_state;
};

#pragma once
// The programmer's picture of everything that can be written into one chip: program memory,
// data EEPROM, ID locations and configuration, each entry blank (negative) or a value. It
// reads Intel HEX into the picture under one of three memory maps, writes it back out and
// compares two pictures after programming. Addresses are byte addresses of the HEX text.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLPState;

class KtHexFile {
public:
    static constexpr int kProgramEntries = 0x20000;
    static constexpr int kEEPROMEntries = 1024;
    static constexpr int kIdEntries = 8;
    static constexpr int kConfigEntries = 18;

    explicit KtHexFile(QLPState& state);

    void Clear();
    // The 16F map; the 16F19xx map when the chip's "cfgmem" is 0x8007 (asked only once the
    // expert configuration screen exists).
    void SetMap16F();
    void SetMap18F();
    bool Is18F() const { return m_is18F; }

    // Reads the lines of a HEX file; raises EVantrel ("KtHexFile::ImportHEXFile") on every failure.
    bool ImportHEXFile(const std::vector<std::string>& lines);
    bool ExportHEXFile(std::vector<std::string>& lines) const;
    // Called on the image that was sent, with the one read back from the chip.
    bool CompareImage(const KtHexFile& readBack, int lastProgramWord,
                      const std::array<int, kConfigEntries>& unusedMasks, bool is18F, int config1Unused,
                      int config0Unused, bool& idOK, bool& eepromOK, bool& programOK, bool& configOK,
                      int lastEEPROMIndex) const;

    void StoreSourceAge(const std::string& fileName);
    void ClearSourceAge() { m_sourceAge = -1; }
    bool SourceFileChanged() const;
    std::int64_t SourceAge() const { return m_sourceAge; }

    // --- The picture (read-back and the HEX viewer write entries directly) ---
    std::vector<std::int32_t> Program;
    std::array<std::int32_t, kEEPROMEntries> EEPROM;
    std::array<std::int32_t, kIdEntries> Id;
    std::array<std::int32_t, kConfigEntries> Config;
    int HighestProgramIndex = -1;
    int HighestEEPROMIndex = -1;
    bool Loaded = false;

    int ProgramStart() const { return m_progStart; }
    int ProgramEnd() const { return m_progEnd; }
    int IdStart() const { return m_idStart; }
    int IdEnd() const { return m_idEnd; }
    int ConfigStart() const { return m_cfgStart; }
    int ConfigEnd() const { return m_cfgEnd; }
    int EEPROMStart() const { return m_eeStart; }
    int EEPROMEnd() const { return m_eeEnd; }
    int ProgramSize() const { return m_progSize; }
    int EEPROMSize() const { return m_eeSize; }
    int IdCount() const { return m_idCount; }
    int ConfigCount() const { return m_cfgCount; }

private:
    struct Map;
    static const Map& MapOf(int which);  // 0 16F, 1 16F19xx, 2 18F
    void ApplyMap(const Map& map);
    bool StoreByte(std::uint64_t m, int byte);  // false: beyond the map's memory

    QLPState& m_state;
    std::array<bool, kConfigEntries> m_configSeen{};
    std::array<int, kConfigEntries> m_scratchLow{};   // 18F: the byte; word maps: the low byte
    std::array<int, kConfigEntries> m_scratchHigh{};  // word maps: the high byte
    std::int64_t m_sourceAge = -1;
    bool m_is18F = false;
    int m_progStart = 0, m_progEnd = 0;
    int m_idStart = 0, m_idEnd = 0;
    int m_cfgStart = 0, m_cfgEnd = 0;
    int m_eeStart = 0, m_eeEnd = 0;
    int m_progSize = 0, m_eeSize = 0, m_idCount = 0, m_cfgCount = 0;
};

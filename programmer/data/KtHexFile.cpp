/*
 * Turns Intel HEX text into an image of a chip and back, and compares two such images. One of
 * three memory maps decides where a byte address lands, so an import chooses its map before it
 * stores the first byte. Data bytes go through StoreByte, which files them by region;
 * configuration bytes wait in scratch arrays and reach Config only after the end record. Loaded
 * turns true as the last step, so an import that throws leaves a partly filled image with Loaded
 * false. Export and comparison use the map in force at the time, and Program holds single bytes
 * under each map, while Id and Config hold words under the two 16F maps.
 */
#include "programmer/data/KtHexFile.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/text/Text.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

constexpr const char* kImportSource = "KtHexFile::ImportHEXFile";

// Modification time in whole seconds; -1 when the file cannot be examined, which SourceFileChanged
// takes to mean that it is gone.
std::int64_t FileAge(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

// Masking to the low byte is what lets callers pass 0u - sum and get the two's complement
// checksum.
std::string Hex2(unsigned v) {
    return vcl::IntToHex(static_cast<int>(v & 0xFF), 2);
}

}  // namespace

// Starts and ends are inclusive byte addresses of the HEX text, whereas sizes and counts are
// entries of the image. The two differ on word maps: 0x4200 to 0x43FF spans 512 addresses but
// holds 256 EEPROM entries, and the four ID words cover eight addresses.
struct KtHexFile::Map {
    bool is18F;
    int progStart, progEnd, progSize;
    int idStart, idEnd, idCount;
    int cfgStart, cfgEnd, cfgCount;
    int eeStart, eeEnd, eeSize;
};

// Program gets its full size here and keeps it under every map; the 18F map, the largest, needs
// exactly these 0x20000 entries. SetMap16F reads m_state, so the reference has to be bound before
// the body runs.
KtHexFile::KtHexFile(QLPState& state) : Program(kProgramEntries, -1), m_state(state) {
    Loaded = false;
    SetMap16F();
    Clear();
}

// Blanks the entries and the high-water marks only. The map, Loaded and the stored source age stay
// as they were, so callers deal with those themselves.
void KtHexFile::Clear() {
    std::fill(Program.begin(), Program.end(), -1);
    EEPROM.fill(-1);
    Id.fill(-1);
    Config.fill(-1);
    HighestProgramIndex = -1;
    HighestEEPROMIndex = -1;
}

void KtHexFile::ApplyMap(const Map& map) {
    m_is18F = map.is18F;
    m_progStart = map.progStart;
    m_progEnd = map.progEnd;
    m_progSize = map.progSize;
    m_idStart = map.idStart;
    m_idEnd = map.idEnd;
    m_idCount = map.idCount;
    m_cfgStart = map.cfgStart;
    m_cfgEnd = map.cfgEnd;
    m_cfgCount = map.cfgCount;
    m_eeStart = map.eeStart;
    m_eeEnd = map.eeEnd;
    m_eeSize = map.eeSize;
}

const KtHexFile::Map& KtHexFile::MapOf(int which) {
    // The 16F19xx map walks its whole program range (0x10000 bytes) so that saving and the
    // viewer keep every byte the import accepts.
    static const Map kMaps[3] = {
        {false, 0x0000, 0x3FFF, 0x4000, 0x4000, 0x4007, 4, 0x400E, 0x4011, 2, 0x4200, 0x43FF, 256},
        {false, 0x0000, 0xFFFF, 0x10000, 0x10000, 0x10007, 4, 0x1000E, 0x10011, 2, 0x1E000, 0x1E1FF, 256},
        {true, 0x000000, 0x01FFFF, 0x20000, 0x200000, 0x200007, 8, 0x300000, 0x30000D, 14, 0xF00000, 0xFFFFFF, 1024},
    };
    return kMaps[which];
}

void KtHexFile::SetMap16F() {
    // The plain map goes in first so that it stands whenever the expert screen is missing or
    // cfgmem holds something else. It also stays in force if the file name lookup below throws for
    // an unknown chip family.
    ApplyMap(MapOf(0));
    if (!m_state.ConfigScreen) return;
    vcl::TIniFile ini(KtPicChip::CfgFileNameFromChipName(m_state, m_state.ChipName));
    if (vcl::SameText(ini.ReadString(m_state.ChipName, "cfgmem", ""), "0x8007")) {
        ApplyMap(MapOf(1));
        m_state.SetStatus("16F19xx memory map used");
    }
}

void KtHexFile::SetMap18F() {
    ApplyMap(MapOf(2));
}

// Files one byte by its absolute address. True does not mean stored: addresses in the gaps between
// the ID, configuration and EEPROM pages are dropped quietly, as 0x4008 is on the plain 16F map.
// False is kept for addresses between program memory and the ID page or past the EEPROM page, such
// as 0x4400 on that map, and makes the import fail.
bool KtHexFile::StoreByte(std::uint64_t m, int byte) {
    auto inRange = [m](int start, int end) {
        return m >= static_cast<std::uint64_t>(start) && m <= static_cast<std::uint64_t>(end);
    };
    if (inRange(m_progStart, m_progEnd)) {
        int index = static_cast<int>(m);
        Program[static_cast<size_t>(index)] = byte;
        HighestProgramIndex = std::max(HighestProgramIndex, index);
    } else if (inRange(m_eeStart, m_eeEnd)) {
        int offset = static_cast<int>(m - static_cast<std::uint64_t>(m_eeStart));
        if (!m_is18F) {
            // On word maps each EEPROM byte occupies a whole word of the HEX text and the odd
            // address carries only padding. Address 0x4206 has offset 6 and lands in entry 3.
            if (offset % 2 != 0) return true;
            offset /= 2;
        }
        if (offset >= kEEPROMEntries) return true;  // the 18F range is wider than the image
        EEPROM[static_cast<size_t>(offset)] = byte;
        HighestEEPROMIndex = std::max(HighestEEPROMIndex, offset);
    } else if (inRange(m_idStart, m_idEnd)) {
        int offset = static_cast<int>(m - static_cast<std::uint64_t>(m_idStart));
        if (m_is18F) {
            Id[static_cast<size_t>(offset)] = byte;
        } else {
            // A word's two bytes, in either order; a byte not given reads as 0.
            std::int32_t& word = Id[static_cast<size_t>(offset / 2)];
            std::int32_t current = word < 0 ? 0 : word;
            // Each half replaces only its own eight bits: 0x12 at offset 0 makes the word 0x0012,
            // and 0x34 at offset 1 then makes it 0x3412.
            word = offset % 2 == 0 ? ((current & 0xFF00) | byte) : ((current & 0x00FF) | (byte << 8));
        }
    } else if (inRange(m_cfgStart, m_cfgEnd)) {
        int k = static_cast<int>(m - static_cast<std::uint64_t>(m_cfgStart));
        if (m_is18F) {
            // Configuration is not written to Config yet, because a word map may still be waiting
            // for the other half; the seen flag records that the entry was given at all.
            m_scratchLow[static_cast<size_t>(k)] = byte;
            m_configSeen[static_cast<size_t>(k)] = true;
        } else {
            size_t word = static_cast<size_t>(k / 2);
            (k % 2 == 0 ? m_scratchLow : m_scratchHigh)[word] = byte;
            m_configSeen[word] = true;
        }
    } else if (m < static_cast<std::uint64_t>(m_idStart) || m > static_cast<std::uint64_t>(m_eeEnd)) {
        // Past program memory and outside the chip's other pages: the file is for a bigger
        // memory than the map holds, and dropping the byte would cut the program silently.
        return false;
    }
    return true;
}

// Never returns false: each failure is thrown. The previous image is already cleared by then, so a
// failed import does not bring it back.
bool KtHexFile::ImportHEXFile(const std::vector<std::string>& lines) {
    Loaded = false;
    Clear();
    bool use18F = m_state.bAskHexFileFormat ? m_state.AskYesNo("Is HEX file intended for an 18F device?")
                                            : vcl::StartsText("PIC18F", m_state.ChipName);
    if (use18F) {
        SetMap18F();
    } else {
        SetMap16F();
    }
    // The presets stand in for a half that the file omits. They form an erased 14-bit word,
    // 0x3FFF, so a word given only as low byte 0xA4 becomes 0x3FA4. This loop uses m_cfgCount and
    // therefore has to follow the choice of map.
    for (int i = 0; i < m_cfgCount; ++i) {
        m_configSeen[static_cast<size_t>(i)] = false;
        m_scratchLow[static_cast<size_t>(i)] = 0xFF;
        m_scratchHigh[static_cast<size_t>(i)] = 0x3F;
    }

    std::uint64_t upper = 0;
    bool eof = false;
    for (size_t n = 0; n < lines.size() && !eof; ++n) {
        const std::string& line = lines[n];
        const std::string lineNumber = std::to_string(n + 1);
        // Every two-character group from the second character on must be hexadecimal.
        unsigned sum = 0;
        std::vector<int> bytes;
        for (size_t pos = 1; pos < line.size(); pos += 2) {
            std::string group = "0x" + line.substr(pos, 2);
            int value = 0;
            if (!vcl::TryStrToInt(group, value))
                throw EVantrel("Invalid HEX file: " + vcl::InvalidIntegerMessage(group), kImportSource);
            sum += static_cast<unsigned>(value);
            bytes.push_back(value);
        }
        // Lines without a leading colon are ignored, but only after the digit check above, so a
        // text remark with other characters still stops the import.
        if (line.empty() || line[0] != ':') continue;
        // A record's bytes, checksum included, add up to a multiple of 256: in ":00000001FF" they
        // are 0x01 + 0xFF = 0x100.
        if ((sum & 0xFF) != 0) throw EVantrel("Bad checksum in line " + lineNumber, kImportSource);
        // Fields at fixed places: count, address (two bytes), type, data.
        if (line.size() < 11)
            throw EVantrel("Bad HEX file (record too short in line " + lineNumber + ")", kImportSource);
        // Eleven characters guarantee five parsed bytes, so the four header fields can be read
        // without a further check.
        int count = bytes[0];
        std::uint64_t address = static_cast<std::uint64_t>(bytes[1]) * 256 + static_cast<std::uint64_t>(bytes[2]);
        int type = bytes[3];
        switch (type) {
            case 0x00:
                // Eleven is the colon, eight header digits and two checksum digits; each data byte
                // adds two more. A count of 16 thus needs 43 characters, and this test keeps the
                // index into bytes within range.
                if (line.size() < 11 + 2 * static_cast<size_t>(count))
                    throw EVantrel("Bad HEX file (record too short in line " + lineNumber + ")", kImportSource);
                for (int g = 0; g < count; ++g) {
                    // The sum is 64 bits wide, so a record starting near 0xFFFF runs on into the
                    // next 64 KB instead of wrapping to its beginning.
                    if (!StoreByte(upper + address + static_cast<std::uint64_t>(g), bytes[4 + static_cast<size_t>(g)]))
                        throw EVantrel("Bad HEX file (data beyond the chip's memory map in line " + lineNumber + ")",
                                       kImportSource);
                }
                break;
            case 0x01:
                eof = true;
                break;
            case 0x02:
                throw EVantrel("Bad HEX file (extended segment address record found)", kImportSource);
            case 0x03:
                throw EVantrel("Bad HEX file (start segment address record found)", kImportSource);
            case 0x04:
                if (line.size() < 13)
                    throw EVantrel("Bad HEX file (record too short in line " + lineNumber + ")", kImportSource);
                // Holds the upper 16 address bits until the next record of this type: data bytes
                // 00 30 give 0x300000, the start of the 18F configuration page.
                upper = (static_cast<std::uint64_t>(bytes[4]) * 256 + static_cast<std::uint64_t>(bytes[5])) << 16;
                break;
            case 0x05:
                throw EVantrel("Bad HEX file (start linear address record found)", kImportSource);
            default:
                throw EVantrel("Bad HEX file (unknown record type found)", kImportSource);
        }
    }
    if (!eof) throw EVantrel("Bad HEX file (no EOF marker found)", kImportSource);

    for (int i = 0; i < m_cfgCount; ++i) {
        size_t k = static_cast<size_t>(i);
        // Entries the file never mentioned stay blank, so the presets do not pass for real
        // configuration.
        if (!m_configSeen[k]) continue;
        Config[k] = m_is18F ? m_scratchLow[k] : m_scratchHigh[k] * 256 + m_scratchLow[k];
    }
    Loaded = true;
    return true;
}

// Writes the regions in rising address order. The lambdas share one pending run, which is why each
// region that builds a run ends with a flush: otherwise its last bytes would join the next
// region's record under the wrong address.
bool KtHexFile::ExportHEXFile(std::vector<std::string>& lines) const {
    lines.clear();
    long long currentUpper = -1;
    auto record = [&](unsigned address, const std::vector<int>& data) {
        if (data.empty()) return;
        unsigned upper = address >> 16;
        // The first record always gets an upper-address line because -1 matches no page. For page
        // 0x0030 the sum is 2 + 4 + 0x30 = 0x36, so the line is ":020000040030CA".
        if (static_cast<long long>(upper) != currentUpper) {
            unsigned sum = 2 + 4 + ((upper >> 8) & 0xFF) + (upper & 0xFF);
            lines.push_back(":02000004" + vcl::IntToHex(static_cast<int>(upper & 0xFFFF), 4) + Hex2(0u - sum));
            currentUpper = upper;
        }
        unsigned sum = static_cast<unsigned>(data.size()) + ((address >> 8) & 0xFF) + (address & 0xFF);
        std::string text = ":" + Hex2(static_cast<unsigned>(data.size())) +
                           vcl::IntToHex(static_cast<int>(address & 0xFFFF), 4) + "00";
        for (int b : data) {
            text += Hex2(static_cast<unsigned>(b));
            sum += static_cast<unsigned>(b);
        }
        lines.push_back(text + Hex2(0u - sum));
    };
    // A run of entries: `add` appends one unit (byte or word) at an address; a run ends at a
    // blank unit, at a boundary and at the end of its region.
    struct Run {
        unsigned start = 0;
        std::vector<int> data;
    } run;
    auto flush = [&] {
        record(run.start, run.data);
        run.data.clear();
    };
    auto add = [&](unsigned address, std::initializer_list<int> bytes) {
        // Only the first unit sets the address and later ones are assumed to follow directly, so a
        // gap must be flushed before the next add.
        if (run.data.empty()) run.start = address;
        run.data.insert(run.data.end(), bytes);
    };

    // 1. Program memory.
    int step = m_is18F ? 1 : 2;
    for (int i = 0; i + step - 1 < m_progSize; i += step) {
        unsigned address = static_cast<unsigned>(i);
        // Keeps program records to 16 bytes. Since 0x10000 is a multiple of 16, it also keeps a
        // record from crossing a 64 KB page, which its one upper address could not describe.
        if (address % 16 == 0) flush();
        int low = Program[static_cast<size_t>(i)];
        int high = m_is18F ? 0 : Program[static_cast<size_t>(i + 1)];
        if (low < 0 || high < 0) {
            flush();
            continue;
        }
        if (m_is18F) {
            add(address, {low});
        } else {
            add(address, {low, high});
        }
    }
    flush();
    // 2. ID locations.
    for (int i = 0; i < m_idCount; ++i) {
        // The whole region is eight bytes at most, eight single ones or four words, so it needs no
        // boundary flush.
        int v = Id[static_cast<size_t>(i)];
        if (v < 0) {
            flush();
            continue;
        }
        if (m_is18F) {
            add(static_cast<unsigned>(m_idStart + i), {v & 0xFF});
        } else {
            add(static_cast<unsigned>(m_idStart + 2 * i), {v & 0xFF, (v >> 8) & 0xFF});
        }
    }
    flush();
    // 3. Configuration.
    if (m_is18F) {
        for (int j = 0; j < m_cfgCount; ++j) {
            int v = Config[static_cast<size_t>(j)];
            if (v < 0) {
                flush();
                continue;
            }
            add(static_cast<unsigned>(m_cfgStart + j), {v & 0xFF});
        }
        flush();
    } else {
        int w0 = Config[0], w1 = Config[1];
        unsigned start = static_cast<unsigned>(m_cfgStart);
        if (w0 >= 0 && w1 >= 0) {
            record(start, {w0 & 0xFF, (w0 >> 8) & 0xFF, w1 & 0xFF, (w1 >> 8) & 0xFF});
        } else if (w0 >= 0) {
            record(start, {w0 & 0xFF, (w0 >> 8) & 0xFF});
        } else if (w1 >= 0) {
            record(start + 2, {w1 & 0xFF, (w1 >> 8) & 0xFF});
        }
    }
    // 4. EEPROM.
    for (int k = 0; k < m_eeSize; ++k) {
        // The count is in entries, so a full record has 16 bytes on 18F but 32 on word maps, where
        // each value is followed by a zero byte. Entry 3 goes to offset 6, the reverse of the
        // halving in StoreByte.
        if (k % 16 == 0) flush();
        int v = EEPROM[static_cast<size_t>(k)];
        if (v < 0) {
            flush();
            continue;
        }
        if (m_is18F) {
            add(static_cast<unsigned>(m_eeStart + k), {v & 0xFF});
        } else {
            add(static_cast<unsigned>(m_eeStart + 2 * k), {v & 0xFF, 0});
        }
    }
    flush();
    lines.push_back(":00000001FF");
    return true;
}

bool KtHexFile::CompareImage(const KtHexFile& readBack, int lastProgramWord,
                             const std::array<int, kConfigEntries>& unusedMasks, bool is18F, int config1Unused,
                             int config0Unused, bool& idOK, bool& eepromOK, bool& programOK, bool& configOK,
                             int lastEEPROMIndex) const {
    // A mismatch ends only its own region's loop; the other regions are still checked, so the
    // caller gets a separate verdict for each.
    idOK = eepromOK = programOK = configOK = true;
    // A blank on either side counts as equal, since there is nothing to compare it with.
    auto differ = [](int a, int b) { return a >= 0 && b >= 0 && a != b; };
    // Word n covers bytes 2n and 2n + 1, so last word 0x7FF means last byte 0xFFF. A last word of
    // -1 gives -1 and skips the loop, and the minimum keeps large values inside the image.
    long long lastProgram = std::min<long long>(2LL * lastProgramWord + 1, kProgramEntries - 1);
    for (long long i = 0; i <= lastProgram; ++i) {
        if (differ(Program[static_cast<size_t>(i)], readBack.Program[static_cast<size_t>(i)])) {
            programOK = false;
            break;
        }
    }
    int lastEE = std::min(lastEEPROMIndex, kEEPROMEntries - 1);
    for (int i = 0; i <= lastEE; ++i) {
        if (differ(EEPROM[static_cast<size_t>(i)], readBack.EEPROM[static_cast<size_t>(i)])) {
            eepromOK = false;
            break;
        }
    }
    for (int i = 0; i < std::min(m_idCount, kIdEntries); ++i) {
        if (differ(Id[static_cast<size_t>(i)], readBack.Id[static_cast<size_t>(i)])) {
            idOK = false;
            break;
        }
    }
    if (is18F) {
        for (int i = 0; i < std::min(m_cfgCount, kConfigEntries); ++i) {
            size_t k = static_cast<size_t>(i);
            if (Config[k] < 0) continue;
            // Set bits in the mask are unused ones and are left out: mask 0xF0 compares only 0x0F.
            int compared = ~(unusedMasks[k] & 0xFF) & 0xFF;
            if ((Config[k] & compared) != (readBack.Config[k] & compared)) configOK = false;
        }
    } else {
        auto compareWord = [&](size_t k, int unused) {
            if (Config[k] < 0 || readBack.Config[k] < 0) return;
            // Word configurations are 14 bits wide; an unused mask of 0x0600 leaves 0x39FF to
            // compare.
            int compared = 0x3FFF & ~unused;
            if ((Config[k] & compared) != (readBack.Config[k] & compared)) configOK = false;
        };
        compareWord(0, config0Unused);
        compareWord(1, config1Unused);
    }
    return idOK && eepromOK && programOK && configOK;
}

void KtHexFile::StoreSourceAge(const std::string& fileName) {
    m_sourceAge = FileAge(fileName);
}

// Only a strictly newer file counts as changed. After ClearSourceAge the stored age is -1, so an
// existing file with an ordinary timestamp counts as changed until StoreSourceAge is called.
bool KtHexFile::SourceFileChanged() const {
    const std::string& name = m_state.FileName;
    if (name == kInternalFileName || name == kNoFileName) return false;
    std::int64_t age = FileAge(name);
    if (age >= 0) return age > m_sourceAge;
    m_state.ShowMessage("HEX File has been removed. Using internal copy.");
    return false;
}

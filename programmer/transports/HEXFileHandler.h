#pragma once
// The board's own firmware as four memory dumps (FLASH, EEPROM, USER ID, CONFIG), moved
// between Intel HEX files, the board's boot loader and the debug log. A dump is text: lines
// "\r\n" + six-digit address + " " + one "%02X " entry per byte ("XX " where no byte is
// known); program and EEPROM lines hold 16 entries.
#include <cstdint>
#include <string>

class HEXFileHandler {
public:
    std::string ProgramDump;
    std::string EEPROMDump;
    std::string UserIDDump;
    std::string ConfigDump;

    // 1 valid; -1 cannot be opened; 4 a line does not begin with ":"; -3 a record is bad
    // (checksum, or shorter than its byte count needs); -5 no end-of-file record.
    int CheckHexFile(const std::string& fileName);
    // 0 after reading; otherwise the check's result (the dumps stay empty).
    int ReadHexFile(const std::string& fileName);
    // Writes the dumps as a HEX file; 0, or -1 when the file cannot be written.
    int WriteHexFile(const std::string& fileName) const;
    void ClearData();

    // Lines for count bytes from address 0.
    static std::string DumpBytes(const std::uint8_t* data, int count);
    // "\r\n200000 " with the eight ID bytes.
    static std::string DumpUserID(const std::uint8_t id[8]);
    // "\r\n300000 " with 14 configuration bytes, then the two device-id bytes at 0x3FFFFE/F.
    static std::string DumpConfig(const std::uint8_t config[14], std::uint8_t devId1, std::uint8_t devId2);

    // The HEX text of the dumps (what WriteHexFile writes).
    std::string HexText() const;
    // Reads HEX text into the dumps (the file's content after CheckHexFile).
    void ReadHexText(const std::string& text);
    static int CheckHexText(const std::string& text);
};

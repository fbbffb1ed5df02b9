// Firmware dumps of the board and their HEX files.
#include <gtest/gtest.h>

#include "HexTestUtil.h"
#include "common/TestSupport.h"
#include "programmer/transports/HEXFileHandler.h"

namespace {

using progtest::Data;
using progtest::kEof;
using progtest::Upper;

// Every line gets its own CR LF, the last one included, so a text compared with HexText() must
// also end in a line break.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// Counts up from first and wraps after 0xFF: Bytes(0x80, 4) gives 80 81 82 83.
std::vector<int> Bytes(int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back((first + i) & 0xFF);
    return v;
}

// A dump line holds 16 bytes behind a six-digit address, and the first line starts at the first
// record, not at address 0. The second record begins at 0x0818, eight bytes into the line at
// 0x0810, so those eight places are filled with XX.
TEST(HEXFileHandlerTest, ProgramDumpStartsAtTheRecordAndPadsGaps) {
    HEXFileHandler h;
    h.ReadHexText(Crlf({Upper(0), Data(0x0800, Bytes(0, 16)), Data(0x0818, Bytes(0x80, 8)), kEof}));
    EXPECT_EQ(h.ProgramDump,
              "\r\n000800 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
              "\r\n000810 XX XX XX XX XX XX XX XX 80 81 82 83 84 85 86 87 ");
    EXPECT_TRUE(h.EEPROMDump.empty());
}

TEST(HEXFileHandlerTest, RecordsBelowTheDumpGoIntoTheirLines) {
    HEXFileHandler h;
    // Records in any order: one inside the first line, one across both lines.
    h.ReadHexText(Crlf({Upper(0), Data(0x0800, Bytes(0, 16)), Data(0x0810, Bytes(0x80, 4)), Data(0x0802, {0xAA, 0xBB}),
                        Data(0x080E, {0xCC, 0xDD, 0xEE}), Data(0x0814, {0x55}), kEof}));
    // The record at 0x080E puts CC DD into the last two places of the first line, and its third
    // byte EE replaces the 80 at 0x0810. The record at 0x0814 starts right behind the four bytes
    // there and lengthens the line by one.
    EXPECT_EQ(h.ProgramDump,
              "\r\n000800 00 01 AA BB 04 05 06 07 08 09 0A 0B 0C 0D CC DD "
              "\r\n000810 EE 81 82 83 55 ");
}

// Upper address 0xF0 goes to the EEPROM, 0x20 to the user ID, 0x30 to the configuration, and 0x40
// to none of the dumps. EEPROM lines are numbered from 000000 without the 0xF0, while the user ID
// and configuration keep their full addresses.
TEST(HEXFileHandlerTest, AreasAreChosenByTheUpperAddress) {
    HEXFileHandler h;
    h.ReadHexText(
        Crlf({Upper(0x00F0), Data(0x0008, {0xAA, 0xBB}), Upper(0x0020), Data(0x0000, Bytes(1, 8)), Upper(0x0030),
              Data(0x0000, {0x24, 0x0E}), Upper(0x0040), Data(0x0000, {1}), kEof, Data(0x0000, {2})}));
    EXPECT_EQ(h.EEPROMDump, "\r\n000000 XX XX XX XX XX XX XX XX AA BB ");
    EXPECT_EQ(h.UserIDDump, "\r\n200000 01 02 03 04 05 06 07 08 ");
    EXPECT_EQ(h.ConfigDump, "\r\n300000 24 0E ");
    EXPECT_TRUE(h.ProgramDump.empty());
}

TEST(HEXFileHandlerTest, AnExtendedAddressRecordChangesTheAreaButNotTheDumpsLines) {
    HEXFileHandler h;
    // The same area named again, another area in between, and a record far past the dump.
    h.ReadHexText(Crlf({Upper(0), Data(0x0800, Bytes(0, 8)), Upper(0), Data(0x0808, Bytes(8, 8)), Upper(0x0030),
                        Data(0x0000, {0x24}), Upper(0), Data(0x0810, {0x10}), Data(0x0803, {0xAA}), Upper(0x0001),
                        Data(0x0000, {0x77}), kEof}));
    // 0x0810 still follows the program lines although configuration data came in between, and
    // 0x0803 overwrites the 03 of the first line. The jump to 0x010000 opens a new line without
    // filling the distance with XX.
    EXPECT_EQ(h.ProgramDump,
              "\r\n000800 00 01 02 AA 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
              "\r\n000810 10 "
              "\r\n010000 77 ");
    EXPECT_EQ(h.ConfigDump, "\r\n300000 24 ");
    // Written back, each line becomes one record under its extended address.
    const std::string text = h.HexText();
    // Count 10, address 0800, type 00: one record of 16 bytes, though the input brought them as
    // two records of eight.
    EXPECT_NE(text.find(":10080000"), std::string::npos) << text;
    EXPECT_EQ(text.find(":080808"), std::string::npos) << "the line at 0x0800 was split into a second one";
}

TEST(HEXFileHandlerTest, ProgramMemoryReachesUpToUpperAddress1F) {
    HEXFileHandler h;
    // 0x1FFFF0 to 0x1FFFFF is the last full line below the user ID area at 0x200000.
    h.ReadHexText(Crlf({Upper(0x001F), Data(0xFFF0, Bytes(0x40, 16)), Upper(0x0021), Data(0x0000, {1}), kEof}));
    EXPECT_EQ(h.ProgramDump, "\r\n1FFFF0 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F ");
    EXPECT_TRUE(h.UserIDDump.empty());  // 0x21 is in no area
}

TEST(HEXFileHandlerTest, CheckCodes) {
    qvtest::TempDir dir;
    // Each text is checked by a fresh handler, so no result depends on the case before it.
    auto check = [&](const std::string& text) {
        qvtest::WriteAll(dir / "f.hex", text);
        HEXFileHandler h;
        return h.CheckHexFile((dir / "f.hex").string());
    };
    std::string good = Data(0x0000, {1, 2, 3});
    std::string offByTwo = good;
    // The data sums to 9, so the record ends in F7; the change turns the last digit into 9, which
    // is still a hex digit but no longer the right checksum.
    offByTwo.back() = static_cast<char>(offByTwo.back() == 'F' ? 'D' : offByTwo.back() + 2);
    // 1 is the answer for a good file. A wrong checksum gives -3, a line that is no record gives
    // 4, and a missing end record gives -5.
    EXPECT_EQ(check(Crlf({good, kEof})), 1);
    EXPECT_EQ(check(Crlf({good, offByTwo, kEof})), -3);
    EXPECT_EQ(check(Crlf({good, "junk", kEof})), 4);
    EXPECT_EQ(check(Crlf({good})), -5);
    EXPECT_EQ(check(Crlf({":10000000"})), -3);  // shorter than its count says
    EXPECT_EQ(check(Crlf({":0"})), -3);
    HEXFileHandler h;
    EXPECT_EQ(h.CheckHexFile((dir / "missing.hex").string()), -1);
    EXPECT_EQ(h.ReadHexFile((dir / "missing.hex").string()), -1);
    qvtest::WriteAll(dir / "bad.hex", Crlf({good}));
    // Filled beforehand to show that a failed read empties the old dump instead of leaving it
    // beside the error code.
    h.ProgramDump = "x";
    EXPECT_EQ(h.ReadHexFile((dir / "bad.hex").string()), -5);
    EXPECT_TRUE(h.ProgramDump.empty());
}

TEST(HEXFileHandlerTest, DumpGoldens) {
    std::uint8_t bytes[20];
    // The cast wraps at the seventeenth byte: 0xF0 + 16 becomes 00, the first byte of the second
    // line. Every byte is followed by a blank, so the expected lines end in one.
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    EXPECT_EQ(HEXFileHandler::DumpBytes(bytes, 20),
              "\r\n000000 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \r\n000010 00 01 02 03 ");
    std::uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(HEXFileHandler::DumpUserID(id), "\r\n200000 01 02 03 04 05 06 07 08 ");
    std::uint8_t config[14] = {0x24, 0x0E, 0x3F, 0x1E, 0xFF, 0x81, 0x81, 0xFF, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
    // The two extra arguments are no part of the 14 configuration bytes; each gets a line of its
    // own, at 3FFFFE and 3FFFFF.
    EXPECT_EQ(HEXFileHandler::DumpConfig(config, 0x00, 0x12),
              "\r\n300000 24 0E 3F 1E FF 81 81 FF 0F C0 0F E0 0F 40 \r\n3FFFFE 00 \r\n3FFFFF 12 ");
}

TEST(HEXFileHandlerTest, WritingGoldenAndRoundTrip) {
    HEXFileHandler h;
    h.ProgramDump = "\r\n000800 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
    h.EEPROMDump = "\r\n000000 11 22 ";
    std::uint8_t config[14] = {0x24, 0x0E, 0x3F, 0x1E, 0xFF, 0x81, 0x81, 0xFF, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
    h.ConfigDump = HEXFileHandler::DumpConfig(config, 0x00, 0x12);
    std::uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    h.UserIDDump = HEXFileHandler::DumpUserID(id);
    std::string text = h.HexText();
    // Areas are written in the order program, EEPROM, configuration, user ID, each under its
    // extended address record, even when that address is 0. The lines at 3FFFFE and 3FFFFF are
    // left out.
    EXPECT_EQ(
        text,
        Crlf({":020000040000FA", Data(0x0800, Bytes(0, 16)), Upper(0x00F0), Data(0x0000, {0x11, 0x22}), Upper(0x0030),
              Data(0x0000, {0x24, 0x0E, 0x3F, 0x1E, 0xFF, 0x81, 0x81, 0xFF, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}),
              Upper(0x0020), Data(0x0000, Bytes(1, 8)), kEof}));
    qvtest::TempDir dir;
    std::string file = (dir / "fw.hex").string();
    ASSERT_EQ(h.WriteHexFile(file), 0);
    HEXFileHandler back;
    // ReadHexFile answers 0 for a good file, where CheckHexFile answers 1.
    ASSERT_EQ(back.ReadHexFile(file), 0);
    EXPECT_EQ(back.ProgramDump, h.ProgramDump);
    EXPECT_EQ(back.EEPROMDump, h.EEPROMDump);
    EXPECT_EQ(back.UserIDDump, h.UserIDDump);
    EXPECT_EQ(back.ConfigDump, "\r\n300000 24 0E 3F 1E FF 81 81 FF 0F C0 0F E0 0F 40 ");  // no device id
}

// XX entries are not written but still count for the address. 01 02 stand at places 2 and 3 of the
// line at 0x0810 and go out at 0x0812; 03 at place 5 becomes a record of its own at 0x0815.
TEST(HEXFileHandlerTest, BlankEntriesSplitTheWrittenRecords) {
    HEXFileHandler h;
    h.ProgramDump = "\r\n000810 XX XX 01 02 XX 03 ";
    EXPECT_EQ(h.HexText(), Crlf({":020000040000FA", Data(0x0812, {1, 2}), Data(0x0815, {3}), kEof}));
}

}  // namespace

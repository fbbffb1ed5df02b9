// HEX images: import with its checks and region rules, export, comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "HexTestUtil.h"
#include "ProgrammerFixture.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/rtl/Rtl.h"

namespace {

using progtest::Data;
using progtest::kEof;
using progtest::ProgramFolder;
using progtest::Upper;

// One refused import: the lines handed to ImportHEXFile and the exact text the error must carry.
struct ErrorCase {
    std::vector<std::string> lines;
    const char* message;
};

// Runs malformed inputs through a new image one by one and checks the error's text, its source and
// that the image stays unloaded. The texts are compared as whole strings, so rewording a message
// in the importer breaks this test.
TEST(KtHexFileTest, ImportErrorsCarryTheirTexts) {
    std::string good = Data(0x0000, {0x01, 0x30});
    std::string badSum = good;
    // The last checksum digit is swapped for one that surely differs: the record ends in CD, so
    // the copy ends in C0. Should the digit already be 0, it becomes 1.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const ErrorCase cases[] = {
        {{good}, "Bad HEX file (no EOF marker found)"},
        {{}, "Bad HEX file (no EOF marker found)"},
        {{"; comment", kEof}, "Invalid HEX file: '0x c' is not a valid integer value"},
        {{good, ":0000000zFF", kEof}, "Invalid HEX file: '0x0z' is not a valid integer value"},
        {{good, "", badSum, kEof}, "Bad checksum in line 3"},
        {{progtest::Record(2, 0, {0x10, 0x00}), kEof}, "Bad HEX file (extended segment address record found)"},
        {{progtest::Record(3, 0, {0, 0, 0, 0}), kEof}, "Bad HEX file (start segment address record found)"},
        {{progtest::Record(5, 0, {0, 0, 0, 0}), kEof}, "Bad HEX file (start linear address record found)"},
        {{progtest::Record(6, 0, {}), kEof}, "Bad HEX file (unknown record type found)"},
        {{":04000000FC", kEof}, "Bad HEX file (record too short in line 1)"},
        {{":01FF", kEof}, "Bad HEX file (record too short in line 1)"},
        {{":02000004FA", kEof}, "Bad HEX file (record too short in line 1)"},
    };
    for (const ErrorCase& c : cases) {
        // A new folder and image for each case keep an earlier failure from influencing the Loaded
        // check below.
        ProgramFolder folder;
        KtHexFile image(folder.state);
        try {
            image.ImportHEXFile(c.lines);
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
            EXPECT_EQ(e.Source(), "KtHexFile::ImportHEXFile");
        }
        EXPECT_FALSE(image.Loaded);
    }
}

// An end marker alone is a valid file. Blank cells are negative and the highest indexes stay at
// -1, which tells an empty region apart from one whose only byte is at index 0. The blank line
// before the marker is skipped, and reading stops at the marker, so the text after it raises no
// error.
TEST(KtHexFileTest, EofOnlyGivesABlankLoadedImage) {
    ProgramFolder folder;
    KtHexFile image(folder.state);
    EXPECT_TRUE(image.ImportHEXFile({"", kEof, "anything after the end is not looked at"}));
    EXPECT_TRUE(image.Loaded);
    EXPECT_EQ(image.HighestProgramIndex, -1);
    EXPECT_EQ(image.HighestEEPROMIndex, -1);
    // The assertion is fatal here so that a wrong program array gives one failure instead of
    // thousands; the small Config array can report each entry.
    for (int v : image.Program) ASSERT_LT(v, 0);
    for (int v : image.Config) EXPECT_LT(v, 0);
}

// On the 16F map the file's addresses count bytes, two to a word and low byte first: the ID words
// start at 0x4000, the configuration words at 0x400E and the EEPROM at 0x4200.
TEST(KtHexFileTest, WordMapRegionRules) {
    ProgramFolder folder;
    KtHexFile image(folder.state);
    ASSERT_TRUE(image.ImportHEXFile({
        Data(0x0000, {0x01, 0x30, 0x02, 0x30}),
        Data(0x4000, {0x12, 0x03, 0x34, 0x00}),  // ID words 0 and 1
        Data(0x400F, {0x2F}),                    // only the high byte of configuration word 0
        Data(0x4200, {0xAA, 0x55, 0xBB, 0x66}),  // odd EEPROM bytes are dropped
        Data(0x400C, {0x99, 0x3F}),              // the chip's device word: no entry of the image
        kEof,
    }));
    EXPECT_FALSE(image.Is18F());
    EXPECT_EQ(image.Program[0], 0x01);
    EXPECT_EQ(image.Program[1], 0x30);
    EXPECT_EQ(image.HighestProgramIndex, 3);
    // Bytes 0x12 and 0x03 join to 0x03 * 256 + 0x12 = 0x0312.
    EXPECT_EQ(image.Id[0], 0x0312);
    EXPECT_EQ(image.Id[1], 0x0034);
    EXPECT_EQ(image.Id[2], -1);
    // The half of a word that the file does not give reads as 0xFF, so a lone high byte 0x2F makes
    // 0x2FFF. A word with neither half stays -1, as the next check shows.
    EXPECT_EQ(image.Config[0], 0x2F * 256 + 0xFF);
    EXPECT_EQ(image.Config[1], -1);
    EXPECT_EQ(image.EEPROM[0], 0xAA);
    EXPECT_EQ(image.EEPROM[1], 0xBB);
    // File offsets 0 and 2 of the EEPROM page become indexes 0 and 1, since each EEPROM byte takes
    // up a whole word in the file.
    EXPECT_EQ(image.HighestEEPROMIndex, 1);
}

// The map is chosen anew at each import, so one image object can change between maps. Without the
// ask option the chip name decides: pic18f in either case gives the 18F map, while a PIC18LF name
// gets the 16F map.
TEST(KtHexFileTest, MapChoice) {
    ProgramFolder folder;
    KtHexFile image(folder.state);
    folder.state.ChipName = "pic18f4550";
    ASSERT_TRUE(image.ImportHEXFile({kEof}));
    EXPECT_TRUE(image.Is18F());
    folder.state.ChipName = "PIC18LF4620";
    ASSERT_TRUE(image.ImportHEXFile({kEof}));
    EXPECT_FALSE(image.Is18F());
    // With this option set, the user's answer outranks the chip name: the name is still
    // PIC18LF4620, yet a yes selects the 18F map.
    folder.state.bAskHexFileFormat = true;
    folder.host.yesNoAnswers = {true};
    ASSERT_TRUE(image.ImportHEXFile({kEof}));
    EXPECT_TRUE(image.Is18F());
    // Exactly one question is recorded, so the two imports before the option was set asked
    // nothing.
    EXPECT_EQ(folder.host.questions, (std::vector<std::string>{"Is HEX file intended for an 18F device?"}));
}

// On the 18F map cells are single bytes at 32-bit addresses, put together from the last
// upper-address record and the record's own 16 bits. The ID bytes sit at 0x200000, the
// configuration bytes at 0x300000 and the EEPROM at 0xF00000.
TEST(KtHexFileTest, ByteMapRegionRules) {
    ProgramFolder folder;
    folder.state.ChipName = "PIC18F452";
    KtHexFile image(folder.state);
    ASSERT_TRUE(image.ImportHEXFile({
        Data(0x0000, {0x12, 0xEF}),
        Upper(0x0001),
        Data(0xFFFF, {0x77}),  // last program byte
        Upper(0x0020),
        Data(0x0000, {1, 2, 3, 4, 5, 6, 7, 8}),
        Upper(0x0030),
        Data(0x0001, {0x22}),
        Data(0x000D, {0x40}),
        Upper(0x00F0),
        Data(0x0000, {0x10, 0x11}),
        Data(0x03FF, {0x3F}),
        Data(0x0400, {0x99}),
        Upper(0x003F),
        Data(0xFFFE, {0x01, 0x02}),  // device ID: no entry of the image
        kEof,
    }));
    EXPECT_EQ(image.Program[1], 0xEF);
    // Upper address 1 and offset 0xFFFF give 0x1FFFF, the last index of the program array on this
    // map.
    EXPECT_EQ(image.Program[0x1FFFF], 0x77);
    EXPECT_EQ(image.HighestProgramIndex, 0x1FFFF);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(image.Id[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(image.Config[0], -1);  // not in the file
    EXPECT_EQ(image.Config[1], 0x22);
    EXPECT_EQ(image.Config[13], 0x40);
    EXPECT_EQ(image.EEPROM[1], 0x11);
    EXPECT_EQ(image.EEPROM[1023], 0x3F);
    EXPECT_EQ(image.HighestEEPROMIndex, 1023);  // offset 1024 and above is dropped
}

// Data past program memory that lands in none of the chip's other pages means the file is for
// a bigger memory: it is refused, never cut to what fits.
TEST(KtHexFileTest, DataBeyondTheMapIsRefused) {
    // The line field is the 1-based number of the record that must be refused, with upper-address
    // records counted too.
    struct Case {
        const char* chip;
        std::vector<std::string> lines;
        int line;
    };
    // A 1 MB program in 16-byte records, as a compiler for a bigger chip writes it.
    std::vector<std::string> megabyte;
    // 0x100000 / 16 gives 65536 data records, with an upper-address record in front of each 64 KB
    // block because a data record holds just the low 16 bits of its address.
    for (unsigned a = 0; a < 0x100000; a += 16) {
        if (a % 0x10000 == 0) megabyte.push_back(Upper(a >> 16));
        megabyte.push_back(Data(a & 0xFFFF, std::vector<int>(16, static_cast<int>(a >> 4) & 0xFF)));
    }
    megabyte.push_back(kEof);
    const Case cases[] = {
        {"PIC18F4550", megabyte, 4 + 0x20000 / 16},                      // two upper-address records before it
        {"PIC18F4550", {Upper(0x0100), Data(0x0000, {0x01}), kEof}, 2},  // above the EEPROM page
        {"PIC18F4550", {Upper(0xFFFF), Data(0xFFFF, {0x01}), kEof}, 2},
        {"PIC16F877A", megabyte, 2 + 0x4400 / 16},  // past the EEPROM page
        {"PIC16F877A", {Data(0x0000, {0x01, 0x30}), Data(0x8000, {0x99}), kEof}, 2},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        folder.state.ChipName = c.chip;
        KtHexFile image(folder.state);
        try {
            image.ImportHEXFile(c.lines);
            ADD_FAILURE() << "accepted for " << c.chip << " (" << c.lines.size() << " lines)";
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(),
                      "Bad HEX file (data beyond the chip's memory map in line " + std::to_string(c.line) + ")");
            EXPECT_EQ(e.Source(), "KtHexFile::ImportHEXFile");
        }
        // The refusal comes after thousands of accepted records in the megabyte cases, yet the
        // image must not count as loaded.
        EXPECT_FALSE(image.Loaded);
    }
}

// Exports into a list that already holds a line. The callers compare the whole result, so an
// export that appended instead of replacing the list would fail their checks.
std::vector<std::string> Export(const KtHexFile& image) {
    std::vector<std::string> lines{"stale"};
    EXPECT_TRUE(image.ExportHEXFile(lines));
    return lines;
}

// Compares whole exports with fixed expected lines. The arrays are filled directly and no import
// runs first, so the export has to work from the cells alone.
TEST(KtHexFileTest, ExportGoldens) {
    ProgramFolder folder;
    KtHexFile image(folder.state);
    std::vector<int> bytes;
    // Even bytes hold their index and odd bytes 0x30, so each pair makes a word such as 0x3002
    // that fits in 14 bits, and a misplaced byte shows up.
    for (int i = 0; i < 32; ++i) bytes.push_back(i % 2 ? 0x30 : i);
    for (int i = 0; i < 32; ++i) image.Program[static_cast<size_t>(i)] = bytes[static_cast<size_t>(i)];
    // The 32 bytes come out as two records of 16, led by an upper-address record and closed by the
    // end marker.
    EXPECT_EQ(Export(image), (std::vector<std::string>{
                                 ":020000040000FA",
                                 Data(0x0000, std::vector<int>(bytes.begin(), bytes.begin() + 16)),
                                 Data(0x0010, std::vector<int>(bytes.begin() + 16, bytes.end())),
                                 ":00000001FF",
                             }));
    // A blank byte splits the records; a half-blank word is not written.
    image.Program[7] = -1;
    // Word cells are written low byte first: 0x3FFE becomes FE 3F at 0x4000. The gap at Id[1]
    // starts a new record at 0x4004.
    image.Id[0] = 0x3FFE;
    image.Id[2] = 0x0102;
    image.Config[1] = 0x3F20;
    // An EEPROM byte is written as a word with a zero high byte, so index 16 lands at 0x4200 + 2 *
    // 16 = 0x4220.
    image.EEPROM[0] = 0xAA;
    image.EEPROM[16] = 0xBB;
    // Byte 7 is blank, so byte 6 of the same word is left out as well. The first record therefore
    // stops after six bytes and the next begins at 0x0008, still ending on the 16-byte boundary.
    EXPECT_EQ(Export(image), (std::vector<std::string>{
                                 ":020000040000FA",
                                 Data(0x0000, {0, 0x30, 2, 0x30, 4, 0x30}),
                                 Data(0x0008, {8, 0x30, 10, 0x30, 12, 0x30, 14, 0x30}),
                                 Data(0x0010, std::vector<int>(bytes.begin() + 16, bytes.end())),
                                 Data(0x4000, {0xFE, 0x3F}),
                                 Data(0x4004, {0x02, 0x01}),
                                 Data(0x4010, {0x20, 0x3F}),
                                 Data(0x4200, {0xAA, 0x00}),
                                 Data(0x4220, {0xBB, 0x00}),
                                 ":00000001FF",
                             }));

    ProgramFolder byteFolder;
    KtHexFile bytesImage(byteFolder.state);
    // The map is set by hand because no import runs here to choose it.
    bytesImage.SetMap18F();
    bytesImage.Program[0x10000] = 0x55;
    bytesImage.Config[0] = 0x24;
    bytesImage.Config[1] = 0x0E;
    bytesImage.Config[5] = 0x81;
    bytesImage.EEPROM[3] = 0x42;
    // The first line is upper address 1, because nothing lies below 0x10000 to need a record. On
    // the byte map single bytes are written as they are, without the whole-word rule of the 16F
    // map, so Config[5] gets a record of its own.
    EXPECT_EQ(Export(bytesImage), (std::vector<std::string>{
                                      ":020000040001F9",
                                      Data(0x0000, {0x55}),
                                      Upper(0x0030),
                                      Data(0x0000, {0x24, 0x0E}),
                                      Data(0x0005, {0x81}),
                                      Upper(0x00F0),
                                      Data(0x0003, {0x42}),
                                      ":00000001FF",
                                  }));
}

// Imports a file, exports it and imports the result, once per map, and requires equal arrays.
TEST(KtHexFileTest, ImportExportImportKeepsTheImage) {
    for (const char* chip : {"PIC16F628A", "PIC18F4550"}) {
        ProgramFolder folder;
        folder.state.ChipName = chip;
        KtHexFile first(folder.state);
        std::vector<std::string> source;
        // Looking for the prefix with rfind at position 0 is a starts-with test.
        bool is18F = std::string(chip).rfind("PIC18F", 0) == 0;
        if (is18F) {
            source = {Data(0x0000, {1, 2, 3}),
                      Data(0x0020, std::vector<int>(20, 7)),
                      Upper(0x0020),
                      Data(0x0002, {9}),
                      Upper(0x0030),
                      Data(0x0000, {0x24, 0x0E, 0x3F}),
                      Upper(0x00F0),
                      Data(0x0010, {1, 2}),
                      kEof};
        } else {
            // The 20-byte record is longer than the exporter's 16, so it has to be split on export
            // and joined again on import. The other records fill ID word 1, configuration word 0
            // and EEPROM bytes 8 and 9.
            source = {Data(0x0000, {1, 0x30, 2, 0x30}),
                      Data(0x0020, std::vector<int>(20, 7)),
                      Data(0x4002, {9, 1}),
                      Data(0x400E, {0x72, 0x3F}),
                      Data(0x4210, {5, 0, 6, 0}),
                      kEof};
        }
        ASSERT_TRUE(first.ImportHEXFile(source)) << chip;
        std::vector<std::string> exported = Export(first);
        KtHexFile second(folder.state);
        ASSERT_TRUE(second.ImportHEXFile(exported));
        EXPECT_EQ(first.Program, second.Program) << chip;
        EXPECT_EQ(first.EEPROM, second.EEPROM) << chip;
        EXPECT_EQ(first.Id, second.Id) << chip;
        EXPECT_EQ(first.Config, second.Config) << chip;
        // The second export is compared with the first and not with the source lines, whose
        // division into records the exporter does not keep.
        EXPECT_EQ(Export(second), exported) << chip;
    }
}

// Checks the larger word map used for PIC16F1827, where program memory reaches past the 16F map's
// 0x4000 bytes and the configuration words move up to 0x1000E.
TEST(KtHexFileTest, EnhancedMidRangeMapKeepsItsWholeProgramRange) {
    QLPState state(progtest::ShippedFolder());
    progtest::RecordingHost host;
    state.SetHost(&host);
    state.SetStdOut(nullptr);
    state.ChipName = "PIC16F1827";
    KtHexFile image(state);
    EXPECT_EQ(image.ProgramSize(), 0x4000);  // no screen yet: the 16F map
    // The screen model is never called, but it has to exist before the import: until it does, the
    // image keeps the smaller 16F map, which ends below the data at 0xF000.
    ConfigScreenModel screen(state);
    ASSERT_TRUE(image.ImportHEXFile({Data(0x0000, {1, 0x30}), Upper(0x0000), Data(0xF000, {0x11, 0x22}), Upper(0x0001),
                                     Data(0x000E, {0xE4, 0x3F, 0xFF, 0x1E}), Data(0xE000, {0x5A, 0x00}), kEof}));
    EXPECT_EQ(state.StatusText(), "16F19xx memory map used");
    EXPECT_EQ(image.ConfigStart(), 0x1000E);
    EXPECT_EQ(image.Program[0xF000], 0x11);
    EXPECT_EQ(image.Config[0], 0x3FE4);
    EXPECT_EQ(image.Config[1], 0x1EFF);
    // Upper address 1 and offset 0xE000 make 0x1E000, the start of this map's EEPROM page.
    EXPECT_EQ(image.EEPROM[0], 0x5A);
    // Saving keeps the bytes above 0x8000.
    std::vector<std::string> lines = Export(image);
    EXPECT_NE(std::find(lines.begin(), lines.end(), Data(0xF000, {0x11, 0x22})), lines.end());
}

// Walks through CompareImage region by region, changing one difference at a time. The four bool
// arguments are outputs that tell which region failed; a region that matches is reported as true.
TEST(KtHexFileTest, CompareImageWithMasks) {
    ProgramFolder folder;
    KtHexFile sent(folder.state), back(folder.state);
    std::array<int, 18> masks;
    // All bits are marked unused here. The word-map calls below depend on the two word masks they
    // pass instead.
    masks.fill(0xFF);
    bool id, ee, prog, cfg;
    sent.Program[0] = 0x12;
    back.Program[0] = -1;  // blank on one side matches
    sent.Program[5] = 0x30;
    back.Program[5] = 0x31;
    EXPECT_TRUE(sent.CompareImage(back, 1, masks, false, -1, -1, id, ee, prog, cfg, -1));  // bytes 0..3 only
    // The program span is the last word index, inclusive: 2 takes in bytes 4 and 5, and byte 5
    // differs.
    EXPECT_FALSE(sent.CompareImage(back, 2, masks, false, -1, -1, id, ee, prog, cfg, -1));
    EXPECT_FALSE(prog);
    EXPECT_TRUE(id && ee && cfg);
    sent.Program[5] = 0x31;
    sent.EEPROM[3] = 1;
    back.EEPROM[3] = 2;
    // The last argument is the last EEPROM index to compare. With 2 the difference at index 3 goes
    // unseen; with 3 it is found.
    EXPECT_TRUE(sent.CompareImage(back, 2, masks, false, -1, -1, id, ee, prog, cfg, 2));
    EXPECT_FALSE(sent.CompareImage(back, 2, masks, false, -1, -1, id, ee, prog, cfg, 3));
    EXPECT_FALSE(ee);
    back.EEPROM[3] = 1;
    sent.Id[3] = 0x3FFF;
    back.Id[3] = 0x3FFE;
    EXPECT_FALSE(sent.CompareImage(back, -1, masks, false, -1, -1, id, ee, prog, cfg, -1));
    EXPECT_FALSE(id);
    back.Id[3] = 0x3FFF;
    // Word maps: bits set in the unused mask are not compared.
    sent.Config[0] = 0x3FF4;
    back.Config[0] = 0x0FF4;
    sent.Config[1] = 0x0001;
    back.Config[1] = 0x0003;
    // The two word masks come in reverse order: the first belongs to Config[1], the second to
    // Config[0]. The words differ by 0x0002 in Config[1], which is masked, and by 0x3000 in
    // Config[0], which is not, so the comparison fails until the second mask is 0x3000.
    EXPECT_FALSE(sent.CompareImage(back, -1, masks, false, 0x0002, 0x0000, id, ee, prog, cfg, -1));
    EXPECT_FALSE(cfg);
    EXPECT_TRUE(sent.CompareImage(back, -1, masks, false, 0x0002, 0x3000, id, ee, prog, cfg, -1));
    back.Config[1] = -1;
    // The mask for Config[1] is now 0, but a blank word on the read-back side matches regardless.
    EXPECT_TRUE(sent.CompareImage(back, -1, masks, false, 0, 0x3000, id, ee, prog, cfg, -1));

    // 18F: every sent byte is compared on its used bits.
    KtHexFile sent18(folder.state), back18(folder.state);
    sent18.SetMap18F();
    sent18.Config[1] = 0x22;
    back18.Config[1] = 0x02;
    sent18.Config[4] = 0x01;
    back18.Config[4] = 0x00;
    // A set bit in a byte mask means unused, so filling with 0 makes all bits count.
    masks.fill(0);
    masks[1] = 0xD8;  // bit 0x20 used
    masks[4] = 0x00;
    EXPECT_FALSE(sent18.CompareImage(back18, -1, masks, true, -1, -1, id, ee, prog, cfg, -1));
    // The values 0x22 and 0x02 differ in bit 0x20. Mask 0xD8 leaves that bit in use, while 0xF8
    // covers it.
    masks[1] = 0xF8;
    EXPECT_FALSE(sent18.CompareImage(back18, -1, masks, true, -1, -1, id, ee, prog, cfg, -1));  // byte 4 still differs
    masks[4] = 0x01;
    EXPECT_TRUE(sent18.CompareImage(back18, -1, masks, true, -1, -1, id, ee, prog, cfg, -1));
}

// Follows the stored age of the source file through its states. Placeholder names in angle
// brackets stand for no file on disk and never report a change here.
TEST(KtHexFileTest, SourceAge) {
    ProgramFolder folder;
    KtHexFile image(folder.state);
    EXPECT_EQ(image.SourceAge(), -1);
    EXPECT_FALSE(image.SourceFileChanged());  // "<none>"
    folder.state.FileName = "<internal>";
    EXPECT_FALSE(image.SourceFileChanged());
    std::string file = (folder.dir / "a.hex").string();
    folder.Write("a.hex", kEof);
    folder.state.FileName = file;
    image.StoreSourceAge(file);
    EXPECT_FALSE(image.SourceFileChanged());
    // Without a stored age, a file that nobody has touched counts as changed.
    image.ClearSourceAge();
    EXPECT_TRUE(image.SourceFileChanged());
    std::filesystem::remove(file);
    // A missing file reports no change even though the age was cleared; the user gets a message
    // instead, and the image in memory stays in use.
    EXPECT_FALSE(image.SourceFileChanged());
    EXPECT_EQ(folder.host.messages, (std::vector<std::string>{"HEX File has been removed. Using internal copy."}));
}

// HEX files of outside tools import to the bytes they were made from.
TEST(KtHexFileTest, ObjcopyFilesImportToTheirBytes) {
    // Needs objcopy and avr-objcopy on the search path; a failing command ends the test at its
    // ASSERT.
    qvtest::TempDir dir;
    std::vector<unsigned char> bytes(1000);
    // Since 37 is odd, the pattern goes through all 256 byte values before it repeats, so shifted
    // or swapped records do not pass unnoticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    qvtest::WriteAll(dir / "prog.bin", bytes);
    qvtest::WriteAll(dir / "cfg.bin", std::vector<unsigned char>{0x24, 0x0E, 0x3F, 0x1E, 0xFF, 0x81, 0x81});
    for (const char* tool : {"objcopy", "avr-objcopy"}) {
        std::string base = "cd '" + dir.path().string() + "' && " + tool + " -I binary -O ihex ";
        ASSERT_EQ(std::system((base + "prog.bin prog.hex").c_str()), 0) << tool;
        // Moving just the .data section puts the bytes on the configuration page without giving
        // the file a start address.
        ASSERT_EQ(std::system((base + "--change-section-address .data=0x300000 cfg.bin cfg.hex").c_str()), 0);
        ProgramFolder folder;
        folder.state.ChipName = "PIC18F4550";
        KtHexFile image(folder.state);
        ASSERT_TRUE(image.ImportHEXFile(vcl::LoadStringsFromFile((dir / "prog.hex").string()))) << tool;
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(image.Program[i], bytes[i]) << tool << " " << i;
        EXPECT_EQ(image.HighestProgramIndex, 999);
        // The same image object is imported into again; its configuration cells come from the new
        // file, and byte 7, which the seven-byte file lacks, is blank.
        ASSERT_TRUE(image.ImportHEXFile(vcl::LoadStringsFromFile((dir / "cfg.hex").string())));
        EXPECT_EQ(image.Config[0], 0x24);
        EXPECT_EQ(image.Config[6], 0x81);
        EXPECT_EQ(image.Config[7], -1);
        // A start address makes the tool write a record the importer refuses.
        ASSERT_EQ(std::system((base + "--change-addresses 0x300000 cfg.bin start.hex").c_str()), 0);
        try {
            image.ImportHEXFile(vcl::LoadStringsFromFile((dir / "start.hex").string()));
            ADD_FAILURE();
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), "Bad HEX file (start linear address record found)");
        }
    }
}

}  // namespace

// Chip definitions: families and files, loading, look-up by device ID, scripts and schemes.
#include <gtest/gtest.h>

#include "ProgrammerFixture.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/transports/KtScriptData.h"

namespace {

using progtest::ProgramFolder;

// Checks the family number taken from a chip name and the definition file that belongs to it.
// Letter case does not matter, and several families share a file: 1, 2 and 18 all use
// qlp_config_data2.cfg. Family 0 means unknown, and asking for its file is an error.
TEST(KtPicChipTest, FamiliesAndFiles) {
    struct Case {
        const char* name;
        int family;
        // Null marks a name that must be refused.
        const char* file;
    } cases[] = {
        {"PIC16F877A", 1, "qlp_config_data2.cfg"},
        {"pic16lf1827", 2, "qlp_config_data2.cfg"},
        {"PIC16HV616", 18, "qlp_config_data2.cfg"},
        {"pic18f452", 3, "qlp_config_data3.cfg"},
        {"PIC18LF4620", 4, "qlp_config_data13.cfg"},
        {"PIC10F200", 5, "qlp_config_data4.cfg"},
        {"PIC12F675", 6, "qlp_config_data4.cfg"},
        {"PIC12HV615", 17, "qlp_config_data4.cfg"},
        {"PIC12C508", 7, "qlp_config_data4.cfg"},
        {"PIC16C54", 8, "qlp_config_data4.cfg"},
        {"PIC24FJ64", 9, "qlp_config_data5.cfg"},
        {"PIC24HJ12", 10, "qlp_config_data6.cfg"},
        {"dsPIC30F2010", 11, "qlp_config_data7.cfg"},
        {"DSPIC33FJ12", 12, "qlp_config_data8.cfg"},
        {"PIC32MX110", 13, "qlp_config_data9.cfg"},
        {"AT90S2313", 14, "qlp_config_data10.cfg"},
        {"atmega328p", 15, "qlp_config_data11.cfg"},
        {"ATtiny85", 16, "qlp_config_data12.cfg"},
        {"PIC17C44", 0, nullptr},
        {"", 0, nullptr},
    };
    // The test does not create this folder; the expected results are just names joined to it.
    QLPState state("/opt/qlp");
    for (const Case& c : cases) {
        EXPECT_EQ(KtPicChip::ChipFamilyFromName(c.name), c.family) << c.name;
        if (c.file) {
            EXPECT_EQ(KtPicChip::CfgFileNameFromChipName(state, c.name), std::string("/opt/qlp/") + c.file);
        } else {
            try {
                KtPicChip::CfgFileNameFromChipName(state, c.name);
                ADD_FAILURE() << c.name;
            } catch (const EVantrel& e) {
                EXPECT_EQ(e.BareMessage(), "Unknown chiptype from name");
                EXPECT_EQ(e.Source(), "KtPicChip::CfgFileNameFromChipName");
            }
        }
    }
}

// A small chip file and script data file for one 16F chip and one 18F chip.
struct ChipFolder : ProgramFolder {
    // Writes the files that the tests below edit or break. The gaps are deliberate: PIC16F628A has
    // no data key, NOPGM no end of program memory, and PIC18F4550 a mask that is not a number. The
    // values are the test's own, such as a program end of 0x7FF for PIC16F84A where the shipped
    // files give 0x3FF.
    ChipFolder() {
        Write("qlp_config_data2.cfg",
              "[PIC16F84A]\nconfigslots=1\npgmmem=0\n~pgmmem=0x7FF\needata=0\n~eedata=0x3F\nid=0x0560\n"
              "idmask=0x3FE0\nerase=E\nprog=P\nconfig=P\ndata=D\nCONFIG_unused=0x1000\n"
              "[PIC16F628A]\nconfigslots=2\npgmmem=0\n~pgmmem=0x7FF\nerase=E\nprog=P\nconfig=P\n"
              "[NOPGM]\nconfigslots=1\npgmmem=0\n"
              "[OscCalBandGapList]\nPIC16F84A=3\n");
        Write("qlp_config_data3.cfg",
              "[PIC18F452]\nconfigslots=14\npgmmem=0\n~pgmmem=0x3FFF\nerase=E\nprog=P\nconfig=P\ndata=D\n"
              "CONFIG1H~1=FOSC,0x07,Oscillator\nCONFIG1H~2=OSCSEN,0x20,Clock switch\n"
              "CONFIG2L~1=A,0x07,x\nCONFIG2L~2=B,0x18,y\nCONFIG2L~4=C,0x80,after a gap\n"
              "[PIC18F4550]\nconfigslots=14\npgmmem=0\n~pgmmem=0x3FFF\nerase=E\nprog=P\nconfig=P\ndata=D\n"
              "CONFIG1L~1=BAD,zz,mask is no number\n");
        // The padded [P] header and the blank and comment lines are there to check how tolerant
        // the parser is.
        Write(kScriptDataFileName,
              "[General]\nScriptStartIdx=0\n"
              "[E]\nP 1\n\n; comment\nP 0\n[SCHEME_E]\n1\nKtCmd16F\n"
              "  [P]  \nC 0x0C2,%word%\n[SCHEME_P]\n3\n; comment\n\nKtCmd16F_Load\nkt_cmd_delay_1ms\n0x20\n"
              "[D]\nC 0x0C3,%word%\n[SCHEME_D]\n2\n300\n$1D\n");
    }
};

// Follows one chip from its section in the definition file, through the script names given there,
// to the lines and codes in the script data file.
TEST(KtPicChipTest, LoadsAChipWithItsScripts) {
    ChipFolder folder;
    KtPicChip chip(folder.state, "PIC16F84A");
    EXPECT_EQ(chip.Name, "PIC16F84A");
    EXPECT_FALSE(chip.Is18F);
    EXPECT_EQ(chip.ProgramSpan, 0x7FF);
    EXPECT_EQ(chip.EEPROMSpan, 0x3F);
    EXPECT_EQ(chip.DeviceId, 0x0560);
    EXPECT_EQ(chip.IdMask, 0x3FE0);
    EXPECT_EQ(chip.Config0Unused, 0x1000);
    // The section gives no unused mask for a second configuration word, so the field holds -1.
    EXPECT_EQ(chip.Config1Unused, -1);
    EXPECT_FALSE(chip.HasConfig2);
    // The value 3 in the list sets both this flag and the next.
    EXPECT_TRUE(chip.HasOscCal);
    EXPECT_TRUE(chip.HasBandGap);
    // The byte masks are for 18F chips, so on a 16F chip they keep all bits marked unused.
    for (int m : chip.UnusedMasks) EXPECT_EQ(m, 0xFF);
    // Script lines are kept as written, blank and comment lines included. Schemes differ: there
    // such lines are skipped, as the program scheme below shows.
    EXPECT_EQ(chip.EraseScript, (std::vector<std::string>{"P 1", "", "; comment", "P 0"}));
    EXPECT_EQ(chip.ProgScript, (std::vector<std::string>{"C 0x0C2,%word%"}));
    EXPECT_EQ(chip.ConfigScript, chip.ProgScript);  // two finders of one name share the section
    EXPECT_EQ(chip.DataScript, (std::vector<std::string>{"C 0x0C3,%word%"}));
    // Element 0 of a scheme is the number of codes and the codes follow it. KtCmd16F has code 0,
    // so the count is what tells it from an empty slot.
    EXPECT_EQ(chip.EraseScheme[0], 1);
    EXPECT_EQ(chip.EraseScheme[1], 0);
    // The program scheme declares 3 codes: two command names, which become 1 and 19, and the plain
    // number 0x20, which is 32.
    EXPECT_EQ((std::vector<int>{chip.ProgScheme[0], chip.ProgScheme[1], chip.ProgScheme[2], chip.ProgScheme[3]}),
              (std::vector<int>{3, 1, 19, 32}));
    // Codes are cut to one byte: 300 - 256 = 44. The next one, $1D, is hexadecimal and gives 29.
    EXPECT_EQ(chip.DataScheme[1], 44);  // 300 AND 0xFF
    EXPECT_EQ(chip.DataScheme[2], 29);
}

// Each register's mask starts as 0xFF and loses the bits its field lines name. Slots alternate low
// and high registers, so index 1 is CONFIG1H and index 17 is CONFIG9H.
TEST(KtPicChipTest, ByteRegisterMasksComeFromTheFieldLines) {
    ChipFolder folder;
    KtPicChip chip(folder.state, "pic18f452");
    EXPECT_TRUE(chip.Is18F);
    EXPECT_EQ(chip.UnusedMasks[0], 0xFF);  // CONFIG1L has no fields
    // The fields cover 0x27, and 0xFF without those bits is 0xD8.
    EXPECT_EQ(chip.UnusedMasks[1], 0xD8);  // CONFIG1H: 0x07 | 0x20
    // The fields 0x07 and 0x18 leave 0xE0. Entry 4 with 0x80 is not reached because entry 3 is
    // missing; had it counted, the mask would be 0x60.
    EXPECT_EQ(chip.UnusedMasks[2], 0xE0);  // CONFIG2L: the list ends at the gap
    EXPECT_EQ(chip.DeviceId, 0);           // absent
    EXPECT_EQ(chip.EEPROMSpan, -1);
    EXPECT_TRUE(chip.HasConfig2);
    EXPECT_EQ(KtPicChip::ByteRegisterName(17), "CONFIG9H");
    try {
        // A malformed mask surfaces as the conversion error itself, not as the Unrecognised chip
        // error that loading by name raises for a missing section.
        KtPicChip bad(folder.state, "PIC18F4550");
        FAIL();
    } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'zz' is not a valid integer value");
    }
}

// Loads each bad chip in two ways. LoadDefinition reports the precise cause, while the constructor
// that takes a name replaces it with one general message.
TEST(KtPicChipTest, LoadFailures) {
    ChipFolder folder;
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"PIC16F877A", "PIC section not found: [PIC16F877A]"},
        {"NOPGM", "Unknown chiptype from name"},
        {"PIC16F628A", "<DataScript> not found for [PIC16F628A]"},
        {"PIC12F675", "PIC section not found: [PIC12F675]"},  // its file does not exist
    };
    for (const Case& c : cases) {
        // This constructor makes an empty chip and loads nothing, so the failure can only come
        // from LoadDefinition.
        KtPicChip chip(folder.state, false);
        try {
            chip.LoadDefinition(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
        }
        try {
            KtPicChip byName(folder.state, c.name);
            ADD_FAILURE() << c.name;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), std::string("Unrecognised chip: <") + c.name + ">");
            EXPECT_EQ(e.Source(), "KtPicChip::KtPicChip(AnsiString)");
        }
    }
    // A stored value of -1 is treated like an absent key, so the error says that pgmmem was not
    // found although the line is there.
    folder.Write("qlp_config_data2.cfg", "[PIC16F84A]\nconfigslots=1\npgmmem=-1\n~pgmmem=3\n");
    KtPicChip chip(folder.state, false);
    try {
        chip.LoadDefinition("PIC16F84A");
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "<pgmmem> not found for [PIC16F84A]");
        EXPECT_EQ(e.Source(), "KtPicChip::KtPicChip");
    }
}

// Each text breaks one rule of the script data file: a script and its scheme must both be present,
// occur once and match in letter case, and the scheme must hold as many codes as it declares. In
// the last case the count is 2, but the next header comes after one code.
TEST(KtPicChipTest, ScriptErrors) {
    struct Case {
        const char* scripts;
        const char* message;
    } cases[] = {
        {"[E]\n[SCHEME_E]\n0\n[P]\n[SCHEME_P]\n0\n[E]\n", "Multiple script found - E"},
        {"[E]\n[SCHEME_E]\n0\n[P]\n[SCHEME_P]\n0\n[X]\n[SCHEME_P]\n", "Multiple scheme found - P"},
        {"[SCHEME_E]\n0\n[P]\n[SCHEME_P]\n0\n", "Could not find section: E"},
        {"[E]\n[SCHEME_E]\n0\n[P]\n", "Could not find scheme: P"},
        {"[e]\n[SCHEME_E]\n0\n[P]\n[SCHEME_P]\n0\n", "Could not find section: E"},
        {"[E]\n[SCHEME_E]\n2\n1\n[P]\n[SCHEME_P]\n0\n", "Scheme count does not match its codes - E"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        KtPicChip chip(folder.state, false);
        // The file is written after the chip is made, which works because PopulateScripts is what
        // reads it.
        folder.Write(kScriptDataFileName, c.scripts);
        try {
            chip.PopulateScripts("E", "P", "P", "E");
            ADD_FAILURE() << c.message;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
            EXPECT_EQ(e.Source(), "KtPicChip::PopulateScripts");
        }
    }
    // More than 40 scheme entries.
    ProgramFolder folder;
    // The limit includes the count itself: the number 40 and its 40 codes make 41 entries, one too
    // many.
    std::string scheme = "[E]\n[SCHEME_E]\n40\n";
    for (int i = 0; i < 40; ++i) scheme += "1\n";
    folder.Write(kScriptDataFileName, scheme);
    KtPicChip chip(folder.state, false);
    try {
        chip.PopulateScripts("E", "E", "E", "E");
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Scheme has more than 40 entries - E");
    }
    // A scheme line that is no known command name is taken as a number, so a misspelt command
    // shows up as a conversion error.
    folder.Write(kScriptDataFileName, "[E]\n[SCHEME_E]\n1\nKtCmdNothing\n");
    try {
        chip.PopulateScripts("E", "E", "E", "E");
        FAIL();
    } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'KtCmdNothing' is not a valid integer value");
    }
    std::filesystem::remove(folder.dir / kScriptDataFileName);
    // A missing script data file is an error of its own, unlike a missing chip definition file,
    // which reads as having no sections.
    EXPECT_THROW(chip.PopulateScripts("E", "E", "E", "E"), vcl::EFOpenError);
}

// The second [E] directly follows the first section and serves as its end, so it is not reported
// as a duplicate and its line b is ignored. The same header further down, after another section,
// is an error, as the test above shows.
TEST(KtPicChipTest, RepeatedHeaderRightAfterTheSectionEndsIt) {
    ProgramFolder folder;
    folder.Write(kScriptDataFileName, "[E]\na\n[E]\nb\n[SCHEME_E]\n0\n");
    KtPicChip chip(folder.state, false);
    chip.PopulateScripts("E", "E", "E", "E");
    EXPECT_EQ(chip.EraseScript, (std::vector<std::string>{"a"}));
    // A start index past a header hides that script.
    folder.Write(kScriptDataFileName, "[E]\na\n[SCHEME_E]\n0\n");
    folder.state.ScriptStartIdx = 1;
    try {
        chip.PopulateScripts("E", "E", "E", "E");
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Could not find section: E");
    }
}

// An ID matches an entry when it equals the entry's ID after masking: 0x0563 AND 0x3FE0 is 0x0560.
// The blank line inside the table does not keep the search from reaching PIC16F628A.
TEST(KtPicChipTest, ChipNameFromDeviceId) {
    ProgramFolder folder;
    folder.Write("qlp_config_data1.cfg",
                 "[DeviceIdData]\nidCount=3\nPIC16F84A,0x3FE0,0x0560\n\nPIC,16F84B,0x3FE0,0x0560\n"
                 "PIC16F628A,0x3FE0,0x1060\n[/DeviceIdData]\n"
                 "[deviceiddata18f]\nidCount=1\nPIC18F452,0xFFE0,0x0420\n[/DeviceIdData18F]\n");
    KtPicChip chip(folder.state, false);
    EXPECT_EQ(chip.ChipNameFromDeviceId(0x0563), "PIC16F84A");  // first match wins
    EXPECT_EQ(chip.ChipNameFromDeviceId(0x107F), "PIC16F628A");
    // An ID without an entry gives an empty name, not an error. The flag passed at construction
    // picks the table.
    EXPECT_EQ(chip.ChipNameFromDeviceId(0x0420), "");  // 18F table not used
    KtPicChip chip18(folder.state, true);
    // The 18F table is found although its opening header is in lower case.
    EXPECT_EQ(chip18.ChipNameFromDeviceId(0x0427), "PIC18F452");

    // Covers a table with no entries, one with no closing tag, and the three ways the count can
    // fail: key absent, value empty, value negative.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[DeviceIdData]\nidCount=0\n[/DeviceIdData]\n", "Bad [DeviceIdData] entry"},
        {"[DeviceIdData]\nidCount=0\nX,1,1\n", "Bad [DeviceIdData] entry"},
        {"[DeviceIdData]\ncount=1\nX,1,1\n[/DeviceIdData]\n", "No count data for <idCount> (1)"},
        {"[DeviceIdData]\nidCount=\nX,1,1\n[/DeviceIdData]\n", "No count data for <idCount> (2)"},
        {"[DeviceIdData]\nidCount=-1\nX,1,1\n[/DeviceIdData]\n", "No count data for <idCount> (3)"},
    };
    for (const Case& c : cases) {
        // One chip object serves for all cases, because the table is read again at each call.
        folder.Write("qlp_config_data1.cfg", c.text);
        try {
            chip.ChipNameFromDeviceId(1);
            ADD_FAILURE() << c.message;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
            // The reported source names a different class from the one called; the test holds it
            // to this exact text.
            EXPECT_EQ(e.Source(), "TfrmConfigScreen::ShowChipList");
        }
    }
    folder.Write("qlp_config_data1.cfg", "[DeviceIdData]\nidCount=1\nX,0x3FE0,abc\n[/DeviceIdData]\n");
    // Without a hexadecimal prefix abc is no number, so the entry raises a conversion error and is
    // not skipped.
    EXPECT_THROW(chip.ChipNameFromDeviceId(1), vcl::EConvertError);
    std::filesystem::remove(folder.dir / "qlp_config_data1.cfg");
    EXPECT_THROW(chip.ChipNameFromDeviceId(1), vcl::EFOpenError);
}

// Builds chips straight from an ID. The user is asked for a name when the ID is unknown or when
// the chip found does not load, and construction fails if no name comes back.
TEST(KtPicChipTest, ConstructingFromADeviceId) {
    ChipFolder folder;
    folder.Write("qlp_config_data1.cfg",
                 "[DeviceIdData]\nidCount=2\nPIC16F84A,0x3FE0,0x0560\nPIC16F628A,0x3FE0,0x1060\n[/DeviceIdData]\n");
    // 0x0565 AND 0x3FE0 is 0x0560, so the chip is found and nobody is asked.
    KtPicChip found(folder.state, 0x0565, false);
    EXPECT_EQ(found.Name, "PIC16F84A");
    EXPECT_TRUE(folder.host.prompts.empty());

    // Unknown ID: the typed name is normalised and loaded.
    folder.host.inputAnswers = {std::string("16f84a")};
    KtPicChip typed(folder.state, 0x2222, false);
    EXPECT_EQ(typed.Name, "PIC16F84A");
    EXPECT_EQ(folder.host.prompts.back(), "PICmicro not found from ID 0x2222\n\nPlease enter the chip name:");

    // Unknown ID and no name.
    try {
        KtPicChip none(folder.state, 0x2222, false);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "PICmicro identification failed");
        EXPECT_EQ(e.Source(), "KtPicChip::KtPicChip");
    }
    // A found chip that does not load: the user is asked with the error; no answer fails too.
    try {
        // 0x1061 masks to 0x1060, which is PIC16F628A, and that chip's section names no data
        // script. The prompt then carries the load error in place of the ID message.
        KtPicChip broken(folder.state, 0x1061, false);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "PICmicro identification failed");
    }
    EXPECT_EQ(folder.host.prompts.back(), "<DataScript> not found for [PIC16F628A]\n\nPlease enter the chip name:");
    folder.host.inputAnswers = {std::string("pic16f84a")};
    // The typed name replaces the one found from the ID, so the result is a different chip from
    // the one the table gave.
    KtPicChip replaced(folder.state, 0x1061, false);
    EXPECT_EQ(replaced.Name, "PIC16F84A");
}

// Typed names are put in upper case. Those starting with 12 or 16 also gain the PIC prefix, but
// 18f452 becomes 18F452 without it. An empty entry and no entry at all both give an empty name.
TEST(KtPicChipTest, AskChipNameNormalises) {
    ProgramFolder folder;
    KtPicChip chip(folder.state, false);
    struct Case {
        std::optional<std::string> typed;
        const char* name;
    } cases[] = {{std::string("12F675"), "PIC12F675"},
                 {std::string("pic16f84a"), "PIC16F84A"},
                 {std::string("18f452"), "18F452"},
                 {std::string(""), ""},
                 {std::nullopt, ""}};
    for (const Case& c : cases) {
        folder.host.inputAnswers = {c.typed};
        EXPECT_EQ(chip.AskChipName("m"), c.name);
    }
}

// Runs the shipped definition files through the whole chain for a sample of chips: load by name,
// look up by ID and construct from the ID.
TEST(ShippedChipsTest, EveryChipLoadsAndIsFoundByItsId) {
    QLPState state(progtest::ShippedFolder());
    progtest::RecordingHost host;
    state.SetHost(&host);
    KtScriptData data;
    data.Load(state);
    struct Case {
        const char* name;
        int deviceId;
        // Spans are last indexes, not sizes: 0x3FF stands for 1024 words.
        int span;
        int eeSpan;
    } cases[] = {
        {"PIC16F84A", 0x0560, 0x3FF, 0x3F},  {"PIC16F628A", 0x1060, 0x7FF, 0x7F}, {"PIC16F877A", 0x0E20, 0x1FFF, 0xFF},
        {"PIC16F1827", 0x27A0, 0xFFF, 0xFF}, {"PIC18F452", 0x0420, 0x3FFF, 0xFF}, {"PIC18F4550", 0x1200, 0x3FFF, 0xFF},
    };
    for (const Case& c : cases) {
        KtPicChip chip(state, c.name);
        EXPECT_EQ(chip.ProgramSpan, c.span) << c.name;
        EXPECT_EQ(chip.EEPROMSpan, c.eeSpan) << c.name;
        EXPECT_EQ(chip.DeviceId, c.deviceId) << c.name;
        EXPECT_FALSE(chip.EraseScript.empty()) << c.name;
        EXPECT_FALSE(chip.ProgScript.empty()) << c.name;
        // Element 0 is the number of codes, so above zero means the scheme has something to run.
        for (const auto* scheme : {&chip.EraseScheme, &chip.ProgScheme, &chip.ConfigScheme, &chip.DataScheme})
            EXPECT_GT((*scheme)[0], 0) << c.name;
        // The ID read from the chip carries revision bits.
        KtPicChip finder(state, chip.Is18F);
        // The entry's mask removes the extra low bits: 0x0560 becomes 0x0565 here and still
        // matches.
        EXPECT_EQ(finder.ChipNameFromDeviceId(c.deviceId | 0x05), c.name);
        KtPicChip detected(state, c.deviceId | 0x03, chip.Is18F);
        EXPECT_EQ(detected.Name, c.name);
    }
    KtPicChip pic18(state, "PIC18F452");
    EXPECT_EQ(pic18.UnusedMasks[1], 0xD8);  // CONFIG1H: FOSC and OSCSEN
    KtPicChip pic16(state, "PIC16F628A");
    EXPECT_EQ(pic16.Config0Unused, 0x1E00);
    // No prompt was recorded, so each ID above was recognised and its chip loaded without help
    // from the user.
    EXPECT_TRUE(host.prompts.empty());
}

}  // namespace

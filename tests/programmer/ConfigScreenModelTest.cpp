// The expert configuration screen's model: chip list and one chip's registers, fields, options.
#include <gtest/gtest.h>

#include "ProgrammerFixture.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtScriptData.h"

namespace {

using progtest::ProgramFolder;

// A folder with PIC16F84A loadable (the screen's fallback) and a chip list.
struct ScreenFolder : ProgramFolder {
    // Every model built in these tests may fall back to PIC16F84A, so that chip is always written,
    // complete with the script E that its erase, prog, config and data keys name. Sections passed
    // in extraChips follow it in the same file. Option 2 of its only field is left out on purpose,
    // to show that reading stops at the first gap.
    explicit ScreenFolder(const std::string& extraChips = {}) {
        Write("qlp_config_data2.cfg",
              "[PIC16F84A]\nconfigslots=1\npgmmem=0\n~pgmmem=0x3FF\ncfgmem=0x2007\n~cfgmem=0x2007\nerase=E\nprog=E\n"
              "config=E\ndata=E\n0x2007=CONFIG\nCONFIG_unused=0\nCONFIG~1=FOSC,0x03,Oscillator, with a comma\n"
              "CONFIG~1~1=0x03,0x03,RC\nCONFIG~1~3=0x03,0x00,never read\n" +
                  extraChips);
        Write(kScriptDataFileName, "[E]\n[SCHEME_E]\n0\n");
    }
    // Tests open this path as the ini file and also expect it at the end of the reading errors.
    std::string ChipFile() const { return (dir / "qlp_config_data2.cfg").string(); }
};

TEST(ConfigScreenModelTest, CreationFallsBackToPIC16F84A) {
    ScreenFolder folder;
    // The name is set before the model exists because the constructor is what tries to load it. No
    // section has this name, so the constructor reports it and puts the fallback's name into the
    // state.
    folder.state.ChipName = "PIC16F999";
    {
        // The inner block ends the model's life early: it registers itself in the state when
        // created and must clear that pointer when destroyed, or the state would keep a dangling
        // one.
        ConfigScreenModel screen(folder.state);
        EXPECT_EQ(folder.host.messages, (std::vector<std::string>{"Unrecognised chip on command line: <PIC16F999>"}));
        EXPECT_EQ(folder.state.ChipName, "PIC16F84A");
        ASSERT_TRUE(screen.CurrentChip);
        EXPECT_EQ(screen.CurrentChip->Name, "PIC16F84A");
        EXPECT_EQ(folder.state.ConfigScreen, &screen);
    }
    EXPECT_EQ(folder.state.ConfigScreen, nullptr);
}

TEST(ConfigScreenModelTest, ReadsRegistersFieldsAndOptions) {
    ScreenFolder folder(
        "[PIC16F1827]\nconfigslots=2\npgmmem=0x0000\n~pgmmem=0x0FFF\needata=0\n~eedata=0xFF\ncfgmem=0x8007\n"
        "~cfgmem=0x8008\nerase=E\nprog=P\nconfig=C\ndata=D\ndevid=0x8006\nidmask=0x3FE0\nid=0x27A0\n"
        "0x8008=CONFIG2\nCONFIG2_unused=0x08FC\nCONFIG2~1=WRT,0x0003,Write protection\n"
        "CONFIG2~1~1=0x0003,0x0003,Off\nCONFIG2~1~2=0x0001,0x0002,Value outside\nCONFIG2~1~3=0x0004,0x0004,Mask "
        "outside\n");
    ConfigScreenModel screen(folder.state);
    vcl::TIniFile ini(folder.ChipFile());
    // The same model reads two chips in turn, so that anything the first leaves behind would show
    // up in the second.
    screen.PopulateConfigArea(ini, "PIC16F84A");
    EXPECT_EQ(screen.ConfigSlotCount, 1);
    // End addresses are inclusive: 0x3FF - 0 + 1 gives 0x400 words.
    EXPECT_EQ(screen.ProgMemWords, 0x400);
    EXPECT_FALSE(screen.ByteWideConfig);
    EXPECT_EQ(screen.Words[0].name, "CONFIG");
    EXPECT_EQ(screen.Words[0].address, 0x2007);
    EXPECT_EQ(screen.nConfigFieldCount, 1);
    EXPECT_EQ(screen.Fields[0].description, "Oscillator, with a comma");
    EXPECT_EQ(screen.Fields[0].optionCount, 1);  // ~2 is missing, so ~3 is never read

    screen.PopulateConfigArea(ini, "PIC16F1827");
    EXPECT_EQ(screen.Words[0].name, "");  // 0x8007 has no key: unused, the next slot is still read
    EXPECT_EQ(screen.Words[0].address, 0x8007);
    EXPECT_EQ(screen.Words[1].name, "CONFIG2");
    EXPECT_EQ(screen.Words[1].unusedMask, 0x08FC);
    ASSERT_EQ(screen.nConfigFieldCount, 1);
    const Kt_ConfigField& wrt = screen.Fields[0];
    // A field points at its register inside the model's own array. The unnamed register at 0x8007
    // still takes up slot 0, so CONFIG2 and its field belong to slot 1.
    EXPECT_EQ(wrt.word, &screen.Words[1]);
    EXPECT_EQ(wrt.mask, 3);
    // Doubtful options are kept and only warned about. Option 2 has value 2 outside its own mask
    // 1, and option 3 has mask 4 outside the field's mask 3, yet all three are counted.
    EXPECT_EQ(wrt.optionCount, 3);
    EXPECT_EQ(wrt.options[1].nOptValue, 2);
    EXPECT_EQ(wrt.options[2].name, "Mask outside");
    EXPECT_EQ(screen.Fields[1].name, "");  // cleared from the chip read before
    EXPECT_EQ(folder.host.messages,
              (std::vector<std::string>{"Warning - nOptValue for <CONFIG2~1~2> is outside the mask.",
                                        "Warning - nOptMask for <CONFIG2~1~3> is wrong."}));
    EXPECT_EQ(screen.InfoTexts.front(), "Start = 0x0000");
    // Both totals include the end address: 0x0FFF + 1 is 4096 words, and 0xFF + 1 is 256 bytes for
    // the EEPROM.
    EXPECT_EQ(screen.InfoTexts[2], "TOTAL = 4096 words");
    EXPECT_EQ(screen.InfoTexts[5], "TOTAL = 256 bytes");
    EXPECT_EQ(screen.InfoTexts.back(), "Chip ID = 0x27A0");
}

TEST(ConfigScreenModelTest, FieldCountLimit) {
    // Builds a PIC18F452 section with 14 byte-wide registers and the requested number of fields,
    // at most five in each register. That leaves room for 70, so the limit is met before the
    // registers run out.
    auto chipWith = [](int fields) {
        std::string text = "[PIC18F452]\nconfigslots=14\npgmmem=0\n~pgmmem=0x3FFF\ncfgmem=0x300000\n~cfgmem=0x30000D\n";
        for (int r = 0; r < 14; ++r) {
            char name[32];
            // Two registers share a number, low byte first: index 0 gives CONFIG1L, 1 gives
            // CONFIG1H and 13 gives CONFIG7H.
            std::snprintf(name, sizeof name, "CONFIG%d%c", r / 2 + 1, r % 2 ? 'H' : 'L');
            char key[32];
            std::snprintf(key, sizeof key, "0x%06X", 0x300000 + r);
            text += std::string(key) + "=" + name + "\n" + name + "_unused=0\n";
            // The count runs down across registers, not within one. For 59, eleven registers take
            // five fields each and the twelfth takes four; the last two get only their unused
            // mask.
            for (int j = 1; j <= 5 && fields > 0; ++j, --fields)
                text += std::string(name) + "~" + std::to_string(j) + "=F" + std::to_string(j) + ",0x01,Field\n";
        }
        return text;
    };
    // 59 is the highest count accepted and 60 the first refused, so the pair pins the limit from
    // both sides.
    for (int fields : {59, 60}) {
        ScreenFolder folder(chipWith(fields));
        ConfigScreenModel screen(folder.state);
        vcl::TIniFile ini(folder.ChipFile());
        if (fields == 59) {
            screen.PopulateConfigArea(ini, "PIC18F452");
            EXPECT_EQ(screen.nConfigFieldCount, 59);
            EXPECT_TRUE(screen.ByteWideConfig);
            // The last register has no fields but must still be read and named.
            EXPECT_EQ(screen.Words[13].name, "CONFIG7H");
        } else {
            try {
                screen.PopulateConfigArea(ini, "PIC18F452");
                FAIL();
            } catch (const EVantrel& e) {
                EXPECT_EQ(e.BareMessage(), "nConfigFieldCount has become too large");
                EXPECT_EQ(e.Source(), "TfrmConfigScreen::PopulateConfigArea");
            }
            // The check comes before the field is counted, so the count stays at 59 after the
            // exception.
            EXPECT_EQ(screen.nConfigFieldCount, 59);
        }
    }
}

TEST(ConfigScreenModelTest, ReadingErrors) {
    // Each section satisfies the checks that come earlier and breaks the next one. The first two
    // also lack configslots, yet the address error is the one reported, so the address ranges are
    // checked first. 18 slots is not tried here; 19 is too many.
    struct Case {
        const char* section;
        const char* message;  // followed by the file's path
    } cases[] = {
        {"[PIC16F88]\npgmmem=0\n~pgmmem=1\ncfgmem=0x2007\n", "Could not find config start or end address in "},
        {"[PIC16F88]\ncfgmem=0x2007\n~cfgmem=0x2008\n~pgmmem=1\n", "Could not find program start or end address in "},
        {"[PIC16F88]\ncfgmem=0x2007\n~cfgmem=0x2008\npgmmem=0\n~pgmmem=1\nconfigslots=0\n",
         "Could not find 'configslots' value in "},
        {"[PIC16F88]\ncfgmem=0x2007\n~cfgmem=0x2008\npgmmem=0\n~pgmmem=1\nconfigslots=19\n",
         "'configslots' value is too high (19) in "},
        {"[PIC16F88]\ncfgmem=0x2007\n~cfgmem=0x2008\npgmmem=0\n~pgmmem=1\nconfigslots=1\n0x2007=CONFIG\n",
         "No unused mask for CONFIG in "},
    };
    for (const Case& c : cases) {
        ScreenFolder folder(c.section);
        // Creating the model succeeds because it loads the fallback chip; the broken section is
        // read only by the call below.
        ConfigScreenModel screen(folder.state);
        vcl::TIniFile ini(folder.ChipFile());
        try {
            screen.PopulateConfigArea(ini, "PIC16F88");
            ADD_FAILURE() << c.message;
        } catch (const EVantrel&) {
            // This handler stands before the general one so that an EVantrel is recorded as a
            // failure and not merely compared by its text.
            ADD_FAILURE() << "a plain error is expected: " << c.message;
        } catch (const vcl::Exception& e) {
            EXPECT_EQ(e.Message(), c.message + folder.ChipFile());
        }
    }
}

TEST(ConfigScreenModelTest, ChipList) {
    ScreenFolder folder;
    // The count of 5 covers the entry with the leading x but not the blank line. The x entry is
    // left out of the displayed list, so five entries are read and four shown, without a warning.
    folder.Write("qlp_config_data1.cfg",
                 "[ChipList]\ncfg_files=13\ncount=5\nPIC18F452\nxPIC16F84\n\nDSPIC30F2010\nPIC16F84A\nPIC16F628A\n"
                 "[/ChipList]\n");
    ConfigScreenModel screen(folder.state);
    screen.ShowChipList("(all)", true);
    // Sorting goes by character and not by number, so 628A comes before 84A. The DSPIC name is
    // respelled, and its lower-case d places it after the capital P.
    EXPECT_EQ(screen.ChipList, (std::vector<std::string>{"PIC16F628A", "PIC16F84A", "PIC18F452", "dsPIC30F2010"}));
    // The selection is an index into the sorted list, where PIC16F84A stands second.
    EXPECT_EQ(screen.SelectedChip, 1);
    EXPECT_TRUE(folder.host.messages.empty());
    screen.ShowChipList("PIC16", false);
    EXPECT_EQ(screen.ChipList, (std::vector<std::string>{"PIC16F628A", "PIC16F84A"}));
    // The list is read from disk again on each call, so rewriting the file is enough to change the
    // result. A wrong count gives a warning only; it does not raise an exception.
    folder.Write("qlp_config_data1.cfg", "[ChipList]\ncfg_files=13\ncount=3\nPIC16F84A\n[/ChipList]\n");
    screen.ShowChipList("(all)", true);
    EXPECT_EQ(folder.host.messages,
              (std::vector<std::string>{"Warning - chiplist total incorrect:\n  count = 3\n  read  = 1\n  disp  = 1"}));

    // The number in brackets tells which check failed: 1 for a line without the expected key, 2
    // for an empty value, 3 for a value that is not a number or is negative. The header is matched
    // with its case, so [chiplist] is refused.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[ChipList]\ncfg_files=1\n[/ChipList]\n", "Bad [ChipList] entry"},
        {"[chiplist]\ncfg_files=1\ncount=1\nA\n[/ChipList]\n", "Bad [ChipList] entry"},
        {"[ChipList]\nfiles=1\ncount=1\nA\n[/ChipList]\n", "No count data for <cfg_files> (1)"},
        {"[ChipList]\ncfg_files=\ncount=1\nA\n[/ChipList]\n", "No count data for <cfg_files> (2)"},
        {"[ChipList]\ncfg_files=x\ncount=1\nA\n[/ChipList]\n", "No count data for <cfg_files> (3)"},
        {"[ChipList]\ncfg_files=1\nnumber=1\nA\n[/ChipList]\n", "No count data for <count> (1)"},
        {"[ChipList]\ncfg_files=1\ncount=\nA\n[/ChipList]\n", "No count data for <count> (2)"},
        {"[ChipList]\ncfg_files=1\ncount=-4\nA\n[/ChipList]\n", "No count data for <count> (3)"},
    };
    // One model serves all cases, so a failed read must leave it able to read the next file.
    for (const Case& c : cases) {
        folder.Write("qlp_config_data1.cfg", c.text);
        try {
            screen.ShowChipList("(all)", true);
            ADD_FAILURE() << c.message;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
            EXPECT_EQ(e.Source(), "TfrmConfigScreen::ShowChipList");
        }
    }
}

TEST(ConfigScreenModelTest, ShippedChipsReadCompletely) {
    QLPState state(progtest::ShippedFolder());
    progtest::RecordingHost host;
    state.SetHost(&host);
    KtScriptData data;
    data.Load(state);
    ConfigScreenModel screen(state);
    screen.ShowChipList("(all)", true);
    // This number is tied to the shipped list and has to change when a chip is added to it or
    // removed. It also keeps the loop below from passing on an empty list.
    ASSERT_EQ(screen.ChipList.size(), 7u);
    for (const std::string& chip : screen.ChipList) {
        // Chips are spread over several definition files, so the file is worked out from each
        // chip's name.
        vcl::TIniFile ini(KtPicChip::CfgFileNameFromChipName(state, chip));
        screen.PopulateConfigArea(ini, chip);
        EXPECT_GT(screen.nConfigFieldCount, 3) << chip;
        for (int i = 0; i < screen.nConfigFieldCount; ++i) {
            const Kt_ConfigField& f = screen.Fields[static_cast<size_t>(i)];
            // A field with fewer than two options would give the user nothing to choose.
            EXPECT_GE(f.optionCount, 2) << chip << " " << f.name;
            // Fields lie within their register's implemented bits.
            EXPECT_EQ(f.mask & f.word->unusedMask, 0) << chip << " " << f.name;
        }
        // Reading the configuration area does not replace the current chip; SetChip does, and it
        // must work for each listed chip.
        screen.SetChip(chip);
        EXPECT_EQ(screen.CurrentChip->Name, chip);
    }
    // The host collects warnings from the whole loop, so this one check covers every chip's masks
    // and values. The text after << is evaluated only on failure, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

}  // namespace

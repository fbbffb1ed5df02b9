// The HEX viewer's grids on real images: layout per family, edits with their limits, apply,
// the blanking commands, saving and the configuration words through the expert screen.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/HexViewModel.h"

using namespace progtest;

namespace {

// The view is built from the fixture's state and engine, so f must be declared before it; the
// hooks capture this and write into the members above. The view gets a plain pointer to image,
// which the rig owns.
struct ViewRig {
    EngineFixture f{"PIC16F84A"};
    KtHexFile image{f.state};
    std::vector<std::string> fileNames;
    std::optional<std::string> saveAs;
    int configOpened = 0;
    bool configOk = true;
    HexViewModel view{f.state, *f.comms, Hooks()};

    HexViewHooks Hooks() {
        HexViewHooks hooks;
        hooks.fitPath = [](const std::string& path) { return path; };
        hooks.setFileName = [this](const std::string& name) { fileNames.push_back(name); };
        hooks.saveHexFile = [this](KtHexFile& i) {
            std::vector<std::string> lines;
            i.ExportHEXFile(lines);
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            // Writes to the name last given to setFileName, so the view has to call that hook
            // before this one; with no name recorded, back() would have nothing to return.
            qvtest::WriteAll(fileNames.back(), text);
            return true;
        };
        hooks.saveFileName = [this] { return saveAs; };
        hooks.configScreen = [this] {
            ++configOpened;
            // Acts as the user's choice in the configuration screen. It goes into the main state's
            // words, from where the view has to fetch it for its own grid.
            f.state.ConfigWords[0] = 0x3FF2;
            return configOk;
        };
        return hooks;
    }
    ViewRig() { view.Image = &image; }
};

}  // namespace

TEST(HexView, GridsFollowTheImagesFamily) {
    ViewRig rig;
    // Words are stored low byte first, so 34 12 is shown as 1234. Byte address 0x4200 is word
    // 0x2100, where this family keeps its EEPROM data in a HEX file.
    rig.image.ImportHEXFile({Data(0, {0x34, 0x12, 0xFF, 0x3F}), Data(0x4200, {0x55}), kEof});
    rig.f.state.FileName = "/tmp/a.hex";
    rig.view.ChipName = "PIC16F84A";
    rig.view.Show();
    EXPECT_EQ(rig.view.Caption, "HEX file: </tmp/a.hex> - [PIC16F84A]");
    // 1024 rows of eight words each, hence the second label 0008. Cells are addressed by column,
    // then row, and a word without data shows as four dashes.
    EXPECT_EQ(rig.view.Program.rows, 1024);
    EXPECT_EQ(rig.view.Program.rowLabels[0], "0000");
    EXPECT_EQ(rig.view.Program.rowLabels[1], "0008");
    EXPECT_EQ(rig.view.Program.Cell(0, 0), "1234");
    EXPECT_EQ(rig.view.Program.Cell(1, 0), "3FFF");
    EXPECT_EQ(rig.view.Program.Cell(2, 0), "----");
    EXPECT_EQ(rig.view.EEPROM.Cell(0, 0), "55");
    EXPECT_EQ(rig.view.EEPROM.rowLabels[1], "008");
    EXPECT_EQ(rig.view.Config.columns, 2);
    EXPECT_EQ(rig.view.Config.rows, 1);

    rig.image.SetMap18F();
    rig.image.Clear();
    // The grids keep their old layout until they are refreshed. With the 18F map a cell is one
    // byte, so blanks shrink to two dashes, and the configuration becomes 7 columns by 2 rows, 14
    // bytes.
    rig.view.RefreshGrids();
    EXPECT_EQ(rig.view.Program.rows, 16384);
    EXPECT_EQ(rig.view.Program.rowLabels[1], "00008");
    EXPECT_EQ(rig.view.Program.Cell(0, 0), "--");
    EXPECT_EQ(rig.view.Config.columns, 7);
    EXPECT_EQ(rig.view.Config.rows, 2);
    EXPECT_EQ(rig.view.ConvertAllCaption(), "All 0xFF in program memory");
}

TEST(HexView, EditsKeepTheirLimitsAndApplyWritesTheImage) {
    ViewRig rig;
    rig.view.Show();
    // 16384 is refused with the limit; 0x3FFF is taken; a blank answer blanks.
    rig.f.host.inputAnswers = {std::string("16384"), std::string("0x3FFF"), std::string("$12"), std::string("-")};
    rig.view.Edit(1, 0, 0);
    // A refused value leaves the cell and the Modified flag alone; the next edit, with 0x3FFF,
    // sets the flag and adds the star to the caption.
    EXPECT_EQ(rig.f.host.messages.back(), "Only values between 0 and 16383 (0x3FFF) are allowed");
    EXPECT_EQ(rig.view.Program.Cell(0, 0), "----");
    EXPECT_FALSE(rig.view.Modified);
    rig.view.Edit(1, 0, 0);
    EXPECT_EQ(rig.view.Program.Cell(0, 0), "3FFF");
    EXPECT_TRUE(rig.view.Modified);
    EXPECT_EQ(rig.view.Caption.back(), '*');
    rig.view.Edit(2, 3, 0);
    EXPECT_EQ(rig.view.EEPROM.Cell(3, 0), "12");
    rig.view.Edit(1, 1, 0);  // already blank: "-" equals nothing new but blanks again
    EXPECT_EQ(rig.view.Program.Cell(1, 0), "----");
    EXPECT_EQ(rig.f.host.prompts[0], "Edit Program Memory:");
    // 1 is the program grid and 2 the EEPROM grid; 5 belongs to no grid and throws instead of
    // being ignored.
    EXPECT_THROW(rig.view.Edit(5, 0, 0), EVantrel);

    rig.view.ApplyChanges();
    // The edits reach the image only through ApplyChanges. 3FFF is split into FF at index 0 and 3F
    // at index 1, so the highest program index is 1. The engine is then pointed at this image, and
    // the star is gone from the caption.
    EXPECT_EQ(rig.image.Program[0], 0xFF);
    EXPECT_EQ(rig.image.Program[1], 0x3F);
    EXPECT_EQ(rig.image.HighestProgramIndex, 1);
    EXPECT_EQ(rig.image.EEPROM[3], 0x12);
    EXPECT_EQ(rig.image.HighestEEPROMIndex, 3);
    EXPECT_TRUE(rig.image.Loaded);
    EXPECT_EQ(rig.f.comms->HexImage, &rig.image);
    EXPECT_EQ(rig.view.Caption, "HEX file: <internal>");
    EXPECT_EQ(rig.fileNames.back(), "<internal>");
}

TEST(HexView, BlankingCommandsAndTheApplyCheck) {
    ViewRig rig;
    // Words 0..3: data, erased, data, erased, erased.
    rig.image.ImportHEXFile({Data(0, {0x01, 0x00, 0xFF, 0x3F, 0x02, 0x00, 0xFF, 0x3F, 0xFF, 0x3F}), kEof});
    rig.view.Show();
    // Each word takes two bytes, so the last data word, word 2, ends at index 5. Only the erased
    // words behind it, from index 6 on, are blanked.
    rig.view.ConvertLatterProgram();
    EXPECT_EQ(rig.image.Program[2], 0xFF);  // before the last data word: kept
    EXPECT_EQ(rig.image.Program[6], -1);    // after it: blank
    EXPECT_EQ(rig.image.Program[8], -1);
    EXPECT_EQ(rig.image.HighestProgramIndex, 5);
    rig.view.ConvertAllProgram();  // modified now: asks, No abandons
    EXPECT_EQ(rig.f.host.questions.back(),
              "The changes must be 'applied' before selecting this command. Apply changes?");
    EXPECT_EQ(rig.image.Program[2], 0xFF);
    // With Yes the pending changes are applied first and the command goes on. It also blanks
    // erased words between data, here word 1 at index 2; the highest index stays 5 because word 2
    // still holds data.
    rig.f.host.yesNoAnswers = {true};
    rig.view.ConvertAllProgram();
    EXPECT_EQ(rig.image.Program[2], -1);
    EXPECT_EQ(rig.image.HighestProgramIndex, 5);

    // Far more than the EEPROM can take; the fill ends at index 255, and that cell holds 255.
    rig.f.host.inputAnswers = {std::string("99999")};
    rig.f.host.yesNoAnswers = {false};
    rig.view.FillTestEepromData();  // bounded by the image's EEPROM
    EXPECT_EQ(rig.image.EEPROM[255], 255);
    EXPECT_EQ(rig.image.HighestEEPROMIndex, 255);
}

TEST(HexView, SaveAndTheConfigurationScreen) {
    ViewRig rig;
    qvtest::TempDir dir;
    // Byte address 0x400E is word 0x2007, the configuration word of this family.
    rig.image.ImportHEXFile({Data(0, {0x34, 0x12}), Data(0x400E, {0xF1, 0x3F}), kEof});
    rig.view.Show();
    // Given without an extension; the view adds .hex before it passes the name on.
    rig.saveAs = (dir / "out").string();
    rig.view.SaveToFile();
    EXPECT_EQ(rig.fileNames.back(), (dir / "out.hex").string());
    EXPECT_EQ(rig.view.Caption, "HEX file: <" + (dir / "out.hex").string() + ">");
    // The file exists now: No keeps it.
    rig.view.SaveToFile();
    // The question names the file without its folder.
    EXPECT_EQ(rig.f.host.questions.back(), "The file <out.hex> exists. Replace?");

    // The two chip names differ on purpose: the screen is opened for the image's chip, and
    // afterwards the main form must have its own chip back.
    rig.f.state.ChipName = "PIC16F628A";
    rig.view.ChipName = "PIC16F84A";
    rig.view.ConfigScreen();
    EXPECT_EQ(rig.configOpened, 1);
    EXPECT_TRUE(rig.f.screen->FromHexView);
    EXPECT_EQ(rig.view.Config.Cell(0, 0), "3FF2");
    EXPECT_TRUE(rig.view.Modified);
    // The main form's chip and words are as they were.
    EXPECT_EQ(rig.f.state.ChipName, "PIC16F628A");
    // The hook had put 0x3FF2 here, so 0xFFFF shows that the view restored the main form's words
    // after copying the new one into its grid.
    EXPECT_EQ(rig.f.state.ConfigWords[0], 0xFFFF);
}

// The chip-definition file checker on small file pairs of its own: the section count, the
// question, each kind of report, and the stops for a missing count or a hole in the list.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgrammerFixture.h"
#include "common/TestSupport.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/ChipFileChecker.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

using namespace progtest;

namespace {

// Each case writes two chip-definition files into its own temporary folder, runs the checker over
// them and compares what reached the recording host and the log. The folder is declared before the
// state, which takes its path during construction. Both files are written by the constructor, so a
// test can still alter or remove one before the run.
struct Checker {
    qvtest::TempDir dir;
    QLPState state{dir.path().string()};
    RecordingHost host;

    Checker(const std::string& file1, const std::string& file2) {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        state.Log().SetShown(false);
        qvtest::WriteAll(dir / "qlp_config_data1.cfg", file1);
        qvtest::WriteAll(dir / "qlp_config_data2.cfg", file2);
    }
    // Turns the checker's own exception into its bare text, with an empty string meaning that the
    // run ended normally. Other exception types pass through to the caller.
    std::string Run() {
        try {
            CheckChipFiles(state);
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.Source(), "TfrmConfigScreen::FormShow");
            return e.BareMessage();
        }
        return {};
    }
};

// These five keys are enough for a chip's data to count as present. PIC12F675 below has only the
// first of them and is reported as bad.
constexpr const char* kFull = "pgmmem=0\n~pgmmem=1\ncfgmem=2\n~cfgmem=3\nconfigslots=1\n";
constexpr const char* kScripts = "erase=e\nprog=p\nconfig=c\n";

}  // namespace

TEST(ChipFileChecker, ReportsEachMissingPartOfEachListedChip) {
    // Each chip tests one outcome: PIC18F452 is complete, PIC16F628 lacks EEPROM keys, PIC16F84
    // lacks EEPROM and script keys, and PIC12F675 lacks basic data. The leading x of entry 1 is
    // dropped before its section is looked up.
    const std::string file1 = std::string("[ChipList]\ncount=4\n0=PIC18F452\n1=xPIC16F628\n2=PIC16F84\n3=PIC12F675\n") +
                              "[PIC18F452]\n" + kFull + kScripts + "eedata=0\n~eedata=1\n" +  //
                              "[PIC12F675]\npgmmem=0\n" + kScripts + "eedata=0\n~eedata=1\n";
    // A lower-case header counts, one with a blank after the bracket does not.
    const std::string file2 = std::string("[pic16f628]\n") + kFull + kScripts + "[ PIC16F99]\n[PIC16F84]\n" + kFull;
    // The answer decides only whether EEPROM warnings are logged; the script error and both
    // messages must be the same either way.
    for (bool eeprom : {true, false}) {
        Checker c(file1, file2);
        c.host.yesNoAnswers = {eeprom};
        EXPECT_EQ(c.Run(), "");
        ASSERT_EQ(c.host.questions.size(), 1u);
        // Four chip sections are found, two in each file. Neither [ChipList] nor the header with
        // the blank is included, so the total agrees with the list's count.
        EXPECT_EQ(c.host.questions[0], "Chip count = 4\nChipList count = 4\n\nShow EEPROM data?");
        EXPECT_EQ(c.host.messages, (std::vector<std::string>{"Bad / no chip data for PIC12F675", "done"}));
        std::vector<std::string> log = {"Error: no script data PIC16F84"};
        if (eeprom)
            log = {"Warning: no EEPROM for PIC16F628", "Warning: no EEPROM for PIC16F84",
                   "Error: no script data PIC16F84"};
        EXPECT_EQ(c.state.Log().Lines(), log) << eeprom;
    }
}

TEST(ChipFileChecker, AMissingCountOrAHoleInTheListStopsAfterDone) {
    // The question quotes the list's count, so an unreadable count stops the run before it is
    // asked, while a hole is only met afterwards. A count of 0 is valid and ends without an error.
    struct Case {
        const char* list;
        const char* error;
        size_t questions;
    } cases[] = {
        // The raw layout the expert screen reads has no numbered keys.
        {"[ChipList]\ncount=2\nPIC16F84A\nPIC16F628A\n[/ChipList]\n", "ChipList (0) is missing", 1},
        {"[ChipList]\ncount=x\n", "No count data for <ChipList>", 0},
        {"[ChipList]\ncount=2\n0=PIC18F452\n", "ChipList (1) is missing", 1},
        {"[ChipList]\ncount=0\n", "", 1},
    };
    for (const Case& k : cases) {
        Checker c(k.list, "");
        c.host.yesNoAnswers = {false};
        EXPECT_EQ(c.Run(), k.error) << k.list;
        EXPECT_EQ(c.host.questions.size(), k.questions) << k.list;
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // shown.
        ASSERT_FALSE(c.host.messages.empty());
        EXPECT_EQ(c.host.messages.back(), "done");
    }
    Checker missing("", "");
    // A file that cannot be opened ends the run differently from a bad list: the open error
    // reaches the caller and not even "done" is shown.
    std::filesystem::remove(missing.dir / "qlp_config_data2.cfg");
    EXPECT_THROW(CheckChipFiles(missing.state), vcl::EFOpenError);
    EXPECT_TRUE(missing.host.messages.empty());
}

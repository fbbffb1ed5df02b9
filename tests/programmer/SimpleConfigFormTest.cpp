// The simple configuration screen on the shipped simple file and on small files of its own:
// the chip list, the choices shown for a word, the composed word and what OK stores.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/SimpleConfigForm.h"
#include "programmer/rtl/Registry.h"

using namespace progtest;

namespace {

constexpr const char* kChipSections = R"(
[PIC16F84A]
Base=0x3FF0
HasOsc_0=1
HasOsc_1=1
HasWatch_0=1
HasWatch_1=1
Osc_Mask=0x0003
Osc_0=0x0003
Osc_1=0x0001
Watch_Mask=0x0004
Watch_0=0x0004
Watch_1=0x0000
[PIC16F877A]
Has2Words=1
Base=0x3F80
HasOsc_1=1
HasOsc_2=1
HasWatch_1=1
Osc_Mask=0x0003
Osc_1=0x0002
Osc_2=0x0001
Watch_Mask=0x0004
Watch_1=0x0000
)";

// The shipped programmer files, with a simple file of the test's own when one is given.
std::string Folder(const qvtest::TempDir& dir, const std::string& simple) {
    std::filesystem::path folder = dir / "QLPv3";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(ShippedFolder()))
        if (entry.path().extension() == ".cfg")
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    if (!simple.empty()) qvtest::WriteAll(folder / SimpleConfigForm::kFileName, simple);
    return folder.string();
}

struct SimpleRig {
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    EngineFixture f;
    TKtQLPregistry registry{f.state, *f.comms, nullptr};
    SimpleConfigForm form{f.state, *f.screen, *f.comms, registry};

    SimpleRig(const std::string& chip, const std::string& simple = {}) : f(chip, Folder(dir, simple)) {
        std::filesystem::create_directories(dir / "settings");
    }
};

std::string ShowError(SimpleRig& rig) {
    try {
        rig.form.Show();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.Source(), "TfrmSimpleConfig::FormShow");
        return e.BareMessage();
    }
    return {};
}

using C = SimpleConfigForm::Choice;

}  // namespace

TEST(SimpleConfigForm, TheShippedFileShowsTheWordsChoicesAndOkStoresTheComposedWord) {
    SimpleRig rig("PIC16F84A");
    rig.f.state.ConfigWords[0] = 0x3FF1;  // XT, watchdog off
    rig.f.state.ConfigWords[1] = 0x1234;
    rig.form.Show();
    EXPECT_EQ(rig.form.Caption, "PICmicro Configuration (simple) - Slot 0");
    EXPECT_EQ(rig.form.ChipList, (std::vector<std::string>{"PIC16F628A", "PIC16F84A", "PIC16F877A"}));
    EXPECT_EQ(rig.form.SelectedChip, "PIC16F84A");
    EXPECT_TRUE(rig.form.Checked[C::XTAL]);
    EXPECT_TRUE(rig.form.Checked[C::WatchOff]);
    EXPECT_FALSE(rig.form.Enabled[C::Internal]);

    rig.form.Choose(C::RC);
    rig.form.Choose(C::WatchOn);
    EXPECT_FALSE(rig.form.Checked[C::XTAL]);
    EXPECT_EQ(rig.form.PopulateConfigWord(), 0x3FF7);
    rig.form.Store();
    EXPECT_EQ(rig.f.state.ConfigWords[0], 0x3FF7);
    EXPECT_EQ(rig.f.state.ConfigWords[1], 0x1234);
    EXPECT_FALSE(rig.f.comms->Is18F);
    vcl::TRegistry reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly("Software\\Vantrelco\\QLPv3\\Configuration0\\Config"));

    // A chip with a low-voltage-programming bit: the boards program with high voltage.
    rig.form.ChangeChip("PIC16F628A");
    rig.form.Choose(C::Internal);
    rig.form.Choose(C::WatchOff);
    EXPECT_EQ(rig.form.PopulateConfigWord(), 0x3F78);
}

TEST(SimpleConfigForm, TheChipListSkipsSwitchedOffEntriesAndFallsBackToThePic16F84A) {
    const std::string list = "[ChipList]\ncount=3\n0=PIC16F877A\n1=xPIC16F628A\n2=PIC16F84A\n";
    SimpleRig rig("PIC16F628A", list + kChipSections);
    rig.form.Show();
    EXPECT_EQ(rig.form.ChipList, (std::vector<std::string>{"PIC16F84A", "PIC16F877A"}));
    EXPECT_EQ(rig.form.SelectedChip, "PIC16F84A");

    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"[ChipList]\ncount=1\n0=PIC16F877A\n", "Failed to default to a PICmicro"},
        {"[ChipList]\ncount=2\n0=PIC16F84A\n", "ChipList (1) is missing"},
        {"[Other]\ncount=2\n", "No count data for <ChipList>"},
        {"", "No count data for <ChipList>"},
    };
    for (const Case& c : cases) {
        SimpleRig bad("PIC16F628A", std::string(c.file) + kChipSections);
        if (std::string(c.file).empty()) std::filesystem::remove(bad.f.state.ProgramFile(SimpleConfigForm::kFileName));
        EXPECT_EQ(ShowError(bad), c.error) << c.file;
    }
}

TEST(SimpleConfigForm, ChoicesFollowTheWordOrTheFirstEnabledOneAndTwoWordChipsStoreTheSecondWord) {
    const std::string list = "[ChipList]\ncount=2\n0=PIC16F84A\n1=PIC16F877A\n";
    SimpleRig rig("PIC16F877A", list + kChipSections);
    // Oscillator bits 00 match neither choice: the first enabled one; no "On" choice, so the
    // watchdog stays as the word says (bit 2 set matches nothing).
    rig.f.state.ConfigWords[0] = 0x3FFC;
    rig.form.Show();
    EXPECT_TRUE(rig.form.Checked[C::XTAL]);
    EXPECT_FALSE(rig.form.Checked[C::Internal]);
    EXPECT_FALSE(rig.form.Checked[C::WatchOn]);
    EXPECT_FALSE(rig.form.Checked[C::WatchOff]);
    try {
        rig.form.PopulateConfigWord();
        ADD_FAILURE() << "no watchdog chosen";
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "rdoWatch_x was not set");
        EXPECT_EQ(e.Source(), "TfrmSimpleConfig::PopulateConfigWord");
    }
    rig.form.Choose(C::WatchOff);
    EXPECT_EQ(rig.form.PopulateConfigWord(), 0x3F82);
    rig.f.state.ConfigWords[1] = 0x0001;
    rig.form.Store();
    EXPECT_EQ(rig.f.state.ConfigWords[0], 0x3F82);
    EXPECT_EQ(rig.f.state.ConfigWords[1], 0x3FFC);

    // A word whose bits match the "Internal" choice shows it.
    rig.f.state.ConfigWords[0] = 0x3F81;
    rig.form.Show();
    EXPECT_TRUE(rig.form.Checked[C::Internal]);
    EXPECT_TRUE(rig.form.Checked[C::WatchOff]);

    // Two oscillators checked at once are refused.
    rig.form.Checked[C::XTAL] = true;
    try {
        rig.form.PopulateConfigWord();
        ADD_FAILURE() << "two oscillators";
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Multiple rdoOsc_x are set");
    }
}

TEST(SimpleConfigForm, AutodetectSaysWhenTheBoardsChipIsNotListed) {
    const std::string list = "[ChipList]\ncount=1\n0=PIC16F84A\n";
    SimpleRig rig("PIC16F84A", list + kChipSections);
    rig.form.Show();
    rig.f.Mount14("PIC16F877A");
    rig.form.Autodetect();
    ASSERT_FALSE(rig.f.host.messages.empty());
    EXPECT_EQ(rig.f.host.messages.back(),
              "PIC16F877A was not found in this list - please use the 'expert' config screen.");
    EXPECT_EQ(rig.form.SelectedChip, "PIC16F84A");
}

// The expert configuration screen's rows and word buttons on the shipped chip definitions:
// layout, the fields and the words kept in step, display modes, typed registers and OK.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/forms/ConfigScreenForm.h"
#include "programmer/rtl/Registry.h"

using namespace progtest;

namespace {

// A complete expert screen for one shipped chip, with its settings kept in a temporary folder. The
// two environment overrides are declared before the engine fixture, the registry object and the
// form, so they are in force when those are built and until after they are destroyed. Tests set
// the state or the screen, call Show to load it, edit through the form and call Store to write the
// result back.
struct ScreenRig {
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    EngineFixture f;
    TKtQLPregistry registry{f.state, *f.comms, nullptr};
    ConfigScreenForm form{f.state, *f.screen, *f.comms, registry};

    explicit ScreenRig(const std::string& chip) : f(chip) { std::filesystem::create_directories(dir / "settings"); }
    // Tells whether Store reached the registry by trying to open the key for slot 0. Each rig has
    // its own settings folder, so a key left by another test cannot make this true.
    bool Saved() {
        vcl::TRegistry reg;
        return reg.OpenKeyReadOnly("Software\\Vantrelco\\QLPv3\\Configuration0\\Config");
    }
};

}  // namespace

TEST(ConfigScreenForm, AWordWideChipShowsItsFieldsFromItsWord) {
    ScreenRig rig("PIC16F84A");
    // The word must be set before Show, which fills the rows from it. Bits 0 and 1 hold 01 for XT,
    // bits 2 and 3 are clear, and bits 4 to 13 are set.
    rig.f.state.ConfigWords[0] = 0x3FF1;  // XT, watchdog off, power-up timer on, no protection
    rig.form.Show();
    EXPECT_EQ(rig.form.Caption, "PICmicro Configuration (expert) - Slot 0");
    EXPECT_FALSE(rig.form.OptionsButtonVisible);
    ASSERT_TRUE(rig.form.Rows[0].visible);
    EXPECT_EQ(rig.form.Rows[0].label, "Oscillator:");
    EXPECT_EQ(rig.form.Rows[0].items[static_cast<size_t>(rig.form.Rows[0].selection)], "XT oscillator");
    EXPECT_EQ(rig.form.Rows[1].items[static_cast<size_t>(rig.form.Rows[1].selection)], "Disabled");
    // This chip fills rows 0 to 3 only, so the fifth row stays hidden.
    EXPECT_FALSE(rig.form.Rows[4].visible);
    EXPECT_TRUE(rig.form.Buttons[0].visible);
    EXPECT_EQ(rig.form.Buttons[0].label, "CONFIG");
    EXPECT_FALSE(rig.form.Buttons[1].visible);
    EXPECT_EQ(rig.form.Buttons[0].text, "0x3FF1");

    rig.form.SetDisplayMode(ConfigScreenModel::DisplayMode::Binary);
    // Binary text has one digit for each of the 14 bits of the word: ten ones, then 0001.
    EXPECT_EQ(rig.form.Buttons[0].text, "%11111111110001");
    rig.form.SetDisplayMode(ConfigScreenModel::DisplayMode::Decimal);
    EXPECT_EQ(rig.form.Buttons[0].text, "16369");

    // A field changed recomposes the word from the unused mask and the options.
    rig.form.SetDisplayMode(ConfigScreenModel::DisplayMode::Hexadecimal);
    // Only the two oscillator bits change, from 01 to 10, which takes the word from 0x3FF1 to
    // 0x3FF2.
    rig.form.ChangeField(0, 1);  // HS
    EXPECT_EQ(rig.form.Buttons[0].text, "0x3FF2");
}

TEST(ConfigScreenForm, TypedRegisterValuesAreKeptAsTyped) {
    ScreenRig rig("PIC16F84A");
    rig.form.Show();
    // %101 is 5, whose low two bits are 01, so the oscillator row shows XT. The button must keep
    // 0x0005 and not a word rebuilt from the rows, because a row without a matching option would
    // bring back its old bits.
    rig.form.EditRegister(0, "%101");
    EXPECT_EQ(rig.f.screen->ConfigValues[0], 5);
    EXPECT_EQ(rig.form.Buttons[0].text, "0x0005");
    // The oscillator field follows the typed bits; protection (0x3FF0) has no match and stays.
    EXPECT_EQ(rig.form.Rows[0].items[static_cast<size_t>(rig.form.Rows[0].selection)], "XT oscillator");
    rig.form.EditRegister(0, "0x2F");
    EXPECT_EQ(rig.f.screen->ConfigValues[0], 47);
    EXPECT_THROW(rig.form.EditRegister(0, "abc"), vcl::EConvertError);
    // In binary input a character other than 1 still takes up a digit position and counts as 0, so
    // %1x1 reads as 101, which is 5.
    EXPECT_EQ(ConfigScreenForm::ReadValue("%1x1"), 5);
    EXPECT_THROW(rig.form.EditRegister(18, "1"), vcl::Exception);
}

TEST(ConfigScreenForm, OkStoresIntoTheMainFormAndTheRegistryUnlessFromTheHexViewer) {
    {
        ScreenRig rig("PIC16F84A");
        rig.form.Show();
        // The change is made so that the stored option text can be told apart: it is the row's
        // label, a tab and the chosen item.
        rig.form.ChangeField(0, 1);
        rig.form.Store();
        EXPECT_EQ(rig.f.state.ChipName, "PIC16F84A");
        EXPECT_EQ(rig.f.state.ConfigWords[0], rig.f.screen->ConfigValues[0]);
        // One configuration word: the second is stored as -1.
        EXPECT_EQ(rig.f.state.ConfigWords[1], -1);
        EXPECT_EQ(rig.f.state.ConfigWordNames[0], "CONFIG");
        EXPECT_EQ(rig.f.state.ConfigOptions[0], "Oscillator:\tHS oscillator");
        EXPECT_EQ(rig.f.state.ConfigOptions[4], "");
        EXPECT_TRUE(rig.Saved());
        EXPECT_FALSE(rig.f.comms->Is18F);
    }
    {
        ScreenRig rig("PIC16F84A");
        // With this flag set, Store must leave the registry alone, so the key that Saved looks for
        // is never created.
        rig.f.screen->FromHexView = true;
        rig.form.Show();
        rig.form.Store();
        EXPECT_FALSE(rig.Saved());
    }
}

TEST(ConfigScreenForm, AByteWideChipShowsRegisterRows) {
    ScreenRig rig("PIC18F452");
    // Every register gets a value before Show, whichever slots the chip turns out to use.
    rig.f.state.ConfigWords.fill(0x0F);
    rig.form.Show();
    EXPECT_TRUE(rig.f.screen->ByteWideConfig);
    rig.form.SetDisplayMode(ConfigScreenModel::DisplayMode::Binary);
    int shown = 0;
    for (const ConfigWordButton& b : rig.form.Buttons)
        if (b.visible) ++shown;
    EXPECT_EQ(shown, rig.f.screen->ConfigSlotCount);
    const ConfigWordButton& first = rig.form.Buttons[0];
    // An enabled register shows a percent sign and eight binary digits, nine characters in all,
    // while a disabled one shows a single character.
    EXPECT_EQ(first.text.size(), first.enabled ? 9u : 1u);
    rig.form.Store();
    // Store also sets the engine's family flag from the chip; the PIC16F84A test above expects the
    // opposite value.
    EXPECT_TRUE(rig.f.comms->Is18F);
}

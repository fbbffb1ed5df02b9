// Property, the I2C master's page, in the property frame: the custom rate's slider and text
// from the stored rate and the target clock and the rate written back, the presets, the
// hardware channels the target has, the port list of its ports, and the software settings
// against the channels and the rate.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "controls/i2c_master/ui/I2CPropertyPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the I2C master's property page in a real property frame and checks what its widgets show,
// which of them are enabled and what apply stores. A test first writes a small device file and
// sets the clock through Target, then stores properties on the control, and only then builds the
// frame, because the page takes its values when it opens. Widgets are found by name and edited,
// and ApplyPages carries the edits back to the properties that Long reads. The last test needs no
// frame: it calls the rate functions behind the slider and text directly.
class I2CPageTest : public pagetest::PageFrameFixture {
protected:
    I2CPageTest() : PageFrameFixture(L"QV5_AVR_I2C_Master.so", i2c_master::kClsidI2C_Master) {}

    // The target: its clock, hardware channel count and port count.
    void Target(LONG clock, int channels, int ports) {
        // The name carries both counts, so targets that differ in them get different files; a
        // count of -1 gives "chip-1_0.qvd".
        const std::string name = "chip" + std::to_string(channels) + "_" + std::to_string(ports) + ".qvd";
        qvtest::WriteAll((dir / name).string(), "[Device]\nPortBits=8\nI2CCount=" + std::to_string(channels) +
                                                    "\nPorts=" + std::to_string(ports) + "\n");
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutClockSpeed(clock);
        c.PutQvdFilename(plat::FromUtf8((dir / name).string()));
    }
    void PutFlag(const wchar_t* name, bool value) { vb::PutBooleanProperty(dispatch.Get(), name, value); }
    static bool ApplyEnabled(PropertyFrame& pf) { return pf.FindWindow(wxID_APPLY)->IsEnabled(); }
    // An edit that leaves the page as it was, so that apply writes the page.
    static void Touch(const PropertyFrame& pf) {
        auto* slew = Widget<pagewidgets::CheckBox>(pf, "chkSlew");
        // A failed ASSERT in a helper returns from the helper only, so the calling test runs on
        // without the edit.
        ASSERT_NE(slew, nullptr);
        // The first change marks the page as edited and the second restores the value, so the
        // apply that follows writes the other fields without altering this one.
        slew->SetValue(!slew->Value());
        slew->SetValue(!slew->Value());
    }
    static wxRadioButton* Option(const PropertyFrame& pf, const std::string& name) {
        return Widget<wxRadioButton>(pf, name);
    }

    qvtest::TempDir dir;
};

// Takes the rate as clock / (2 * slider): at 19660800 Hz, slider 25 gives 19660800 / 50 = 393216
// Hz. The rate written back is worked out from the slider, so a stored rate that the slider cannot
// reach is replaced.
TEST_F(I2CPageTest, TheCustomRateOpensOnTheSliderOfTheClockAndIsWrittenBack) {
    Target(19660800, 1, 4);
    struct Case {
        LONG stored;
        int slider;
        const char* text;
        LONG written;
    };
    // A stored 1000 would need a divider of 9830, so the slider stops at 127 and 19660800 / 254 =
    // 77404.7 is written as 77405. Zero and negative rates open at 25, and 9830400 is the fastest
    // rate, at slider 1.
    for (const Case& k :
         {Case{393216, 25, "393.22 kHz", 393216}, Case{1000, 127, "77.4 kHz", 77405}, Case{0, 25, "393.22 kHz", 393216},
          Case{-5, 25, "393.22 kHz", 393216}, Case{9830400, 1, "9.83 MHz", 9830400}}) {
        SCOPED_TRACE(k.stored);
        PutFlag(L"bCustomBaud", true);
        Put(L"lBaud", k.stored);
        // A new frame for each case makes the page read the properties just stored.
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        auto* slider = Widget<pagewidgets::ScrollBar>(pf, "scrollBaud");
        auto* text = Widget<pagewidgets::TextBox>(pf, "txtBaud");
        ASSERT_TRUE(slider && text);
        EXPECT_TRUE(Option(pf, "optCustom")->GetValue());
        EXPECT_EQ(slider->Value(), k.slider);
        EXPECT_EQ(text->GetValue(), k.text);
        EXPECT_TRUE(slider->IsEnabled());
        EXPECT_FALSE(Widget<pagewidgets::ComboBox>(pf, "cboBaud")->IsEnabled());
        EXPECT_FALSE(ApplyEnabled(pf)) << "nothing edited yet";
        // Without an edit, apply would leave the stored rate alone and the written value could not
        // be checked.
        Touch(pf);
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"lBaud"), k.written);
        // A true Boolean property reads back as -1 when taken as a number, and a false one as 0.
        EXPECT_EQ(Long(L"bCustomBaud"), -1);
    }
    // The slider moved to 0 counts as 1.
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* slider = Widget<pagewidgets::ScrollBar>(pf, "scrollBaud");
    // The last case left 9830400 stored, so the page opened with the slider at 1. Moving it to 0
    // still counts as an edit and enables apply, though the rate stays 19660800 / 2.
    slider->SetValue(0);
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtBaud")->GetValue(), "9.83 MHz");
    EXPECT_TRUE(ApplyEnabled(pf));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"lBaud"), 9830400);
    EXPECT_TRUE(boxes.empty());
}

// Checks the preset side of the page, where the list decides the rate and the slider is off.
TEST_F(I2CPageTest, ThePresetsOpenAndWriteTheirRates) {
    Target(16000000, 1, 4);
    struct Case {
        LONG stored;
        const char* shown;
        LONG written;
    };
    // The rates 0 and 123456 match no preset, so the list falls back to 100 kHz and apply
    // overwrites the stored value with 100000.
    for (const Case& k : {Case{100000, "100 kHz", 100000}, Case{0, "100 kHz", 100000}, Case{400000, "400 kHz", 400000},
                          Case{1000000, "1 MHz", 1000000}, Case{123456, "100 kHz", 100000}}) {
        SCOPED_TRACE(k.stored);
        PutFlag(L"bCustomBaud", false);
        Put(L"lBaud", k.stored);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_EQ(TabText(pf), "Properties");
        EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.2.0");
        auto* presets = Widget<pagewidgets::ComboBox>(pf, "cboBaud");
        ASSERT_NE(presets, nullptr);
        EXPECT_TRUE(Option(pf, "optPreset")->GetValue());
        EXPECT_EQ(presets->GetValue(), k.shown);
        EXPECT_TRUE(presets->IsEnabled());
        EXPECT_FALSE(Widget<pagewidgets::ScrollBar>(pf, "scrollBaud")->IsEnabled());
        // The custom text does not follow the preset: it reads "0 kHz" even when the list shows
        // 400 kHz.
        EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtBaud")->GetValue(), "0 kHz");
        Touch(pf);
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"lBaud"), k.written);
        EXPECT_EQ(Long(L"bCustomBaud"), 0);
    }
}

TEST_F(I2CPageTest, TheChannelsAndPortsAreTheTargetsAndTheSoftwareBusTakesTheirPlace) {
    Target(16000000, 2, 3);
    // With two channels and three ports, channel index 3 and port index 5 are out of range and
    // open as the first entry. Bits 6 and 1 fit an 8-bit port and are kept.
    Put(L"I2Cselect", 3);
    Put(L"nPort", 5);
    Put(L"nSCL", 6);
    Put(L"nSDA", 1);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    std::vector<wxRadioButton*> channels;
    // The page has four channel buttons whatever the target offers; those beyond its count are
    // shown but disabled.
    for (int i = 0; i < 4; ++i) channels.push_back(Option(pf, "optI2Cselect" + std::to_string(i)));
    ASSERT_TRUE(channels[3] != nullptr);
    EXPECT_TRUE(channels[0]->GetValue());
    EXPECT_EQ(channels[0]->GetLabel(), "I2C 1");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(channels[static_cast<size_t>(i)]->IsEnabled(), i < 2) << i;
        EXPECT_TRUE(channels[static_cast<size_t>(i)]->IsShown()) << i;
    }
    auto *port = Widget<pagewidgets::ComboBox>(pf, "cboPort"), *scl = Widget<pagewidgets::ComboBox>(pf, "cboSCL"),
         *sda = Widget<pagewidgets::ComboBox>(pf, "cboSDA");
    auto* software = Widget<pagewidgets::CheckBox>(pf, "chkSoftware");
    ASSERT_TRUE(port && scl && sda && software);
    ASSERT_EQ(port->ListCount(), 3);
    EXPECT_EQ(port->GetString(2), "C");
    EXPECT_EQ(port->GetValue(), "A");
    EXPECT_EQ(scl->GetValue(), "6");
    EXPECT_EQ(sda->GetValue(), "1");
    for (wxWindow* w : {static_cast<wxWindow*>(port), static_cast<wxWindow*>(scl), static_cast<wxWindow*>(sda)})
        EXPECT_FALSE(w->IsEnabled());
    EXPECT_TRUE(software->IsEnabled());

    // Another SCL bit alone marks the page changed.
    EXPECT_FALSE(ApplyEnabled(pf));
    scl->SetListIndex(2);
    EXPECT_TRUE(ApplyEnabled(pf));
    ASSERT_TRUE(pf.ApplyPages());
    // Apply writes the whole page, so the out-of-range channel and port are now stored as 0
    // although only the SCL bit was edited.
    EXPECT_EQ(Long(L"I2Cselect"), 0);
    EXPECT_EQ(Long(L"nPort"), 0);
    EXPECT_EQ(Long(L"nSCL"), 2);
    EXPECT_EQ(Long(L"nSDA"), 1);
    EXPECT_EQ(Long(L"bSoftware"), 0);

    // Ticked: no channel and no rate, the software lists instead; cleared, back again.
    software->SetValue(true);
    for (wxRadioButton* option : channels) EXPECT_FALSE(option->IsEnabled());
    // The search starts at the page's holder, and the plain window type lets one loop cover
    // frames, labels, lists and buttons alike.
    for (const char* name : {"fraBaud", "optPreset", "optCustom", "cboBaud", "scrollBaud"})
        EXPECT_FALSE(wxWindow::FindWindowByName(name, pf.PageHolder(0))->IsEnabled()) << name;
    for (const char* name : {"cboPort", "cboSCL", "cboSDA", "lblPort", "lblSCL", "lblSDA"})
        EXPECT_TRUE(wxWindow::FindWindowByName(name, pf.PageHolder(0))->IsEnabled()) << name;
    port->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"bSoftware"), -1);
    EXPECT_EQ(Long(L"nPort"), 1);
    EXPECT_EQ(Long(L"I2Cselect"), 0);
    // Clearing the box must not simply enable everything: the channel buttons again follow the
    // target's count, so index 1 comes on and index 2 stays off. The rate widgets follow the
    // chosen option, here the preset, so the slider stays off.
    software->SetValue(false);
    EXPECT_TRUE(channels[1]->IsEnabled());
    EXPECT_FALSE(channels[2]->IsEnabled());
    EXPECT_TRUE(Widget<pagewidgets::ComboBox>(pf, "cboBaud")->IsEnabled());
    EXPECT_FALSE(Widget<pagewidgets::ScrollBar>(pf, "scrollBaud")->IsEnabled());
    EXPECT_TRUE(boxes.empty());
}

// A target without hardware channels (a negative count) keeps the software box as it is.
TEST_F(I2CPageTest, TheSoftwareBoxIsOffWhenTheTargetSaysNoChannelsAtAll) {
    Target(16000000, -1, 0);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkSoftware")->IsEnabled());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPort")->ListCount(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Option(pf, "optI2Cselect" + std::to_string(i))->IsEnabled()) << i;
    Touch(pf);
    ASSERT_TRUE(pf.ApplyPages());
    // With no ports the list is empty and has no selection, which is stored as -1, while the
    // channel falls back to 0.
    EXPECT_EQ(Long(L"nPort"), -1);
    EXPECT_EQ(Long(L"I2Cselect"), 0);
}

// Pins the arithmetic without a page. The rate is clock / (2 * divider) rounded to whole Hz, and
// the text has at most two decimals in kHz and three in MHz.
TEST(I2CRateText, RoundsHalvesToEvenAndDropsTrailingZeros) {
    struct Case {
        long long clock;
        int divider;
        const wchar_t* text;
        long long rate;
    };
    // Ties go to the even digit: 25 Hz is 0.025 kHz and shows 0.02, 75 Hz is 0.075 and shows 0.08,
    // and a clock of 5 gives 2.5 Hz, hence 2. In MHz, 1.0005 becomes 1.000 and shows as 1, but
    // 1.0015 becomes 1.002. Divider 0 counts as 1, and a clock of 0 gives 0.
    for (const Case& k : {Case{19660800, 25, L"393.22 kHz", 393216}, Case{19660800, 127, L"77.4 kHz", 77405},
                          Case{19660800, 0, L"9.83 MHz", 9830400}, Case{16000000, 80, L"100 kHz", 100000},
                          Case{16000000, 8, L"1 MHz", 1000000}, Case{0, 25, L"0 kHz", 0},
                          Case{2000050, 1, L"1 MHz", 1000025}, Case{2000150, 1, L"1 MHz", 1000075},
                          Case{2001000, 1, L"1 MHz", 1000500}, Case{2003000, 1, L"1.002 MHz", 1001500},
                          Case{50, 1, L"0.02 kHz", 25}, Case{150, 1, L"0.08 kHz", 75}, Case{5, 1, L"0 kHz", 2}}) {
        EXPECT_EQ(i2c_master::RateText(k.clock, k.divider), k.text) << k.clock << " " << k.divider;
        EXPECT_EQ(i2c_master::RateOf(k.clock, k.divider), k.rate) << k.clock << " " << k.divider;
    }
    // The inverse direction: 19660800 / (2 * 393216) = 25. A rate that is too low is held at 127,
    // and a rate of 0 gives 25 instead of dividing by zero.
    EXPECT_EQ(i2c_master::SliderOf(19660800, 393216), 25);
    EXPECT_EQ(i2c_master::SliderOf(19660800, 1000), 127);
    EXPECT_EQ(i2c_master::SliderOf(19660800, 0), 25);
}

}  // namespace

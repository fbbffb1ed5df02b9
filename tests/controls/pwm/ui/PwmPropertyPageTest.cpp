// Properties, the PWM control's page, in the property frame on a target of two channels: the
// count, channel, period register and dividers shown from the control, the clock, period and
// frequency worked out, the period register's box refusing what lies outside 0 to 255, its
// scroll bar running opposite, and Apply writing the settings back.
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/pwm/PWMTexts.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Drives the property page through its real widgets and compares them with the control's
// properties. Target writes a small device file and hands clock, version and file name to the
// control; only then does a test open a PropertyFrame, so the page loads from a control that
// already has its target. Edits reach the control's properties when ApplyPages succeeds. Message
// boxes raised on the way are collected in the fixture's boxes, which tests check or clear.
class PwmPageTest : public pagetest::PageFrameFixture {
protected:
    PwmPageTest() : PageFrameFixture(L"QV5_AVR_PWM.so", pwm::kClsidPWM) {}
    void Target(int count, std::vector<std::string> dividers = {"1", "8", "64"}, LONG clock = 19660800) {
        std::string text = "[Device]\nPortBits=8\nClockDivider=1\nPWMCount=" + std::to_string(count) + "\n[Defines]\n";
        // Entries are numbered from 1 while the vector counts from 0: {"1", "8", "64"} gives
        // Define1 with KT_PWM_PSCA1 up to Define3 with KT_PWM_PSCA64. An empty vector leaves the
        // [Defines] section empty.
        for (size_t i = 0; i < dividers.size(); ++i)
            text += "Define" + std::to_string(i + 1) + "=#define KT_PWM_PSCA" + dividers[i] + "\n";
        // The counter gives each call its own name (pwm1.qvd, then pwm2.qvd), so a second Target
        // in one test doesn't overwrite the file the control already points at.
        const std::string path = (dir / ("pwm" + std::to_string(++files) + ".qvd")).string();
        qvtest::WriteAll(path, text);
        const std::wstring qvd = plat::FromUtf8(path);
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutClockSpeed(clock);
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(qvd);
    }
    static std::string Text(const PropertyFrame& pf, const char* name) {
        return Widget<wxStaticText>(pf, name)->GetLabel().utf8_string();
    }
    qvtest::TempDir dir;
    int files = 0;
};

TEST_F(PwmPageTest, TwoChannelsShowTheClockPeriodAndFrequency) {
    Target(2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Text(pf, "lblVersion"), "v5.2.5");
    EXPECT_EQ(Text(pf, "lblPWMCount"), "2");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPwmChannel")->GetStringSelection(), "1");
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txt_Pr2")->Text(), L"255");
    auto* div = Widget<pagewidgets::ComboBox>(pf, "cboPrescalerDiv");
    EXPECT_EQ(div->ListCount(), 3);
    EXPECT_EQ(div->GetStringSelection(), "1");
    EXPECT_EQ(Text(pf, "lblClockSpeed"), "19.6608 MHz");
    // std::stod stops at the first character that is not part of the number, so the unit needs its
    // own check. 512 clock cycles at 19660800 Hz are 26.0417 us, which is 38.4 kHz.
    EXPECT_NEAR(std::stod(Text(pf, "Lbl_period")), 26.0417, 1e-3);
    EXPECT_NE(Text(pf, "Lbl_period").find(" us"), std::string::npos);
    EXPECT_NEAR(std::stod(Text(pf, "Lbl_frequency")), 38.4, 1e-3);
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkUseAltPin")->IsEnabled());
    // Filling the widgets while the page opens must not count as an edit.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    // Entry 64: below 1 kHz, milliseconds and hertz.
    div->SetListIndex(2);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    EXPECT_NE(Text(pf, "Lbl_period").find(" ms"), std::string::npos);
    // Divider 64 stretches the 512 cycles to 32768: 1.66667 ms, or 600 Hz.
    EXPECT_NEAR(std::stod(Text(pf, "Lbl_period")), 1.66667, 1e-4);
    EXPECT_NEAR(std::stod(Text(pf, "Lbl_frequency")), 600, 0.01);
    EXPECT_NE(Text(pf, "Lbl_frequency").find(" Hz"), std::string::npos);
    ASSERT_TRUE(pf.ApplyPages());
    // Prescaler receives the divider itself, PrescalerIdx its position in the list counted from 0.
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"Prescaler"), 64);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"PrescalerIdx"), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PwmPageTest, ThePeriodRegisterBoxRefusesWhatLiesOutside) {
    Target(2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* box = Widget<pagewidgets::TextBox>(pf, "txt_Pr2");
    auto* bar = Widget<pagewidgets::ScrollBar>(pf, "VScroll1");
    // Clearing boxes for each value proves one message per refusal; the fallback to "0" must not
    // raise a second one.
    for (const wchar_t* bad : {L"300", L"-1", L"abc"}) {
        boxes.clear();
        box->SetText(bad);
        ASSERT_EQ(boxes.size(), 1u) << bad;
        EXPECT_EQ(boxes[0], L" Invalid Data ...\r\n Data range between 0 and 255");
        EXPECT_EQ(box->Text(), L"0");
    }
    box->SetText(L"12");
    // Box and bar add up to 255: 255 - 12 = 243.
    EXPECT_EQ(bar->Value(), 243);
    // A position past the end is held at 255, which the box shows as 0.
    bar->SetValue(1000);
    EXPECT_EQ(box->Text(), L"0");
    EXPECT_EQ(bar->Value(), 255);
    bar->SetValue(100);
    EXPECT_EQ(box->Text(), L"155");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"Pr2"), 155);
    // An empty box is a clear refusal of the apply, the control's Pr2 kept.
    boxes.clear();
    box->SetText(L"");
    EXPECT_FALSE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"Pr2"), 155);
    EXPECT_FALSE(boxes.empty());
}

TEST_F(PwmPageTest, EntryZeroAChannelBeyondTheCountAndNoPwm) {
    Target(2, {"0"});
    // Channel 5 of 2 is set before the page opens; the page shows 2, the last one there is, and
    // Apply stores that 2 in the control.
    vb::PutIntegerProperty(dispatch.Get(), L"PwmChannel", 5);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    // With "0" as the only divider the page shows 1.0 MHz, although Target set 19660800 Hz.
    EXPECT_EQ(Text(pf, "lblClockSpeed"), "1.0 MHz");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPwmChannel")->GetStringSelection(), "2");
    Widget<pagewidgets::CheckBox>(pf, "chkShowSim")->SetValue(false);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"PwmChannel"), 2);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"ShowSim"));
    // No dividers: the single entry "1"; no PWM at all: the page disabled.
    Target(0, {});
    // A new frame is opened after the target changes, so its page is filled from the new device
    // file.
    PropertyFrame none(frame.get(), L"QuorvaneV5", control.Get());
    none.Show();
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(none, "txt_Pr2")->IsEnabled());
    EXPECT_FALSE(Widget<pagewidgets::ComboBox>(none, "cboPwmChannel")->IsEnabled());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(none, "cboPrescalerDiv")->ListCount(), 0);
    EXPECT_EQ(Widget<pagewidgets::TextBox>(none, "txt_Pr2")->Text(), L"0");
    Target(1, {});
    PropertyFrame one(frame.get(), L"QuorvaneV5", control.Get());
    one.Show();
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(one, "cboPrescalerDiv")->GetStringSelection(), "1");
}

}  // namespace

// Property, the RF control's page, in the property frame: the control's settings shown, the
// centre frequency text for band and slider, the sync boxes, the FSEL data mode hiding the
// baud and sync rows, and Apply writing all thirteen settings (-1 for a typed-over list).
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/rf/RFTexts.h"
#include "controls/rf/ui/RFPropertyPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the page on a control, works its radio buttons, slider, check boxes and lists, and
// compares the labels, the visible rows and the properties that Apply stores. Widgets with a
// hand-made event go through Click and Slide, while the page's own check boxes and combo boxes are
// set directly. Values put into the control must be there before a frame is shown, and edits are
// read back after ApplyPages. One test also calls the frequency formatting function by itself, so
// that a wrong label can be told apart from a wrong calculation.
class RFPageTest : public pagetest::PageFrameFixture {
protected:
    RFPageTest() : PageFrameFixture(L"QV5_AVR_RF.so", rf::kClsidRF) {}

    // SetValue alone would move the selection without telling the page. A missing widget fails the
    // assertion and ends this helper, not the test.
    static void Click(wxRadioButton* option) {
        ASSERT_NE(option, nullptr);
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
    }
    // wxSlider::SetValue sends no event either. The position goes into the widget and into the
    // event, so a handler finds the same value whichever it reads.
    static void Slide(wxSlider* slider, int value) {
        slider->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        moved.SetInt(value);
        slider->GetEventHandler()->ProcessEvent(moved);
    }
    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
};

TEST_F(RFPageTest, ANewControlIsShownAsItStands) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_TRUE(Widget<wxRadioButton>(pf, "optBaseFreq0")->GetValue());
    EXPECT_TRUE(Widget<wxRadioButton>(pf, "optSPI0")->GetValue());
    EXPECT_TRUE(Widget<wxRadioButton>(pf, "optData0")->GetValue());
    // The slider holds the raw setting and the label the frequency: 430 + 2000 × 0.0025 = 435.0000
    // in band 0.
    EXPECT_EQ(Widget<wxSlider>(pf, "sldCentreFreq")->GetValue(), 2000);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblCtrFreqVal")->GetLabel(), "435.0000");
    EXPECT_TRUE(Widget<wxWindow>(pf, "cboBaud")->IsShown());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboBaud")->GetValue(), "4800");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboFreqDev")->ListCount(), 16);
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPower")->GetString(7), "-17.5dB");
    for (const char* list : {"cboBandwidth", "cboGain", "cboThreshold", "cboFreqDev", "cboPower"})
        EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, list)->ListIndex(), 0) << list;
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkExtSync")->Value());
    // The even boxes are ticked: 1 + 4 + 16 + 64 = 85, the sync pattern of a new control, with box
    // 0 as the lowest bit.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Widget<pagewidgets::CheckBox>(pf, "chkSyncPattern" + std::to_string(i))->Value(), i % 2 == 0) << i;
    // Showing the settings sets many widgets, and none of that may mark the page as changed.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
}

TEST_F(RFPageTest, TheCentreFrequencyFollowsBandAndSlider) {
    // The expected values fit a start of 860 with a step of 0.005 in band 1, 900 with 0.0075 in
    // band 2 and 430 with 0.0025 in band 0. For 3902 in band 1 the sum is 879.51, but the text
    // ends in 5099, so rounding the last digit would break this check.
    EXPECT_EQ(CentreFrequencyText(1, 3902), L"879.5099");
    EXPECT_EQ(CentreFrequencyText(2, 97), L"900.7275");
    EXPECT_EQ(CentreFrequencyText(0, 97), L"430.2425");
    EXPECT_EQ(CentreFrequencyText(2, 2000), L"915.0000");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* label = Widget<wxStaticText>(pf, "lblCtrFreqVal");
    Click(Widget<wxRadioButton>(pf, "optBaseFreq1"));
    Slide(Widget<wxSlider>(pf, "sldCentreFreq"), 3902);
    EXPECT_EQ(label->GetLabel(), "879.5099");
    Click(Widget<wxRadioButton>(pf, "optBaseFreq2"));
    // Just the band has changed here; the slider stays at 3902 and the label must still be worked
    // out anew.
    EXPECT_EQ(label->GetLabel(), CentreFrequencyText(2, 3902));
    Slide(Widget<wxSlider>(pf, "sldCentreFreq"), 97);
    EXPECT_EQ(label->GetLabel(), "900.7275");
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_iBaseFreq"), 2);
    // The slider position is stored, not the frequency shown, so its meaning depends on the band
    // stored beside it.
    EXPECT_EQ(Get(L"prop_iCentreFreq"), 97);
}

TEST_F(RFPageTest, SyncBoxesDataModeAndTheListsApplied) {
    // Neither 50 nor 3 is changed on the page afterwards, so finding them again after Apply shows
    // that it hands back settings the user left alone.
    Put(L"prop_iDuty", 50);
    Put(L"prop_iBaud", 3);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    // Every box is written, which clears the default pattern and leaves bit 7 alone: 1 << 7 = 128.
    for (int i = 0; i < 8; ++i)
        Widget<pagewidgets::CheckBox>(pf, "chkSyncPattern" + std::to_string(i))->SetValue(i == 7);
    Click(Widget<wxRadioButton>(pf, "optData1"));
    EXPECT_FALSE(Widget<wxWindow>(pf, "cboBaud")->IsShown());
    EXPECT_FALSE(Widget<wxWindow>(pf, "chkExtSync")->IsShown());
    EXPECT_FALSE(Widget<wxWindow>(pf, "chkSyncPattern3")->IsShown());
    EXPECT_FALSE(Widget<wxWindow>(pf, "lblSyncBit3")->IsShown());
    // The gain list belongs to no data mode and must stay when the baud and sync rows go.
    EXPECT_TRUE(Widget<wxWindow>(pf, "cboGain")->IsShown());
    Click(Widget<wxRadioButton>(pf, "optSPI1"));
    Widget<pagewidgets::ComboBox>(pf, "cboThreshold")->SetListIndex(5);
    ASSERT_TRUE(pf.ApplyPages());
    // The sync boxes are hidden by now, but their ticks still count.
    EXPECT_EQ(Get(L"prop_iSync"), 128);
    EXPECT_EQ(Get(L"prop_iDataMode"), 1);
    EXPECT_EQ(Get(L"prop_iBaud"), 3);  // hidden, still written
    EXPECT_EQ(Get(L"prop_iDuty"), 50);
    EXPECT_EQ(Get(L"prop_iThresh"), 5);
    // Hardware SPI, chosen by optSPI1, leaves two pins on offer.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 2);
    EXPECT_TRUE(Widget<wxWindow>(pf, "cboGain")->IsShown());

    // A second frame on the same control reads what the first applied, so the stored data mode
    // must hide the rows on loading, without a click.
    PropertyFrame again(frame.get(), L"QuorvaneV5", control.Get());
    again.Show();
    EXPECT_FALSE(Widget<wxWindow>(again, "cboBaud")->IsShown());
    Click(Widget<wxRadioButton>(again, "optData0"));
    // All eight bits make 255, the largest pattern the boxes can give.
    for (int i = 0; i < 8; ++i)
        Widget<pagewidgets::CheckBox>(again, "chkSyncPattern" + std::to_string(i))->SetValue(true);
    // A list text typed over chooses no entry: -1 is written, and the code then fails.
    Widget<pagewidgets::ComboBox>(again, "cboBaud")->SetValue("1200");
    ASSERT_TRUE(again.ApplyPages());
    EXPECT_EQ(Get(L"prop_iSync"), 255);
    EXPECT_EQ(Get(L"prop_iBaud"), -1);
    // The -1 is stored silently; neither Apply raises a message box.
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

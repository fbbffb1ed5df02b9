// Property, the RFID control's page, in the property frame: the tag family's buttons, the
// software box disabling the channel list, and Apply writing family, mode and channel.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/rfid/RFIDTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Each test works the page's widgets in a PropertyFrame and checks them against the control's own
// properties, which Put and Get reach by name through dispatch. Values go in before the frame is
// built, and results are read back only after ApplyPages.
class RFIDPageTest : public pagetest::PageFrameFixture {
protected:
    RFIDPageTest() : PageFrameFixture(L"QV5_AVR_RFID.so", rfid::kClsidRFID) {}

    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    // The digit k is appended to "Option1", so the names tried run from Option10 to Option15.
    static bool AnyOn(PropertyFrame& pf) {
        for (int k = 0; k < 6; ++k)
            if (Widget<wxRadioButton>(pf, "Option1" + std::to_string(k))->GetValue()) return true;
        return false;
    }
};

TEST_F(RFIDPageTest, TheFamilyButtonsShowAndApply) {
    // The button's last digit is the stored value: 3 lights Option13, and choosing Option14 below
    // stores 4.
    Put(L"prop_iProtocol", 3);
    // Channel 7 comes up as list index 0, and Apply then stores 1, the index plus one.
    Put(L"prop_iHW_Channel", 7);
    {
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_EQ(TabText(pf), "Properties");
        EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
        EXPECT_EQ(Widget<wxRadioButton>(pf, "Option13")->GetLabel(), "Hitag2");
        EXPECT_TRUE(Widget<wxRadioButton>(pf, "Option13")->GetValue());
        EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->ListIndex(), 0);
        EXPECT_TRUE(Widget<wxWindow>(pf, "cboHwChannel")->IsEnabled());
        auto* option = Widget<wxRadioButton>(pf, "Option14");
        option->SetValue(true);
        // SetValue on a wxRadioButton sends no event, so the click is built and processed by hand
        // to reach the page's handler.
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        option->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
        ASSERT_TRUE(pf.ApplyPages());
    }
    EXPECT_EQ(Get(L"prop_iProtocol"), 4);
    EXPECT_EQ(Get(L"prop_iHW_Channel"), 1);
    // A family without a button shows none on, and applying writes 0.
    Put(L"prop_iProtocol", 9);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_FALSE(AnyOn(pf));
    // Index -1 means nothing is selected; plus one, that agrees with the 0 expected below.
    Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->SetListIndex(-1);
    Widget<pagewidgets::CheckBox>(pf, "chkSW")->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_iProtocol"), 0);
    EXPECT_EQ(Get(L"prop_iHW_Channel"), 0);
}

TEST_F(RFIDPageTest, SoftwareModeDisablesTheChannelList) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* software = Widget<pagewidgets::CheckBox>(pf, "chkSW");
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->GetLabel(), "Software mode");
    // Unlike the radio button, this box needs no event sent by hand: its SetValue alone updates
    // the list and its label.
    software->SetValue(true);
    EXPECT_FALSE(Widget<wxWindow>(pf, "cboHwChannel")->IsEnabled());
    EXPECT_FALSE(Widget<wxWindow>(pf, "lblHwChannel")->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_bSW"), 1);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 3);
    // The list is enabled again at once, without another Apply.
    software->SetValue(false);
    EXPECT_TRUE(Widget<wxWindow>(pf, "cboHwChannel")->IsEnabled());
}

}  // namespace

// Property, the FAT16 control's page, in the property frame: a new control's settings shown and
// written back, the channel list usable only in hardware mode, and values outside the page's
// choices shown as none or the first channel and written back as the page shows them.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/fat16/FAT16Texts.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class FAT16PageTest : public pagetest::PageFrameFixture {
protected:
    FAT16PageTest() : PageFrameFixture(L"QV5_AVR_FAT16.so", fat16::kClsidFAT16) {}
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void Set(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    static wxRadioButton* Option(const PropertyFrame& pf, int i) {
        return Widget<wxRadioButton>(pf, "optFatSelect" + std::to_string(i));
    }
    static bool Dirty(const PropertyFrame& pf) { return pf.Page(0)->IsPageDirty() == S_OK; }
};

TEST_F(FAT16PageTest, ANewControlShowsHardwareChannelOneOnFat16) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_EQ(Widget<wxStaticBox>(pf, "frmUART_HW")->GetLabel(), "SPI");
    EXPECT_EQ(Widget<wxStaticBox>(pf, "frmFATSelect")->GetLabel(), "System");
    EXPECT_EQ(Option(pf, 2)->GetLabel(), "Auto detect");
    auto* sw = Widget<pagewidgets::CheckBox>(pf, "chkSW");
    auto* channel = Widget<pagewidgets::ComboBox>(pf, "cboHwChannel");
    auto* label = Widget<wxStaticText>(pf, "lblHwChannel");
    EXPECT_EQ(sw->GetLabel(), "Software mode");
    EXPECT_FALSE(sw->Value());
    EXPECT_TRUE(channel->IsEnabled());
    EXPECT_EQ(channel->GetStringSelection(), "1");
    EXPECT_EQ(channel->ListCount(), 4);
    EXPECT_TRUE(Option(pf, 0)->GetValue());
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkAllowExt")->IsShown());
    // A file system that the page showed marks it changed, so OK writes what it shows.
    EXPECT_TRUE(Dirty(pf));

    // Software mode disables the list and its label and gives the control four pins.
    sw->SetValue(true);
    EXPECT_FALSE(channel->IsEnabled());
    EXPECT_FALSE(label->IsEnabled());
    Option(pf, 1)->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, Option(pf, 1)->GetId());
    click.SetEventObject(Option(pf, 1));
    Option(pf, 1)->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_bSW"), 1);
    EXPECT_EQ(Get(L"sValue1"), 1);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 4);
    // After an apply, another channel alone marks the page changed again.
    EXPECT_FALSE(Dirty(pf));
    sw->SetValue(false);
    EXPECT_TRUE(label->IsEnabled());
    channel->SetListIndex(3);
    EXPECT_TRUE(Dirty(pf));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_iHW_Channel"), 4);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FAT16PageTest, ValuesOutsideTheChoicesAreWrittenAsShown) {
    struct Case {
        std::int16_t system, extended, software, channel;
        int shownOption;  // -1: none
        bool extendedShown, softwareShown;
        const char* channelShown;
        std::int16_t systemWritten, extendedWritten, softwareWritten, channelWritten;
    };
    const Case cases[] = {
        {3, 0, 0, 0, -1, false, false, "1", 0, 0, 0, 1},
        {2, 5, 0, 5, 2, true, false, "1", 2, 1, 0, 1},
        {-1, 0, 2, 3, -1, false, true, "3", 0, 0, 1, 3},
        {1, 1, 1, 4, 1, true, true, "4", 1, 1, 1, 4},
    };
    for (const Case& k : cases) {
        Set(L"sValue1", k.system);
        Set(L"sValue2", k.extended);
        Set(L"prop_bSW", k.software);
        Set(L"prop_iHW_Channel", k.channel);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Option(pf, i)->GetValue(), i == k.shownOption) << k.system << " " << i;
        EXPECT_EQ(Widget<pagewidgets::CheckBox>(pf, "chkAllowExt")->Value(), k.extendedShown) << k.extended;
        EXPECT_EQ(Widget<pagewidgets::CheckBox>(pf, "chkSW")->Value(), k.softwareShown) << k.software;
        EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->IsEnabled(), !k.softwareShown);
        EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->GetStringSelection(), k.channelShown);
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Get(L"sValue1"), k.systemWritten) << k.system;
        EXPECT_EQ(Get(L"sValue2"), k.extendedWritten) << k.extended;
        EXPECT_EQ(Get(L"prop_bSW"), k.softwareWritten) << k.software;
        EXPECT_EQ(Get(L"prop_iHW_Channel"), k.channelWritten) << k.channel;
    }
    // The settings the page does not show stay.
    Set(L"sValue3", 7);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"sValue3"), 7);
}

}  // namespace

// Property, the servo control's page, in the property frame: the count list and the rows of the
// channels in use, a setting word's trim, pin and port shown and written back unchanged, a
// smaller count applied, and a later trim alone marking the page changed.
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/servo/ServoTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class ServoPageTest : public pagetest::PageFrameFixture {
protected:
    ServoPageTest() : PageFrameFixture(L"QV5_AVR_Servo.so", servo::kClsidServo) {}
    std::int16_t Get(const std::wstring& name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    template <typename T>
    static T* Row(const PropertyFrame& pf, const char* name, int i) {
        return Widget<T>(pf, name + std::to_string(i));
    }
};

TEST_F(ServoPageTest, ANewServoShowsEightChannelsWithoutTrim) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.2.5");
    auto* count = Widget<pagewidgets::ComboBox>(pf, "cboServoCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetStringSelection(), "8");
    EXPECT_TRUE(Widget<pagewidgets::CheckBox>(pf, "chkShowSim")->Value());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboTrim", i)->GetStringSelection(), "0");
        EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboPort", i)->GetStringSelection(), "Port B");
        EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboPin", i)->ListIndex(), i);
        EXPECT_TRUE(Row<pagewidgets::ComboBox>(pf, "cboTrim", i)->IsEnabled());
    }
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
}

TEST_F(ServoPageTest, AWordRoundTripsAndASmallerCountIsApplied) {
    vb::PutIntegerProperty(dispatch.Get(), L"ChannelData1", 786);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboTrim", 1)->GetStringSelection(), "+50us");
    EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboPin", 1)->GetStringSelection(), "1");
    EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboPort", 1)->GetStringSelection(), "Port D");
    auto* count = Widget<pagewidgets::ComboBox>(pf, "cboServoCount");
    count->SetListIndex(2);  // "3", as the user's choice does
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    EXPECT_FALSE(Row<pagewidgets::ComboBox>(pf, "cboTrim", 3)->IsEnabled());
    EXPECT_FALSE(Row<wxStaticText>(pf, "lblChanID", 7)->IsEnabled());
    EXPECT_TRUE(Row<pagewidgets::ComboBox>(pf, "cboTrim", 2)->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"ServoCount"), 2);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 3);
    EXPECT_EQ(Get(L"ChannelData1"), 786);
    EXPECT_EQ(Get(L"ChannelData5"), 340);
    // A later trim alone marks the page changed again and is written.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    Row<pagewidgets::ComboBox>(pf, "cboTrim", 0)->SetListIndex(8);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Get(L"ChannelData0"), 8 + 16 * 0 + 256 * 1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The count chosen with the keyboard as a user does: the list focused and the Down key.
TEST_F(ServoPageTest, TheCountChosenWithTheDownKeyMarksThePageChanged) {
    vb::PutIntegerProperty(dispatch.Get(), L"ServoCount", 2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    pf.Raise();
    auto* count = Widget<pagewidgets::ComboBox>(pf, "cboServoCount");
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(uitest::PumpUntil([&] { return count->IsShownOnScreen(); }));
    count->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return count->HasFocus(); }));
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(uitest::PumpUntil([&] { return count->GetSelection() == 3; }));
    EXPECT_EQ(count->ListIndex(), 3);
    EXPECT_TRUE(Row<pagewidgets::ComboBox>(pf, "cboTrim", 3)->IsEnabled());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    auto* apply = dynamic_cast<wxButton*>(pf.FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->IsEnabled());
    Press(&pf, wxID_OK);
    EXPECT_EQ(Get(L"ServoCount"), 3);
}

}  // namespace

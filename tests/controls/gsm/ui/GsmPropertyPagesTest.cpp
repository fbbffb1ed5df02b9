// The GSM control's five pages in the property frame: the general page (hardware flow
// control, software UART, channel, script count) read from the control and written back in
// its order, and the four script pages editing the scripts as typed, line ends and all.
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/gsm/GSMTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// GoogleTest makes a new fixture for each test. Short reads a property straight from the control,
// past the page widgets, so it shows what an apply really stored.
class GsmPagesTest : public pagetest::PageFrameFixture {
protected:
    GsmPagesTest() : PageFrameFixture(L"QV5_AVR_GSM.so", gsm::kClsidGSM) {}
    std::int16_t Short(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    IQuorvaneComponentV5Ptr Component() { return IQuorvaneComponentV5Ptr(control.Get()); }
};

TEST_F(GsmPagesTest, TheGeneralPageShowsTheControlAndAppliesIt) {
    // Put before the frame is made, because the page takes its values from the control when it is
    // shown.
    vb::PutIntegerProperty(dispatch.Get(), L"prop_iHW_Channel", 7);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf, 0), "General");
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(TabText(pf, n), "Script_" + std::to_string(n));
    auto* hardware = Widget<pagewidgets::CheckBox>(pf, "chkBLU_232_HARDWARE");
    auto* software = Widget<pagewidgets::CheckBox>(pf, "chkSW");
    auto* channel = Widget<pagewidgets::ComboBox>(pf, "cboHwChannel");
    auto* scripts = Widget<pagewidgets::ComboBox>(pf, "cmboBLU_232_Num_Scripts");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    ASSERT_TRUE(hardware && software && channel && scripts && version);
    EXPECT_EQ(version->GetLabel(), "v5.0.3");
    EXPECT_EQ(Widget<wxStaticText>(pf, "Label1")->GetLabel(), "Hardware On/Off:");
    EXPECT_EQ(software->GetLabel(), "Software mode");
    EXPECT_TRUE(hardware->Value());
    EXPECT_FALSE(software->Value());
    EXPECT_EQ(channel->ListIndex(), 0);  // channel 7 shows as "1"
    // The list counts from 0 and the property from 1: index 3 stands for four scripts, and index 1
    // chosen below is stored as 2.
    EXPECT_EQ(scripts->ListIndex(), 3);
    EXPECT_TRUE(channel->IsEnabled());
    // Filling the widgets must not count as an edit, even where the list cannot show the stored
    // channel 7.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);

    channel->SetListIndex(2);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);  // choosing a channel is an edit to apply too
    // Software mode greys out the channel and its label but does not discard the choice: index 2
    // is still stored as channel 3 by the apply.
    software->SetValue(true);
    EXPECT_FALSE(channel->IsEnabled());
    EXPECT_FALSE(Widget<wxStaticText>(pf, "lblHwChannel")->IsEnabled());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    scripts->SetListIndex(1);
    hardware->SetValue(false);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Short(L"BLU_SCRIPT_COUNT"), 2);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"BLU_232_HARDWARE"));
    EXPECT_EQ(Short(L"prop_bSW"), 1);
    EXPECT_EQ(Short(L"prop_iHW_Channel"), 3);
    // Four pins with software mode on and flow control off. Clearing software mode alone brings
    // the count back to 2 at the next apply.
    EXPECT_EQ(Component().PinCount(), 4);
    software->SetValue(false);
    EXPECT_TRUE(channel->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Component().PinCount(), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GsmPagesTest, TheScriptPagesEditTheScriptsAsTyped) {
    // The control holds carriage return and line feed, the text box line feed alone. The final
    // line end opens an empty third line, hence three lines below.
    vb::PutStringProperty(dispatch.Get(), L"BLU_SCRIPT_3", L"AT\r\nAT+CPIN?\r\n");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    for (size_t n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        auto* heading = Widget<wxStaticText>(pf, "lblBLU_SCRIPT_" + number, n);
        auto* note = Widget<wxStaticText>(pf, "Label1", n);
        ASSERT_TRUE(heading && note && Widget<pagewidgets::TextBox>(pf, "txtBLU_SCRIPT_" + number, n));
        EXPECT_EQ(heading->GetLabel(), "AT Command Script " + number + ":");
        EXPECT_EQ(note->GetLabel(), "Note: Use Ctrl+Enter to go to the next line.");
    }
    auto* three = Widget<pagewidgets::TextBox>(pf, "txtBLU_SCRIPT_3", 3);
    EXPECT_EQ(three->Text(), L"AT\nAT+CPIN?\n");
    EXPECT_EQ(three->GetNumberOfLines(), 3);
    ASSERT_TRUE(ShowPage(pf, 1));
    auto* one = Widget<pagewidgets::TextBox>(pf, "txtBLU_SCRIPT_1", 1);
    ASSERT_TRUE(Type(one, "AT+CMGF=1"));
    EXPECT_EQ(pf.Page(1)->IsPageDirty(), S_OK);
    // Quotes and the backslash must reach the property unescaped, and the added line feed must be
    // stored as a carriage return and line feed.
    one->SetText(one->Text() + L"\nAT+CMGS=\"+44\\1\"");
    // Page 3 is edited while page 1 is in front, so the apply has to reach pages behind it and
    // store an emptied script as empty.
    three->SetText(L"");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"BLU_SCRIPT_1"), L"AT+CMGF=1\r\nAT+CMGS=\"+44\\1\"");
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"BLU_SCRIPT_3"), L"");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

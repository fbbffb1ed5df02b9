// The Zigbee control's page in the property frame: the settings shown from the control, the
// PAN id checked as typed (only "0x" and hexadecimal digits), the channel boxes of the scan
// mask with the one ticked box kept, the scan time, the buffer time checked when its box is
// left, the function's groups, and apply writing every setting back.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/zigbee/ZigbeeTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// These tests drive a property page the way a user does and compare what the control holds
// afterwards. Each one puts properties on the control where it needs other than the default ones,
// opens a PropertyFrame on it, finds widgets by name and changes them, then calls ApplyPages and
// reads the properties back. The message texts land in boxes, which a test compares as a whole and
// so clears between one expected refusal and the next. Values meant to be shown at the start have
// to be put before the frame is made.
class ZigbeePageTest : public pagetest::PageFrameFixture {
protected:
    ZigbeePageTest() : PageFrameFixture(L"QV5_AVR_Zigbee.so", zigbee::kClsidZigbee) {}
    // The index is the bit in the scan mask, not the caption: index 0 is captioned "0B".
    pagewidgets::ToggleButton* Channel(const PropertyFrame& pf, int i) {
        return Widget<pagewidgets::ToggleButton>(pf, "chkScanChannel" + std::to_string(i));
    }
    // The option clicked, as the user clicks it.
    static void Click(wxRadioButton* option) {
        // A failed ASSERT leaves only this helper; the test that called it runs on with the
        // failure recorded.
        ASSERT_NE(option, nullptr);
        // SetValue on a wxRadioButton sends no event, so the page would not notice the change
        // without the event built below.
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        // ProcessEvent runs the handlers before it returns, so a test can check enabled states on
        // its next line.
        option->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(ZigbeePageTest, ThePanIdTakesOnlyHexadecimalAfter0x) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Property1");
    auto* pan = Widget<pagewidgets::TextBox>(pf, "txtPanId");
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->Text(), L"0x234");
    EXPECT_TRUE(pan->IsEnabled());
    ASSERT_TRUE(Type(pan, "0x1234"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    // "1234" and "3FF" lack the "0x", 0x4000 is one above the limit 0x3FFF, and "G" is no
    // hexadecimal digit. Each refusal must give exactly one message and bring back the last
    // accepted text, 0x1234.
    for (const wchar_t* refused : {L"1234", L"3FF", L"0x4000", L"0xG1"}) {
        boxes.clear();
        pan->SetText(refused);
        EXPECT_EQ(boxes, std::vector<std::wstring>{L"Invalid value. Please enter a number between 0x0 and 0x3FFF."})
            << plat::ToUtf8(refused);
        EXPECT_EQ(pan->Text(), L"0x1234");
    }
    boxes.clear();
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"prop_iPanId"), 0x1234);
    Click(Widget<wxRadioButton>(pf, "optPanRandom"));
    EXPECT_FALSE(pan->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    // Random is stored as -1 in the same property, so the 0x1234 still in the disabled box is not
    // written.
    EXPECT_EQ(Long(L"prop_iPanId"), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ZigbeePageTest, TheChannelBoxesShowTheMaskAndOneStaysTicked) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* time = Widget<pagewidgets::TextBox>(pf, "txtChannelScanTime");
    ASSERT_NE(time, nullptr);
    for (int i = 0; i < 16; ++i) {
        auto* box = Channel(pf, i);
        ASSERT_NE(box, nullptr);
        wchar_t caption[4];
        // Two hexadecimal digits and the terminator fit the four characters: index 0 gives "0B"
        // and index 15 gives "1A".
        std::swprintf(caption, 4, L"%02X", 0x0B + i);
        EXPECT_EQ(box->GetLabel().ToStdWstring(), caption);
        EXPECT_EQ(box->Value(), i >= 1 && i <= 12) << i;  // 0x1FFE: "0C" to "17"
    }
    // Twelve ticked channels at 122.88 ms each make 1474.56 ms.
    EXPECT_EQ(time->Text(), L"1474.56 ms");
    // Only box 1 is left ticked, so the time falls to that of a single channel.
    for (int i = 2; i <= 12; ++i) Channel(pf, i)->SetValue(false);
    EXPECT_EQ(time->Text(), L"122.88 ms");
    Channel(pf, 1)->SetValue(false);  // the only ticked box comes back ticked
    EXPECT_TRUE(Channel(pf, 1)->Value());
    EXPECT_EQ(time->Text(), L"122.88 ms");
    Channel(pf, 15)->SetValue(true);
    Widget<pagewidgets::ComboBox>(pf, "cboScanDuration")->SetListIndex(0);
    // Two channels are ticked now, 1 and 15, and the shortest duration takes 15.36 ms for each.
    EXPECT_EQ(time->Text(), L"30.72 ms");
    ASSERT_TRUE(pf.ApplyPages());
    // Bit 15 is 0x8000 and bit 1 is 0x0002, together 0x8002.
    EXPECT_EQ(Long(L"prop_iScanChannels"), 0x8002);
    EXPECT_EQ(Long(L"prop_iScanDuration"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ZigbeePageTest, TheBufferTimeIsCheckedWhenItsBoxIsLeft) {
    // The property counts hundredths of what the box shows: 2000 appears as 20.
    Put(L"prop_iSleepNodeBufferTime", 2000);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* buffer = Widget<pagewidgets::TextBox>(pf, "txtSleepNodeBufferTime");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Text(), L"20");
    EXPECT_TRUE(buffer->IsEnabled());
    // 0.31 lies one hundredth below the lower limit, and typing it alone is not yet refused.
    ASSERT_TRUE(Type(buffer, "0.31"));
    ASSERT_TRUE(TabAway(buffer));  // refused: the focus comes back
    ASSERT_TRUE(uitest::PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Invalid value. Please enter a number between 0.32 and 28.00"});
    EXPECT_EQ(buffer->Text(), L"20");
    boxes.clear();
    // The focus returns through the event loop; typing before it is back could send the keys to
    // another widget.
    ASSERT_TRUE(uitest::PumpUntil([&] { return buffer->HasFocus(); }));
    // 28 is the upper limit itself and is accepted, stored as 2800.
    ASSERT_TRUE(TypeAndLeave(buffer, "28"));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"prop_iSleepNodeBufferTime"), 2800);
    ASSERT_TRUE(TypeAndLeave(buffer, "20.0"));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"prop_iSleepNodeBufferTime"), 2000);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ZigbeePageTest, TheSettingsAreShownAndAppliedInFull) {
    vb::PutStringProperty(dispatch.Get(), L"prop_sDeviceName", L"Node7");
    Put(L"prop_iFunction", 2);
    Put(L"prop_iNodeJoinTime", 30);
    Put(L"prop_iMaximumHops", 6);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtDeviceName")->Text(), L"Node7");
    EXPECT_TRUE(Widget<wxRadioButton>(pf, "optEndDevice")->GetValue());
    EXPECT_FALSE(Widget<wxWindow>(pf, "grpNodeJoinTime")->IsEnabled());  // an end device joins
    EXPECT_TRUE(Widget<wxWindow>(pf, "grpJoinNotification")->IsEnabled());
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtNodeJoinTime")->Text(), L"30");
    // The list starts at one hop, so 6 hops is index 5.
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboMaximumHops")->ListIndex(), 5);
    // The buffer time was not put in this test, so the default option is on; apply writes it back
    // as -1, not as the 2000 that "20.0" would give when typed.
    EXPECT_TRUE(Widget<wxRadioButton>(pf, "optBufferTimeDefault")->GetValue());
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtSleepNodeBufferTime")->Text(), L"20.0");
    Click(Widget<wxRadioButton>(pf, "optCoordinator"));
    EXPECT_FALSE(Widget<wxWindow>(pf, "grpJoinNotification")->IsEnabled());
    EXPECT_TRUE(Widget<wxWindow>(pf, "txtNodeJoinTime")->IsEnabled());
    auto* joinTime = Widget<pagewidgets::TextBox>(pf, "txtNodeJoinTime");
    // 65 is one above the limit; the text is checked as it changes, so 30 is back at once.
    joinTime->SetText(L"65");
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Invalid value. Please enter a number between 0 and 64."});
    EXPECT_EQ(joinTime->Text(), L"30");
    boxes.clear();
    joinTime->SetText(L"");  // no number: nothing
    EXPECT_TRUE(boxes.empty());
    joinTime->SetText(L"12.5");  // halves to even
    Widget<pagewidgets::TextBox>(pf, "txtDeviceName")->SetText(L"Hub");
    Widget<pagewidgets::CheckBox>(pf, "chkVerboseMode")->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"prop_sDeviceName"), L"Hub");
    EXPECT_EQ(Long(L"prop_iFunction"), 0);
    // 12.5 lies midway between 12 and 13 and goes to the even 12.
    EXPECT_EQ(Long(L"prop_iNodeJoinTime"), 12);
    EXPECT_EQ(Long(L"prop_iMaximumHops"), 6);
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"prop_bVerboseMode"));
    EXPECT_EQ(Long(L"prop_iSleepNodeBufferTime"), -1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The sixteen scan channels are toggle buttons in two rows of eight, in channel order.
TEST_F(ZigbeePageTest, TheScanChannelsAreToggleButtonsInTwoRows) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    for (int i = 0; i < 16; ++i) {
        wxWindow* box = wxWindow::FindWindowByName("chkScanChannel" + std::to_string(i), pf.PageHolder(0));
        // A missing window also ends here, since a cast of null gives null, and box is not used
        // before this check.
        ASSERT_NE(dynamic_cast<wxToggleButton*>(box), nullptr) << i;
        EXPECT_EQ(dynamic_cast<wxCheckBox*>(box), nullptr) << i;
        // Boxes 0 and 8 begin a row and have no left neighbour to compare with.
        if (i % 8 == 0) continue;
        wxWindow* before = wxWindow::FindWindowByName("chkScanChannel" + std::to_string(i - 1), pf.PageHolder(0));
        EXPECT_EQ(box->GetPosition().y, before->GetPosition().y) << i;
        EXPECT_GT(box->GetPosition().x, before->GetRect().GetRight()) << i;
    }
    wxWindow* first = wxWindow::FindWindowByName("chkScanChannel0", pf.PageHolder(0));
    wxWindow* ninth = wxWindow::FindWindowByName("chkScanChannel8", pf.PageHolder(0));
    // The loop has shown that each row shares one height, so comparing the first box of each row
    // is enough to tell the rows apart.
    EXPECT_GT(ninth->GetPosition().y, first->GetRect().GetBottom());
}

}  // namespace

// The Bluetooth control's pages in the property frame: the flow-control switch and the script
// count, and the shared script pages under this control's headings.
#include <wx/stattext.h>

#include "controls/bluetooth/BluetoothTexts.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Runs the Bluetooth control's property pages against a live control: the test reads the widgets'
// starting values, edits them, applies the pages, then checks the result through the control's
// properties and its placeholder text. The frame, the control, its dispatch and the recorded
// message boxes come from the base fixture.
class BluetoothPagesTest : public pagetest::PageFrameFixture {
protected:
    BluetoothPagesTest() : PageFrameFixture(L"QV5_AVR_Bluetooth.so", bluetooth::kClsidBluetooth) {}
};

TEST_F(BluetoothPagesTest, TheFlowControlSwitchTheScriptCountAndTheScripts) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf, 0), "BT_Properties");
    auto* hardware = Widget<pagewidgets::CheckBox>(pf, "chkBLU_232_HARDWARE");
    auto* scripts = Widget<pagewidgets::ComboBox>(pf, "cmboBLU_232_Num_Scripts");
    ASSERT_TRUE(hardware && scripts);
    EXPECT_EQ(Widget<wxStaticText>(pf, "Label1")->GetLabel(), "Use H/W Flow Control:");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_TRUE(hardware->Value());
    // The list index counts from zero, so index 3 is the entry "4": a new control has all four
    // scripts in use.
    EXPECT_EQ(scripts->ListIndex(), 3);
    EXPECT_EQ(scripts->GetString(3), "4");
    // Only the first heading lacks the colon; the labels are compared exactly, so the difference
    // matters.
    const char* headings[] = {"Bluetooth Script 1",
                              "Bluetooth Script 2:", "Bluetooth Script 3:", "Bluetooth Script 4:"};
    // Page 0 holds the general settings, so script n sits on page n, while its heading is at n - 1
    // in the array.
    for (size_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(TabText(pf, n), "Script_" + std::to_string(n));
        auto* heading = Widget<wxStaticText>(pf, "lblBLU_SCRIPT_" + std::to_string(n), n);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->GetLabel(), headings[n - 1]);
    }
    // Index 1 selects the entry "2", which is the count read back after the apply.
    scripts->SetListIndex(1);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    hardware->SetValue(false);
    auto* two = Widget<pagewidgets::TextBox>(pf, "txtBLU_SCRIPT_2", 2);
    // The box is given a bare line feed, but the property must hold a carriage return and line
    // feed.
    two->SetText(L"AT+NAME=Q\nAT+PIN=1234");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"BLU_SCRIPT_COUNT"), 2);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"BLU_232_HARDWARE"));
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 0);
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"BLU_SCRIPT_2"), L"AT+NAME=Q\r\nAT+PIN=1234");
    // The scripts stand in a literal, as in the code file.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).MacroCodeOverride(L"\"%n|%o|%p\""),
              L"\"\\r|AT+NAME=Q\\rAT+PIN=1234\\r|\"");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

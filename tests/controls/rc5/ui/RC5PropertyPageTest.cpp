// Property, the RC-5 control's page, in the property frame: the interlocks of the receiver,
// transmitter and modulation options as shown and as clicked, the PWM channel frame, the
// address boxes, and the pin count Apply writes.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/rc5/RC5Texts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Runs the page in a real property frame and checks two sides: the widgets, found by name, and the
// properties held by the control. Settings put into the control before the frame is built appear
// on the page when it is shown. Simulated clicks then change the page, and the tests read the
// control's properties and pins back after ApplyPages. The control, its dispatch interface, the
// parent frame and the list of message boxes come from the fixture and are shared by the frames a
// test opens, so a later frame starts from what an earlier one applied.
class RC5PageTest : public pagetest::PageFrameFixture {
protected:
    RC5PageTest() : PageFrameFixture(L"QV5_AVR_RC5.so", rc5::kClsidRC5) {}

    // A failed ASSERT_NE leaves this helper only, which must return void for it to compile; the
    // calling test goes on. The option's enabled state is not looked at, so a test has to click in
    // an order that a user could follow.
    static void Click(wxRadioButton* option) {
        ASSERT_NE(option, nullptr);
        option->SetValue(true);
        // In wxWidgets SetValue on a radio button sends no event, so the page's handler would not
        // run. The event is therefore built by hand and processed synchronously, which lets the
        // caller check the interlocks on the next line.
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
    }
    static wxRadioButton* Option(PropertyFrame& pf, const std::string& name) { return Widget<wxRadioButton>(pf, name); }
    // Writes to the control and not to the page, so the tests call it before they build the frame.
    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    LONG Pins() { return IQuorvaneComponentV5Ptr(control.Get()).PinCount(); }
};

TEST_F(RC5PageTest, TheOptionsLockEachOtherAsShownAndAsClicked) {
    // Stored 2 selects optTX2, and stored 1 for the modulation brings up the PWM channel frame:
    // the stored numbers are the option indexes.
    Put(L"prop_iTXopt", 2);
    Put(L"prop_iModulation", 1);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.1.4");
    EXPECT_EQ(Widget<wxStaticText>(pf, "Label1")->GetLabel(), "RC-5");
    // Transmitter Timer: the receiver's Interrupt and the modulation Software disabled.
    EXPECT_TRUE(Option(pf, "optTX2")->GetValue());
    EXPECT_FALSE(Option(pf, "optRX3")->IsEnabled());
    EXPECT_FALSE(Option(pf, "optModulation0")->IsEnabled());
    EXPECT_TRUE(Widget<wxWindow>(pf, "frmPWM")->IsShown());
    // Hidden here, yet a stored prop_iRXopt of 1 still selects this option, as the address test
    // checks.
    EXPECT_FALSE(Option(pf, "optRX1")->IsShown());
    // Filling the widgets from the control must not count as an edit. S_FALSE means unchanged, and
    // the first click below turns it into S_OK.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);

    // Leaving the transmitter's Timer releases both locks at once, the receiver's Interrupt and
    // the Software modulation.
    Click(Option(pf, "optTX1"));
    EXPECT_TRUE(Option(pf, "optRX3")->IsEnabled());
    EXPECT_TRUE(Option(pf, "optModulation0")->IsEnabled());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    // Receiver Timer with modulation Software: the transmitter's Timer is disabled; PWM
    // enables it and shows the channel frame.
    Click(Option(pf, "optRX2"));
    Click(Option(pf, "optModulation0"));
    EXPECT_FALSE(Option(pf, "optTX2")->IsEnabled());
    EXPECT_FALSE(Widget<wxWindow>(pf, "frmPWM")->IsShown());
    Click(Option(pf, "optModulation1"));
    EXPECT_TRUE(Option(pf, "optTX2")->IsEnabled());
    EXPECT_TRUE(Widget<wxWindow>(pf, "frmPWM")->IsShown());
    // The Interrupt receiver locks the transmitter's Timer even with PWM modulation, where the
    // Timer receiver did not. So optTX2 is blocked by optRX3 alone, or by optRX2 together with
    // optModulation0.
    Click(Option(pf, "optRX3"));
    EXPECT_FALSE(Option(pf, "optTX2")->IsEnabled());
    EXPECT_TRUE(boxes.empty());
}

// The pins in use Apply writes: receiver, transmitter and a modulation output unless the PWM
// channel modulates; the control names and offers them.
TEST_F(RC5PageTest, ApplyWritesTheOptionsAndThePinCount) {
    // The three strings are widget names for Option, and pins is the count expected from the
    // control after Apply.
    struct Case {
        const char *rx, *tx, *modulation;
        std::int16_t pins;
    };
    // The first row adds up to 1 + 1 + 1 = 3. In the second the PWM channel modulates, so just the
    // transmitter counts. The last row shows that the Software modulation output takes a pin even
    // with receiver and transmitter both off.
    const Case cases[] = {{"optRX2", "optTX1", "optModulation0", 3},
                          {"optRX0", "optTX2", "optModulation1", 1},
                          {"optRX0", "optTX0", "optModulation1", 0},
                          {"optRX0", "optTX0", "optModulation0", 1}};
    for (const Case& k : cases) {
        // Each case opens a new frame on the same control, so it starts with the options the case
        // before it applied.
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        Click(Option(pf, "optModulation1"));  // frees the transmitter's Timer
        // Clearing the receiver removes the other lock on optTX2 before k.tx is clicked. The
        // modulation comes last because optModulation0 is locked while the transmitter is on
        // Timer.
        Click(Option(pf, "optRX0"));
        Click(Option(pf, k.tx));
        Click(Option(pf, k.rx));
        Click(Option(pf, k.modulation));
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Pins(), k.pins) << k.rx << k.tx << k.modulation;
    }
    EXPECT_EQ(Get(L"prop_iRXopt"), 0);
    EXPECT_EQ(Get(L"prop_iTXopt"), 0);
    // Pin numbers close up over unused functions: with no receiver or transmitter the modulation
    // output is pin 0, while with all three in use, as below, it is pin 2.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinName(0), L"PWM");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    Click(Option(pf, "optRX2"));
    Click(Option(pf, "optTX1"));
    // The stored channel is one more than the option index, so optPWM1 is read back as 2. It is
    // written although the modulation is still Software from the last case, which is also why
    // three pins are counted.
    Click(Option(pf, "optPWM1"));
    Widget<pagewidgets::CheckBox>(pf, "chkInvert")->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    IQuorvaneComponentV5Ptr c(control.Get());
    EXPECT_EQ(c.PinCount(), 3);
    EXPECT_EQ(c.PinName(0), L"RX");
    EXPECT_EQ(c.PinName(1), L"TX");
    EXPECT_EQ(c.PinName(2), L"PWM");
    EXPECT_EQ(Get(L"prop_iPWMchannel"), 2);
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"prop_bSigInvert"));
}

TEST_F(RC5PageTest, TheAddressBoxesAndTheirChoice) {
    // 133 is 128 + 5: the 128 selects optAddrSel1, and the remaining 5 = 1 + 4 ticks boxes 0 and
    // 2.
    Put(L"prop_iAddrSel", 133);
    // No option stands for channel 7. The page falls back to optPWM0, and Apply then stores 1 in
    // place of the 7.
    Put(L"prop_iPWMchannel", 7);
    Put(L"prop_iRXopt", 1);
    {
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_TRUE(Option(pf, "optAddrSel1")->GetValue());
        EXPECT_EQ(Widget<wxStaticText>(pf, "lblAddrVal")->GetLabel(), "5");
        EXPECT_TRUE(Widget<wxStaticText>(pf, "lblAddr")->IsShown());
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(Widget<pagewidgets::CheckBox>(pf, "chkAddrBits" + std::to_string(n))->Value(), n == 0 || n == 2);
        EXPECT_TRUE(Option(pf, "optPWM0")->GetValue());
        EXPECT_TRUE(Option(pf, "optRX1")->GetValue());  // the stored Software receiver
        // Bit 4 adds 16, so the label goes from 5 to 21. Unlike the radio buttons, this check box
        // needs no hand-made event for the page to follow.
        Widget<pagewidgets::CheckBox>(pf, "chkAddrBits4")->SetValue(true);
        EXPECT_EQ(Widget<wxStaticText>(pf, "lblAddrVal")->GetLabel(), "21");
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
        Click(Option(pf, "optAddrSel0"));
        EXPECT_FALSE(Widget<wxStaticText>(pf, "lblAddr")->IsShown());
        ASSERT_TRUE(pf.ApplyPages());
    }
    // Choosing optAddrSel0 drops the 128 but keeps the address bits, so 21 is stored and not 149
    // or 0. That is how the ticks survive until the page is opened again.
    EXPECT_EQ(Get(L"prop_iAddrSel"), 21);
    EXPECT_EQ(Get(L"prop_iPWMchannel"), 1);
    EXPECT_EQ(Get(L"prop_iRXopt"), 1);
    // Shown again: Receive all, the boxes hidden but still ticked.
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_TRUE(Option(pf, "optAddrSel0")->GetValue());
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkAddrBits4")->IsShown());
    EXPECT_TRUE(Widget<pagewidgets::CheckBox>(pf, "chkAddrBits4")->Value());
}

}  // namespace

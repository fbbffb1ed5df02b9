// ppgRS232 in the property frame: the rate list and the custom rate (a text that is no rate
// refused), the UART options against the target's UART count and an industrial controller,
// the data-bit exclusions, and the values it writes back.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/rs232/RS232Texts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Drives the RS232 property page through a real frame and checks both what its widgets show and
// what reaches the control's properties. A test first describes a device with Target and stores
// starting values with Put, and only then builds the PropertyFrame, so the page opens on that
// state. It then changes widgets, calls ApplyPages and reads the properties back with Long. The
// control, the parent frame and the caught message boxes are shared through the fixture, so values
// left by one apply are still there for the next.
class RS232PageTest : public pagetest::PageFrameFixture {
protected:
    RS232PageTest() : PageFrameFixture(L"QV5_AVR_RS232.so", rs232::kClsidRS232) {}

    // Writes a device description into the temporary directory and points the control at it. The
    // file name differs for the industrial case, and the version packs 5 into the high byte and 1
    // into the low one, giving 1281. The clock is the figure the page shows in lblXtal.
    void Target(int uarts, bool dorn = false) {
        const std::string path = (dir / (dorn ? "dorn.qvd" : "chip.qvd")).string();
        qvtest::WriteAll(path, "[Device]\nPortBits=8\nUARTCount=" + std::to_string(uarts) +
                                   "\nDORNSystem=" + (dorn ? "1" : "0") + "\n");
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutClockSpeed(19660800);
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::FromUtf8(path));
    }
    static wxRadioButton* Option(const PropertyFrame& pf, const std::string& name) {
        return Widget<wxRadioButton>(pf, name);
    }
    // An option chosen as the user's click chooses it.
    static void Choose(wxRadioButton* option) {
        // SetValue sends no event in wxWidgets, so the click is built by hand. The value goes
        // first so that a handler reading the button already sees the new choice.
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        option->GetEventHandler()->ProcessEvent(click);
    }

    qvtest::TempDir dir;
};

TEST_F(RS232PageTest, TheRateListAndTheCustomRate) {
    Target(1);
    Put(L"BAUD_RATE", 57600);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "RS232 properties");
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "setRate");
    auto* custom = Widget<pagewidgets::TextBox>(pf, "txt_CustomSet");
    ASSERT_TRUE(rate && custom);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.1");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblXtal")->GetLabel(), "19660800");
    // 57600 opens on entry 6 with the text box enabled, the state for a rate given as text.
    EXPECT_EQ(rate->ListIndex(), 6);
    EXPECT_TRUE(custom->IsEnabled());
    EXPECT_EQ(custom->Text(), L"57600");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 57600);

    // Not a number: written as 0, without a message.
    ASSERT_TRUE(Type(custom, "abc"));
    EXPECT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 0);
    EXPECT_TRUE(boxes.empty());
    // A fraction is accepted and the whole number 2400 is stored, with no refusal.
    ASSERT_TRUE(Type(custom, "2400.5"));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 2400);
    ASSERT_TRUE(Type(custom, "115200"));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 115200);
    // A listed rate: the custom box disabled but showing the rate.
    rate->SetListIndex(2);
    EXPECT_FALSE(custom->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 9600);
}

TEST_F(RS232PageTest, TheUartOptionsFollowTheTarget) {
    Target(2);
    // UART 4 on a target with two, and a timeout of 5, are put on purpose: the page opens on
    // optUART2 and optTimeout1 instead.
    Put(L"UART_SELECT", 4);
    Put(L"PARITY_SELECT", 3);
    Put(L"TIMEOUT_SELECT", 5);
    Put(L"SHOW_SIM", 0);
    {
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        ASSERT_NE(Option(pf, "optUART2"), nullptr);
        EXPECT_TRUE(Option(pf, "optUART2")->GetValue());
        EXPECT_FALSE(Option(pf, "optUART3")->IsEnabled());
        EXPECT_FALSE(Option(pf, "optUART4")->IsEnabled());
        EXPECT_TRUE(Option(pf, "optUART0")->IsEnabled());
        EXPECT_TRUE(Option(pf, "optTimeout1")->GetValue());
        EXPECT_FALSE(Widget<wxRadioButton>(pf, "optChars")->IsEnabled());
        // A hardware UART rules out 7 data bits; 7 bits rule out the hardware UARTs.
        EXPECT_FALSE(Option(pf, "optDataBits2")->IsEnabled());
        Choose(Option(pf, "optUART0"));
        EXPECT_TRUE(Option(pf, "optDataBits2")->IsEnabled());
        Choose(Option(pf, "optDataBits2"));
        EXPECT_FALSE(Option(pf, "optUART1")->IsEnabled());
        // Leaving 7 data bits gives back only the UARTs the target has: 1 and 2 return, 3 stays
        // disabled.
        Choose(Option(pf, "optDataBits0"));
        EXPECT_TRUE(Option(pf, "optUART1")->IsEnabled());
        EXPECT_TRUE(Option(pf, "optUART2")->IsEnabled());
        EXPECT_FALSE(Option(pf, "optUART3")->IsEnabled());
        // 9 data bits only with the integer result.
        EXPECT_FALSE(Option(pf, "optDataBits1")->IsEnabled());
        // The return type has to change first, because optDataBits1 is disabled until then. Once 9
        // bits are chosen, the lock works the other way and optRetType0 is disabled.
        Choose(Option(pf, "optRetType1"));
        EXPECT_TRUE(Option(pf, "optDataBits1")->IsEnabled());
        Choose(Option(pf, "optDataBits1"));
        EXPECT_FALSE(Option(pf, "optRetType0")->IsEnabled());
        ASSERT_TRUE(pf.ApplyPages());
    }
    EXPECT_EQ(Long(L"UART_SELECT"), 0);
    EXPECT_EQ(Long(L"DATA_BITS"), 1);
    EXPECT_EQ(Long(L"RET_TYPE"), 1);
    // The 5 put before opening is replaced by the option the page showed, while the parity of 3
    // below comes back unchanged.
    EXPECT_EQ(Long(L"TIMEOUT_SELECT"), 1);
    EXPECT_EQ(Long(L"PARITY_SELECT"), 3);
    EXPECT_EQ(Long(L"SHOW_SIM"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RS232PageTest, AnIndustrialControllerTakesUart1) {
    // No UART is listed and UART_SELECT is 0, yet the page must settle on UART 1.
    Target(0, true);
    Put(L"UART_SELECT", 0);
    Put(L"FCHardware", -1);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_TRUE(Option(pf, "optUART1")->GetValue());
    EXPECT_FALSE(Option(pf, "optUART0")->IsEnabled());
    auto* rts = Widget<pagewidgets::ComboBox>(pf, "setRTS");
    ASSERT_NE(rts, nullptr);
    EXPECT_EQ(rts->ListCount(), 18);
    EXPECT_EQ(rts->GetString(0), "1");
    // The pin lists stay disabled although FCHardware was put as -1, the value a ticked box
    // stores.
    EXPECT_FALSE(rts->IsEnabled());
    EXPECT_FALSE(Widget<pagewidgets::ComboBox>(pf, "setPORT_CTS")->IsEnabled());
}

TEST_F(RS232PageTest, FlowControlMovesThePortsToPortA) {
    Target(1);
    Put(L"FCHardware", 0);
    Put(L"PORT_RTS", 3);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* flow = Widget<pagewidgets::CheckBox>(pf, "chkFCHardware");
    auto* portRts = Widget<pagewidgets::ComboBox>(pf, "setPORT_RTS");
    ASSERT_TRUE(flow && portRts);
    EXPECT_EQ(portRts->ListIndex(), 3);
    EXPECT_FALSE(portRts->IsEnabled());
    // Setting the box from code is enough here; no click event is needed. The port stored as 3 is
    // dropped for index 0 as the lists become enabled.
    flow->SetValue(true);
    EXPECT_TRUE(portRts->IsEnabled());
    EXPECT_EQ(portRts->ListIndex(), 0);
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "setPORT_CTS")->ListIndex(), 0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"FCHardware"), -1);
    EXPECT_EQ(Long(L"PORT_RTS"), 0);
    // Neither pin was put by the test. With both ports at index 0, the two signals still get
    // different values, 0 and 4.
    EXPECT_EQ(Long(L"RTS"), 0);
    EXPECT_EQ(Long(L"CTS"), 4);
}

}  // namespace

namespace {

// A control holding a rate of 0 or below opens with the custom setting and applies as it is,
// without a message; a rate beyond 32 bits fails the apply once.
TEST_F(RS232PageTest, ARateOfZeroOrBelowAppliesAsItIs) {
    Target(1);
    for (const LONG held : {0L, -300L}) {
        SCOPED_TRACE(held);
        Put(L"BAUD_RATE", held);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        auto* custom = Widget<pagewidgets::TextBox>(pf, "txt_CustomSet");
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "setRate")->ListIndex(), 6);
        EXPECT_EQ(custom->Text(), std::to_wstring(held));
        // Another setting is flipped so that there is a change to apply while the rate text stays
        // untouched.
        Widget<pagewidgets::CheckBox>(pf, "chkRS_ECHO")
            ->SetValue(!Widget<pagewidgets::CheckBox>(pf, "chkRS_ECHO")->Value());
        EXPECT_TRUE(pf.ApplyPages());
        EXPECT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"BAUD_RATE"), held);
        // 5000000000 is above 2147483647, the largest signed 32-bit value, so the apply fails and
        // the held rate must survive.
        ASSERT_TRUE(Type(custom, "5000000000"));
        EXPECT_FALSE(pf.ApplyPages());
        EXPECT_EQ(Long(L"BAUD_RATE"), held);
        EXPECT_EQ(boxes, std::vector<std::wstring>{L"Overflow"});
        // The comparison above takes the whole list, so the second pass would find two entries
        // without this.
        boxes.clear();
    }
}

}  // namespace

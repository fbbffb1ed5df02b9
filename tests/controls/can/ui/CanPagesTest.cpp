// The CAN control's pages in the property frame: the General page's worked-out and decoded
// bit timing, the value boxes' checks in both notations, the receive pages' simple settings,
// the transmit page's frame dialog and the receive page's accepted identifiers.
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/TestSupport.h"
#include "controls/can/CANTexts.h"
#include "controls/can/ui/CanPages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/can/ui/CanDetails.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Indexes follow the tab order the first test checks: six pages, with General at 0, the transmit
// pages from 1 and the receive pages at 4 and 5. A page inserted among them shifts these numbers,
// and also the bare 2 used further down for TX Buffer 1.
constexpr size_t kGeneral = 0, kTx0 = 1, kRx0 = 4, kRx1 = 5;

// Two routes lead to the control under test. Get, Set and SetFlag go straight to its properties,
// while the widgets work on what the page holds. A typed value is therefore expected in a property
// after ApplyPages; the General page's hex setting is the exception.
class CanPagesTest : public pagetest::PageFrameFixture {
protected:
    CanPagesTest() : PageFrameFixture(L"QV5_AVR_CAN.so", canbus::kClsidCAN) {}

    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void Set(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    void SetFlag(const wchar_t* name, bool v) { vb::PutBooleanProperty(dispatch.Get(), name, v); }
    // The target: its clock, and a device file that may name internal CAN modules.
    void Target(LONG clock, int canCount) {
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutClockSpeed(clock);
        // The version is one number with 5 in the high byte and 1 in the low byte: 5 * 256 + 1 =
        // 1281.
        c.PutQuorVaneVersion(5 * 256 + 1);
        const std::string path = (dir / "can.qvd").string();
        qvtest::WriteAll(path, "[Device]\nPortBits=8\nCANCount=" + std::to_string(canCount) + "\n");
        c.PutQvdFilename(plat::FromUtf8(path));
    }
    static std::wstring Text(const PropertyFrame& pf, const char* name, size_t page) {
        auto* label = Widget<wxStaticText>(pf, name, page);
        return label ? label->GetLabel().ToStdWstring() : L"<none>";
    }
    // ProcessEvent runs the button's handler before it returns. If the handler opens a modal
    // dialog, Click comes back once that dialog has closed, which is why the dialog tests click
    // inside WithModal and look at the dialog from a second callback.
    static void Click(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // Being a fixture member, the directory outlives the PropertyFrame objects, which are locals
    // of the test bodies, so the device file is still there while a frame is open.
    qvtest::TempDir dir;
};

TEST_F(CanPagesTest, TheGeneralPageWorksOutTheSuggestedRegistersAndApplysThem) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 6u);
    EXPECT_EQ(TabText(pf, kGeneral), "General");
    EXPECT_EQ(TabText(pf, kRx1), "RX Buffer 1");
    auto* cnf1 = Widget<pagewidgets::TextBox>(pf, "txtCNF1_VAL");
    auto* cnf2 = Widget<pagewidgets::TextBox>(pf, "txtCNF2_VAL");
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "cmbBUS_RATE");
    auto* suggested = Widget<pagewidgets::CheckBox>(pf, "chkUseSuggested");
    auto* intl = Widget<pagewidgets::CheckBox>(pf, "chkIntlCAN");
    ASSERT_TRUE(cnf1 && cnf2 && rate && suggested && intl);
    // In register terms these are ten quanta per bit: one to synchronise, two for propagation and
    // three for phase segment 1 (both from 0xD1), and four for phase segment 2 (from CNF3 = 3).
    // The sample falls after six of the ten.
    EXPECT_EQ(cnf1->Text(), L"0x7");
    EXPECT_EQ(cnf2->Text(), L"0xD1");
    // While the suggestion is in use, the register boxes and the rate choice only display it. The
    // test has to clear the check box before it picks its own rate.
    EXPECT_FALSE(cnf1->IsEnabled());
    EXPECT_FALSE(rate->IsEnabled());
    EXPECT_FALSE(intl->IsShown());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 7);
    EXPECT_EQ(Get(L"CNF2_VAL"), 209);
    EXPECT_EQ(Get(L"CNF3_VAL"), 3);
    // Own choices: 250 kbit/s, 70 %, SJW 3.
    suggested->SetValue(false);
    rate->SetListIndex(2);
    Widget<pagewidgets::ComboBox>(pf, "cmbSAMPLE_POINT")->SetListIndex(2);
    Widget<pagewidgets::ComboBox>(pf, "cmbSJW")->SetListIndex(2);
    // 0x83 carries SJW 3 as the value 2 in its top two bits (2 * 64 = 128) and the prescaler value
    // 3 below them, 131 together. The box changes as soon as the choices do, before anything is
    // applied.
    EXPECT_EQ(cnf1->Text(), L"0x83");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 131);
    // 210 is 0xD2: propagation and phase segment 1 take three quanta each. With the synchronising
    // quantum the sample comes after seven, which is 70 % of a ten-quanta bit.
    EXPECT_EQ(Get(L"CNF2_VAL"), 210);
    EXPECT_EQ(Get(L"BUS_RATE"), 2);
    // The choices are stored as list indexes and not as the values shown: index 2 stands for 250
    // kbit/s in one list and for SJW 3 in the other.
    EXPECT_EQ(Get(L"sjw"), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanPagesTest, TheInternalModeDecodesTheTypedBitTiming) {
    // The target and the registers are set before the frame is made, so its pages start from them.
    // The widgets aren't touched until the first figures have been checked.
    Target(20000000, 1);
    Set(L"CNF1_VAL", 0x01);
    Set(L"CNF2_VAL", 0x90);
    Set(L"CNF3_VAL", 0x02);
    Set(L"OVERRIDE_VAL", -1);
    SetFlag(L"UseSuggested", false);
    SetFlag(L"UseInternalCAN", true);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Text(pf, "lblCNF1_VAL", kGeneral), L"BRGCON1");
    // Traced by hand: prescaler value 1 at 20 MHz gives a quantum of 2 * (1 + 1) / 20 MHz = 200
    // ns. The segments are 1 + 1 + 3 + 3 = 8 quanta, so a bit lasts 1.6 us, which is 625 kbit/s.
    // The sample after five of eight is 62.5 %, shown as 62%.
    EXPECT_EQ(Text(pf, "lblBUS_RATE", kGeneral), L"625");
    EXPECT_EQ(Text(pf, "lblSAMPLE_POINT", kGeneral), L"62%");
    EXPECT_EQ(Text(pf, "lblSJW", kGeneral), L"1");
    EXPECT_EQ(Text(pf, "lblTQ", kGeneral), L"TQ = 200ns");
    EXPECT_NE(Text(pf, "lblIntlWarnings", kGeneral).find(L"None"), std::wstring::npos);
    // In this mode the rate follows from the typed registers, so a label shows it and the list for
    // choosing it is hidden.
    EXPECT_FALSE(Widget<pagewidgets::ComboBox>(pf, "cmbBUS_RATE")->IsShown());
    // Each accepted entry decodes again: SJW 4 and a short phase segment 1 warn twice.
    Widget<pagewidgets::TextBox>(pf, "txtCNF1_VAL")->SetText(L"0xC0");
    Widget<pagewidgets::TextBox>(pf, "txtCNF2_VAL")->SetText(L"0x80");
    const std::wstring warnings = Text(pf, "lblIntlWarnings", kGeneral);
    // CNF3 is still 2, so phase segment 2 has three quanta. Propagation and phase segment 1 have
    // one each, and 3 > 2 gives the first warning; SJW is 4, and 3 <= 4 gives the second. The
    // order of the two lines is part of the check.
    EXPECT_NE(warnings.find(L"PhaseSeg2 > PropSeg + PhaseSeg1\r\nPhaseSeg2 <= SJW"), std::wstring::npos);
    EXPECT_EQ(warnings.find(L"None"), std::wstring::npos);
    // 256 is refused and the figures stay.
    Widget<pagewidgets::TextBox>(pf, "txtCNF3_VAL")->SetText(L"0x100");
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Invalid value. Please enter a number between 0 and 255, or "
                                                L"between 0x0 and 0xFF if using Hex."}));
    // The box falls back to its last accepted value, in the notation in use. That is why the apply
    // below succeeds although the last thing typed was refused.
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtCNF3_VAL")->Text(), L"0x2");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 0xC0);
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"UseInternalCAN"));
}

// The length of a quantum is a multiple of 1 / clock, so a clock of 0 leaves both the rate and the
// quantum without a value. The page has to show n/a for them and raise no message.
TEST_F(CanPagesTest, WithoutAClockTheInternalModeDividesByNothing) {
    Target(0, 1);
    SetFlag(L"UseInternalCAN", true);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Text(pf, "lblBUS_RATE", kGeneral), L"n/a");
    EXPECT_EQ(Text(pf, "lblTQ", kGeneral), L"TQ = n/a");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanPagesTest, TheReceivePageChecksEntriesInBothNotations) {
    Set(L"RXB0SID_VAL", 688);
    // With the simple settings on, the page would set the mode and the mask itself. They are
    // turned off so that the filter box is tested on its own, with mode 2 keeping it enabled.
    SetFlag(L"RX0Simple", false);
    Set(L"RXB0CTRL_VAL", 2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* filter = Widget<pagewidgets::TextBox>(pf, "txtRXB0SID_VAL", kRx0);
    auto* hex = Widget<pagewidgets::CheckBox>(pf, "chkHex", kRx0);
    ASSERT_TRUE(filter && hex);
    EXPECT_EQ(filter->Text(), L"0x2B0");
    const std::wstring refused =
        L"Invalid value. Please enter a number between 0 and 2047, or between 0x0 and 0x7FF if using Hex.";
    struct Case {
        bool hex;
        const wchar_t* text;
        int stored;  // -1: refused, the last value shown again
    };
    // In hex an entry of just 0x counts as 0 and 127FF gives the same 2047 as 0x7ff, while 7F
    // without a prefix is refused. Decimal fractions round halves to the even neighbour: 12.5
    // becomes 12 and 13.5 becomes 14. 2047 is the largest 11-bit identifier, so 0x800 and 2048 are
    // one too many.
    const Case cases[] = {{true, L"0x", 0},       {true, L"127FF", 2047}, {true, L"7F", -1},    {true, L"0x800", -1},
                          {true, L"0x7ff", 2047}, {false, L"12.5", 12},   {false, L"13.5", 14}, {false, L"2048", -1},
                          {false, L"", -1},       {false, L"-1", -1}};
    // The value the control should hold, carried from case to case. The order of the table
    // matters, because a refused entry is checked against what the earlier cases stored.
    int last = 688;
    for (const Case& k : cases) {
        hex->SetValue(k.hex);
        boxes.clear();
        filter->SetText(k.text);
        if (k.stored < 0) {
            EXPECT_EQ(boxes, std::vector<std::wstring>{refused}) << k.text;
            // The hex text is spelled out for 2047 and is otherwise 0x0. A new refused hex case
            // must therefore come after a case that stored one of these two values, or this
            // expression needs extending.
            EXPECT_EQ(filter->Text(), k.hex ? (last == 2047 ? L"0x7FF" : L"0x0") : std::to_wstring(last)) << k.text;
        } else {
            EXPECT_TRUE(boxes.empty()) << k.text;
            last = k.stored;
        }
        // Applying after a refused entry as well proves that the page writes back the last
        // accepted value and not the refused text.
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Get(L"RXB0SID_VAL"), last) << k.text;
    }
    hex->SetValue(false);
    filter->SetText(L"688");
    // Changing the notation rewrites the text but keeps the number: 688 = 2 * 256 + 11 * 16, hence
    // 0x2B0.
    hex->SetValue(true);
    EXPECT_EQ(filter->Text(), L"0x2B0");
    // The General page writes the notation at once; this page follows when its tab is chosen,
    // TX Buffer 1 does not.
    ASSERT_TRUE(ShowPage(pf, kGeneral));
    Widget<pagewidgets::CheckBox>(pf, "chkHex", kGeneral)->SetValue(false);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"UseHex"));
    ASSERT_TRUE(ShowPage(pf, kRx0));
    EXPECT_FALSE(hex->Value());
    EXPECT_EQ(filter->Text(), L"688");
    ASSERT_TRUE(ShowPage(pf, 2));
    EXPECT_TRUE(Widget<pagewidgets::CheckBox>(pf, "chkHex", 2)->Value());
}

TEST_F(CanPagesTest, SimpleSettingsMakeEachFilterOneIdentifier) {
    // These starting values are deliberately unlike what the simple settings give, so the checks
    // after ApplyPages can't pass on values that were there already.
    Set(L"RXB0CTRL_VAL", 0);
    Set(L"RXM0SID_VAL", 0x700);
    Set(L"RXB0ROLL", 0);
    Set(L"RXM1SID_VAL", 0x700);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_FALSE(Widget<pagewidgets::ComboBox>(pf, "cmbRXB0CTRL_VAL", kRx0)->IsShown());
    EXPECT_EQ(Text(pf, "lblMessage0", kRx0), L"Message ID 0");
    EXPECT_EQ(Text(pf, "lblMessage5", kRx1), L"Message ID 5");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"RXB0CTRL_VAL"), 2);
    // 2047 sets all eleven mask bits, so an identifier must equal the filter in every bit. This is
    // what reduces each filter to one message.
    EXPECT_EQ(Get(L"RXM0SID_VAL"), 2047);
    EXPECT_EQ(Get(L"RXB0ROLL"), 1);
    EXPECT_EQ(Get(L"RXM1SID_VAL"), 2047);
    EXPECT_EQ(Get(L"RXB1CTRL_VAL"), 2);
    // Cleared: the full layout with the values the simple settings gave; accept-all disables
    // the filters.
    auto* simple = Widget<pagewidgets::CheckBox>(pf, "optSimple", kRx0);
    simple->SetValue(false);
    EXPECT_EQ(Text(pf, "lblMessage0", kRx0), L"Filter 0");
    auto* mode = Widget<pagewidgets::ComboBox>(pf, "cmbRXB0CTRL_VAL", kRx0);
    EXPECT_TRUE(mode->IsShown());
    EXPECT_EQ(mode->ListIndex(), 2);
    mode->SetListIndex(1);
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txtRXB0SID_VAL", kRx0)->IsEnabled());
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkRXB1SID_ENB", kRx0)->IsEnabled());
    mode->SetListIndex(2);
    // The enable box of a filter governs its own value box: filter 1 goes grey and filter 0 stays
    // open. Mode 2 has to be chosen again first, since accept-all disables both.
    Widget<pagewidgets::CheckBox>(pf, "chkRXB1SID_ENB", kRx0)->SetValue(false);
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txtRXB1SID_VAL", kRx0)->IsEnabled());
    EXPECT_TRUE(Widget<pagewidgets::TextBox>(pf, "txtRXB0SID_VAL", kRx0)->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"RX0Simple"));
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"RXB1SID_ENB"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanPagesTest, TheTransmitPageShowsItsFrameAsBits) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kTx0));
    Widget<pagewidgets::TextBox>(pf, "txtTXB0SID_VAL", kTx0)->SetText(L"0x123");
    auto* length = Widget<pagewidgets::ComboBox>(pf, "cmboDataLength", kTx0);
    // Three data bytes are DB0 to DB2, so DB2 is the last box open and DB3 the first one closed.
    // The length then goes down to 2 for the frame text below.
    length->SetListIndex(3);
    EXPECT_TRUE(Widget<pagewidgets::TextBox>(pf, "txtTXB0DB2", kTx0)->IsEnabled());
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txtTXB0DB3", kTx0)->IsEnabled());
    length->SetListIndex(2);
    std::wstring text, label;
    const int answer = uitest::WithModal(
        [&] {
            Click(Widget<wxButton>(pf, "Command1", kTx0));
            return 0;
        },
        [&] {
            auto* d = dynamic_cast<TX0Details*>(uitest::OpenModalDialog());
            if (!d) return false;
            // The texts are copied into variables outside the callbacks before the dialog is
            // closed, because its controls can't be relied on afterwards.
            text = d->CANtext->GetValue().ToStdWstring();
            label = d->lblMSG->GetLabel().ToStdWstring();
            Click(d->btnClose);
            return true;
        });
    EXPECT_NE(answer, uitest::kTimedOut);
    EXPECT_EQ(label, L"TX0 Message string:");
    const size_t cut = text.find(L"\n");
    ASSERT_NE(cut, std::wstring::npos);
    // The identifier 0x123 is 00100100011 in eleven bits, the length 2 is 0010, and the two data
    // bytes are 0x55 and 0xAA. The comparison starts after the first line break, so the line above
    // the bits isn't checked here.
    EXPECT_EQ(text.substr(cut + 1), L"0" + std::wstring(10, L' ') + L"00100100011  ZZZ" + std::wstring(7, L' ') +
                                        L"0010" + std::wstring(15, L' ') +
                                        L"01010101  10101010 CCCCCCCCCCCCCCC  0X0 1111111");
    // Nothing was applied by the dialog; the page applies the identifier.
    EXPECT_EQ(Get(L"TXB0SID_VAL"), 688);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"TXB0SID_VAL"), 0x123);
    EXPECT_EQ(Get(L"TXB0DLC"), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanPagesTest, TheReceiveDialogListsTheIdentifiersEachFilterTakes) {
    SetFlag(L"RX0Simple", false);
    Set(L"RXB0CTRL_VAL", 2);
    struct Case {
        std::int16_t mask, filter0;
        bool enabled1;
        size_t count0;
        std::wstring first0;
        std::wstring first1;
    };
    // A mask bit of 0 leaves that identifier bit open. 0x7F0 opens four bits, so the filter takes
    // 16 identifiers starting at 0x125 & 0x7F0 = 0x120; mask 0 takes all 2048. Filter 1 isn't set
    // here, and its first entries follow from 0x7FF.
    const Case cases[] = {{0x7FF, 0x123, true, 1, L"0x123", L"0x7FF"},
                          {0x7F0, 0x125, true, 16, L"0x120", L"0x7F0"},
                          {0, 0x125, false, 2048, L"0x0", L"Filter disabled"}};
    for (const Case& k : cases) {
        Set(L"RXM0SID_VAL", k.mask);
        Set(L"RXB0SID_VAL", k.filter0);
        SetFlag(L"RXB1SID_ENB", k.enabled1);
        // The frame is made anew for each case, after the properties have changed, so that its
        // pages load the new mask and filters.
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        ASSERT_TRUE(ShowPage(pf, kRx0));
        std::vector<std::wstring> list0, list1;
        std::wstring mask;
        uitest::WithModal(
            [&] {
                Click(Widget<wxButton>(pf, "btnRX0Mask", kRx0));
                return 0;
            },
            [&] {
                wxWindow* d = uitest::OpenModalDialog();
                if (!d) return false;
                auto* l0 = dynamic_cast<wxListBox*>(d->FindWindow("listFilter0"));
                auto* l1 = dynamic_cast<wxListBox*>(d->FindWindow("listFilter1"));
                auto* m = dynamic_cast<wxTextCtrl*>(d->FindWindow("txtRX0Mask"));
                if (!l0 || !l1 || !m) return false;
                for (unsigned i = 0; i < l0->GetCount(); ++i) list0.push_back(l0->GetString(i).ToStdWstring());
                for (unsigned i = 0; i < l1->GetCount(); ++i) list1.push_back(l1->GetString(i).ToStdWstring());
                mask = m->GetValue().ToStdWstring();
                EXPECT_EQ(d->GetLabel(), "RX0 Mask Details");
                Click(dynamic_cast<wxButton*>(d->FindWindow("btnClose")));
                return true;
            });
        // The sizes are asserted before front() is called, since front() on an empty vector is
        // undefined. The lists stay empty if the dialog was not found.
        ASSERT_EQ(list0.size(), k.count0) << k.mask;
        EXPECT_EQ(list0.front(), k.first0);
        ASSERT_FALSE(list1.empty());
        EXPECT_EQ(list1.front(), k.first1) << k.mask;
        EXPECT_EQ(mask, std::wstring(L"0x") + (k.mask == 0x7FF ? L"7FF" : (k.mask ? L"7F0" : L"0")));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanPagesTest, BufferOnesDialogShowsItsFourFiltersInDecimal) {
    SetFlag(L"RX1Simple", false);
    SetFlag(L"UseHex", false);
    Set(L"RXB1CTRL_VAL", 2);
    Set(L"RXM1SID_VAL", 0x7FE);
    Set(L"RXB4SID_VAL", 100);
    Set(L"RXB5SID_VAL", 101);
    SetFlag(L"RXB3SID_ENB", false);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kRx1));
    EXPECT_EQ(Text(pf, "lblMessage4", kRx1), L"Filter 4");
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txtRXB3SID_VAL", kRx1)->IsEnabled());
    std::vector<std::wstring> fields, firsts;
    uitest::WithModal(
        [&] {
            Click(Widget<wxButton>(pf, "btnRX1Mask", kRx1));
            return 0;
        },
        [&] {
            wxWindow* d = uitest::OpenModalDialog();
            if (!d) return false;
            // A field that is missing is left out of the list, so the comparison below fails on a
            // shorter vector and no null pointer is used.
            for (const char* name : {"txtRX1Mask", "txtRXFilter2", "txtRXFilter4", "txtRXFilter5"})
                if (auto* t = dynamic_cast<wxTextCtrl*>(d->FindWindow(name)))
                    fields.push_back(t->GetValue().ToStdWstring());
            for (const char* name : {"listFilter2", "listFilter3", "listFilter4", "listFilter5"})
                if (auto* l = dynamic_cast<wxListBox*>(d->FindWindow(name)); l && l->GetCount())
                    firsts.push_back(l->GetString(0).ToStdWstring() + L"/" + std::to_wstring(l->GetCount()));
            EXPECT_EQ(d->GetLabel(), "RX1 Mask Details");
            Click(dynamic_cast<wxButton*>(d->FindWindow("btnClose")));
            return true;
        });
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"2046", L"704", L"100", L"101"}));
    // Mask 0x7FE leaves the lowest bit open, so each enabled filter takes a pair. 101 & 2046 =
    // 100, which is why filters 4 and 5 show the same pair from 100. A disabled filter has one
    // entry, the notice itself.
    EXPECT_EQ(firsts, (std::vector<std::wstring>{L"704/2", L"Filter disabled/1", L"100/2", L"100/2"}));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

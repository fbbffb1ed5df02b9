// The Extended CAN control's pages in the property frame: the General page's bit timing and
// notation, the transmit pages' identifier fields kept in step and their frame dialog, the
// receive pages' modes and their accepted identifiers.
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/TestSupport.h"
#include "controls/can2/CAN2Texts.h"
#include "controls/can2/ui/Can2Details.h"
#include "controls/can2/ui/Can2Pages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Zero-based page positions in the frame, in tab order: the general page, three transmit pages,
// then two receive pages. Position 2, TX Buffer 1, has no constant and is written as a plain 2
// where it is used.
constexpr size_t kGeneral = 0, kTx0 = 1, kTx2 = 3, kRx0 = 4, kRx1 = 5;
const wchar_t* const kByteMessage =
    L"Invalid value. Please enter a number between 0 and 255, or between 0x0 and 0xFF if using Hex.";

// Each test sets properties on the control first, then builds the frame on it, works the page
// widgets, and reads the control back after ApplyPages. The message texts the pages raise are
// compared through boxes, so an expected refusal is counted there and a test without one ends with
// boxes empty.
class Can2PagesTest : public pagetest::PageFrameFixture {
protected:
    Can2PagesTest() : PageFrameFixture(L"QV5_AVR_CAN2.so", can2::kClsidCAN2) {}

    // Sixteen bits hold the registers and the 11-bit identifiers. An 18-bit extension such as
    // 262143 does not fit, so the tests read and write those with the Long property calls instead.
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void Set(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    void SetFlag(const wchar_t* name, bool v) { vb::PutBooleanProperty(dispatch.Get(), name, v); }
    // The event is processed directly on the button, so the handler has finished when Click
    // returns. If the handler opens a modal dialog, Click does not return until that dialog ends,
    // which is why Open wraps it in WithModal.
    static void Click(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // In wxWidgets SetValue changes the radio button without sending an event, so the event a
    // user's click would send is made by hand. Without it the page would not react to the new
    // choice.
    static void Choose(wxRadioButton* option) {
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        option->GetEventHandler()->ProcessEvent(click);
    }
    template <typename T>
    static T* W(const PropertyFrame& pf, const char* name, size_t page) {
        // A missing widget is reported by name, but EXPECT does not end the test and the null
        // pointer is still returned. Tests that keep several pointers therefore check them
        // together with ASSERT_TRUE before using them.
        T* w = Widget<T>(pf, name, page);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The dialog the button opens, handed to look at before it is closed.
    template <typename Dialog>
    static bool Open(wxButton* button, const std::function<void(Dialog&)>& look) {
        // Set once a dialog of the right type has been handed to look. A click that opens nothing
        // returns 0 rather than a timeout, so the answer alone would not show that the dialog had
        // appeared.
        bool seen = false;
        const int answer = uitest::WithModal(
            [&] {
                Click(button);
                return 0;
            },
            [&] {
                // The cast also checks the type: another modal dialog, or none, gives null, and
                // look is not called.
                auto* d = dynamic_cast<Dialog*>(uitest::OpenModalDialog());
                if (!d) return false;
                look(*d);
                seen = true;
                // Ends the modal loop that the click is waiting in. It comes after look, so
                // callers copy the texts they need into their own strings while the dialog is
                // still open.
                d->EndModal(wxID_CLOSE);
                return true;
            });
        return answer != uitest::kTimedOut && seen;
    }
};

TEST_F(Can2PagesTest, TheGeneralPageWorksOutTheRegistersAndChecksTypedOnes) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 6u);
    EXPECT_EQ(TabText(pf, kGeneral), "General");
    EXPECT_EQ(TabText(pf, kTx2), "TX Buffer 2");
    EXPECT_EQ(TabText(pf, kRx1), "RX Buffer 1");
    auto* cnf1 = W<pagewidgets::TextBox>(pf, "txtCNF1_VAL", kGeneral);
    auto* cnf2 = W<pagewidgets::TextBox>(pf, "txtCNF2_VAL", kGeneral);
    auto* cnf3 = W<pagewidgets::TextBox>(pf, "txtCNF3_VAL", kGeneral);
    auto* rate = W<pagewidgets::ComboBox>(pf, "cmbBUS_RATE", kGeneral);
    auto* point = W<pagewidgets::ComboBox>(pf, "cmbSAMPLE_POINT", kGeneral);
    auto* sjw = W<pagewidgets::ComboBox>(pf, "cmbSJW", kGeneral);
    auto* suggested = W<pagewidgets::CheckBox>(pf, "chkUseSuggested", kGeneral);
    auto* over = W<pagewidgets::CheckBox>(pf, "chkOVERRIDE", kGeneral);
    ASSERT_TRUE(cnf1 && cnf2 && cnf3 && rate && point && sjw && suggested && over);
    EXPECT_EQ(cnf1->Text(), L"0x7");
    EXPECT_EQ(cnf2->Text(), L"0xD1");
    EXPECT_EQ(cnf3->Text(), L"0x3");
    // With the suggested settings on, the register fields, the lists and the override box are all
    // locked.
    EXPECT_FALSE(cnf1->IsEnabled());
    EXPECT_FALSE(rate->IsEnabled());
    EXPECT_FALSE(over->IsEnabled());
    EXPECT_FALSE(W<pagewidgets::CheckBox>(pf, "chkUseInternalCan", kGeneral)->IsShown());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 7);
    EXPECT_EQ(Get(L"CNF2_VAL"), 209);
    EXPECT_EQ(Get(L"CNF3_VAL"), 3);
    // Own choices.
    suggested->SetValue(false);
    // List positions to choose and the register texts they must give. The sjw position lands in
    // the top two bits of CNF1 and the rate sets its low bits: position 2 gives 2 << 6 = 0x80, and
    // rate 2 adds 3, making 0x83. CNF2 and CNF3 change with the sample point.
    struct Choice {
        int rate, point, sjw;
        const wchar_t *c1, *c2, *c3;
    };
    for (const Choice& k : {Choice{2, 2, 2, L"0x83", L"0xD2", L"0x2"}, Choice{0, 0, 3, L"0xC0", L"0xC9", L"0x4"},
                            Choice{3, 3, 0, L"0x7", L"0xDA", L"0x1"}}) {
        rate->SetListIndex(k.rate);
        point->SetListIndex(k.point);
        sjw->SetListIndex(k.sjw);
        EXPECT_EQ(cnf1->Text(), k.c1);
        EXPECT_EQ(cnf2->Text(), k.c2);
        EXPECT_EQ(cnf3->Text(), k.c3);
    }
    // Sample point 3 and sjw 0 stay from the last row, so CNF1 falls from 0x7 to 0x0. That zero is
    // the text the refused entries below must return to.
    rate->SetListIndex(0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 0);
    EXPECT_EQ(Get(L"BUS_RATE"), 0);
    EXPECT_EQ(Get(L"sjw"), 0);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"UseSuggested"));
    // Typed registers: the lists lock, the fields check their entries.
    over->SetValue(true);
    EXPECT_TRUE(cnf1->IsEnabled());
    EXPECT_FALSE(rate->IsEnabled());
    // One past the byte range, hex digits without the 0x prefix, and an empty entry. Each raises
    // one message and puts the last accepted text back.
    for (const wchar_t* bad : {L"0x100", L"FF", L""}) {
        cnf1->SetText(bad);
        EXPECT_EQ(cnf1->Text(), L"0x0") << bad;
    }
    EXPECT_EQ(boxes, std::vector<std::wstring>(3, kByteMessage));
    cnf1->SetText(L"0x1F");
    // A bare prefix is accepted without a message and its text is left alone; it reaches the
    // control as 0 when the pages are applied.
    cnf2->SetText(L"0x");
    EXPECT_EQ(cnf2->Text(), L"0x");
    // Hex off: written to the control at once, and the transmit page follows when chosen.
    W<pagewidgets::CheckBox>(pf, "chkHex", kGeneral)->SetValue(false);
    // Read before ApplyPages: the notation does not wait for it, unlike the register values.
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"UseHex"));
    EXPECT_EQ(cnf1->Text(), L"31");
    // 256 is refused and the field returns to 1, the value sample point 3 gave it, now shown in
    // decimal. 255, the top of the range, is then accepted.
    cnf3->SetText(L"256");
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(cnf3->Text(), L"1");
    cnf3->SetText(L"255");
    ASSERT_TRUE(ShowPage(pf, kTx0));
    EXPECT_FALSE(W<pagewidgets::CheckBox>(pf, "chkHex", kTx0)->Value());
    // 0x2B0 in decimal: 2 * 256 + 176 = 688.
    EXPECT_EQ(W<pagewidgets::TextBox>(pf, "txtTXBxSID_VAL", kTx0)->Text(), L"688");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"CNF1_VAL"), 31);
    EXPECT_EQ(Get(L"CNF2_VAL"), 0);
    EXPECT_EQ(Get(L"CNF3_VAL"), 255);
    // Read as an integer, a true COM boolean is -1, not 1.
    EXPECT_EQ(Get(L"OVERRIDE_VAL"), -1);
}

TEST_F(Can2PagesTest, TheTransmitPageKeepsTheIdentifierPartsInStep) {
    // Both lengths must be set before the frame is built. Buffer 0 has its length replaced by a
    // list choice later, while buffer 1 keeps 12 to the end.
    Set(L"TXB0DLC", 12);  // kept by the control, no entry of the list
    Set(L"TXB1DLC", 12);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kTx0));
    auto* sid = W<pagewidgets::TextBox>(pf, "txtTXBxSID_VAL", kTx0);
    auto* eid = W<pagewidgets::TextBox>(pf, "txtExtendedId", kTx0);
    auto* full = W<pagewidgets::TextBox>(pf, "txtFullId", kTx0);
    auto* length = W<pagewidgets::ComboBox>(pf, "cmboDataLength", kTx0);
    ASSERT_TRUE(sid && eid && full && length);
    EXPECT_EQ(sid->Text(), L"0x2B0");
    EXPECT_FALSE(eid->IsEnabled());
    EXPECT_FALSE(full->IsEnabled());
    EXPECT_EQ(length->ListIndex(), -1);
    Choose(W<wxRadioButton>(pf, "optFrameFormat1", kTx0));
    EXPECT_TRUE(eid->IsEnabled());
    // The full identifier is the 11-bit part shifted left by 18 bits, plus the 18-bit extension:
    // 0x2B0 << 18 = 0xAC00000. With 0x1 and 0x5 it is 0x40000 + 0x5 = 0x40005.
    EXPECT_EQ(full->Text(), L"0xAC00000");
    sid->SetText(L"0x1");
    eid->SetText(L"0x5");
    EXPECT_EQ(full->Text(), L"0x40005");
    // The other direction: 29 one bits split into 11 ones, 0x7FF, and 18 ones, 0x3FFFF.
    full->SetText(L"0x1FFFFFFF");
    EXPECT_EQ(sid->Text(), L"0x7FF");
    EXPECT_EQ(eid->Text(), L"0x3FFFF");
    // Each entry is one past its field's top value: 2^29, 2^11 and 2^18. The order matters, since
    // boxes[1] below is the message for the 11-bit field. A refused part must leave the full
    // identifier as it was.
    for (const auto& [box, bad] :
         {std::pair{full, L"0x20000000"}, std::pair{sid, L"0x800"}, std::pair{eid, L"0x40000"}})
        box->SetText(bad);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1],
              L"Invalid value. Please enter a number between 0 and 2047, or between 0x0 and 0x7FF if using Hex.");
    EXPECT_EQ(full->Text(), L"0x1FFFFFFF");
    full->SetText(L"0x40000");
    EXPECT_EQ(sid->Text(), L"0x1");
    EXPECT_EQ(eid->Text(), L"0x0");
    // The length enables its data fields.
    length->SetListIndex(3);
    // Three data bytes are DB0 to DB2, so DB2 is the last enabled field and DB3 the first disabled
    // one.
    EXPECT_TRUE(W<pagewidgets::TextBox>(pf, "txtTXBxDB2", kTx0)->IsEnabled());
    EXPECT_FALSE(W<pagewidgets::TextBox>(pf, "txtTXBxDB3", kTx0)->IsEnabled());
    length->SetListIndex(2);
    W<pagewidgets::TextBox>(pf, "txtTXBxDB1", kTx0)->SetText(L"0x100");
    EXPECT_EQ(boxes.back(), kByteMessage);
    sid->SetText(L"0x123");
    Choose(W<wxRadioButton>(pf, "optFrameFormat0", kTx0));
    EXPECT_FALSE(eid->IsEnabled());
    std::wstring text, label;
    // The dialog shows what is on the page, before anything is applied: 0x123 is 00100100011 in
    // eleven bits, length 2 is 0010, and two data columns follow. The refused 0x100 has left DB1
    // at 10101010.
    ASSERT_TRUE(Open<can2::TX0Details>(W<wxButton>(pf, "Command1", kTx0), [&](can2::TX0Details& d) {
        text = d.CANtext->GetValue().ToStdWstring();
        label = d.lblMSG->GetLabel().ToStdWstring();
    }));
    EXPECT_EQ(label, L"TX0 Message string:");
    EXPECT_EQ(text,
              L"Start bit  Identifier   Settings  DLC   DB 0      DB 1      Checksum         End of frame data\r\n"
              L"0          00100100011  000       0010  01010101  10101010  CCCCCCCCCCCCCCC  0X0 1111111");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"TXB0SID_VAL"), 0x123);
    EXPECT_EQ(vb::GetLongProperty(dispatch.Get(), L"TXB0EID_VAL"), 0);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"TXB0IsExtended"));
    EXPECT_EQ(Get(L"TXB0DLC"), 2);
    // A length the list does not hold is never applied as -1.
    ASSERT_TRUE(ShowPage(pf, 2));
    // Gives the page a change to apply: DB0 arriving as 1 shows that the page was written, while
    // the length stays 12.
    W<pagewidgets::TextBox>(pf, "txtTXBxDB0", 2)->SetText(L"0x1");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"TXB1DLC"), 12);
    EXPECT_EQ(Get(L"TXB1DB0"), 1);
}

TEST_F(Can2PagesTest, TheExtendedFrameDialog) {
    // The largest values of both parts, so every identifier bit in the dialog's text must be 1.
    // The length is left as a new control has it, 0, and the frame line then has no data columns.
    Set(L"TXB2SID_VAL", 2047);
    vb::PutLongProperty(dispatch.Get(), L"TXB2EID_VAL", 262143);
    SetFlag(L"TXB2IsExtended", true);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kTx2));
    std::wstring text;
    ASSERT_TRUE(Open<can2::TX0Details>(W<wxButton>(pf, "Command1", kTx2),
                                       [&](can2::TX0Details& d) { text = d.CANtext->GetValue().ToStdWstring(); }));
    EXPECT_EQ(text,
              L"Start bit  Identifier   Settings  Extended ID         DLC   Checksum         End of frame data\r\n"
              L"0          11111111111  11        111111111111111111  0000  CCCCCCCCCCCCCCC  0X0 1111111");
}

TEST_F(Can2PagesTest, TheReceiveModesLayThePageOut) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kRx0));
    auto* mode = W<pagewidgets::ComboBox>(pf, "cmbRXBxCTRL_VAL", kRx0);
    auto* roll = W<pagewidgets::ComboBox>(pf, "cmbRXBxROLL", kRx0);
    auto* maskSid = W<pagewidgets::TextBox>(pf, "txtRXMxSID_VAL", kRx0);
    auto* maskEid = W<pagewidgets::TextBox>(pf, "txtRXMxEID_VAL", kRx0);
    auto* rowEid = W<pagewidgets::TextBox>(pf, "txtRXFxEID_VAL0", kRx0);
    auto* rowSid = W<pagewidgets::TextBox>(pf, "txtRXFxSID_VAL1", kRx0);
    auto* caption = W<wxStaticText>(pf, "lblFilter0", kRx0);
    auto* details = W<wxButton>(pf, "btnIdDetails", kRx0);
    ASSERT_TRUE(mode && roll && maskSid && maskEid && rowEid && rowSid && caption && details);
    // A new control: simple settings with extended identifiers.
    EXPECT_EQ(mode->ListIndex(), 1);
    EXPECT_EQ(caption->GetLabel(), "Message ID 0");
    EXPECT_TRUE(rowEid->IsShown());
    EXPECT_FALSE(maskSid->IsShown());
    EXPECT_FALSE(roll->IsShown());
    EXPECT_EQ(W<pagewidgets::TextBox>(pf, "txtRXFx_ID0", kRx0)->Text(), L"0xAE40000");
    // Which groups of fields a receive mode shows. The details button has no member of its own
    // because it must follow the mask.
    struct Layout {
        int mode;
        bool rows, eid, mask, maskEid, roll;
    };
    // The order matters: the last row leaves the page in mode 7, where everything is shown, and
    // the caption, row and apply checks after the loop depend on that.
    for (const Layout& k : {Layout{0, true, false, false, false, false}, Layout{2, false, false, false, false, true},
                            Layout{5, false, false, false, false, true}, Layout{6, true, false, true, false, true},
                            Layout{7, true, true, true, true, true}}) {
        mode->SetListIndex(k.mode);
        EXPECT_EQ(rowSid->IsShown(), k.rows) << k.mode;
        EXPECT_EQ(rowEid->IsShown(), k.eid) << k.mode;
        EXPECT_EQ(maskSid->IsShown(), k.mask) << k.mode;
        EXPECT_EQ(details->IsShown(), k.mask) << k.mode;
        EXPECT_EQ(maskEid->IsShown(), k.maskEid) << k.mode;
        EXPECT_EQ(roll->IsShown(), k.roll) << k.mode;
    }
    EXPECT_EQ(caption->GetLabel(), "Filter 0");
    // A disabled row's fields are off; in an extended mode its extension field comes back with it.
    auto* enable = W<pagewidgets::CheckBox>(pf, "chkRXFxSID_ENB0", kRx0);
    enable->SetValue(false);
    EXPECT_FALSE(rowEid->IsEnabled());
    enable->SetValue(true);
    EXPECT_TRUE(rowEid->IsEnabled());
    roll->SetListIndex(0);
    maskSid->SetText(L"0x7F0");
    W<pagewidgets::TextBox>(pf, "txtRXFxSID_VAL0", kRx0)->SetText(L"0x120");
    ASSERT_TRUE(pf.ApplyPages());
    // The position in the mode list is itself the value stored in the control.
    EXPECT_EQ(Get(L"RXB0CTRL_VAL"), 7);
    EXPECT_EQ(Get(L"RXB0ROLL"), 0);
    EXPECT_EQ(Get(L"RXM0SID_VAL"), 0x7F0);
    EXPECT_EQ(Get(L"RXF0SID_VAL"), 0x120);
    // Simple, extended: the mask all ones, no roll-over.
    mode->SetListIndex(1);
    // Roll-over was set to position 0 above, so choosing the simple mode must itself move it to 1.
    // The typed mask 0x7F0 is replaced in the same way, although both fields are hidden in this
    // mode.
    EXPECT_EQ(roll->ListIndex(), 1);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"RXM0SID_VAL"), 2047);
    EXPECT_EQ(vb::GetLongProperty(dispatch.Get(), L"RXM0EID_VAL"), 262143);
    EXPECT_EQ(Get(L"RXB0ROLL"), 1);
    // Buffer 1: four rows, filters 2 to 5, no roll-over.
    ASSERT_TRUE(ShowPage(pf, kRx1));
    // Captions carry the filter number, not the row number: row 3 on this page is filter 3 + 2 =
    // 5.
    EXPECT_EQ(W<wxStaticText>(pf, "lblFilter3", kRx1)->GetLabel(), "Message ID 5");
    // Widget is called directly because null is the expected result; W would report it as a
    // failure.
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cmbRXBxROLL", kRx1), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Can2PagesTest, TheReceiveDialogListsWhatEachFilterAccepts) {
    // Modes 6 and 7 show the mask and with it the details button this test presses on each page.
    Set(L"RXB0CTRL_VAL", 6);
    Set(L"RXB1CTRL_VAL", 7);
    // A 1 in the mask makes that filter bit count. 0x7F0 leaves the low four bits free, so filter
    // 0x120 becomes 0010010xxxx and accepts 2^4 = 16 identifiers, 0x120 to 0x12F.
    Set(L"RXM0SID_VAL", 0x7F0);
    Set(L"RXF0SID_VAL", 0x120);
    SetFlag(L"RXF1SID_ENB", false);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(ShowPage(pf, kRx0));
    std::wstring pattern, caption, disabled;
    std::vector<std::wstring> ids;
    // Starts as true so that the false expected later can come only from the dialog.
    bool lowerShown = true;
    ASSERT_TRUE(Open<can2::RX0Details>(W<wxButton>(pf, "btnIdDetails", kRx0), [&](can2::RX0Details& d) {
        pattern = d.txtAcceptedMsg[0]->GetValue().ToStdWstring();
        caption = d.frameFilter[1]->GetLabel().ToStdWstring();
        for (unsigned i = 0; i < d.listFilter[0]->GetCount(); ++i)
            ids.push_back(d.listFilter[0]->GetString(i).ToStdWstring());
        disabled = d.listFilter[1]->GetString(0).ToStdWstring();
        lowerShown = d.frameFilter[2]->IsShown();
    }));
    EXPECT_EQ(pattern, L"0010010xxxx");
    EXPECT_EQ(caption, L"RX Filter 1");
    ASSERT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids.front(), L"0x120");
    EXPECT_EQ(ids.back(), L"0x12F");
    EXPECT_EQ(disabled, L"Filter disabled");
    EXPECT_FALSE(lowerShown);
    // Mask 0 in decimal: 0 to 100, then the rest left out.
    W<pagewidgets::CheckBox>(pf, "chkHex", kRx0)->SetValue(false);
    W<pagewidgets::TextBox>(pf, "txtRXMxSID_VAL", kRx0)->SetText(L"0");
    // The second look appends to the same list, so the 16 earlier entries have to go first.
    ids.clear();
    ASSERT_TRUE(Open<can2::RX0Details>(W<wxButton>(pf, "btnIdDetails", kRx0), [&](can2::RX0Details& d) {
        for (unsigned i = 0; i < d.listFilter[0]->GetCount(); ++i)
            ids.push_back(d.listFilter[0]->GetString(i).ToStdWstring());
    }));
    // 101 identifiers, 0 to 100, and one closing entry. The new mask was not applied to the
    // control, so the dialog works from the fields on the page.
    ASSERT_EQ(ids.size(), 102u);
    EXPECT_EQ(ids[100], L"100");
    EXPECT_EQ(ids[101], L"...etc...");
    // Buffer 1 shows its four filters.
    ASSERT_TRUE(ShowPage(pf, kRx1));
    std::wstring last;
    ASSERT_TRUE(Open<can2::RX0Details>(W<wxButton>(pf, "btnIdDetails", kRx1), [&](can2::RX0Details& d) {
        last = d.frameFilter[3]->GetLabel().ToStdWstring();
        // Still false from the first dialog, so true here shows that buffer 1 uses the lower
        // filter frames.
        lowerShown = d.frameFilter[3]->IsShown();
    }));
    EXPECT_EQ(last, L"RX Filter 5");
    EXPECT_TRUE(lowerShown);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// Properties, the LIN slave's page, in the property frame: the control's table shown (the
// count's rows, identifiers in decimal or hexadecimal, byte counts, TX or RX), identifiers
// refused as they are typed, a repeated identifier refused on Apply with the old table kept,
// and the table written back.
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/linslave/LinSlaveTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

const std::wstring kDefault = L"1,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2";
const std::wstring kInvalid = L"Invalid Message ID ...\r\n Message ID ranges between 0 and 63";

class LinSlavePageTest : public pagetest::PageFrameFixture {
protected:
    LinSlavePageTest() : PageFrameFixture(L"QV5_AVR_LinSlave.so", linslave::kClsidLinSlave) {}

    std::wstring Message() { return vb::GetStringProperty(dispatch.Get(), L"LinMessage"); }
    template <typename T>
    static T* Row(const PropertyFrame& pf, const char* name, int k) {
        return Widget<T>(pf, name + std::to_string(k));
    }
    static pagewidgets::TextBox* Id(const PropertyFrame& pf, int k) {
        return Row<pagewidgets::TextBox>(pf, "txtMsgId", k);
    }
};

TEST_F(LinSlavePageTest, TheDefaultTableIsShownAndAppliedUnchanged) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    auto* count = Widget<pagewidgets::ComboBox>(pf, "Cmb_TotalMsg");
    auto* hex = Widget<pagewidgets::CheckBox>(pf, "Chk_HexDisplay");
    ASSERT_TRUE(count && hex && Id(pf, 0) && Id(pf, 7));
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_EQ(count->ListCount(), 8);
    EXPECT_EQ(count->GetValue(), "1");
    EXPECT_TRUE(Id(pf, 0)->IsShown());
    for (int k = 1; k < 8; ++k) {
        EXPECT_FALSE(Id(pf, k)->IsShown()) << k;
        EXPECT_FALSE(Row<wxWindow>(pf, "shapeMsg", k)->IsShown()) << k;
    }
    EXPECT_EQ(Id(pf, 0)->Text(), L"1");
    EXPECT_EQ(Row<pagewidgets::ComboBox>(pf, "cboByteCount", 0)->GetValue(), "2");
    EXPECT_TRUE(Row<pagewidgets::CheckBox>(pf, "chkRx", 0)->Value());
    EXPECT_FALSE(Row<pagewidgets::CheckBox>(pf, "chkTx", 0)->Value());
    // Hexadecimal display, and back.
    hex->SetValue(true);
    EXPECT_EQ(Id(pf, 0)->Text(), L"0x01");
    Id(pf, 1)->SetText(L"10");
    hex->SetValue(false);
    hex->SetValue(true);
    EXPECT_EQ(Id(pf, 1)->Text(), L"0x0A");
    hex->SetValue(false);
    EXPECT_EQ(Id(pf, 1)->Text(), L"10");
    Id(pf, 1)->SetText(L"2");
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Message(), kDefault + L",");
    EXPECT_TRUE(boxes.empty());
}

// What a typed identifier gives, as the written table shows it.
TEST_F(LinSlavePageTest, TypedIdentifiers) {
    const struct {
        const wchar_t* typed;
        int id;
        bool refused;
    } cases[] = {{L"0x3F", 63, false},  {L"0x40", 1, true}, {L"64", 1, true},  {L"0x", 0, false},
                 {L"0x1F0", 31, false}, {L"", 0, false},    {L"abc", 1, true}, {L"12.5", 12, false}};
    for (const auto& k : cases) {
        boxes.clear();
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        Id(pf, 0)->SetText(k.typed);
        if (k.refused) {
            EXPECT_EQ(boxes, std::vector<std::wstring>{kInvalid}) << k.typed;
            EXPECT_EQ(Id(pf, 0)->Text(), L"1");  // the row's number
        } else {
            EXPECT_TRUE(boxes.empty()) << k.typed;
            EXPECT_EQ(Id(pf, 0)->Text(), k.typed);
        }
        ASSERT_TRUE(pf.ApplyPages()) << k.typed;
        EXPECT_EQ(Message(), L"1," + std::to_wstring(k.id) + kDefault.substr(3) + L",") << k.typed;
        vb::PutStringProperty(dispatch.Get(), L"LinMessage", kDefault);
    }
    // Typed with the keyboard, character by character, as a user does.
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_TRUE(Type(Id(pf, 0), "0x3F"));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Message().substr(0, 5), L"1,63,");
}

// Two rows in use with one identifier are refused and the control keeps its table; the same
// identifiers in a hidden row, directions and byte counts go through.
TEST_F(LinSlavePageTest, RepeatedIdentifiersAndTheRowsInUse) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* count = Widget<pagewidgets::ComboBox>(pf, "Cmb_TotalMsg");
    count->SetListIndex(1);
    EXPECT_TRUE(Id(pf, 1)->IsShown());
    EXPECT_FALSE(Id(pf, 2)->IsShown());
    Id(pf, 1)->SetText(L"1");
    EXPECT_FALSE(pf.ApplyPages());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error: ID of message 1 and 2 must not be the same."});
    EXPECT_EQ(Message(), kDefault);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    // Message 3 (hidden) may repeat it; message 2 made a TX of 8 bytes.
    boxes.clear();
    Id(pf, 1)->SetText(L"33");
    Id(pf, 2)->SetText(L"1");
    Row<pagewidgets::CheckBox>(pf, "chkTx", 1)->SetValue(true);
    EXPECT_FALSE(Row<pagewidgets::CheckBox>(pf, "chkRx", 1)->Value());
    // A click on the ticked TX box leaves it ticked.
    Row<pagewidgets::CheckBox>(pf, "chkTx", 1)->SetValue(false);
    EXPECT_TRUE(Row<pagewidgets::CheckBox>(pf, "chkTx", 1)->Value());
    Row<pagewidgets::ComboBox>(pf, "cboByteCount", 1)->SetListIndex(8);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Message(), L"2,1,1,2,33,0,8,1,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2,");
    // Lowered to one, the other rows are kept, written and shown again when raised.
    count->SetListIndex(0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Message(), L"1,1,1,2,33,0,8,1,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2,");
    PropertyFrame again(frame.get(), L"QuorvaneV5", control.Get());
    again.Show();
    Widget<pagewidgets::ComboBox>(again, "Cmb_TotalMsg")->SetListIndex(1);
    EXPECT_EQ(Id(again, 1)->Text(), L"33");
    EXPECT_TRUE(Row<pagewidgets::CheckBox>(again, "chkTx", 1)->Value());
    EXPECT_EQ(Row<pagewidgets::ComboBox>(again, "cboByteCount", 1)->GetValue(), "8");
}

}  // namespace

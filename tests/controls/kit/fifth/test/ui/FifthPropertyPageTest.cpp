// ppgFifth in the property frame, made by the kit's test plug-in: its widgets are bound to
// the control's property table, so they show the control's values when the page opens, Apply
// writes them back, and a number outside its row's range is left unwritten.
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"
#include "tests/controls/kit/fifth/FifthTexts.h"

namespace {

class FifthPageTest : public pagetest::PageFrameFixture {
protected:
    FifthPageTest() : PageFrameFixture(L"QV5_AVR_Fifth.so", fifth::kClsidFifth) {}
};

TEST_F(FifthPageTest, BoundWidgetsShowTheControlsValuesAndApplyWritesThem) {
    Put(L"Colour", 2);
    Put(L"Size", 33);
    vb::PutStringProperty(dispatch.Get(), L"Label", L"Lamp");
    vb::PutBooleanProperty(dispatch.Get(), L"Lit", true);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* colour = Widget<pagewidgets::ComboBox>(pf, "ucComboColour");
    auto* size = Widget<pagewidgets::TextBox>(pf, "txtSize");
    auto* label = Widget<pagewidgets::TextBox>(pf, "txtLabel");
    auto* lit = Widget<pagewidgets::CheckBox>(pf, "chkLit");
    ASSERT_TRUE(colour && size && label && lit);
    EXPECT_EQ(colour->ListIndex(), 2);
    EXPECT_EQ(size->Text(), L"33");
    EXPECT_EQ(label->Text(), L"Lamp");
    EXPECT_TRUE(lit->Value());

    colour->SetListIndex(3);
    size->SetText(L"25");
    label->SetText(L"Beacon");
    lit->SetValue(false);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"Colour"), 3);
    EXPECT_EQ(Long(L"Size"), 25);
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"Label"), L"Beacon");
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"Lit"));
    EXPECT_TRUE(boxes.empty());
}

// Size's row takes 10 to 40: a size beyond it is not written, the rest of the page is.
TEST_F(FifthPageTest, AValueOutsideItsRowsRangeIsNotWritten) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* colour = Widget<pagewidgets::ComboBox>(pf, "ucComboColour");
    auto* size = Widget<pagewidgets::TextBox>(pf, "txtSize");
    ASSERT_TRUE(colour && size);
    EXPECT_EQ(size->Text(), L"20");
    for (const wchar_t* outside : {L"99", L"9", L"-5", L"1e12"}) {
        size->SetText(outside);
        colour->SetListIndex(colour->ListIndex() == 1 ? 2 : 1);
        ASSERT_TRUE(pf.ApplyPages()) << outside;
        EXPECT_EQ(Long(L"Size"), 20) << outside;
        EXPECT_EQ(Long(L"Colour"), colour->ListIndex()) << outside;
    }
    size->SetText(L"40");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"Size"), 40);

    // Level takes any value by name, but its row's range is 0 to 9: the page writes 7, not 12.
    auto* level = Widget<pagewidgets::TextBox>(pf, "txtLevel");
    ASSERT_NE(level, nullptr);
    level->SetText(L"7");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"Level"), 7);
    level->SetText(L"12");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"Level"), 7);
    Put(L"Level", 12);
    EXPECT_EQ(Long(L"Level"), 12);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

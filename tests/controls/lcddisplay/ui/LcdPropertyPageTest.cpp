// ppgLCDDisplay in the property frame, made by the plug-in: its lists in their own order, the
// control's values read into them, a pick alone marking the page changed, and Apply writing
// every value back.
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "controls/lcddisplay/ui/LcdPropertyPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class LcdPageTest : public pagetest::PageFrameFixture {
protected:
    LcdPageTest() : PageFrameFixture(L"QV5_AVR_LCDDisplay.so", lcd::kClsidLCDDisplay) {}
};

TEST_F(LcdPageTest, ThePageReadsPicksAndAppliesTheDisplay) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{lcd::kClsidPpgLCDDisplay});
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 1u);
    EXPECT_EQ(TabText(pf), L"LCD Display");
    auto* size = Widget<pagewidgets::ComboBox>(pf, "ucComboLcdSize");
    auto* text = Widget<pagewidgets::ComboBox>(pf, "ucComboTextSize");
    auto* fore = Widget<pagewidgets::ComboBox>(pf, "ucComboTextCol");
    auto* back = Widget<pagewidgets::ComboBox>(pf, "ucComboBackCol");
    ASSERT_TRUE(size && text && fore && back);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), L"v5.0.0");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblLcdSize")->GetLabel(), L"LCD Size:");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblBackColour")->GetLabel(), L"Background Color");
    const wchar_t* sizes[] = {L"8x1",  L"8x2",  L"8x4",  L"16x1", L"16x2", L"16x4",
                              L"20x1", L"20x2", L"20x4", L"40x1", L"40x2"};
    ASSERT_EQ(size->ListCount(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(size->GetString(i), sizes[i]);
    const wchar_t* colours[] = {L"Grey", L"Black", L"White", L"Red", L"Orange", L"Yellow", L"Green", L"Blue"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back->GetString(i), colours[i]);
    // A new display: 16x2 (position 4), text size 20, black on grey.
    EXPECT_EQ(size->ListIndex(), 4);
    EXPECT_EQ(text->GetString(text->ListIndex()), L"20");
    EXPECT_EQ(fore->ListIndex(), 1);
    EXPECT_EQ(back->ListIndex(), 0);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    // One pick marks the page changed; Apply writes every list by its code.
    size->SetListIndex(2);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    text->SetListIndex(3);
    fore->SetListIndex(4);
    back->SetListIndex(6);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    EXPECT_EQ(Long(L"LCDsize"), 8);
    EXPECT_EQ(Long(L"TextSize"), 25);
    EXPECT_EQ(Long(L"TextColour"), 4);
    EXPECT_EQ(Long(L"BackColour"), 6);
    // A pick after an Apply is applied too.
    size->SetListIndex(9);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LCDsize"), 10);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LcdPageTest, TheSizeListMapsCodesAndPositions) {
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(LcdPropertyPage::ListIndexToLcdSize(LcdPropertyPage::LcdSizeToListIndex(code)), code);
    EXPECT_EQ(LcdPropertyPage::LcdSizeToListIndex(5), 5);
    EXPECT_EQ(LcdPropertyPage::LcdSizeToListIndex(9), 6);
    EXPECT_EQ(LcdPropertyPage::LcdSizeToListIndex(99), 4);
    EXPECT_EQ(LcdPropertyPage::ListIndexToLcdSize(-1), 1);
    // A colour code without an entry shows none and a text size without one is kept.
    Put(L"TextColour", 9);
    Put(L"TextSize", 12);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "ucComboTextCol")->ListIndex(), -1);
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "ucComboTextSize")->ListIndex(), -1);
    Widget<pagewidgets::ComboBox>(pf, "ucComboBackCol")->SetListIndex(7);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"TextSize"), 12);
    EXPECT_EQ(Long(L"TextColour"), -1);
    EXPECT_EQ(Long(L"BackColour"), 7);
}

}  // namespace

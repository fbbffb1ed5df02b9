// The graphical LCD's page Property in the property frame, made by the plug-in: the colours
// by name or typed value, the boards' rules for software mode and the channel, the custom
// font's check and its question, and Apply writing every value back.
#include <wx/stattext.h>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/glcd/GlcdPixels.h"
#include "controls/glcd/GlcdTexts.h"
#include "controls/glcd/ui/GlcdPropertyPage.h"
#include "support/MessageBox.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

constexpr const wchar_t* kInvalid = L"Invalid value. Please enter a number between 0 and 255, or between 0x0 and 0xFF.";

class GlcdPageTest : public pagetest::PageFrameFixture {
protected:
    GlcdPageTest() : PageFrameFixture(L"QV5_AVR_gLCD.so", glcd::kClsidgLCD) {}

    void PutInt(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::int16_t Int(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    static GlcdPropertyPage* PageOf(const PropertyFrame& pf) {
        return dynamic_cast<GlcdPropertyPage*>(Widget<wxWindow>(pf, "cboForeColour")->GetParent());
    }
    // The user leaves the text box after typing into it.
    static void TypeAndLeave(pagewidgets::TextBox* box, const std::wstring& text) {
        box->SetValue(text);
        wxFocusEvent leave(wxEVT_KILL_FOCUS, box->GetId());
        leave.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(leave);
    }
    static void Click(wxRadioButton* option) {
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        option->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(GlcdPageTest, ColoursByNameOrTypedValue) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{glcd::kClsidPpgProperty});
    PutInt(L"prop_iForeColour", 224);
    PutInt(L"prop_iBackColour", 100);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), L"gLCD Properties");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), L"v5.3.6");
    auto* foreList = Widget<pagewidgets::ComboBox>(pf, "cboForeColour");
    auto* fore = Widget<pagewidgets::TextBox>(pf, "txtForeColour");
    auto* back = Widget<pagewidgets::TextBox>(pf, "txtBackColour");
    ASSERT_TRUE(foreList && fore && back);
    // 224 is "Red", shown locked; 100 is no entry: "Custom", unlocked.
    EXPECT_EQ(foreList->GetString(foreList->ListIndex()), L"Red");
    EXPECT_EQ(fore->Text(), L"0xE0");
    EXPECT_FALSE(fore->IsEditable());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboBackColour")->ListIndex(), 13);
    EXPECT_EQ(back->Text(), L"0x64");
    EXPECT_TRUE(back->IsEditable());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    // A typed value is taken when the box is left; a bad one is told and undone.
    TypeAndLeave(back, L"0x1F");
    EXPECT_EQ(PageOf(pf)->PageBackColour(), 31);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    for (const wchar_t* bad : {L"0X1F", L"256", L"-1", L"abc"}) {
        TypeAndLeave(back, bad);
        EXPECT_EQ(back->Text(), L"0x1F") << bad;
    }
    EXPECT_EQ(boxes, std::vector<std::wstring>(4, kInvalid));
    TypeAndLeave(back, L"12.5");
    EXPECT_EQ(PageOf(pf)->PageBackColour(), 12);
    // A name chosen shows its value and locks the box.
    foreList->SetListIndex(12);
    EXPECT_EQ(fore->Text(), L"0xF8");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Int(L"prop_iForeColour"), 248);
    EXPECT_EQ(Int(L"prop_iBackColour"), 12);
    EXPECT_EQ(GlcdPropertyPage::FormatHex(5, 2), L"05");
}

TEST_F(GlcdPageTest, BoardsSoftwareModeAndTheChannel) {
    PutInt(L"prop_iHW_Channel", 7);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    GlcdPropertyPage* page = PageOf(pf);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cboHwChannel->ListIndex(), 0);
    // Board 6 checks and disables software mode and the channel; board 0 clears it and
    // enables the channel; board 4 only enables the box.
    Click(page->optBoardType[6]);
    EXPECT_TRUE(page->chkSW->Value());
    EXPECT_FALSE(page->chkSW->IsEnabled());
    EXPECT_FALSE(page->cboHwChannel->IsEnabled());
    Click(page->optBoardType[0]);
    EXPECT_FALSE(page->chkSW->Value());
    EXPECT_FALSE(page->chkSW->IsEnabled());
    EXPECT_TRUE(page->cboHwChannel->IsEnabled());
    Click(page->optBoardType[4]);
    EXPECT_TRUE(page->chkSW->IsEnabled());
    EXPECT_FALSE(page->chkSW->Value());
    page->chkSW->SetValue(true);
    EXPECT_FALSE(page->cboHwChannel->IsEnabled());
    page->chkSW->SetValue(false);
    // The channel is a pick from its list.
    EXPECT_TRUE(page->cboHwChannel->HasFlag(wxCB_READONLY));
    page->cboHwChannel->SetListIndex(2);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Int(L"prop_iBoardType"), 4);
    EXPECT_EQ(Int(L"prop_bSW"), 0);
    EXPECT_EQ(Int(L"prop_iHW_Channel"), 3);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinName(1), L"DC");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlcdPageTest, TheCustomFontIsCheckedBeforeItIsApplied) {
    // Lines indented and apart are accepted as they are.
    std::wstring spaced;
    for (size_t at = 0; at < glcd::DefaultFont().size(); at += 12)
        spaced += L"  " + glcd::DefaultFont().substr(at, 10) + L"\n\n";
    EXPECT_EQ(GlcdPropertyPage::ValidateCustomFont(spaced), glcd::DefaultFont());
    EXPECT_TRUE(boxes.empty());
    // Errors ask; No refuses, Yes turns them into 00 (94 lines get a 95th of zeros).
    const std::wstring shortFont = L"3E51\r\n3E5149453E41\r\n" + glcd::DefaultFont().substr(24, 92 * 12);
    EXPECT_FALSE(GlcdPropertyPage::ValidateCustomFont(shortFont));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              L"There were errors in the custom font data.  Use anyway?\r\n(the errors will be converted to '00')");
    const ControlMessageSink before =
        SetControlMessageSink([](const std::wstring&, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    const std::optional<std::wstring> yes = GlcdPropertyPage::ValidateCustomFont(shortFont);
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes->substr(0, 24), L"3E51000000\r\n3E5149453E\r\n");
    EXPECT_EQ(yes->substr(yes->size() - 12), L"0000000000\r\n");
    EXPECT_EQ(yes->size(), 95u * 12);

    // Applied through the page: the normalised text first, then the flag.
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    GlcdPropertyPage* page = PageOf(pf);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->txtCustomFont->IsEnabled());
    Click(page->optFont[1]);
    EXPECT_TRUE(page->txtCustomFont->IsEnabled());
    // Pairs are taken as they stand: "41 41" gives 41, then " 4" and "1 " as errors.
    page->txtCustomFont->SetValue(L"41 41 41414141");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"prop_bCustomFont"));
    const std::wstring stored = vb::GetStringProperty(dispatch.Get(), L"prop_sCustomFont");
    EXPECT_EQ(stored.substr(0, 12), L"4100004141\r\n");
    SetControlMessageSink(before);
    // The default font chosen: only the flag is written, the custom text stays.
    Click(page->optFont[0]);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"prop_bCustomFont"));
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"prop_sCustomFont"), stored);
}

}  // namespace

namespace {

// A colour is a 16-bit number: one below 0 has four hexadecimal digits, reported as too long.
TEST_F(GlcdPageTest, ANegativeColourHasItsSixteenBitDigits) {
    EXPECT_EQ(GlcdPropertyPage::FormatHex(-1, 2), L"FFFF");
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: -1 creates too long a string: FFFF"}));
    EXPECT_EQ(GlcdPropertyPage::FormatHex(-2, 4), L"FFFE");
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace

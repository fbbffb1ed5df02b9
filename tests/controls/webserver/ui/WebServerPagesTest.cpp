// The WebServer control's pages in the property frame: "Internet Properties" with its octet
// checks, the board variant and the bus, the channel brought into range, the page count, and
// the four web page tabs.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/webserver/WebServerTexts.h"
#include "controls/webserver/ui/WebServerPropertiesPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the property frame on a fresh control and checks both directions: what the widgets show
// once the pages have loaded, and what the control holds after ApplyPages. Int and PutInt go
// straight to the control's dispatch interface, so a value stored in the control can be told apart
// from one that is only typed on a page. Values that a page must cope with at loading are
// therefore put before the frame is built. Message boxes are collected in boxes, which a test
// clears before a step whose messages it counts.
class WebServerPagesTest : public pagetest::PageFrameFixture {
protected:
    WebServerPagesTest() : PageFrameFixture(L"QV5_AVR_WebServer.so", webserver::kClsidWebServer) {}

    std::int16_t Int(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void PutInt(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    // SetValue on a wxRadioButton sends no event, so the page's handler would not run; the event a
    // real click sends is built here and handed to the button.
    static void Click(wxRadioButton* b) {
        b->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, b->GetId());
        e.SetEventObject(b);
        e.SetInt(1);
        b->GetEventHandler()->ProcessEvent(e);
    }
    // Reaches the page through the parent of a text box known to sit on it. The cast gives null
    // when that parent is another kind of window, which the tests check before they use the page.
    static WebServerPropertiesPage* PageOf(const PropertyFrame& pf) {
        return dynamic_cast<WebServerPropertiesPage*>(Widget<pagewidgets::TextBox>(pf, "txtGAR_0")->GetParent());
    }
};

TEST_F(WebServerPagesTest, TheTabsOfANewControl) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf, 0), "Internet Properties");
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(TabText(pf, n), "Web Page " + std::to_string(n));
    WebServerPropertiesPage* page = PageOf(pf);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblVersion->GetLabel(), "v5.1.4");
    EXPECT_EQ(page->cmboMAX_PAGES->ListCount(), 4);
    EXPECT_EQ(page->cmboMAX_PAGES->GetStringSelection(), "4 pages");
    EXPECT_EQ(page->cboHwChannel->ListCount(), 4);
    EXPECT_EQ(page->cboHwChannel->GetStringSelection(), "1");
    EXPECT_TRUE(page->optHwVer[1]->GetValue());
    EXPECT_EQ(page->frmUART_HW->GetLabel(), "SPI");
    // Enabled state and value are independent: with SPI chosen the address rows are greyed, yet
    // they still show the stored setting.
    EXPECT_FALSE(page->A81->IsEnabled());
    EXPECT_TRUE(page->A81->GetValue());
    EXPECT_EQ(page->txtSHAR[2]->Text(), L"220");
    EXPECT_EQ(page->txtSIPR[3]->Text(), L"2");
    ASSERT_TRUE(ShowPage(pf, 1));
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtHTML_TEXT", 1)->Text(), L"<html>\n</html>");
    EXPECT_TRUE(boxes.empty());
}

// A refused entry shows the message and puts the control's stored value back.
TEST_F(WebServerPagesTest, OctetChecks) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    WebServerPropertiesPage* page = PageOf(pf);
    ASSERT_NE(page, nullptr);
    struct Case {
        pagewidgets::TextBox* box;
        const wchar_t* text;
        bool refused;
        const wchar_t* restored;
    };
    // The rows run in order on the same boxes, and nothing is applied between them. So GAR 1 takes
    // 25 in its box while the control still holds 168. Both limits, 0 and 255, are accepted; empty
    // and non-numeric texts are refused like numbers out of range.
    const Case cases[] = {
        {page->txtGAR[1], L"0", false, nullptr},     {page->txtGAR[1], L"255", false, nullptr},
        {page->txtGAR[1], L"256", true, L"168"},     {page->txtGAR[1], L"-1", true, L"168"},
        {page->txtGAR[1], L"25", false, nullptr},    {page->txtGAR[1], L"256", true, L"168"},
        {page->txtSHAR[5], L"", true, L"0"},         {page->txtSMR[0], L"abc", true, L"255"},
        {page->txtSIPR[0], L" 12 ", false, nullptr},
    };
    for (const Case& k : cases) {
        boxes.clear();
        k.box->SetText(k.text);
        if (k.refused) {
            ASSERT_EQ(boxes.size(), 1u) << k.text;
            EXPECT_EQ(boxes[0], L"Invalid value\nPlease enter a value between 0 and 255");
            EXPECT_EQ(k.box->Text(), k.restored);
        } else {
            EXPECT_TRUE(boxes.empty()) << k.text;
            EXPECT_EQ(k.box->Text(), k.text);
        }
    }
    ASSERT_TRUE(pf.ApplyPages());
    // The stored value, not the 25 typed before the refused digit.
    EXPECT_EQ(Int(L"GAR_1"), 168);
    // The blanks around " 12 " stay in the box but do not reach the stored number.
    EXPECT_EQ(Int(L"SIPR_0"), 12);
    EXPECT_EQ(Int(L"SMR_0"), 255);
}

TEST_F(WebServerPagesTest, VariantBusAndChannel) {
    // Channel 5 lies beyond the four entries and falls back to "1", while a page count of 0 simply
    // selects nothing.
    PutInt(L"prop_iHW_Channel", 5);
    PutInt(L"MAX_PAGES", 0);
    vb::PutBooleanProperty(dispatch.Get(), L"WR_A9", false);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    WebServerPropertiesPage* page = PageOf(pf);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cboHwChannel->GetStringSelection(), "1");
    EXPECT_EQ(page->cmboMAX_PAGES->ListIndex(), -1);
    EXPECT_TRUE(page->A90->GetValue());
    // The first board: I2C, the address rows enabled; the second: SPI, disabled, still written.
    Click(page->optHwVer[0]);
    EXPECT_EQ(page->frmUART_HW->GetLabel(), "I2C");
    EXPECT_TRUE(page->A91->IsEnabled());
    // Chosen while the rows are still enabled; the switch to the second board then greys them, and
    // WR_A10 must nevertheless arrive as false.
    Click(page->A100);
    Click(page->optHwVer[1]);
    EXPECT_EQ(page->frmUART_HW->GetLabel(), "SPI");
    // The list type is spelled out because the pointers are of different widget classes, from
    // which no common type is deduced.
    for (wxWindow* w : std::initializer_list<wxWindow*>{page->frmAddress, page->A81, page->A90, page->lblA10})
        EXPECT_FALSE(w->IsEnabled());
    // Software mode disables the channel, which is still written.
    page->chkSW->SetValue(true);
    EXPECT_FALSE(page->cboHwChannel->IsEnabled());
    EXPECT_FALSE(page->lblHwChannel->IsEnabled());
    page->cboHwChannel->SetListIndex(2);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Int(L"prop_iHWVersion"), 1);
    EXPECT_EQ(Int(L"prop_bSW"), 1);
    // The stored channel is the list index plus one: index 2 gives 3. The page count works alike,
    // so no selection, index -1, writes 0.
    EXPECT_EQ(Int(L"prop_iHW_Channel"), 3);
    EXPECT_EQ(Int(L"MAX_PAGES"), 0);
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"WR_A8"));
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"WR_A9"));
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"WR_A10"));
    // Five pins are the second board's wiring in software mode, which shows that the applied
    // variant and mode reached the pin list too.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 5);
    // A typed channel selects no entry: 0 is written, and the next refresh shows "1".
    page->chkSW->SetValue(false);
    EXPECT_TRUE(page->cboHwChannel->IsEnabled());
    page->cboHwChannel->SetListIndex(-1);
    page->cboHwChannel->SetValue("7");
    page->cmboMAX_PAGES->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Int(L"prop_iHW_Channel"), 0);
    EXPECT_EQ(Int(L"MAX_PAGES"), 2);
    // Handing the page its object again makes it reload the widgets from the control.
    page->SetObject(dispatch.Get());
    EXPECT_EQ(page->cboHwChannel->GetStringSelection(), "1");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// The WLAN control's five pages in the property frame: "Internet Properties" with its lists,
// checks, layout and UART buttons, and the four web page tabs with their names and texts.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/web/ui/WebPage.h"
#include "controls/wlan/WLANTexts.h"
#include "controls/wlan/ui/WlanPropertiesPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the property frame on a live control and compares what its pages show with what the
// control holds. A test that needs particular stored values puts them before it builds the frame,
// because the pages carry what they read then. Widgets are found by name and page index, edited
// directly or by simulated input, and the edits reach the control on Apply or OK. The property
// helpers then read the result back, while the shared list of message boxes shows whether an entry
// was refused.
class WlanPagesTest : public pagetest::PageFrameFixture {
protected:
    WlanPagesTest() : PageFrameFixture(L"QV5_AVR_WLAN.so", wlan::kClsidWLAN) {}

    // Carries 16 bits, so it suits values up to 32767. The server port is read as a long instead,
    // since 40000 would not fit.
    std::int16_t Int(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void PutInt(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::wstring Str(const wchar_t* name) { return vb::GetStringProperty(dispatch.Get(), name); }
    // A click on an option button, as the user's.
    static void Click(wxRadioButton* b) {
        // Setting the value from code raises no event in wxWidgets, so the button is set first and
        // its event is then sent by hand. A handler that reads the button thus finds the new
        // state.
        b->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, b->GetId());
        e.SetEventObject(b);
        e.SetInt(1);
        b->GetEventHandler()->ProcessEvent(e);
    }
    // Types into the box and waits until the box holds what typing left.
    static bool TypeKeys(pagewidgets::TextBox* box, const std::string& text, const std::string& result) {
        // A box on a tab that is not showing is refused, so ShowPage has to come first for the web
        // pages. A false result also covers focus that never arrives and text that never matches.
        if (!box || !box->IsShownOnScreen()) return false;
        box->SetFocus();
        // Focus arrives through the event loop. Keys simulated before that could land in another
        // window.
        if (!uitest::PumpUntil([&] { return box->HasFocus(); })) return false;
        // With the old text selected, the first key replaces it instead of adding to it.
        box->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        // The expected result may differ from the keys sent: 300 in an address box ends as 168,
        // and thirteen letters in a page name end as twelve.
        return uitest::PumpUntil([&] { return box->GetValue().utf8_string() == result; });
    }
};

TEST_F(WlanPagesTest, TheTabsAndTheListsOfANewControl) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf, 0), "Internet Properties");
    // The general page has index 0, so web page n is found at index n, here and in ShowPage,
    // Widget and Page.
    for (size_t n = 1; n <= 4; ++n) EXPECT_EQ(TabText(pf, n), "Web Page " + std::to_string(n));
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetLabel(), "v5.0.3");
    auto* pages = Widget<pagewidgets::ComboBox>(pf, "cmboMAX_PAGES");
    auto* power = Widget<pagewidgets::ComboBox>(pf, "cboPower");
    auto* channel = Widget<pagewidgets::ComboBox>(pf, "cboChannel");
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "cboDataRate");
    ASSERT_TRUE(pages && power && channel && rate);
    EXPECT_EQ(pages->ListCount(), 4);
    EXPECT_EQ(pages->GetString(3), "4 pages");
    EXPECT_EQ(power->ListCount(), 17);
    EXPECT_EQ(channel->ListCount(), 14);
    EXPECT_EQ(rate->ListCount(), 8);
    // The list index is one below the stored page count: index 3 reads "4 pages", and Apply writes
    // it as 4.
    EXPECT_EQ(pages->ListIndex(), 3);
    EXPECT_EQ(channel->GetStringSelection(), "Auto");
    EXPECT_EQ(power->GetStringSelection(), "14");
    EXPECT_EQ(rate->GetStringSelection(), "48Mbps");
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtSSID")->Text(), L"Quorvane");
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtGAR_0")->Text(), L"192");
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtServerPort")->Text(), L"5000");
    // The hidden fields.
    EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txtSHAR_2")->IsShown());
    // A hidden box still holds its value, which lets Apply write it back unchanged.
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtSHAR_2")->Text(), L"220");

    // Web page 1: its name and text.
    ASSERT_TRUE(ShowPage(pf, 1));
    auto* name = Widget<pagewidgets::TextBox>(pf, "txtPageName1", 1);
    // The first web page's text box has no digit in its name, while those of pages 2 to 4 end in
    // theirs, as in txtHTML_TEXT2.
    auto* text = Widget<pagewidgets::TextBox>(pf, "txtHTML_TEXT", 1);
    ASSERT_TRUE(name && text);
    EXPECT_EQ(name->Text(), L"index");
    EXPECT_EQ(text->Text(), L"<html>\n</html>");
    // This label belongs to the first web page alone; the other three are checked for its absence.
    EXPECT_NE(Widget<wxStaticText>(pf, "Label2", 1), nullptr);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblHtm", 1)->GetLabel(), ".htm");
    EXPECT_TRUE(boxes.empty());
}

// A refused entry shows the message and puts the control's stored value back, even after
// another text was accepted.
TEST_F(WlanPagesTest, ChecksRestoreTheStoredValue) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* gar = Widget<pagewidgets::TextBox>(pf, "txtGAR_1");
    auto* timeout = Widget<pagewidgets::TextBox>(pf, "txtPageTimeout");
    auto* port = Widget<pagewidgets::TextBox>(pf, "txtServerPort");
    ASSERT_TRUE(gar && timeout && port);
    struct Case {
        pagewidgets::TextBox* box;
        const wchar_t* text;
        bool refused;
        const wchar_t* restored;
    };
    const std::wstring byteMessage = L"Invalid value\nPlease enter a value between 0 and 255";
    // The order matters: 255 is accepted, yet the refused 256 after it brings back 168, the value
    // still stored in the control, and not 255. The timeout goes back to 2 in the same way after
    // 60, and the port to 5000 after 40000. Accepted rows need no restored text, hence the null.
    const Case cases[] = {
        {gar, L"255", false, nullptr},    {gar, L"256", true, L"168"},      {gar, L"7", false, nullptr},
        {gar, L"-1", true, L"168"},       {gar, L"x", true, L"168"},        {gar, L"", true, L"168"},
        {timeout, L"0", false, nullptr},  {timeout, L"60", false, nullptr}, {timeout, L"61", true, L"2"},
        {timeout, L"300", true, L"2"},    {port, L"0", false, nullptr},     {port, L"65535", false, nullptr},
        {port, L"40000", false, nullptr}, {port, L"65536", true, L"5000"},  {port, L"70000", true, L"5000"},
        {port, L"-1", true, L"5000"},
    };
    for (const Case& k : cases) {
        boxes.clear();
        k.box->SetText(k.text);
        if (k.refused) {
            // Exactly one message is required, and the test stops here if there is none, before
            // the first entry is read.
            ASSERT_EQ(boxes.size(), 1u) << k.text;
            // The 14 characters are the opening line with its line break. The range that follows
            // is compared in full only for the typed entry below.
            EXPECT_EQ(boxes[0].substr(0, 14), L"Invalid value\n");
            EXPECT_EQ(k.box->Text(), k.restored);
        } else {
            EXPECT_TRUE(boxes.empty()) << k.text;
            EXPECT_EQ(k.box->Text(), k.text);
        }
    }
    // Typed by the user too.
    gar->SetText(L"7");
    boxes.clear();
    // The box holds 7 beforehand, so waiting for 168 cannot succeed on old text. The keys pass
    // through 3 and 30, both in range, before 300 is refused, which is why a single message is
    // expected.
    ASSERT_TRUE(TypeKeys(gar, "300", "168"));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !boxes.empty(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], byteMessage);
}

TEST_F(WlanPagesTest, ModeAndDhcpShowTheirFields) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    // The box's parent is the page itself, so the cast gives access to the page's own widgets and
    // its dhcpChoice.
    auto* page = dynamic_cast<WlanPropertiesPage*>(Widget<pagewidgets::TextBox>(pf, "txtSSID")->GetParent());
    ASSERT_NE(page, nullptr);
    struct Case {
        int mode, dhcp;
        const char *on, *off;
        bool ssid, addresses, pool;
    };
    // In mode 0 the SSID and address fields stay visible and only the pool follows the DHCP
    // choice. In mode 1 the two buttons are relabelled, the SSID and pool fields are hidden, and
    // the addresses appear only for choice 1, "Static".
    const Case cases[] = {
        {0, 0, "On", "Off", true, true, true},
        {0, 1, "On", "Off", true, true, false},
        {1, 0, "Auto", "Static", false, false, false},
        {1, 1, "Auto", "Static", false, true, false},
    };
    // One page goes through the four combinations in turn, so fields hidden by one case must come
    // back, and labels must change, in a later one.
    for (const Case& k : cases) {
        Click(page->optMode[static_cast<size_t>(k.mode)]);
        Click(page->optDHCP[static_cast<size_t>(k.dhcp)]);
        SCOPED_TRACE(std::to_string(k.mode) + "/" + std::to_string(k.dhcp));
        EXPECT_EQ(page->optDHCP[0]->GetLabel(), k.on);
        EXPECT_EQ(page->optDHCP[1]->GetLabel(), k.off);
        EXPECT_EQ(page->txtSSID->IsShown(), k.ssid);
        EXPECT_EQ(page->chkSSID->IsShown(), k.ssid);
        EXPECT_EQ(page->cboChannel->IsShown(), k.ssid);
        EXPECT_EQ(page->txtGAR[0]->IsShown(), k.addresses);
        EXPECT_EQ(page->txtSIPR[3]->IsShown(), k.addresses);
        EXPECT_EQ(page->txtSIPPSR[0]->IsShown(), k.pool);
        EXPECT_EQ(page->lblSIPPER->IsShown(), k.pool);
        EXPECT_EQ(page->dhcpChoice, k.dhcp);
    }
}

TEST_F(WlanPagesTest, UartButtonsFollowTheTargetsUarts) {
    struct Case {
        int uarts;
        // Choices count from 1. A shown value of 0 means that no button is selected.
        std::int16_t stored, shown, applied;
    };
    qvtest::TempDir dir;
    // With two UARTs a stored 3 shows and applies as 1. With none, no button is selected, yet
    // Apply writes 1. With four, the stored 3 is kept.
    for (const Case& k : {Case{2, 3, 1, 1}, Case{0, 0, 0, 1}, Case{4, 3, 3, 3}}) {
        SCOPED_TRACE(k.uarts);
        const std::string qvd = (dir / ("u" + std::to_string(k.uarts) + ".qvd")).string();
        qvtest::WriteAll(qvd, "[Device]\nPortBits=8\nUARTCount=" + std::to_string(k.uarts) + "\n");
        PutInt(L"CommsOpt", 4);  // lowered by the target's count
        IQuorvaneComponentV5Ptr(control.Get()).PutQvdFilename(plat::FromUtf8(qvd));
        // The case's value goes in after the target, since a change of target can lower it and the
        // page would then never meet a choice that is out of range.
        PutInt(L"CommsOpt", k.stored);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        auto* page = dynamic_cast<WlanPropertiesPage*>(Widget<pagewidgets::TextBox>(pf, "txtSSID")->GetParent());
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(page->Option1[static_cast<size_t>(i)]->IsEnabled(), i < k.uarts) << i;
            // Button i stands for choice i + 1, so a shown value of 3 expects only the button at
            // index 2 to be selected.
            EXPECT_EQ(page->Option1[static_cast<size_t>(i)]->GetValue(), k.shown == i + 1) << i;
        }
        Click(page->optSecurity[0]);  // any edit: the page then writes everything
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Int(L"CommsOpt"), k.applied);
    }
}

// Apply after a refresh writes every value: the edited, the untouched and the hidden ones.
TEST_F(WlanPagesTest, ApplyWritesEverything) {
    PutInt(L"SHAR_5", 77);
    PutInt(L"I2C_BAUD", 99);
    PutInt(L"MAX_PAGES", 3);
    // A stored -1 shows as a ticked box and is written back as 1, so the value changes on Apply
    // though the tick does not.
    PutInt(L"BroadcastSSID", -1);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* page = dynamic_cast<WlanPropertiesPage*>(Widget<pagewidgets::TextBox>(pf, "txtSSID")->GetParent());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cmboMAX_PAGES->GetStringSelection(), "3 pages");
    EXPECT_TRUE(page->chkSSID->Value());
    // An edit of the SSID alone marks the page, so that Apply writes it.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    page->txtSSID->SetText(L"Home \"net\"");
    // By the COM convention S_OK means that the page has changes and S_FALSE that it has none.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    page->cmboMAX_PAGES->SetListIndex(3);
    // Unlike the page count, the channel is stored as the list index itself: 13 comes back as 13.
    page->cboChannel->SetListIndex(13);
    page->txtServerPort->SetText(L"40000");
    Click(page->optSecurity[1]);
    PutInt(L"SHAR_5", 1);  // the page carries what it read
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Int(L"MAX_PAGES"), 4);
    EXPECT_EQ(Int(L"Channel"), 13);
    EXPECT_EQ(vb::GetLongProperty(dispatch.Get(), L"ServerPort"), 40000);
    EXPECT_EQ(Str(L"SSID"), L"Home \"net\"");
    EXPECT_EQ(Int(L"Security"), 1);
    EXPECT_EQ(Int(L"BroadcastSSID"), 1);
    // The page read 77 when it opened, so Apply overwrites the 1 put into the control since then.
    EXPECT_EQ(Int(L"SHAR_5"), 77);
    EXPECT_EQ(Int(L"I2C_BAUD"), 99);
    EXPECT_EQ(Int(L"GAR_0"), 192);
    EXPECT_EQ(Int(L"Power"), 14);
    EXPECT_EQ(Int(L"DataRate"), 6);
    EXPECT_EQ(Int(L"Timeout"), 2);
    EXPECT_TRUE(boxes.empty());
}

// A web page tab: names cut at 12 typed characters, the text with its line breaks, both
// written on Apply whichever was edited.
TEST_F(WlanPagesTest, WebPagesWriteTheirNameAndText) {
    // At 23 characters this name is past the typing limit. It has to show in full and survive
    // Apply uncut.
    vb::PutStringProperty(dispatch.Get(), L"HTML3NAME", L"a-very-long-stored-name");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    for (size_t n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(ShowPage(pf, n));
        auto* name = Widget<pagewidgets::TextBox>(pf, "txtPageName" + std::to_string(n), n);
        auto* text = Widget<pagewidgets::TextBox>(pf, "txtHTML_TEXT" + std::to_string(n), n);
        ASSERT_TRUE(name && text);
        EXPECT_EQ(name->Text(), n == 3 ? L"a-very-long-stored-name" : L"page" + std::to_wstring(n));
        EXPECT_EQ(Widget<wxStaticText>(pf, "Label2", n), nullptr);
    }
    // The loop above left page 4 in front, and TypeKeys needs its box visible.
    ASSERT_TRUE(ShowPage(pf, 2));
    auto* name = Widget<pagewidgets::TextBox>(pf, "txtPageName2", 2);
    ASSERT_TRUE(TypeKeys(name, "abcdefghijklm", "abcdefghijkl"));
    ASSERT_TRUE(ShowPage(pf, 4));
    Widget<pagewidgets::TextBox>(pf, "txtHTML_TEXT4", 4)->SetText(L"<p>%TEMP%</p>\n<p>\"x\"</p>");
    EXPECT_EQ(pf.Page(4)->IsPageDirty(), S_OK);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Str(L"HTML2NAME"), L"abcdefghijkl");
    // Only the text of page 4 was edited, and its name must come through the same write intact.
    EXPECT_EQ(Str(L"HTML4NAME"), L"page4");
    EXPECT_EQ(Str(L"HTML_TEXT4"), L"<p>%TEMP%</p>\n<p>\"x\"</p>");
    EXPECT_EQ(Str(L"HTML3NAME"), L"a-very-long-stored-name");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// A UART choice beyond the target's UARTs shows as the first, and OK writes it so without
// another edit.
TEST_F(WlanPagesTest, OkWritesTheCorrectedUartChoice) {
    qvtest::TempDir dir;
    const std::string qvd = (dir / "two.qvd").string();
    qvtest::WriteAll(qvd, "[Device]\nPortBits=8\nUARTCount=2\n");
    IQuorvaneComponentV5Ptr(control.Get()).PutQvdFilename(plat::FromUtf8(qvd));
    // Put after the target file, so that the control really holds 3 on a target with two UARTs
    // when the frame opens.
    PutInt(L"CommsOpt", 3);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    // Showing the first UART in place of 3 already marks the page as changed. Without that mark OK
    // would have nothing to write, and the 3 would stay in the control.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    Press(&pf, wxID_OK);
    EXPECT_EQ(Int(L"CommsOpt"), 1);
}

}  // namespace

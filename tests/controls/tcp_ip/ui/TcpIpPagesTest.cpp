// The TCP_IP control's page in the property frame: its layout without a page count, and a
// stored octet beyond 255 reported once, shown and written back unchanged.
#include <wx/radiobut.h>

#include "common/TestSupport.h"
#include "controls/tcp_ip/TCP_IPTexts.h"
#include "controls/tcp_ip/ui/TcpIpPropertiesPage.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class TcpIpPagesTest : public pagetest::PageFrameFixture {
protected:
    TcpIpPagesTest() : PageFrameFixture(L"QV5_AVR_TCP_IP.so", tcp_ip::kClsidTCP_IP) {}
};

TEST_F(TcpIpPagesTest, AStoredOctetBeyondTheRange) {
    vb::PutIntegerProperty(dispatch.Get(), L"SIPR_2", 300);
    vb::PutIntegerProperty(dispatch.Get(), L"prop_iHWVersion", 0);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(pf.PageCount(), 1u);
    EXPECT_EQ(TabText(pf, 0), "Internet Properties");
    auto* page = dynamic_cast<TcpIpPropertiesPage*>(Widget<pagewidgets::TextBox>(pf, "txtGAR_0")->GetParent());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cmboMAX_PAGES, nullptr);
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cmboMAX_PAGES"), nullptr);
    EXPECT_EQ(page->lblVersion->GetLabel(), "v5.1.4");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Invalid value\nPlease enter a value between 0 and 255");
    EXPECT_EQ(page->txtSIPR[2]->Text(), L"300");
    EXPECT_EQ(page->frmUART_HW->GetLabel(), "I2C");
    EXPECT_TRUE(page->A101->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"SIPR_2"), 300);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"prop_iHWVersion"), 0);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"MAX_PAGES"), 4);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"prop_iHW_Channel"), 1);
}

}  // namespace

namespace {

// A stored channel beyond the list or a software mode other than 0 and 1 is shown corrected,
// and OK writes the correction without another edit; a page showing the stored values as they
// are is not changed by opening it.
TEST_F(TcpIpPagesTest, OkWritesTheCorrectionsOfTheRefresh) {
    struct Case {
        std::int16_t channel, software, channelWritten, softwareWritten;
        bool changed;
    };
    for (const Case& k :
         {Case{0, 0, 1, 0, true}, Case{5, 1, 1, 1, true}, Case{3, 2, 3, 1, true}, Case{2, 1, 2, 1, false}}) {
        SCOPED_TRACE(std::to_string(k.channel) + " " + std::to_string(k.software));
        vb::PutIntegerProperty(dispatch.Get(), L"prop_iHW_Channel", k.channel);
        vb::PutIntegerProperty(dispatch.Get(), L"prop_bSW", k.software);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), k.changed ? S_OK : S_FALSE);
        Press(&pf, wxID_OK);
        EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"prop_iHW_Channel"), k.channelWritten);
        EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"prop_bSW"), k.softwareWritten);
    }
}

}  // namespace

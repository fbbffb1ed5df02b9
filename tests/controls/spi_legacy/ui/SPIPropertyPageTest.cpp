// PropertyPage1 of the SPI control in the property frame: the clock list, the polarity and
// edge pair read and written back through their exclusive-or, the sample point, the software
// mode against the channel list, and the values it writes.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class SPIPageTest : public pagetest::PageFrameFixture {
protected:
    SPIPageTest() : PageFrameFixture(L"QV5_AVR_SPI_Legacy.so", spi_legacy::kClsidSPI_Legacy) {}

    static pagewidgets::ComboBox* List(const PropertyFrame& pf, const std::string& name) {
        return Widget<pagewidgets::ComboBox>(pf, name);
    }
    static bool ApplyEnabled(PropertyFrame& pf) { return pf.FindWindow(wxID_APPLY)->IsEnabled(); }
    // An edit that leaves the list as it was, so that apply writes the page.
    static void Touch(pagewidgets::ComboBox* list) {
        const int index = list->ListIndex();
        list->SetListIndex(index == 0 ? 1 : 0);
        list->SetListIndex(index);
    }
};

TEST_F(SPIPageTest, TheClockAndTheModeListsReadAndWriteTheSettings) {
    Put(L"ppSPI_clock", 5);
    Put(L"ppSPI_clock_polarity", 16);
    Put(L"ppSPI_clock_edge", 0);
    Put(L"ppSPI_sample_bit", 1);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "SPI properties");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.1");
    auto *clock = List(pf, "cbClock"), *polarity = List(pf, "cbPolarity"), *edge = List(pf, "cbEdge"),
         *sample = List(pf, "cbSample");
    ASSERT_TRUE(clock && polarity && edge && sample);
    EXPECT_EQ(clock->GetValue(), "Fosc/4");
    EXPECT_EQ(polarity->GetValue(), "idle_high");
    EXPECT_EQ(edge->GetValue(), "Data transmit on rising clock edge");
    EXPECT_EQ(sample->GetValue(), "Input sampled at end of data output time");
    EXPECT_FALSE(ApplyEnabled(pf)) << "nothing edited yet";
    Touch(sample);
    EXPECT_TRUE(ApplyEnabled(pf));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"ppSPI_clock"), 0);
    EXPECT_EQ(Long(L"ppSPI_clock_polarity"), 16);
    EXPECT_EQ(Long(L"ppSPI_clock_edge"), 0);
    EXPECT_EQ(Long(L"ppSPI_sample_bit"), 128);

    // Another clock marks the page changed; idle_high with the falling edge writes 16 and 64,
    // idle_low with the rising edge 0 and 64.
    clock->SetListIndex(2);
    EXPECT_TRUE(ApplyEnabled(pf));
    edge->SetListIndex(0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"ppSPI_clock"), 2);
    EXPECT_EQ(Long(L"ppSPI_clock_polarity"), 16);
    EXPECT_EQ(Long(L"ppSPI_clock_edge"), 64);
    polarity->SetListIndex(0);
    edge->SetListIndex(1);
    sample->SetListIndex(0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"ppSPI_clock_polarity"), 0);
    EXPECT_EQ(Long(L"ppSPI_clock_edge"), 64);
    EXPECT_EQ(Long(L"ppSPI_sample_bit"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SPIPageTest, TheSoftwareModeAndTheChannel) {
    for (LONG channel : {0, 7, 3}) {
        SCOPED_TRACE(channel);
        Put(L"prop_iHW_Channel", channel);
        Put(L"prop_bSW", channel == 3 ? 1 : 0);
        Put(L"CharMode", 0);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        auto* list = List(pf, "cboHwChannel");
        auto* software = Widget<pagewidgets::CheckBox>(pf, "chkSW");
        ASSERT_TRUE(list && software);
        EXPECT_EQ(list->GetValue(), channel == 3 ? "3" : "1");
        EXPECT_EQ(software->Value(), channel == 3);
        EXPECT_EQ(list->IsEnabled(), channel != 3);
        EXPECT_TRUE(Widget<wxRadioButton>(pf, "optBytes")->GetValue());
        Touch(List(pf, "cbClock"));
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"prop_iHW_Channel"), channel == 3 ? 3 : 1);
        EXPECT_EQ(Long(L"prop_bSW"), channel == 3 ? 1 : 0);
        EXPECT_EQ(Long(L"CharMode"), 0);
        // Ticking the box disables the channel list; clearing it enables it again.
        software->SetValue(channel != 3);
        software->Click();
        EXPECT_EQ(list->IsEnabled(), channel == 3);
    }
}

}  // namespace

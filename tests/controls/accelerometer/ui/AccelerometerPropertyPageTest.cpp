// Property, the accelerometer control's page, in the property frame: a new control's settings
// shown and written back, the bus boxes as a pair, the channel list usable only in hardware
// mode, and settings outside the lists shown as their first entries.
#include <wx/stattext.h>

#include "controls/accelerometer/AccelerometerTexts.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class AccelerometerPageTest : public pagetest::PageFrameFixture {
protected:
    AccelerometerPageTest() : PageFrameFixture(L"QV5_AVR_Accelerometer.so", accelerometer::kClsidAccelerometer) {}
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void Set(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
};

TEST_F(AccelerometerPageTest, ANewControlIsSoftwareSpiAndAppliesItsSettings) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboDataRate")->GetStringSelection(), "40Hz");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboScale")->GetStringSelection(), "+/- 2G");
    auto* spi = Widget<pagewidgets::CheckBox>(pf, "chkSPI");
    auto* i2c = Widget<pagewidgets::CheckBox>(pf, "chkI2C");
    auto* sw = Widget<pagewidgets::CheckBox>(pf, "chkSW");
    auto* channel = Widget<pagewidgets::ComboBox>(pf, "cboHwChannel");
    EXPECT_TRUE(spi->Value());
    EXPECT_FALSE(i2c->Value());
    EXPECT_TRUE(sw->Value());
    EXPECT_FALSE(channel->IsEnabled());
    EXPECT_EQ(channel->GetStringSelection(), "1");
    Widget<pagewidgets::ComboBox>(pf, "cboDataRate")->SetListIndex(1);
    Widget<pagewidgets::ComboBox>(pf, "cboDataRate")->SetListIndex(0);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"sValue1"), 0);
    EXPECT_EQ(Get(L"sValue2"), 0);
    EXPECT_EQ(Get(L"sValue3"), 1);
    EXPECT_EQ(Get(L"prop_SPI"), 1);
    EXPECT_EQ(Get(L"prop_HW"), 1);
    // The bus boxes are a pair; hardware mode enables the channel list.
    i2c->SetValue(true);
    EXPECT_FALSE(spi->Value());
    i2c->SetValue(false);
    EXPECT_TRUE(spi->Value());
    spi->SetValue(false);
    EXPECT_TRUE(i2c->Value());
    sw->SetValue(false);
    EXPECT_TRUE(channel->IsEnabled());
    channel->SetListIndex(2);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 2);
    EXPECT_EQ(Get(L"prop_HW"), 3);
    EXPECT_TRUE(boxes.empty());
}

// The page applies the mode before the bus: software SPI to hardware I2C leaves entries 2 and 5
// where they started.
TEST_F(AccelerometerPageTest, HardwareI2cAndValuesOutsideTheLists) {
    IQuorvaneComponentV5Ptr c(control.Get());
    const std::wstring two = c.PinName(2), five = c.PinName(5);
    Set(L"sValue1", 9);
    Set(L"sValue3", 0);
    Set(L"prop_SPI", 0);
    Set(L"prop_HW", 3);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboDataRate")->GetStringSelection(), "40Hz");
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkSW")->Value());
    EXPECT_TRUE(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->IsEnabled());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->GetStringSelection(), "3");
    EXPECT_TRUE(Widget<pagewidgets::CheckBox>(pf, "chkI2C")->Value());
    Widget<pagewidgets::ComboBox>(pf, "cboScale")->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"sValue1"), 0);
    EXPECT_EQ(c.PinName(2), two);
    EXPECT_EQ(c.PinName(5), five);
    EXPECT_EQ(c.PinCount(), 2);
}

}  // namespace

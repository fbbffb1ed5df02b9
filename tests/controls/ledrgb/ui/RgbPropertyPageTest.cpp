// RGBppg in the property frame, made by the RGB LED plug-in: four shapes (the control draws
// no custom one), the size bars and the preview, and Apply writing shape, polarity and size.
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class RgbPageTest : public pagetest::PageFrameFixture {
protected:
    RgbPageTest() : PageFrameFixture(L"QV5_AVR_LEDRGB.so", ledrgb::kClsidLEDRGB) {}
};

TEST_F(RgbPageTest, ThePageReadsEditsAndAppliesTheRgbLed) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), L"LED ");
    auto* shape = Widget<pagewidgets::ComboBox>(pf, "ucComboShape");
    auto* polarity = Widget<pagewidgets::ComboBox>(pf, "ucComboPolarity");
    auto* x = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeX");
    auto* y = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeY");
    ASSERT_TRUE(shape && polarity && x && y);
    EXPECT_EQ(shape->ListCount(), 4);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), L"v5.0.3");
    EXPECT_EQ(x->Value(), 24);
    EXPECT_EQ(Widget<wxWindow>(pf, "aicAlphaImage")->GetSize(), wxSize(24, 24));
    y->SetValue(32);
    EXPECT_EQ(x->Value(), 32);
    shape->SetListIndex(1);
    x->SetValue(20);
    EXPECT_EQ(y->Value(), 32);
    EXPECT_EQ(Widget<wxWindow>(pf, "aicAlphaImage")->GetSize(), wxSize(20, 32));
    polarity->SetListIndex(0);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"LEDShape"), 1);
    EXPECT_EQ(Long(L"LEDSizeX"), 20);
    EXPECT_EQ(Long(L"LEDSizeY"), 32);
    EXPECT_EQ(Long(L"LEDPolarity"), 0);
    // Square again: the width goes into the height.
    shape->SetListIndex(2);
    EXPECT_EQ(y->Value(), 20);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LEDShape"), 2);
    EXPECT_EQ(Long(L"LEDSizeY"), 20);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

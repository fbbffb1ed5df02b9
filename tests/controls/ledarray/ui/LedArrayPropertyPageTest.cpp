// ppgLEDarray in the property frame, made by the LED array plug-in: it reads the array,
// keeps circles square, and Apply writes the look, the count, the choices and typed labels.
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the page on a live array and compares widgets with properties in both directions. Values
// put before the frame is shown test the reading; those read after an apply test the writing.
class LedArrayPageTest : public pagetest::PageFrameFixture {
protected:
    LedArrayPageTest() : PageFrameFixture(L"QV5_AVR_LEDarray.so", ledarray::kClsidLEDarray) {}
};

TEST_F(LedArrayPageTest, ThePageReadsEditsAndAppliesTheArray) {
    Put(L"LEDSizeX", 30);
    Put(L"LEDSizeY", 30);
    vb::PutStringProperty(dispatch.Get(), L"Label2", L"Pump");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), L"LEDarray");
    auto* shape = Widget<pagewidgets::ComboBox>(pf, "ucComboShape");
    auto* number = Widget<pagewidgets::ComboBox>(pf, "ucComboNumber");
    auto* orient = Widget<pagewidgets::ComboBox>(pf, "ucComboOrient");
    auto* x = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeX");
    auto* y = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeY");
    auto* label3 = Widget<pagewidgets::ComboBox>(pf, "txtLabels3");
    auto* connect = Widget<pagewidgets::CheckBox>(pf, "chkShowConnect");
    // Checks the widgets once here, because the lines below use the pointers directly.
    ASSERT_TRUE(shape && number && orient && x && y && label3 && connect);
    EXPECT_EQ(x->Value(), 30);
    EXPECT_EQ(y->Value(), 30);
    // The list index equals LEDNumber, the count less one, so a new array's eight LEDs select
    // entry 7.
    EXPECT_EQ(number->ListIndex(), 7);
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "txtLabels2")->GetValue(), L"Pump");
    EXPECT_TRUE(Widget<wxWindow>(pf, "aicAlphaImage0")->IsShown());
    EXPECT_EQ(Widget<wxWindow>(pf, "aicAlphaImage0")->GetSize(), wxSize(30, 30));
    // A circle's height follows the width bar.
    x->SetValue(17);
    EXPECT_EQ(y->Value(), 17);
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtSizeY")->Text(), L"17");
    // Shape 3 ends the tie between the sides: the height goes to 25 and the width stays 17.
    shape->SetListIndex(3);
    y->SetValue(25);
    EXPECT_EQ(x->Value(), 17);
    // Entry 0 leaves a single LED, yet the label typed for LED 3 is stored below, so labels are
    // kept beyond the count.
    number->SetListIndex(0);
    orient->SetListIndex(1);
    connect->SetValue(false);
    label3->SetValue(L"Fan");  // as typed
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"LEDShape"), 3);
    EXPECT_EQ(Long(L"LEDSizeX"), 17);
    EXPECT_EQ(Long(L"LEDSizeY"), 25);
    EXPECT_EQ(Long(L"LEDNumber"), 0);
    EXPECT_EQ(Long(L"LEDOrient"), 1);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"ShowConnect"));
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"Label3"), L"Fan");
    // The label that was not edited comes through the apply unchanged.
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"Label2"), L"Pump");
    // A direction chosen after the apply is applied too.
    Widget<pagewidgets::ComboBox>(pf, "ucComboDirection")->SetListIndex(1);
    // This second apply runs while the page is still open, so its success depends on the page
    // noticing changes again after the first one.
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LEDDir"), 1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

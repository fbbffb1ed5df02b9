// ppgLED in the property frame, made by the LED plug-in: it reads the LED, its size bars keep
// circles and squares square, the custom group shows for the custom shape, dropped pictures
// become the paths, and Apply writes every value back.
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/led/LedTexts.h"
#include "controls/led/ui/LedPropertyPage.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class LedPageTest : public pagetest::PageFrameFixture {
protected:
    LedPageTest() : PageFrameFixture(L"QV5_AVR_LED.so", led::kClsidLED) {}
};

TEST_F(LedPageTest, ThePageReadsEditsAndAppliesTheLed) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{led::kClsidPpgLED});
    Put(L"LEDColour", 0);
    Put(L"LEDShape", 2);
    Put(L"LEDSizeX", 30);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 1u);
    EXPECT_EQ(TabText(pf), L"LED ");
    auto* shape = Widget<pagewidgets::ComboBox>(pf, "ucComboShape");
    auto* colour = Widget<pagewidgets::ComboBox>(pf, "ucComboColour");
    auto* polarity = Widget<pagewidgets::ComboBox>(pf, "ucComboPolarity");
    auto* x = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeX");
    auto* y = Widget<pagewidgets::ScrollBar>(pf, "scrollSizeY");
    auto* keep = Widget<pagewidgets::CheckBox>(pf, "chkKeepSize");
    ASSERT_TRUE(shape && colour && polarity && x && y && keep);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), L"v5.1.0");
    EXPECT_EQ(shape->GetString(4), L"Custom");
    EXPECT_EQ(polarity->ListIndex(), 1);  // a new LED is active high
    EXPECT_EQ(x->Value(), 30);
    EXPECT_EQ(y->Value(), 30);
    // A red square: preview picture 4 at its size.
    EXPECT_TRUE(Widget<wxWindow>(pf, "aicAlphaImage4")->IsShown());
    EXPECT_EQ(Widget<wxWindow>(pf, "aicAlphaImage4")->GetSize(), wxSize(30, 30));
    EXPECT_FALSE(Widget<wxWindow>(pf, "aicAlphaImage0")->IsShown());

    // A rectangle's sides move apart; a choice alone marks the page changed.
    shape->SetListIndex(3);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    x->SetValue(36);
    EXPECT_EQ(y->Value(), 30);
    polarity->SetListIndex(0);
    colour->SetListIndex(2);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    EXPECT_EQ(Long(L"LEDShape"), 3);
    EXPECT_EQ(Long(L"LEDSizeX"), 36);
    EXPECT_EQ(Long(L"LEDSizeY"), 30);
    EXPECT_EQ(Long(L"LEDPolarity"), 0);
    EXPECT_EQ(Long(L"LEDColour"), 2);
    // A polarity chosen after an apply is applied too.
    polarity->SetListIndex(1);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LEDPolarity"), 1);
    // Back to a circle: the height follows the width.
    shape->SetListIndex(0);
    EXPECT_EQ(y->Value(), 36);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblSizeY")->GetLabel(), L"36");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LedPageTest, TheCustomShapeTakesDroppedPictures) {
    qvtest::TempDir dir;
    const std::string on = (dir / "on.png").string(), off = (dir / "off.png").string();
    ASSERT_TRUE(plat::ImageDC(12, 12, 0x00FF00).SavePng(on));
    ASSERT_TRUE(plat::ImageDC(12, 12, 0x404040).SavePng(off));
    const std::string junk = (dir / "junk.png").string();
    qvtest::WriteAll(junk, "no picture");
    // Stored paths that do not load: told once each, and kept.
    vb::PutStringProperty(dispatch.Get(), L"CstmImgPathOff", plat::FromUtf8(junk));
    vb::PutStringProperty(dispatch.Get(), L"CstmImgPathOn", plat::FromUtf8(junk));
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(boxes, std::vector<std::wstring>(2, L"Could not load custom file"));
    boxes.clear();
    auto* page = dynamic_cast<LedPropertyPage*>(Widget<wxWindow>(pf, "ucComboShape")->GetParent());
    ASSERT_NE(page, nullptr);
    // A drop while the shape is not custom does nothing.
    page->DropFiles(1, {plat::FromUtf8(on)});
    EXPECT_EQ(page->OnPath(), plat::FromUtf8(junk));
    EXPECT_FALSE(page->aicAlphaImage1[0]->IsShown());
    page->ucComboShape->SetListIndex(4);
    EXPECT_TRUE(page->aicAlphaImage1[0]->IsShown());
    EXPECT_FALSE(page->ucComboColour->IsEnabled());
    page->DropFiles(1, {plat::FromUtf8(on), plat::FromUtf8(off)});
    page->DropFiles(0, {plat::FromUtf8(off)});
    page->DropFiles(0, {plat::FromUtf8(junk)});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Could not load that file"});
    EXPECT_EQ(page->OnPath(), plat::FromUtf8(on));
    EXPECT_EQ(page->OffPath(), plat::FromUtf8(off));
    EXPECT_TRUE(page->aicAlphaImage[8]->HasPicture());
    page->chkKeepSize->SetValue(true);
    EXPECT_FALSE(page->scrollSizeX->IsShown());
    EXPECT_EQ(page->aicAlphaImage[8]->GetSize(), wxSize(20, 20));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LEDShape"), 4);
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"CstmImgPathOn"), plat::FromUtf8(on));
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"CstmImgPathOff"), plat::FromUtf8(off));
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"CstmKeepSize"));
}

}  // namespace

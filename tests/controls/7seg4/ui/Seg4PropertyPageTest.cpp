// ppg7seg4 in the property frame, made by the quad display's plug-in: the colour list, the size
// bar with its text and the one-digit preview, read from the display, edited and applied; a
// colour chosen after an Apply is applied too.
#include <wx/button.h>
#include <wx/stattext.h>

#include "controls/7seg4/7seg4Texts.h"
#include "controls/framework/ComponentControl.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"
#include "platform/com/Persist.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Follows a setting between the control and its page: opening the frame fills the widgets from the
// control, an edit changes the size text or the preview at once, and a chosen colour reaches the
// control only with Apply. The base fixture is told which plug-in and class id to use, and both
// tests open a frame of their own on its control. Shown tells them which preview is visible and
// how large it is.
class Seg4PageTest : public pagetest::PageFrameFixture {
protected:
    Seg4PageTest() : PageFrameFixture(L"QV5_AVR_7seg4.so", sevenseg4::kClsidled7seg4) {}

    static bool ApplyEnabled(PropertyFrame& pf) { return pf.FindWindow(wxID_APPLY)->IsEnabled(); }
    // The one preview shown, and its size.
    static int Shown(PropertyFrame& pf, wxSize& size) {
        // Stays -1 when no preview is visible; size then keeps what the caller had in it.
        int shown = -1;
        // Box numbers follow the colour list, 0 red to 3 blue, so the result compares directly
        // with a list index.
        for (int c = 0; c < 4; ++c) {
            auto* box = Widget<pagekit::PictureBox>(pf, "aicAlphaImage1_" + std::to_string(c));
            EXPECT_NE(box, nullptr);
            EXPECT_TRUE(box && box->HasPicture()) << c;
            // A failed EXPECT does not leave the function, so the pointer is tested again before
            // use. ASSERT would not compile here, as the function returns a value.
            if (box && box->IsShown()) {
                EXPECT_EQ(shown, -1) << "one preview at a time";
                shown = c;
                size = box->GetSize();
            }
        }
        return shown;
    }
};

TEST_F(Seg4PageTest, ThePageReadsEditsAndAppliesColourAndSize) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{sevenseg4::kClsidPpg7seg4});
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 1u);
    EXPECT_EQ(TabText(pf), L"LED7SEG4");
    auto* colour = Widget<pagewidgets::ComboBox>(pf, "ucComboLedCol");
    auto* bar = Widget<pagewidgets::ScrollBar>(pf, "scrollSize");
    auto* text = Widget<pagewidgets::TextBox>(pf, "txtSize");
    ASSERT_TRUE(colour && bar && text);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), L"v5.0.3");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblColour")->GetLabel(), L"Color");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblSize")->GetLabel(), L"Size");
    ASSERT_EQ(colour->ListCount(), 4);
    EXPECT_EQ(colour->GetString(0), L"Red");
    EXPECT_EQ(colour->GetString(3), L"Blue");
    // A new display: red, 50, the red preview 40 x 50.
    EXPECT_EQ(colour->ListIndex(), 0);
    EXPECT_EQ(bar->Value(), 50);
    EXPECT_EQ(text->Text(), L"50");
    EXPECT_FALSE(text->IsEditable());
    wxSize size;
    EXPECT_EQ(Shown(pf, size), 0);
    // The preview is four fifths as wide as it is high: 50 * 4 / 5 = 40, and 85 gives 68 further
    // down.
    EXPECT_EQ(size, wxSize(40, 50));
    EXPECT_FALSE(ApplyEnabled(pf)) << "nothing edited yet";

    bar->SetValue(85);
    EXPECT_EQ(text->Text(), L"85");
    EXPECT_EQ(Shown(pf, size), 0);
    EXPECT_EQ(size, wxSize(68, 85));
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"LEDSize"), 85);
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(control.Get());
    SIZE extent{};
    view->GetExtent(&extent);
    // Four digits, each as wide as the preview: 4 * 68 = 272.
    EXPECT_EQ(extent.cx, 272);
    EXPECT_EQ(extent.cy, 85);
    EXPECT_FALSE(ApplyEnabled(pf));

    // A colour chosen after the Apply: the preview at once, and the page changed again.
    colour->SetListIndex(3);
    EXPECT_EQ(Shown(pf, size), 3);
    EXPECT_EQ(size, wxSize(68, 85));
    EXPECT_TRUE(ApplyEnabled(pf));
    // Still red in the control, although the preview already shows blue.
    EXPECT_EQ(Long(L"LEDColour"), 0);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"LEDColour"), 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg4PageTest, ADisplayFromADamagedBagOpensInRange) {
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    // Colour 4 is one past the last list index, 3. Only the first entry names its type; the second
    // takes it from there.
    for (auto [key, value] : {std::pair{L"LEDColour", 4}, {L"LEDSize", 500}}) {
        plat::ComBstr name(key);
        plat::ComVariant v = plat::ComVariant::Long(value);
        ASSERT_EQ(bag->Write(name.Get(), &v), S_OK);
    }
    // The cast down to the class is unchecked and relies on the control being a ComponentControl.
    // The load comes before the frame is made, because the page takes its values on opening.
    static_cast<ComponentControl*>(static_cast<IQuorvaneComponentV5*>(IQuorvaneComponentV5Ptr(control.Get()).Get()))
        ->LoadFromBag(bag.Get());
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    // The colour falls back to the first entry, not the nearest, while the size 500 comes down to
    // 85.
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "ucComboLedCol")->ListIndex(), 0);
    EXPECT_EQ(Widget<pagewidgets::ScrollBar>(pf, "scrollSize")->Value(), 85);
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtSize")->Text(), L"85");
    // Applied without any edit, after which the control itself must hold the values in range.
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"LEDColour"), 0);
    EXPECT_EQ(Long(L"LEDSize"), 85);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

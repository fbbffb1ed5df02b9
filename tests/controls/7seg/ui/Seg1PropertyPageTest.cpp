// ppg7seg1 in the property frame, made by the single display's plug-in: colour, size and
// preview as the quad display's page, and the Cathode/Anode options read from the display,
// clicked and applied.
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/7seg/7segTexts.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Opens the display's property page in a real frame, edits its widgets by name and checks what
// reaches the control. Edits stay in the page until Apply, whose button is enabled only while a
// change is waiting. The second test covers a polarity the page must hand back unchanged.
class Seg1PageTest : public pagetest::PageFrameFixture {
protected:
    Seg1PageTest() : PageFrameFixture(L"QV5_AVR_7seg.so", sevenseg::kClsidled7seg) {}

    static bool ApplyEnabled(PropertyFrame& pf) { return pf.FindWindow(wxID_APPLY)->IsEnabled(); }
    static void Click(wxRadioButton* option) {
        // Setting the value from code sends no event in wxWidgets, so the click is built by hand
        // and handled before this function returns.
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(Seg1PageTest, ThePageReadsEditsAndAppliesColourSizeAndPolarity) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{sevenseg::kClsidPpg7seg1});
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), L"LED7SEG1");
    auto* colour = Widget<pagewidgets::ComboBox>(pf, "ucComboLedCol");
    auto* bar = Widget<pagewidgets::ScrollBar>(pf, "scrollSize");
    auto* cathode = Widget<wxRadioButton>(pf, "optPolarity0");
    auto* anode = Widget<wxRadioButton>(pf, "optPolarity1");
    ASSERT_TRUE(colour && bar && cathode && anode);
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblPolarity")->GetLabel(), L"Common");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblCathode")->GetLabel(), L"Cathodes");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblAnode")->GetLabel(), L"Anodes");
    // A new display is a common anode.
    EXPECT_TRUE(anode->GetValue());
    EXPECT_FALSE(cathode->GetValue());
    EXPECT_EQ(colour->ListIndex(), 0);
    EXPECT_EQ(Widget<pagekit::PictureBox>(pf, "aicAlphaImage1_0")->GetSize(), wxSize(40, 50));
    EXPECT_FALSE(ApplyEnabled(pf)) << "nothing edited yet";

    // Two edits go out with a single Apply here; the later ones are applied one at a time.
    Click(cathode);
    bar->SetValue(85);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"CommonAnode"), 0);
    EXPECT_EQ(Long(L"LEDSize"), 85);
    EXPECT_FALSE(ApplyEnabled(pf));
    // Each later edit marks the page changed again: the colour, then the polarity.
    colour->SetListIndex(1);
    EXPECT_TRUE(ApplyEnabled(pf));
    // Each colour has its own preview box, numbered by the list index, and choosing a colour swaps
    // which one is shown.
    EXPECT_TRUE(Widget<pagekit::PictureBox>(pf, "aicAlphaImage1_1")->IsShown());
    EXPECT_FALSE(Widget<pagekit::PictureBox>(pf, "aicAlphaImage1_0")->IsShown());
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"LEDColour"), 1);
    Click(anode);
    EXPECT_TRUE(ApplyEnabled(pf));
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Long(L"CommonAnode"), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg1PageTest, APolarityIsWrittenBackAsItWasWhenNotClicked) {
    // Both 1 and -1 would select the anode option, but clicking it stores 1. Getting -1 back
    // therefore shows that an untouched option does not overwrite the stored value.
    for (LONG polarity : {0, -1}) {
        SCOPED_TRACE(polarity);
        Put(L"CommonAnode", polarity);
        // The frame is made anew in each round, after the property is set, so that the page reads
        // the new polarity.
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_EQ(Widget<wxRadioButton>(pf, "optPolarity1")->GetValue(), polarity != 0);
        EXPECT_EQ(Widget<wxRadioButton>(pf, "optPolarity0")->GetValue(), polarity == 0);
        // Applied directly, since the button is disabled while nothing has been edited.
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"CommonAnode"), polarity);
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

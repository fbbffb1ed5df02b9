// Property, the page without settings, served by the MIDI library: its texts, a click on its
// text marking it changed, and Apply writing the two values back as they were read.
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "controls/midi/MIDITexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class MIDIPageTest : public pagetest::PageFrameFixture {
protected:
    MIDIPageTest() : PageFrameFixture(L"QV5_AVR_MIDI.so", midi::kClsidMIDI) {}
};

TEST_F(MIDIPageTest, TheValuesComeBackUnchangedAndAClickMarksThePage) {
    vb::PutIntegerProperty(dispatch.Get(), L"sValue1", -5);
    vb::PutIntegerProperty(dispatch.Get(), L"sValue2", 300);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    auto* label = Widget<wxStaticText>(pf, "Label1");
    ASSERT_TRUE(version && label);
    EXPECT_EQ(version->GetLabel(), "v5.0.3");
    EXPECT_EQ(label->GetLabel(), "There are no properties for this component");
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    // The values change behind the page: Apply writes back what the page read.
    vb::PutIntegerProperty(dispatch.Get(), L"sValue1", 7);
    ASSERT_TRUE(uitest::PumpUntil([&] { return label->IsShownOnScreen(); }));
    wxUIActionSimulator sim;
    sim.MouseMove(label->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    sim.MouseClick();
    ASSERT_TRUE(uitest::PumpUntil([&] { return pf.Page(0)->IsPageDirty() == S_OK; }));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"sValue1"), -5);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"sValue2"), 300);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// Property, the one-wire control's page, in the property frame: the CRC choice shown from the
// control when the page opens, a click marking the page changed, Apply writing it back.
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/onewire/One_WireTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class OneWirePageTest : public pagetest::PageFrameFixture {
protected:
    OneWirePageTest() : PageFrameFixture(L"QV5_AVR_One_Wire.so", onewire::kClsidOne_Wire) {}
    bool UseCrc() { return vb::GetBooleanProperty(dispatch.Get(), L"UseCRC"); }
};

TEST_F(OneWirePageTest, TheCrcBoxShowsTheControlAndApplyWritesIt) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    auto* box = Widget<pagewidgets::CheckBox>(pf, "chkUseCRC");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    auto* label = Widget<wxStaticText>(pf, "lblErrorDetect");
    ASSERT_TRUE(box && version && label);
    EXPECT_EQ(box->GetLabel(), "Use CRC");
    EXPECT_EQ(version->GetLabel(), "v5.0.3");
    EXPECT_EQ(label->GetLabel(), "Error detection");
    EXPECT_FALSE(box->Value());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);

    box->SetValue(true);  // as the user's click does, it marks the page changed
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    EXPECT_FALSE(UseCrc());
    Press(&pf, wxID_APPLY);
    EXPECT_TRUE(UseCrc());
    box->SetValue(false);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_FALSE(UseCrc());

    // A control that has the CRC on shows the box ticked in a new frame.
    vb::PutBooleanProperty(dispatch.Get(), L"UseCRC", true);
    PropertyFrame again(frame.get(), L"QuorvaneV5", control.Get());
    again.Show();
    auto* ticked = Widget<pagewidgets::CheckBox>(again, "chkUseCRC");
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(ticked->Value());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

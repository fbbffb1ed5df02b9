// Property, the custom component's page, in the property frame: ten rows of placeholder,
// label and value read from the control when the page opens; an edit marks it changed and
// Apply writes all twenty strings, as they stand.
#include <wx/stattext.h>

#include "controls/custom2/Custom2Texts.h"
#include "controls/framework/ui/PageWidgets.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Get and Set reach the control by property name, past the page, so a test can tell what the
// control holds from what the boxes show. Properties count from 1 and the page's widgets from 0:
// row 9 is txtLabel9 and txtValue9 on the page, sLabel10 and sValue10 on the control.
class Custom2PageTest : public pagetest::PageFrameFixture {
protected:
    Custom2PageTest() : PageFrameFixture(L"QV5_AVR_Custom2.so", custom2::kClsidCustom2) {}
    std::wstring Get(const std::wstring& name) { return vb::GetStringProperty(dispatch.Get(), name.c_str()); }
    void Set(const std::wstring& name, const std::wstring& v) {
        vb::PutStringProperty(dispatch.Get(), name.c_str(), v);
    }
    static std::string N(int n) { return std::to_string(n); }
};

TEST_F(Custom2PageTest, TheRowsShowANewComponentAndApplyWritesAllTwenty) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "Properties");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetLabel(), "v5.0.3");
    for (int n = 0; n < 10; ++n) {
        auto* id = Widget<wxStaticText>(pf, "Label1_" + N(n));
        auto* label = Widget<pagewidgets::TextBox>(pf, "txtLabel" + N(n));
        auto* value = Widget<pagewidgets::TextBox>(pf, "txtValue" + N(n));
        // Stops the test at a missing widget, before the lines below dereference it.
        ASSERT_TRUE(id && label && value) << n;
        // The placeholder letter follows the row: n = 0 gives "%a", n = 9 gives "%j".
        EXPECT_EQ(id->GetLabel(), wxString("%") + wxString(static_cast<char>('a' + n)));
        EXPECT_EQ(label->Text(), n == 0 ? L"l1" : L"") << n;
        EXPECT_EQ(value->Text(), n == 0 ? L"my value" : L"") << n;
    }
    // Filling the boxes on opening must not count as an edit.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);

    // Values changed behind the page are written over: every box is written at Apply.
    Set(L"sLabel5", L"changed");
    Widget<pagewidgets::TextBox>(pf, "txtValue0")->SetText(L"%b");
    // One edited box is enough to mark the page; the other edits come after this check.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    Widget<pagewidgets::TextBox>(pf, "txtLabel9")->SetText(L"");
    Widget<pagewidgets::TextBox>(pf, "txtValue9")->SetText(L"j value");
    Press(&pf, wxID_APPLY);
    // The placeholder text is stored literally, not replaced by the second value.
    EXPECT_EQ(Get(L"sValue1"), L"%b");
    EXPECT_EQ(Get(L"sLabel1"), L"l1");
    // Row 4's box was still empty from the opening, so Apply puts that over "changed".
    EXPECT_EQ(Get(L"sLabel5"), L"");
    EXPECT_EQ(Get(L"sValue10"), L"j value");
    EXPECT_EQ(Get(L"sLabel10"), L"");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Custom2PageTest, ThePageShowsTheControlsStrings) {
    // Twenty different strings, set before the page opens, so that a swapped row or column would
    // show.
    for (int n = 1; n <= 10; ++n) {
        Set(L"sLabel" + std::to_wstring(n), L"L" + std::to_wstring(n));
        Set(L"sValue" + std::to_wstring(n), L"V" + std::to_wstring(n));
    }
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtLabel" + N(n))->Text(), L"L" + std::to_wstring(n + 1));
        EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtValue" + N(n))->Text(), L"V" + std::to_wstring(n + 1));
    }
}

}  // namespace

// Property, the LIN master's page, in the property frame: the control's rate shown as one of
// the three fixed options or the custom rate, a custom rate outside 1000 to 20000 told and
// brought to the nearer bound, and Apply writing the rate.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/ui/PageWidgets.h"
#include "controls/linmaster/LinMasterTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

const std::wstring kRange = L" Please enter BaudRate\r\n Data range between 1000 and 20000";

class LinMasterPageTest : public pagetest::PageFrameFixture {
protected:
    LinMasterPageTest() : PageFrameFixture(L"QV5_AVR_LinMaster.so", linmaster::kClsidLinMaster) {}

    static wxRadioButton* Option(const PropertyFrame& pf, int i) {
        return Widget<wxRadioButton>(pf, "BaudRate" + std::to_string(i));
    }
    // The option clicked as the user clicks it.
    static void Click(wxRadioButton* option) {
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(LinMasterPageTest, TheFixedRatesAndTheCustomRate) {
    const struct {
        LONG rate;
        int option;
    } shown[] = {{2400, 0}, {9600, 1}, {19200, 2}, {4800, 3}};
    for (const auto& k : shown) {
        Put(L"BaudRate", k.rate);
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        EXPECT_EQ(TabText(pf), "Properties");
        auto* box = Widget<pagewidgets::TextBox>(pf, "txt_CustomSet");
        ASSERT_TRUE(box && Option(pf, 3));
        EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
        EXPECT_EQ(Option(pf, 0)->GetLabel(), "Slow: 2400 bps");
        EXPECT_EQ(Option(pf, 3)->GetLabel(), "Custom Setting");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Option(pf, i)->GetValue(), i == k.option) << k.rate << " " << i;
        EXPECT_EQ(box->IsEnabled(), k.option == 3);
        EXPECT_EQ(box->Text(), k.option == 3 ? std::to_wstring(k.rate) : L"");
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    }

    // Custom texts: out of range told and brought to the bound, the rest rounded to the rate.
    const struct {
        const char* typed;
        LONG applied;
        bool told;
    } custom[] = {{"999", 1000, true},     {"25000", 20000, true}, {"abc", 1000, true},
                  {"9600.5", 9600, false}, {"1000", 1000, false},  {"20000", 20000, false}};
    for (const auto& k : custom) {
        Put(L"BaudRate", 2400);
        boxes.clear();
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        auto* box = Widget<pagewidgets::TextBox>(pf, "txt_CustomSet");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->IsEnabled());
        Click(Option(pf, 3));
        EXPECT_TRUE(box->IsEnabled());
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
        ASSERT_TRUE(Type(box, k.typed)) << k.typed;
        EXPECT_EQ(pf.ApplyPages(), !k.told) << k.typed;
        EXPECT_EQ(Long(L"BaudRate"), k.applied) << k.typed;
        if (k.told) {
            EXPECT_EQ(boxes, std::vector<std::wstring>{kRange}) << k.typed;
            EXPECT_EQ(box->Text(), std::to_wstring(k.applied));
            // Still changed: applied again, the corrected rate goes without a message.
            EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
            EXPECT_TRUE(pf.ApplyPages());
            EXPECT_EQ(boxes.size(), 1u);
        } else {
            EXPECT_TRUE(boxes.empty()) << k.typed;
        }
    }

    // A fixed option chosen after a custom rate: 19200, shown next time as option 2.
    {
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        Click(Option(pf, 2));
        EXPECT_FALSE(Widget<pagewidgets::TextBox>(pf, "txt_CustomSet")->IsEnabled());
        ASSERT_TRUE(pf.ApplyPages());
        EXPECT_EQ(Long(L"BaudRate"), 19200);
    }
    PropertyFrame again(frame.get(), L"QuorvaneV5", control.Get());
    again.Show();
    EXPECT_TRUE(Option(again, 2)->GetValue());
}

}  // namespace

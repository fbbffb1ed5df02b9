// PropertyPage1, the EEPROM control's page, in the property frame: the control's settings
// shown when it opens (marked changed at once by the boxes it ticks), the size list enabled by
// the manual box, and Apply writing the six properties, the grid following them.
#include <wx/stattext.h>

#include "controls/eeprom/EepromTexts.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/ui/PageWidgets.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class EEPROMPageTest : public pagetest::PageFrameFixture {
protected:
    EEPROMPageTest() : PageFrameFixture(L"QV5_AVR_EEPROM.so", eeprom::kClsidEEPROM) {}

    LONG Get(const wchar_t* name) { return vb::GetLongProperty(dispatch.Get(), name); }
    void Put(const wchar_t* name, LONG value) { vb::PutLongProperty(dispatch.Get(), name, value); }

    // The texts the control's grid draws, in drawing order: captions, then address and value
    // of each row.
    std::vector<std::wstring> Grid() {
        plat::ComPtr<IQuorvaneViewV5> view;
        view.QueryFrom(control.Get());
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(view->Draw(&dc, 0, 0), S_OK);
        std::vector<std::wstring> texts;
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") texts.push_back(call.text);
        return texts;
    }
    void ScrollToTheEnd() {
        plat::ComPtr<IQuorvaneViewV5> view;
        view.QueryFrom(control.Get());
        // The scroll bar's track just above its lower arrow: a page further each click.
        for (int i = 0; i < 600; ++i) view->OnMouse(QV_WM_LBUTTONDOWN, 152, 128, QV_MK_LBUTTON);
    }
};

TEST_F(EEPROMPageTest, TheDefaultsOpenWith64AndThePageChanged) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "EEPROM Properties");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    auto* size = Widget<pagewidgets::ComboBox>(pf, "cmboSize");
    auto* view = Widget<pagewidgets::CheckBox>(pf, "chkView");
    auto* manual = Widget<pagewidgets::CheckBox>(pf, "chkManual");
    auto* show = Widget<pagewidgets::CheckBox>(pf, "chkShowSim");
    auto* kind = Widget<pagewidgets::ComboBox>(pf, "cmboType");
    auto* ktEe = Widget<pagewidgets::ComboBox>(pf, "cmboKt_ee");
    ASSERT_TRUE(version && size && view && manual && show && kind && ktEe);
    EXPECT_EQ(version->GetLabel(), "v5.1.4");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblviewHex")->GetLabel(), "View Hexadecimal");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblmanualSelect")->GetLabel(), "Manually select EEPROM settings");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblkt_ee_size")->GetLabel(), "EEPROM size:");
    EXPECT_EQ(show->GetLabel(), "Show Simulation");
    EXPECT_EQ(size->ListCount(), 10);
    EXPECT_EQ(size->GetString(static_cast<unsigned>(size->ListIndex())), "64");
    EXPECT_FALSE(size->IsEnabled());
    EXPECT_FALSE(view->Value());
    EXPECT_FALSE(manual->Value());
    EXPECT_TRUE(show->Value());
    EXPECT_FALSE(kind->IsShown());
    EXPECT_FALSE(ktEe->IsShown());
    EXPECT_FALSE(Widget<wxStaticText>(pf, "lblkt_ee")->IsShown());
    EXPECT_EQ(kind->ListIndex(), 1);
    EXPECT_EQ(ktEe->ListIndex(), 1);
    // Ticking "Show Simulation" while it read the control marked the page changed.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);

    // The manual box enables the lists; 4096 applied lets the grid scroll to 4088.
    manual->SetValue(true);
    EXPECT_TRUE(size->IsEnabled());
    size->SetListIndex(9);
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Get(L"manualSelect"), -1);
    EXPECT_EQ(Get(L"kt_ee_size"), 4096);
    ScrollToTheEnd();
    std::vector<std::wstring> grid = Grid();
    ASSERT_GE(grid.size(), 18u);
    EXPECT_EQ(grid[2], L"4088");
    EXPECT_EQ(grid[16], L"4095");
    // Applying without touching the hidden lists wrote them back as they were.
    EXPECT_EQ(Get(L"kt_ee_type"), 1);
    EXPECT_EQ(Get(L"kt_ee"), -1);

    // After the Apply, another size alone marks the page changed again; "0" shows "--".
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    size->SetListIndex(0);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    view->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"kt_ee_size"), 0);
    EXPECT_EQ(Get(L"viewHex"), -1);
    grid = Grid();
    ASSERT_GE(grid.size(), 18u);
    EXPECT_EQ(grid[2], L"--");
    EXPECT_EQ(grid[17], L"--");
    EXPECT_TRUE(boxes.empty());
}

// A size none of the list's opens as "0" and is written as 0; a control with the flags clear
// and ShowSim off opens unchanged; the hidden lists show kt_ee and kt_ee_type.
TEST_F(EEPROMPageTest, ASizeNotInTheListOpensAs0) {
    Put(L"kt_ee_size", 100);
    Put(L"kt_ee_type", 3);
    Put(L"kt_ee", 0);
    vb::PutBooleanProperty(dispatch.Get(), L"ShowSim", false);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* size = Widget<pagewidgets::ComboBox>(pf, "cmboSize");
    auto* kind = Widget<pagewidgets::ComboBox>(pf, "cmboType");
    auto* ktEe = Widget<pagewidgets::ComboBox>(pf, "cmboKt_ee");
    auto* show = Widget<pagewidgets::CheckBox>(pf, "chkShowSim");
    ASSERT_TRUE(size && kind && ktEe && show);
    EXPECT_EQ(size->ListIndex(), 0);
    EXPECT_EQ(kind->ListIndex(), 3);
    EXPECT_EQ(ktEe->ListIndex(), 0);
    EXPECT_FALSE(show->Value());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    show->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"kt_ee_size"), 0);
    EXPECT_EQ(Get(L"kt_ee_type"), 3);
    EXPECT_EQ(Get(L"kt_ee"), 0);
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"ShowSim"));
    // The manual box is still clear: the size comes from the device file (none: 256).
    std::vector<std::wstring> grid = Grid();
    ASSERT_GE(grid.size(), 20u);
    EXPECT_EQ(grid[19], L"EEPROM size = 256 bytes");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

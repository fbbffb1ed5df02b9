// The analogue-input control's property page in the property frame, under the virtual
// display: reading the control by name (with the ranges of the page's widgets), every
// edit applied by name, numeric boxes corrected, dropped pictures, and the page widgets
// running their handlers only on real changes.
#include <gtest/gtest.h>

#include <wx/button.h>

#include "common/TestSupport.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/AdcPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "ui/UiTestSupport.h"

namespace {

// {6AF35A21-ED97-44F7-8910-A1F601059C72}
constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};

// Each test gets a fresh control, made through COM from its own library, with its message box
// texts collected in `boxes`. A test builds its PropertyFrame as a local, so the page is gone
// before TearDown lets go of the control the page works on.
class PropertyFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come first, because CoCreateInstance below finds the library only by
        // its class id.
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
        // The profile and language the host writes before it creates a control.
        {
            // The inner block ends the key's life before the control is created.
            plat::RegKey info;
            ASSERT_EQ(info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info"), ERROR_SUCCESS);
            info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
            info.SetStringValue(L"CurrentLanguage", L"engb");
        }
        ASSERT_EQ(CoCreateInstance(kClsidADC, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.OutVoid()), S_OK);
        dispatch.QueryFrom(control.Get());
        // The sink answers 1 to every message, so no test waits on a box. It captures this
        // fixture, so the earlier sink is kept and has to be put back before the fixture dies.
        m_before = SetControlMessageSink([this](const std::wstring& text, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    // The order matters: the sink that points into this fixture goes first, then both references
    // to the control, and only then are unused libraries freed, since a library with a live object
    // has to stay loaded.
    void TearDown() override {
        SetControlMessageSink(m_before);
        dispatch.Reset();
        control.Reset();
        CoFreeUnusedLibraries();
    }
    std::int16_t Integer(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }

    plat::ComPtr<IUnknown> control;
    plat::ComPtr<IDispatch> dispatch;
    std::vector<std::wstring> boxes;
    uitest::TestFrame frame{wxSize(200, 100)};

private:
    ControlMessageSink m_before;
};

TEST_F(PropertyFrameTest, ReadsTheControlWithinThePagesRanges) {
    // Set before the page exists, so that the page meets them while reading. Three are out of
    // range and are brought to its limits: 150 to 100, 20 to list index 15, 1200 to 500. The 55 is
    // in range and passes unchanged.
    Put(L"ADCSizeX", 150);
    Put(L"ConvSpeed", 20);
    Put(L"VRefVolts", 1200);
    Put(L"AcqTime", 55);
    vb::PutBooleanProperty(dispatch.Get(), L"ShowVal", true);
    vb::PutStringProperty(dispatch.Get(), L"ADCLabel", L"Gain");
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 1u);
    auto* page = dynamic_cast<AdcPropertyPage*>(pf.Page(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), L"ADC");
    EXPECT_EQ(page->lblVersion->GetLabel(), L"v5.0.0");
    EXPECT_EQ(page->lblAcqTime->GetLabel(), L"Acquisition time");
    EXPECT_EQ(page->hscPotSize->Value(), 100);
    EXPECT_EQ(page->lblSizeXval->GetLabel(), L"100");
    EXPECT_EQ(page->vscPotSize->Value(), 100);  // a knob's height follows its width
    EXPECT_EQ(page->ucComboConvSpeed->ListIndex(), 15);
    EXPECT_EQ(page->ucComboConvSpeed->GetStringSelection(), L"8MHz");
    EXPECT_EQ(page->txtVRefVolts->Text(), L"500");
    EXPECT_EQ(page->txtAcqTime->Text(), L"55");
    EXPECT_TRUE(page->chkShowVal->Value());
    EXPECT_EQ(page->txtLabel->GetValue(), L"Gain");
    EXPECT_EQ(page->ucComboType->GetStringSelection(), L"Knob");
    EXPECT_EQ(page->ucComboStyle->GetString(1), L"Style 2");
    EXPECT_EQ(page->ucComboStyle->GetString(2), L"Custom");
    EXPECT_FALSE(page->vscPotSize->IsShown());
    // Bringing values into range while reading does not count as an edit, although the widgets now
    // differ from the control.
    EXPECT_FALSE(page->IsChanged());

    // Applying a knob writes the height equal to the width, and the clamped width.
    page->chkShowVal->SetValue(false);
    EXPECT_TRUE(page->IsChanged());
    // One tick box was edited, yet applying writes the other fields too, so the control's 150, 20
    // and 1200 are replaced by the values the page shows.
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Integer(L"ADCSizeX"), 100);
    EXPECT_EQ(Integer(L"ADCSizeY"), 100);
    EXPECT_EQ(Integer(L"SlideSizeX"), 20);
    EXPECT_EQ(Integer(L"ConvSpeed"), 15);
    EXPECT_EQ(Integer(L"VRefVolts"), 500);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"ShowVal"));
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"ShowLabel"));
    EXPECT_FALSE(page->IsChanged());
    // Out-of-range properties are corrected silently.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PropertyFrameTest, AChangeOfTypeAloneIsApplied) {
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    auto* page = dynamic_cast<AdcPropertyPage*>(pf.Page(0));
    ASSERT_NE(page, nullptr);
    wxButton* apply = dynamic_cast<wxButton*>(pf.FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    // Checked before the edit, as otherwise the enabled button further down would prove nothing.
    EXPECT_FALSE(apply->IsEnabled());
    // Index 1 has a height and thumb sizes of its own, so their bars appear; for a knob the height
    // bar is hidden.
    page->ucComboType->SetListIndex(1);
    EXPECT_TRUE(page->IsChanged());
    EXPECT_TRUE(apply->IsEnabled());
    EXPECT_TRUE(page->vscPotSize->IsShown());
    EXPECT_TRUE(page->hscSlideSize->IsShown());
    // The frame's Apply button, as the user presses it.
    wxCommandEvent click(wxEVT_BUTTON, wxID_APPLY);
    // An event built by hand has no source, so the button is set as one. ProcessEvent runs the
    // handler before it returns, which is why the property can be read straight after.
    click.SetEventObject(apply);
    apply->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(Integer(L"ADCType"), 1);
    EXPECT_FALSE(apply->IsEnabled());
    // A style alone, and a name alone, are applied too.
    page->ucComboStyle->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    // A single choice of style is written to two properties.
    EXPECT_EQ(Integer(L"ControlColour"), 1);
    EXPECT_EQ(Integer(L"ScaleColour"), 1);
    page->txtLabel->SetValue(L"Level");  // as typed
    EXPECT_TRUE(page->IsChanged());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"ADCLabel"), L"Level");
}

TEST_F(PropertyFrameTest, SliderSizesKeepTheirRatioWhenFixed) {
    // The sizes give the ratios the page has to keep: 20 / 40 = 0.5 across and 30 / 100 = 0.3
    // down. They are set before the page is built, so it reads them as its starting point.
    Put(L"ADCType", 1);
    Put(L"ADCSizeX", 40);
    Put(L"ADCSizeY", 100);
    Put(L"SlideSizeX", 20);
    Put(L"SlideSizeY", 30);
    vb::PutBooleanProperty(dispatch.Get(), L"FixedRatio", true);
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    auto* page = dynamic_cast<AdcPropertyPage*>(pf.Page(0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->chkFixRatio->Value());
    EXPECT_FALSE(page->hscSlideSize->IsShown());  // thumb sizes follow the scale
    page->hscPotSize->SetValue(60);  // ratio 0.5: 30
    page->vscPotSize->SetValue(150);  // ratio 0.3: 45
    EXPECT_EQ(page->hscSlideSize->Value(), 30);
    EXPECT_EQ(page->vscSlideSize->Value(), 45);
    page->vscPotSize->SetValue(25);  // 7.5 rounds to 8, then the widget's minimum 20
    EXPECT_EQ(page->vscSlideSize->Value(), 20);
    const AdcPropertyPage::PreviewLayout p = page->Preview();
    EXPECT_EQ(p.foreground, 8);
    EXPECT_EQ(p.background, 12);
    // The scale fills 60 by 25 from the origin and the 30 by 20 thumb is centred on it: (60 - 30)
    // / 2 = 15 and (25 - 20) / 2 = 2.5, cut to 2.
    EXPECT_EQ(p.backgroundRect, wxRect(0, 0, 60, 25));
    EXPECT_EQ(p.foregroundRect, wxRect(15, 2, 30, 20));
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Integer(L"ADCSizeX"), 60);
    EXPECT_EQ(Integer(L"ADCSizeY"), 25);
    EXPECT_EQ(Integer(L"SlideSizeX"), 30);
    // The control receives the widget's limited 20, not the 8 the ratio gave.
    EXPECT_EQ(Integer(L"SlideSizeY"), 20);
}

TEST_F(PropertyFrameTest, NumericBoxesAreCorrected) {
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    auto* page = dynamic_cast<AdcPropertyPage*>(pf.Page(0));
    ASSERT_NE(page, nullptr);
    // The rows share two boxes and run in order, so each starts from the text the row before left.
    // A fraction is cut, not rounded (12.7 gives 12), while an empty, negative or too large entry
    // is replaced by the box's fallback, 40 or 500.
    const struct {
        pagewidgets::TextBox* box;
        const wchar_t *typed, *left;
    } rows[] = {
        {page->txtAcqTime, L"12.7", L"12"},    {page->txtAcqTime, L"1001", L"40"},
        {page->txtAcqTime, L"-3", L"40"},      {page->txtVRefVolts, L"1200", L"500"},
        {page->txtVRefVolts, L"330", L"330"}, {page->txtVRefVolts, L"", L"500"},
    };
    for (const auto& r : rows) {
        r.box->SetValue(r.typed);  // as typed: wx sends its text event
        // Called directly, so the correction does not depend on the virtual display moving the
        // focus.
        r.box->LostFocus();
        EXPECT_EQ(r.box->Text(), r.left) << plat::ToUtf8(r.typed);
    }
    EXPECT_TRUE(boxes.empty());
    // Text that is no number is handled at once, without LostFocus: one box appears and the text
    // goes back to 40. Resetting it brings no second box.
    page->txtAcqTime->SetValue(L"4x");
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Numeric value: <0 to 1000>"});
    EXPECT_EQ(page->txtAcqTime->Text(), L"40");
    // Neither box loses the focus before the apply, so typed values have to reach the control
    // without that step.
    page->txtVRefVolts->SetValue(L"330");
    page->txtAcqTime->SetValue(L"12");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Integer(L"AcqTime"), 12);
    EXPECT_EQ(Integer(L"VRefVolts"), 330);
}

TEST_F(PropertyFrameTest, DroppedPicturesBecomeTheCustomPaths) {
    qvtest::TempDir dir;
    // Both files will exist, so the refusal of the second comes from its content or type and not
    // from a missing file.
    const std::wstring good = plat::FromPath(dir / "knob.png"), bad = plat::FromPath(dir / "knob.txt");
    {
        wxImage image(8, 8);
        ASSERT_TRUE(image.SaveFile(good, wxBITMAP_TYPE_PNG));
        qvtest::WriteAll(dir / "knob.txt", std::string("no picture"));
    }
    // Set before the page opens, because the missing picture is reported while the page is being
    // opened. The custom paths left empty add no message.
    vb::PutStringProperty(dispatch.Get(), L"PathImgScaleS", plat::FromPath(dir / "gone.png"));
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Custom Slider scale image file load error"});
    auto* page = dynamic_cast<AdcPropertyPage*>(pf.Page(0));
    ASSERT_NE(page, nullptr);
    page->ucComboStyle->SetListIndex(2);
    EXPECT_TRUE(page->dropPictures[0]->IsShown());
    EXPECT_FALSE(page->dropPictures[2]->IsShown());
    // The drop number is not the path index: a drop on 3 fills path 0, later applied as
    // PathImgCtrlR. A refused file leaves the path empty.
    page->DropFile(3, bad);
    EXPECT_EQ(boxes.back(), L"Could not load that file");
    EXPECT_EQ(page->CustomPath(0), L"");
    page->DropFile(3, good);
    EXPECT_EQ(page->CustomPath(0), good);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"PathImgCtrlR"), good);
    EXPECT_EQ(Integer(L"ControlColour"), 2);
    IQuorvaneComponentV5* c = nullptr;
    // QueryInterface adds a reference, which the Release at the end gives back; the returned
    // string belongs to the caller and is freed here.
    ASSERT_EQ(control->QueryInterface(IQuorvaneComponentV5::kIid, reinterpret_cast<void**>(&c)), S_OK);
    BSTR first = nullptr;
    c->get_ReadCustomImages(0, &first);
    EXPECT_EQ(plat::FromBstr(first), L"0;" + good);
    SysFreeString(first);
    c->Release();
}

TEST_F(PropertyFrameTest, TheModalFrameAppliesOnOk) {
    // The first function blocks until the dialog closes, so the second one does the user's part
    // while it is open.
    const int result = uitest::WithModal(
        [&] { return ShowPropertyFrame(frame.get(), L"ADC", control.Get()); },
        [&] {
            auto* pf = dynamic_cast<PropertyFrame*>(uitest::OpenModalDialog());
            if (!pf) return false;
            auto* page = dynamic_cast<AdcPropertyPage*>(pf->Page(0));
            page->ucComboVrefOpt->SetListIndex(1);
            wxButton* ok = dynamic_cast<wxButton*>(pf->FindWindow(wxID_OK));
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(ok);
            // This one event has to apply the edit and also end the modal loop, or the call above
            // would not return.
            ok->GetEventHandler()->ProcessEvent(click);
            return true;
        });
    EXPECT_EQ(result, wxID_OK);
    // The page is gone by now, so the control's own property shows that OK applied the edit
    // without Apply being pressed.
    EXPECT_EQ(Integer(L"VRefOpt"), 1);
}

// The widgets are made with new and not deleted here, as a wx parent window destroys its children.
TEST(PageWidgetsTest, HandlersRunOnlyWhenTheValueReallyChanges) {
    uitest::TestFrame frame;
    int changes = 0, clicks = 0, picks = 0, texts = 0;
    auto* bar = new pagewidgets::ScrollBar(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(100, 16), wxSB_HORIZONTAL, 20, 100);
    auto* box = new pagewidgets::CheckBox(frame.get(), wxID_ANY, wxPoint(0, 20));
    auto* combo = new pagewidgets::ComboBox(frame.get(), wxID_ANY, wxPoint(0, 40), wxSize(100, 30), false);
    auto* text = new pagewidgets::TextBox(frame.get(), wxID_ANY, wxPoint(0, 80), wxSize(100, 30));
    // The handlers are in place before the items are added, so the counts also show that filling
    // the list is not a pick.
    bar->Change = [&] { ++changes; };
    box->Click = [&] { ++clicks; };
    combo->Click = [&] { ++picks; };
    text->Change = [&] { ++texts; };
    combo->AddItem(L"a");
    combo->AddItem(L"b");
    bar->SetValue(20);  // its minimum already
    bar->SetValue(50);
    bar->SetValue(50);
    box->SetValue(false);
    box->SetValue(true);
    box->SetValue(true);
    combo->SetListIndex(1);
    combo->SetListIndex(1);
    text->SetText(L"x");
    text->SetText(L"x");
    text->SetValue(L"y");  // typing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(picks, 1);
    // One for the first "x" and one for the typed "y"; the repeated "x" adds nothing.
    EXPECT_EQ(texts, 2);
    // The thumb counts from the bar's minimum: 50 - 20 = 30.
    EXPECT_EQ(bar->GetThumbPosition(), 30);
    // The range ends at 100 and the list has indexes 0 and 1, so both calls are one past the end.
    // The bar still holds 50 afterwards.
    EXPECT_THROW(bar->SetValue(101), plat::ComError);
    EXPECT_THROW(combo->SetListIndex(2), plat::ComError);
    EXPECT_EQ(bar->Value(), 50);
    // The edit field's text as a window's text (cut to the buffer).
    auto* edit = new pagewidgets::ComboBox(frame.get(), wxID_ANY, wxPoint(0, 120), wxSize(100, 30), true);
    edit->SetValue(L"Gain");
    EXPECT_EQ(edit->GetWindowTextLength(), 4);
    // The count includes the terminator, so 3 leaves room for two characters, while the length
    // above leaves it out.
    EXPECT_EQ(edit->GetWindowText(3), L"Ga");
}

}  // namespace

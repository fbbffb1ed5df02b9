// The analogue-input control's property page under the virtual display: reading the control
// by name (with the ranges of the page's widgets), every edit applied by name, numeric boxes
// corrected, dropped pictures; and the page in the property frame, made by the plug-in's own
// class factory for its page class id and driven through the property-page interface, its
// numeric boxes typed into with the keyboard and left.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include "common/TestSupport.h"
#include "controls/adc/AdcTexts.h"
#include "controls/adc/ui/AdcPropertyPage.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"
#include "ui/UiTestSupport.h"

namespace {

using adc::kClsidADC;
using adc::kClsidPpgADC;

// Checks the property page against a live control created from the registered library. Some cases
// build the page directly and call it; others go through the property frame, find widgets by name
// and press the frame's buttons. Either way the page reads the control when opened and writes back
// only on Apply or OK, so the cases set properties, open, edit, apply and then read the properties
// again. Messages are collected in boxes by a sink that lives as long as the test.
class AdcPropertyPageTest : public ::testing::Test {
protected:
    // Order matters: the library must be registered before CoCreateInstance can find the class,
    // and the language has to be in the registry before the control exists.
    void SetUp() override {
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
        // The profile and language the host writes before it creates a control.
        {
            plat::RegKey info;
            ASSERT_EQ(info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info"), ERROR_SUCCESS);
            info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
            info.SetStringValue(L"CurrentLanguage", L"engb");
        }
        ASSERT_EQ(CoCreateInstance(kClsidADC, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.OutVoid()), S_OK);
        dispatch.QueryFrom(control.Get());
        m_before = SetControlMessageSink([this](const std::wstring& text, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    // Restores the earlier sink first, because the one in place refers to this object. The
    // interface pointers are dropped before CoFreeUnusedLibraries, which can unload a library only
    // when nothing in it is in use.
    void TearDown() override {
        SetControlMessageSink(m_before);
        dispatch.Reset();
        control.Reset();
        CoFreeUnusedLibraries();
    }
    // The page made here, reading the control.
    AdcPropertyPage* OpenPage() {
        // No delete is needed: wx destroys child windows together with their parent, here the test
        // frame.
        auto* page = new AdcPropertyPage(frame.get());
        page->SetObject(dispatch.Get());
        return page;
    }
    std::int16_t Integer(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }
    // Writes straight to the control, past the page's limits, which is how the tests give the page
    // values outside its ranges.
    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }

    plat::ComPtr<IUnknown> control;
    plat::ComPtr<IDispatch> dispatch;
    std::vector<std::wstring> boxes;
    uitest::TestFrame frame{wxSize(200, 100)};

private:
    ControlMessageSink m_before;
};

// The control holds numbers the page's widgets cannot show, and the page brings them into range on
// reading: size 150 to 100, speed 20 to index 15, voltage 1200 to 500. The control keeps its own
// values until Apply.
TEST_F(AdcPropertyPageTest, ReadsTheControlWithinThePagesRanges) {
    Put(L"ADCSizeX", 150);
    Put(L"ConvSpeed", 20);
    Put(L"VRefVolts", 1200);
    Put(L"AcqTime", 55);
    vb::PutBooleanProperty(dispatch.Get(), L"ShowVal", true);
    vb::PutStringProperty(dispatch.Get(), L"ADCLabel", L"Gain");
    AdcPropertyPage* page = OpenPage();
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
    // Clamping while reading does not count as an edit, so a page that was only opened does not
    // ask to be applied.
    EXPECT_FALSE(page->IsChanged());

    // Applying a knob writes the height equal to the width, and the clamped width.
    page->chkShowVal->SetValue(false);
    EXPECT_TRUE(page->IsChanged());
    ASSERT_NO_THROW(page->Apply());
    EXPECT_EQ(Integer(L"ADCSizeX"), 100);
    EXPECT_EQ(Integer(L"ADCSizeY"), 100);
    EXPECT_EQ(Integer(L"SlideSizeX"), 20);
    EXPECT_EQ(Integer(L"ConvSpeed"), 15);
    EXPECT_EQ(Integer(L"VRefVolts"), 500);
    EXPECT_FALSE(vb::GetBooleanProperty(dispatch.Get(), L"ShowVal"));
    // The test never set ShowLabel. The page turns it on when it applies a label, whereas writing
    // ADCLabel by name alone leaves it off.
    EXPECT_TRUE(vb::GetBooleanProperty(dispatch.Get(), L"ShowLabel"));
    EXPECT_FALSE(page->IsChanged());
    EXPECT_TRUE(boxes.empty());
}

// The ratios come from the sizes at opening: 20 / 40 = 0.5 across and 30 / 100 = 0.3 down. They
// must be set on the control before OpenPage.
TEST_F(AdcPropertyPageTest, SliderSizesKeepTheirRatioWhenFixed) {
    Put(L"ADCType", 1);
    Put(L"ADCSizeX", 40);
    Put(L"ADCSizeY", 100);
    Put(L"SlideSizeX", 20);
    Put(L"SlideSizeY", 30);
    vb::PutBooleanProperty(dispatch.Get(), L"FixedRatio", true);
    AdcPropertyPage* page = OpenPage();
    EXPECT_TRUE(page->chkFixRatio->Value());
    EXPECT_FALSE(page->hscSlideSize->IsShown());  // thumb sizes follow the scale
    page->hscPotSize->SetValue(60);               // ratio 0.5: 30
    page->vscPotSize->SetValue(150);              // ratio 0.3: 45
    EXPECT_EQ(page->hscSlideSize->Value(), 30);
    EXPECT_EQ(page->vscSlideSize->Value(), 45);
    page->vscPotSize->SetValue(25);  // 7.5 rounds to 8, then the widget's minimum 20
    EXPECT_EQ(page->vscSlideSize->Value(), 20);
    const AdcPropertyPage::PreviewLayout p = page->Preview();
    EXPECT_EQ(p.foreground, 8);
    EXPECT_EQ(p.background, 12);
    // The scale fills its own size from the origin and the thumb is centred on it: (60 - 30) / 2 =
    // 15 across, and (25 - 20) / 2 = 2.5, cut to 2, down.
    EXPECT_EQ(p.backgroundRect, wxRect(0, 0, 60, 25));
    EXPECT_EQ(p.foregroundRect, wxRect(15, 2, 30, 20));
    ASSERT_NO_THROW(page->Apply());
    EXPECT_EQ(Integer(L"ADCSizeX"), 60);
    EXPECT_EQ(Integer(L"ADCSizeY"), 25);
    EXPECT_EQ(Integer(L"SlideSizeX"), 30);
    EXPECT_EQ(Integer(L"SlideSizeY"), 20);
}

// Correction comes in two stages. Leaving a box brings its number into range without a message,
// while a text that is no number is answered at once as it is typed.
TEST_F(AdcPropertyPageTest, NumericBoxesAreCorrected) {
    AdcPropertyPage* page = OpenPage();
    const struct {
        pagewidgets::TextBox* box;
        const wchar_t *typed, *left;
    } rows[] = {
        {page->txtAcqTime, L"12.7", L"12"},    {page->txtAcqTime, L"1001", L"40"},   {page->txtAcqTime, L"-3", L"40"},
        {page->txtVRefVolts, L"1200", L"500"}, {page->txtVRefVolts, L"330", L"330"}, {page->txtVRefVolts, L"", L"500"},
    };
    for (const auto& r : rows) {
        r.box->SetValue(r.typed);  // as typed: wx sends its text event
        r.box->LostFocus();
        EXPECT_EQ(r.box->Text(), r.left) << plat::ToUtf8(r.typed);
    }
    EXPECT_TRUE(boxes.empty());
    // No LostFocus follows here: the text event alone brings the message and puts 40 back.
    page->txtAcqTime->SetValue(L"4x");
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Numeric value: <0 to 1000>"});
    EXPECT_EQ(page->txtAcqTime->Text(), L"40");
    page->txtVRefVolts->SetValue(L"330");
    page->txtAcqTime->SetValue(L"12");
    ASSERT_NO_THROW(page->Apply());
    EXPECT_EQ(Integer(L"AcqTime"), 12);
    EXPECT_EQ(Integer(L"VRefVolts"), 330);
}

// Covers a stored path whose file is missing, a file that is no picture and a good one, then
// follows the good path to the control's property and its list of custom images.
TEST_F(AdcPropertyPageTest, DroppedPicturesBecomeTheCustomPaths) {
    qvtest::TempDir dir;
    const std::wstring good = plat::FromPath(dir / "knob.png"), bad = plat::FromPath(dir / "knob.txt");
    {
        wxImage image(8, 8);
        ASSERT_TRUE(image.SaveFile(good, wxBITMAP_TYPE_PNG));
        qvtest::WriteAll(dir / "knob.txt", std::string("no picture"));
    }
    vb::PutStringProperty(dispatch.Get(), L"PathImgScaleS", plat::FromPath(dir / "gone.png"));
    AdcPropertyPage* page = OpenPage();
    // The missing file is reported while the page opens, not when a custom style is chosen.
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Custom Slider scale image file load error"});
    page->ucComboStyle->SetListIndex(2);
    EXPECT_TRUE(page->dropPictures[0]->IsShown());
    EXPECT_FALSE(page->dropPictures[2]->IsShown());
    // The first argument is not the image slot: dropping on 3 with a knob selected sets custom
    // path 0. A refused file leaves that path as it was.
    page->DropFile(3, bad);
    EXPECT_EQ(boxes.back(), L"Could not load that file");
    EXPECT_EQ(page->CustomPath(0), L"");
    page->DropFile(3, good);
    EXPECT_EQ(page->CustomPath(0), good);
    ASSERT_NO_THROW(page->Apply());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"PathImgCtrlR"), good);
    EXPECT_EQ(Integer(L"ControlColour"), 2);
    IQuorvaneComponentV5* c = nullptr;
    // QueryInterface adds a reference and get_ReadCustomImages hands over a BSTR; the test owns
    // both and gives them back at the end.
    ASSERT_EQ(control->QueryInterface(IQuorvaneComponentV5::kIid, reinterpret_cast<void**>(&c)), S_OK);
    BSTR first = nullptr;
    c->get_ReadCustomImages(0, &first);
    // The list entry begins with the slot number, so 0; confirms that PathImgCtrlR is slot 0.
    EXPECT_EQ(plat::FromBstr(first), L"0;" + good);
    SysFreeString(first);
    c->Release();
}

// The frame knows no page class: it finds the page's widgets by their names.
using AdcPropertyFrameTest = AdcPropertyPageTest;

// Gives null both when no window has that name and when it is of another class, so callers check
// the result before use. The search covers page 0 only.
template <typename T>
T* Widget(const PropertyFrame& pf, const char* name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, pf.PageHolder(0)));
}

// Sends the click event straight to the button's handler, so no pointer or focus is needed. A
// failed ASSERT returns from this function only, and the calling test goes on.
void Press(wxWindow* owner, int id) {
    auto* button = dynamic_cast<wxButton*>(owner->FindWindow(id));
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Checks the path from the control to its page: the control names the page's class id, the
// registry leads from that id to the same library, and the frame shows the page made from it.
TEST_F(AdcPropertyFrameTest, ThePageComesFromThePluginsClassFactory) {
    EXPECT_EQ(plat::GetPropertyPageIds(control.Get()), std::vector<CLSID>{kClsidPpgADC});
    // The page class is the plug-in's own: its class key names the control's library.
    plat::RegKey server;
    ASSERT_EQ(server.Open(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(kClsidPpgADC) + L"\\InprocServer32"),
              ERROR_SUCCESS);
    std::wstring path;
    ASSERT_EQ(server.QueryStringValue(L"", path), ERROR_SUCCESS);
    EXPECT_EQ(path, plat::ProgramPath(L"QV5_AVR_ADC.so"));

    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    ASSERT_EQ(pf.PageCount(), 1u);
    auto* notebook = dynamic_cast<wxNotebook*>(pf.PageHolder(0)->GetParent());
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->GetPageText(0), L"ADC");
    auto* version = Widget<wxStaticText>(pf, "lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetLabel(), L"v5.0.0");
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
}

// Edits one thing at a time and applies it, to show that each kind of edit by itself marks the
// page dirty and enables the Apply button.
TEST_F(AdcPropertyFrameTest, AChangeOfTypeAloneIsApplied) {
    PropertyFrame pf(frame.get(), L"ADC", control.Get());
    pf.Show();
    auto* type = Widget<pagewidgets::ComboBox>(pf, "ucComboType");
    auto* style = Widget<pagewidgets::ComboBox>(pf, "ucComboStyle");
    auto* label = Widget<pagewidgets::ComboBox>(pf, "txtLabel");
    ASSERT_TRUE(type && style && label);
    wxButton* apply = dynamic_cast<wxButton*>(pf.FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->IsEnabled());
    type->SetListIndex(1);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    EXPECT_TRUE(apply->IsEnabled());
    EXPECT_TRUE(Widget<wxWindow>(pf, "vscPotSize")->IsShown());
    EXPECT_TRUE(Widget<wxWindow>(pf, "hscSlideSize")->IsShown());
    // The frame's Apply button, as the user presses it.
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(Integer(L"ADCType"), 1);
    EXPECT_FALSE(apply->IsEnabled());
    // A style alone, and a name alone, are applied too.
    style->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    // One style choice is written to two properties, for the moving part and for the scale.
    EXPECT_EQ(Integer(L"ControlColour"), 1);
    EXPECT_EQ(Integer(L"ScaleColour"), 1);
    label->SetValue(L"Level");  // as typed
    EXPECT_TRUE(apply->IsEnabled());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetStringProperty(dispatch.Get(), L"ADCLabel"), L"Level");
}

// ShowPropertyFrame does not return until the dialog closes, so the edit has to run from the
// second function while the dialog is open. No Apply is pressed: OK alone must write the value and
// end the dialog.
TEST_F(AdcPropertyFrameTest, TheModalFrameAppliesOnOk) {
    const int result = uitest::WithModal([&] { return ShowPropertyFrame(frame.get(), L"ADC", control.Get()); },
                                         [&] {
                                             auto* pf = dynamic_cast<PropertyFrame*>(uitest::OpenModalDialog());
                                             if (!pf) return false;
                                             Widget<pagewidgets::ComboBox>(*pf, "ucComboVrefOpt")->SetListIndex(1);
                                             Press(pf, wxID_OK);
                                             return true;
                                         });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Integer(L"VRefOpt"), 1);
}

// The frame's page as a user works it: a number typed into a box is corrected when the box
// is left with Tab, and what stays is applied.
class AdcPageFrameTest : public pagetest::PageFrameFixture {
protected:
    AdcPageFrameTest() : PageFrameFixture(L"QV5_AVR_ADC.so", kClsidADC) {}
};

// Uses real typing and a real change of focus where the earlier case called LostFocus itself. The
// frame has to be shown and the page brought forward first, or the boxes could not take the
// keyboard.
TEST_F(AdcPageFrameTest, ANumberTypedIntoABoxIsCorrectedWhenTheBoxIsLeft) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    ASSERT_EQ(pf.PageCount(), 1u);
    ASSERT_TRUE(ShowPage(pf, 0));
    // This lookup takes the page index as a third argument, unlike the two-argument template
    // above.
    auto* acquisition = Widget<pagewidgets::TextBox>(pf, "txtAcqTime", 0);
    auto* reference = Widget<pagewidgets::TextBox>(pf, "txtVRefVolts", 0);
    ASSERT_TRUE(acquisition && reference);
    ASSERT_TRUE(Type(acquisition, "1001"));
    // 1001 is out of range but made of digits, so it stands while the box has the focus:
    // correcting earlier would get in the way of someone still typing.
    EXPECT_EQ(acquisition->Text(), L"1001") << "corrected only when left";
    ASSERT_TRUE(Leave(acquisition));
    EXPECT_EQ(acquisition->Text(), L"40");
    ASSERT_TRUE(TypeAndLeave(acquisition, "12"));
    EXPECT_EQ(acquisition->Text(), L"12");
    ASSERT_TRUE(TypeAndLeave(reference, "1200"));
    EXPECT_EQ(reference->Text(), L"500");
    ASSERT_TRUE(TypeAndLeave(reference, "330"));
    // Only the last corrected numbers are applied, 12 and 330; the 40 and the 500 in between never
    // reach the control.
    Press(&pf, wxID_APPLY);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"AcqTime"), 12);
    EXPECT_EQ(vb::GetIntegerProperty(dispatch.Get(), L"VRefVolts"), 330);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

/*
 * Runs the control's property page, keeping its fields, its preview and the selected object in
 * step. The constructor creates the windows, fills in the texts and attaches the edit handlers;
 * SelectionChanged then loads the object's properties into the fields, and ApplyChanges writes
 * them back. The size, type and style edits mark the page changed and go through UpdatePreview,
 * which decides what is visible and asks for a repaint. Custom pictures live in three arrays that
 * share one slot number: the paths to be stored, the images for the preview and the images for the
 * drop boxes.
 */
#include "controls/adc/ui/AdcPropertyPage.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/log.h>

#include <algorithm>
#include <cwctype>

#include "controls/adc/AdcTexts.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// The language object and PictureFile both start from this path, so renaming the library moves the
// picture folder as well.
std::wstring LibraryPath() {
    return plat::ProgramPath(L"QV5_AVR_ADC.so");
}

// Twips to pixels.
int Px(int twips) {
    // The window positions in the constructor are written in twips, 15 to the pixel: the page's
    // 11205 by 5520 becomes 747 by 368.
    return twips / 15;
}
wxPoint At(int left, int top) {
    return wxPoint(Px(left), Px(top));
}
wxSize Size(int width, int height) {
    return wxSize(Px(width), Px(height));
}

// The drop picture slots, in slot order: pictures 3, 7, 11, 15, and the preview picture each
// feeds (2, 6, 10, 14).
constexpr int kDropPicture[4] = {3, 7, 11, 15};

// Gives -1 for a picture that has no drop box, which DropFile takes as nothing to do.
int SlotOfDrop(int picture) {
    for (int s = 0; s < 4; ++s)
        if (kDropPicture[s] == picture) return s;
    return -1;
}

// A stored size may lie outside the bar's range: 250 on a bar that ends at 100 becomes 100, and
// that is the value ApplyChanges later writes.
int Clamp(int value, const pagewidgets::ScrollBar* bar) {
    return std::clamp(value, bar->Min(), bar->Max());
}

// Remembers which picture its box stands for, so that one class serves the four boxes. The page
// isn't owned: the target belongs to a child window of that page and goes with it.
class DropTarget final : public wxFileDropTarget {
public:
    DropTarget(AdcPropertyPage* page, int picture) : m_page(page), m_picture(picture) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        if (files.empty()) return false;
        m_page->DropFile(m_picture, files[0].ToStdWstring());
        // The drop counts as taken even when the file can't be loaded, as DropFile tells the user
        // itself.
        return true;
    }

private:
    AdcPropertyPage* m_page;
    int m_picture;
};

}  // namespace

AdcPropertyPage::AdcPropertyPage(wxWindow* parent)
    : ControlPropertyPage(parent, Size(11205, 5520)), m_language(LibraryPath(), adc::StringTable) {
    // wxWidgets can't read a PNG file until a handler is registered; the test keeps a second page
    // from adding another. The handler then belongs to wxImage.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // The page is the parent of the windows made here and destroys them, so these raw pointers are
    // never deleted by hand.
    auto label = [this](int left, int top, const std::wstring& text = L"") {
        return new wxStaticText(this, wxID_ANY, text, At(left, top));
    };
    lblVersion = label(120, 120,
                       L"v" + std::to_wstring(adc::kVersionMajor) + L"." + std::to_wstring(adc::kVersionMinor) + L"." +
                           std::to_wstring(adc::kVersionRevision));
    lblAcqTime = label(120, 600);
    txtAcqTime = new pagewidgets::TextBox(this, wxID_ANY, At(2040, 600), Size(975, 285 + 120));
    lblAcqTimeUnits = label(3120, 600);
    lblConvSpeed = label(120, 1080);
    ucComboConvSpeed = new pagewidgets::ComboBox(this, wxID_ANY, At(2760, 1080), Size(2055, 330 + 90), false);
    lblVRefOpt = label(120, 1560);
    ucComboVrefOpt = new pagewidgets::ComboBox(this, wxID_ANY, At(2760, 1560), Size(2055, 330 + 90), false);
    lblVRefVolts = label(120, 2040);
    txtVRefVolts = new pagewidgets::TextBox(this, wxID_ANY, At(2880, 2040), Size(855, 285 + 120));
    lblVRefUnits = label(3840, 2040, L" x 10mV");
    lblType = label(120, 3360);
    ucComboType = new pagewidgets::ComboBox(this, wxID_ANY, At(2520, 3360), Size(2175, 330 + 90), false);
    lblStyle = label(120, 3840);
    ucComboStyle = new pagewidgets::ComboBox(this, wxID_ANY, At(2520, 3840), Size(2175, 330 + 90), false);
    txtLabel = new pagewidgets::ComboBox(this, wxID_ANY, At(600, 4320), Size(2175, 330 + 90), true);
    lblLabel = label(2880, 4440);
    chkShowVal = new pagewidgets::CheckBox(this, wxID_ANY, At(2520, 4800));
    lblShowVal = label(2880, 4800);
    hscPotSize = new pagewidgets::ScrollBar(this, wxID_ANY, At(5400, 480), Size(3255, 255), wxSB_HORIZONTAL, 20, 100);
    lblSizeX = label(5280, 120);
    lblSizeXval = label(7800, 120);
    vscPotSize = new pagewidgets::ScrollBar(this, wxID_ANY, At(5040, 720), Size(255, 3375), wxSB_VERTICAL, 20, 200);
    lblSizeY = label(2640, 2520);
    lblSizeYval = label(4320, 2880);
    hscSlideSize =
        new pagewidgets::ScrollBar(this, wxID_ANY, At(5400, 4080), Size(3255, 255), wxSB_HORIZONTAL, 20, 200);
    lblSlideSizeX = label(5400, 4440);
    lblSlideSizeXval = label(7800, 4440);
    vscSlideSize = new pagewidgets::ScrollBar(this, wxID_ANY, At(8760, 720), Size(255, 3375), wxSB_VERTICAL, 20, 200);
    lblSlideSizeY = label(9120, 1920);
    lblSlideSizeYval = label(9360, 2280);
    chkFixRatio = new pagewidgets::CheckBox(this, wxID_ANY, At(4920, 4920));
    lblFixRatio = label(5280, 4920);
    lblControlR = label(9600, 120);
    lblScaleR = label(9600, 2760);
    lblControlS = label(9240, 120);
    lblScaleS = label(9120, 2760);
    // The preview, anchored where the page's invisible shape stands.
    preview = new wxWindow(this, wxID_ANY, At(5640, 960), wxSize(200, 205));
    preview->Bind(wxEVT_PAINT, &AdcPropertyPage::PaintPreview, this);
    for (int s = 0; s < 4; ++s) {
        // Slots 0 and 2 share the upper place and slots 1 and 3 the lower one. That works because
        // UpdatePreview shows either the knob's pair or the slider's pair, not both.
        const int top = s == 0 || s == 2 ? 480 : 3120;
        wxWindow* drop = new wxWindow(this, wxID_ANY, At(9600, top), wxSize(64, 64), wxBORDER_SIMPLE);
        // The window takes ownership of its drop target.
        drop->SetDropTarget(new DropTarget(this, kDropPicture[s]));
        // The window and slot are captured by value, since both variables end with this pass of
        // the loop.
        drop->Bind(wxEVT_PAINT, [this, drop, s](wxPaintEvent&) { PaintDrop(drop, s); });
        drop->Hide();
        dropPictures[static_cast<size_t>(s)] = drop;
    }
    pagekit::NameWindows({
        {txtAcqTime, "txtAcqTime"},
        {txtVRefVolts, "txtVRefVolts"},
        {ucComboConvSpeed, "ucComboConvSpeed"},
        {ucComboVrefOpt, "ucComboVrefOpt"},
        {ucComboType, "ucComboType"},
        {ucComboStyle, "ucComboStyle"},
        {txtLabel, "txtLabel"},
        {chkShowVal, "chkShowVal"},
        {chkFixRatio, "chkFixRatio"},
        {hscPotSize, "hscPotSize"},
        {vscPotSize, "vscPotSize"},
        {hscSlideSize, "hscSlideSize"},
        {vscSlideSize, "vscSlideSize"},
        {lblVersion, "lblVersion"},
        {preview, "preview"},
    });

    // Language, caption and the labels' texts.
    m_language.LoadResources(L"QV5_AVR_ADC");
    std::wstring code = m_language.GetLang();
    for (wchar_t& c : code) c = static_cast<wchar_t>(std::towupper(c));
    m_language.SetLanguageId(code);
    const LanguageFont font = m_language.GetFont();
    m_caption = m_language.GetInternalResource(5, true);
    if (m_caption.empty()) m_caption = L"ADC";
    lblType->SetLabel(LabelText(136, L"Type"));
    lblStyle->SetLabel(LabelText(122, L"Style"));
    lblAcqTime->SetLabel(LabelText(2, L"Acquisition time"));
    lblAcqTimeUnits->SetLabel(LabelText(84, L"program cycles"));
    lblConvSpeed->SetLabel(LabelText(32, L"Conversion Speed"));
    lblVRefOpt->SetLabel(LabelText(139, L"Vref Option"));
    lblVRefVolts->SetLabel(LabelText(140, L"Vref Voltage"));
    lblSizeX->SetLabel(LabelText(15, L"Background"));
    lblSizeY->SetLabel(lblSizeX->GetLabel());
    lblScaleR->SetLabel(lblSizeX->GetLabel());
    lblScaleS->SetLabel(lblSizeX->GetLabel());
    lblSlideSizeX->SetLabel(LabelText(44, L"Foreground"));
    lblSlideSizeY->SetLabel(lblSlideSizeX->GetLabel());
    lblControlR->SetLabel(lblSlideSizeX->GetLabel());
    lblControlS->SetLabel(lblSlideSizeX->GetLabel());
    lblFixRatio->SetLabel(LabelText(43, L"Fix forground:background ratio"));
    lblShowVal->SetLabel(LabelText(114, L"Show value"));
    lblLabel->SetLabel(LabelText(51, L"Label"));
    // The size comes as text: Val turns "8.25" into 8.25 and CInt rounds it to 8, while a text
    // without a number gives 0, which the clamp lifts to 6.
    wxFont labelFont(
        wxFontInfo(std::clamp(vb::CInt(vb::Val(font.size)), std::int16_t{6}, std::int16_t{24})).FaceName(font.name));
    txtLabel->SetFont(labelFont);

    const std::wstring style = m_language.GetInternalResource(122, false);
    // The order of the entries matters: ApplyChanges stores the index as ControlColour, Preview
    // adds it to the picture number, and UpdatePreview takes index 2 for the custom style.
    ucComboStyle->AddItem(style + L" 1");
    ucComboStyle->AddItem(style + L" 2");
    ucComboStyle->AddItem(m_language.GetInternalResource(34, false));
    // Here too the index is the stored value: 0 for the knob and 1 for the slider.
    ucComboType->AddItem(m_language.GetInternalResource(50, false));
    ucComboType->AddItem(m_language.GetInternalResource(118, false));
    ucComboVrefOpt->AddItem(L"VDD");
    ucComboVrefOpt->AddItem(L"VREF+");

    // Edits. Every edit marks the page changed, so that the frame applies it.
    hscPotSize->Change = [this] {
        if (ucComboType->ListIndex() == 0) {
            vscPotSize->SetValue(Clamp(hscPotSize->Value(), vscPotSize));
        } else if (chkFixRatio->Value()) {
            hscSlideSize->SetValue(
                Clamp(static_cast<int>(vb::RoundHalfEven(hscPotSize->Value() * static_cast<double>(m_widthRatio))),
                      hscSlideSize));
        }
        lblSizeXval->SetLabel(std::to_wstring(hscPotSize->Value()));
        SetChanged();
        UpdatePreview();
    };
    // The height's counterpart; for a knob nothing follows, as the height is itself derived from
    // the width.
    vscPotSize->Change = [this] {
        if (ucComboType->ListIndex() != 0 && chkFixRatio->Value())
            vscSlideSize->SetValue(
                Clamp(static_cast<int>(vb::RoundHalfEven(vscPotSize->Value() * static_cast<double>(m_heightRatio))),
                      vscSlideSize));
        lblSizeYval->SetLabel(std::to_wstring(vscPotSize->Value()));
        SetChanged();
        UpdatePreview();
    };
    hscSlideSize->Change = [this] {
        lblSlideSizeXval->SetLabel(std::to_wstring(hscSlideSize->Value()));
        SetChanged();
        UpdatePreview();
    };
    vscSlideSize->Change = [this] {
        lblSlideSizeYval->SetLabel(std::to_wstring(vscSlideSize->Value()));
        SetChanged();
        UpdatePreview();
    };
    chkFixRatio->Click = [this] {
        SetChanged();
        // The ratios are taken from the present sizes, so ticking the box leaves the thumb as it
        // is until the background changes.
        if (chkFixRatio->Value()) ComputeRatios();
        UpdatePreview();
    };
    // The preview draws no value text, so nothing has to be repainted.
    chkShowVal->Click = [this] { SetChanged(); };
    ucComboType->Click = [this] {
        if (ucComboType->ListIndex() != 0) {
            lblSlideSizeXval->SetLabel(std::to_wstring(hscSlideSize->Value()));
            lblSlideSizeYval->SetLabel(std::to_wstring(vscSlideSize->Value()));
        }
        Edited();
        UpdatePreview();
    };
    ucComboStyle->Click = [this] {
        Edited();
        UpdatePreview();
    };
    ucComboConvSpeed->Click = [this] { Edited(); };
    ucComboVrefOpt->Click = [this] { Edited(); };
    // ApplyChanges stores m_label and not the box's text, so the member has to follow each edit.
    // Skip lets other handlers see the event too.
    txtLabel->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        m_label = m_language.GetComboText(txtLabel);
        Edited();
        e.Skip();
    });
    // The texts put back while typing are the same defaults that NumericLeaving uses below, so
    // each pair should be changed together.
    txtAcqTime->Change = [this] { NumericTyping(txtAcqTime, L"40"); };
    txtVRefVolts->Change = [this] { NumericTyping(txtVRefVolts, L"500"); };
    txtAcqTime->LostFocus = [this] { NumericLeaving(txtAcqTime, 40); };
    txtVRefVolts->LostFocus = [this] { NumericLeaving(txtVRefVolts, 500); };
    // These three properties are tied to their fields by name here, which is why neither
    // SelectionChanged nor ApplyChanges reads or writes them.
    Bind(ucComboVrefOpt, L"VRefOpt");
    Bind(chkShowVal, L"ShowVal");
    Bind(chkFixRatio, L"FixedRatio");
    UpdatePreview();
}

// A resource that comes back empty is replaced by the given text, so that no label stays blank.
std::wstring AdcPropertyPage::LabelText(int offset, const wchar_t* fallback) const {
    const std::wstring text = m_language.GetInternalResource(static_cast<SHORT>(offset), true);
    return text.empty() ? fallback : text;
}

// Runs during typing and so tests just whether the text is a number; the range has to wait for
// NumericLeaving, as a value may be half typed. An empty box is let through because it is the
// usual step before a new number.
void AdcPropertyPage::NumericTyping(pagewidgets::TextBox* box, const wchar_t* reset) {
    // While Reading() holds, a new text is neither checked nor marked as an edit.
    if (Reading()) return;
    SetChanged();
    const std::wstring text = box->Text();
    if (!text.empty() && !vb::IsNumeric(text)) {
        ControlMessageBox(L"Numeric value: <0 to 1000>");
        // The reset text is numeric, so if setting it runs this handler again, no second message
        // appears.
        box->SetText(reset);
    }
}

// Settles the final value: "12.7" is cut to 12, while an empty box, "-1" or "1001" gives the
// fallback. The box is rewritten in each case, so "007" turns into "7".
void AdcPropertyPage::NumericLeaving(pagewidgets::TextBox* box, int fallback) {
    const std::wstring text = box->Text();
    int value = fallback;
    if (vb::IsNumeric(text)) {
        const double v = vb::Int(vb::Val(text));
        if (v >= 0 && v <= 1000) value = static_cast<int>(v);
    }
    box->SetText(std::to_wstring(value));
}

// The order counts: the type comes first because it decides which sizes are read, and the ratios
// come after the bars they are computed from.
void AdcPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    ucComboType->SetListIndex(std::clamp<int>(vb::GetIntegerProperty(c, L"ADCType"), 0, 1));
    ucComboStyle->SetListIndex(std::clamp<int>(vb::GetIntegerProperty(c, L"ControlColour"), 0, 2));
    // The list is filled again on each call, so without Clear the choices would pile up.
    ucComboConvSpeed->Clear();
    for (const wchar_t* speed : adc::kConvSpeeds) ucComboConvSpeed->AddItem(speed);
    hscPotSize->SetValue(Clamp(vb::GetIntegerProperty(c, L"ADCSizeX"), hscPotSize));
    lblSizeXval->SetLabel(std::to_wstring(hscPotSize->Value()));
    if (ucComboType->ListIndex() != 0) {
        vscPotSize->SetValue(Clamp(vb::GetIntegerProperty(c, L"ADCSizeY"), vscPotSize));
        vscSlideSize->SetValue(Clamp(vb::GetIntegerProperty(c, L"SlideSizeY"), vscSlideSize));
        hscSlideSize->SetValue(Clamp(vb::GetIntegerProperty(c, L"SlideSizeX"), hscSlideSize));
        lblSizeYval->SetLabel(std::to_wstring(vscPotSize->Value()));
        lblSlideSizeYval->SetLabel(std::to_wstring(vscSlideSize->Value()));
        lblSlideSizeXval->SetLabel(std::to_wstring(hscSlideSize->Value()));
    } else {
        vscPotSize->SetValue(Clamp(hscPotSize->Value(), vscPotSize));
    }
    m_acqTimeRead = std::to_wstring(vb::GetIntegerProperty(c, L"AcqTime"));
    txtAcqTime->SetText(m_acqTimeRead);
    const int speed = vb::GetIntegerProperty(c, L"ConvSpeed");
    // A speed outside the list is shown as its last entry: 16 selects index 15, 8MHz.
    ucComboConvSpeed->SetListIndex(
        speed >= 0 && speed < ucComboConvSpeed->ListCount() ? speed : ucComboConvSpeed->ListCount() - 1);
    int volts = vb::GetIntegerProperty(c, L"VRefVolts");
    if (volts < 0 || volts > 1000) volts = 500;
    txtVRefVolts->SetText(std::to_wstring(volts));
    m_label = vb::GetStringProperty(c, L"ADCLabel");
    txtLabel->Clear();
    txtLabel->AddItem(m_label);
    txtLabel->SetListIndex(0);
    // ChangeValue sets the text without sending wxEVT_TEXT, so loading the label doesn't pass for
    // an edit.
    txtLabel->ChangeValue(m_label);
    if (chkFixRatio->Value()) ComputeRatios();
    // Names and messages follow the slot order of kDropPicture: the knob's control and scale, then
    // the slider's. ApplyChanges relies on the same order for m_paths.
    const wchar_t* names[4] = {L"PathImgCtrlR", L"PathImgScaleR", L"PathImgCtrlS", L"PathImgScaleS"};
    const wchar_t* errors[4] = {
        L"Custom Rotary control image file load error", L"Custom Rotary scale image file load error",
        L"Custom Slider control image file load error", L"Custom Slider scale image file load error"};
    for (int s = 0; s < 4; ++s) {
        const std::wstring path = vb::GetStringProperty(c, names[s]);
        // The path is kept even if its file fails to load, so applying other edits doesn't erase
        // it. Both images are emptied first, or the previous object's pictures would remain.
        m_paths[static_cast<size_t>(s)] = path;
        m_custom[static_cast<size_t>(s)] = wxImage();
        m_drops[static_cast<size_t>(s)] = wxImage();
        if (!path.empty() && !LoadCustom(s, path, true)) ControlMessageBox(errors[s], MB_ICONINFORMATION);
    }
    UpdatePreview();
}

// Thumb size over background size: 20 over 50 gives 0.4. The divisors are bar values, and those
// bars are made with a range that starts at 20, which keeps them from being zero.
void AdcPropertyPage::ComputeRatios() {
    m_widthRatio = static_cast<float>(hscSlideSize->Value()) / static_cast<float>(hscPotSize->Value());
    m_heightRatio = static_cast<float>(vscSlideSize->Value()) / static_cast<float>(vscPotSize->Value());
}

void AdcPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    const std::int16_t style = static_cast<std::int16_t>(ucComboStyle->ListIndex());
    vb::PutIntegerProperty(c, L"ADCType", static_cast<std::int16_t>(ucComboType->ListIndex()));
    vb::PutIntegerProperty(c, L"ControlColour", style);
    // The page offers one style for both pictures, so the scale gets the same number as the
    // control.
    vb::PutIntegerProperty(c, L"ScaleColour", style);
    vb::PutIntegerProperty(c, L"ADCSizeX", static_cast<std::int16_t>(hscPotSize->Value()));
    vb::PutIntegerProperty(c, L"ADCSizeY", static_cast<std::int16_t>(vscPotSize->Value()));
    vb::PutIntegerProperty(c, L"SlideSizeX", static_cast<std::int16_t>(hscSlideSize->Value()));
    vb::PutIntegerProperty(c, L"SlideSizeY", static_cast<std::int16_t>(vscSlideSize->Value()));
    vb::PutIntegerProperty(c, L"AcqTime", vb::CInt(vb::Val(txtAcqTime->Text())));
    vb::PutIntegerProperty(c, L"ConvSpeed", static_cast<std::int16_t>(ucComboConvSpeed->ListIndex()));
    const double volts = vb::Val(txtVRefVolts->Text());
    // The range is tested before CInt narrows the number to 16 bits; anything outside 0 to 1000
    // becomes 500, as it does on loading.
    vb::PutIntegerProperty(c, L"VRefVolts", volts < 0 || volts > 1000 ? std::int16_t{500} : vb::CInt(volts));
    // There is no field for this choice: the label is shown when it has text, and clearing the
    // text hides it.
    vb::PutBooleanProperty(c, L"ShowLabel", !m_label.empty());
    vb::PutStringProperty(c, L"ADCLabel", m_label);
    // The slots are not written in sequence: 0 and 1 belong to the knob, 2 and 3 to the slider,
    // with the control picture before the scale in each pair.
    vb::PutStringProperty(c, L"PathImgCtrlR", m_paths[0]);
    vb::PutStringProperty(c, L"PathImgCtrlS", m_paths[2]);
    vb::PutStringProperty(c, L"PathImgScaleR", m_paths[1]);
    vb::PutStringProperty(c, L"PathImgScaleS", m_paths[3]);
}

// Loads into a local image first, so a failure leaves the slot's images untouched. With intoDrop
// false just the preview's image is replaced, as DropFile has already set the other one.
bool AdcPropertyPage::LoadCustom(int slot, const std::wstring& path, bool intoDrop) {
    wxImage image;
    {
        // Silences the library's own error message, because the callers show one of their own.
        wxLogNull quiet;
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY)) return false;
    }
    if (intoDrop) m_drops[static_cast<size_t>(slot)] = image;
    m_custom[static_cast<size_t>(slot)] = image;
    return true;
}

void AdcPropertyPage::DropFile(int picture, const std::wstring& path) {
    const int slot = SlotOfDrop(picture);
    if (slot < 0) return;
    wxImage image;
    bool loaded;
    {
        wxLogNull quiet;
        loaded = image.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    if (!loaded) {
        ControlMessageBox(L"Could not load that file", MB_ICONINFORMATION);
        return;
    }
    m_drops[static_cast<size_t>(slot)] = image;
    if (!LoadCustom(slot, path, false)) {
        ControlMessageBox(L"Could not transfer that file", MB_ICONINFORMATION);
        return;
    }
    // The path is stored last, after both loads have succeeded, so ApplyChanges never writes a
    // dropped file that couldn't be read.
    m_paths[static_cast<size_t>(slot)] = path;
    SetChanged();
    UpdatePreview();
}

// Works out picture numbers and rectangles from the fields as they stand, applied or not. A knob
// of style 0 gives pictures 0 and 4, a slider of style 2 gives 10 and 14; a list without a
// selection counts as index 0.
AdcPropertyPage::PreviewLayout AdcPropertyPage::Preview() const {
    PreviewLayout p;
    const int type = ucComboType->ListIndex() <= 0 ? 0 : 1;
    const int style = std::max(0, ucComboStyle->ListIndex());
    p.foreground = 8 * type + style;
    p.background = 8 * type + style + 4;
    const int w = hscPotSize->Value(), h = vscPotSize->Value();
    p.backgroundRect = wxRect(0, 0, w, h);
    if (type == 0) {
        p.foregroundRect = wxRect(0, 0, w, w);
    } else {
        const int tw = hscSlideSize->Value(), th = vscSlideSize->Value();
        // Centres the thumb on the background: widths 50 and 20 give 25 - 10 = 15. A thumb larger
        // than the background gets a negative offset and is cut off at the window's edge.
        p.foregroundRect = wxRect(w / 2 - tw / 2, h / 2 - th / 2, tw, th);
    }
    return p;
}

void AdcPropertyPage::UpdatePreview() {
    const bool slider = ucComboType->ListIndex() > 0;
    vscPotSize->Show(slider);
    lblSizeY->Show(slider);
    lblSizeYval->Show(slider);
    chkFixRatio->Show(slider);
    lblFixRatio->Show(slider);
    // With a fixed ratio the thumb's size follows the background, so its own bars are hidden.
    const bool thumbs = slider && !chkFixRatio->Value();
    for (wxWindow* w : std::initializer_list<wxWindow*>{hscSlideSize, vscSlideSize, lblSlideSizeX, lblSlideSizeXval,
                                                        lblSlideSizeY, lblSlideSizeYval})
        w->Show(thumbs);
    // The handler of vscPotSize calls this method again, so the test for a difference prevents an
    // endless round should SetValue run it. The width's range lies within the height's, so the two
    // do become equal.
    if (!slider && vscPotSize->Value() != hscPotSize->Value())
        vscPotSize->SetValue(Clamp(hscPotSize->Value(), vscPotSize));
    const bool custom = ucComboStyle->ListIndex() == 2;
    // Custom: the current type's two drop pictures (3 and 7 for a knob, 11 and 15 for a slider).
    dropPictures[0]->Show(custom && !slider);
    dropPictures[1]->Show(custom && !slider);
    dropPictures[2]->Show(custom && slider);
    dropPictures[3]->Show(custom && slider);
    lblControlR->Show(custom && !slider);
    lblScaleR->Show(custom && !slider);
    lblControlS->Show(custom && slider);
    lblScaleS->Show(custom && slider);
    // Refresh merely queues a repaint; PaintPreview reads the fields when that event arrives.
    preview->Refresh();
}

// A custom image stands in for the picture one below its drop picture: slot 0, drop picture 3,
// replaces 2. Those numbers occur with style index 2 alone, so the other styles keep the built-in
// files. A file that can't be read gives an invalid image, which PaintPreview skips.
wxImage AdcPropertyPage::PictureImage(int n) const {
    for (int s = 0; s < 4; ++s)
        if (kDropPicture[s] - 1 == n && m_custom[static_cast<size_t>(s)].IsOk())
            return m_custom[static_cast<size_t>(s)];
    wxLogNull quiet;
    wxImage image(adc::PictureFile(LibraryPath(), n), wxBITMAP_TYPE_PNG);
    return image;
}

void AdcPropertyPage::PaintPreview(wxPaintEvent&) {
    wxPaintDC dc(preview);
    const PreviewLayout p = Preview();
    // The background comes first so that the foreground lies on top, its transparent parts letting
    // the scale show through.
    for (const auto& [n, r] : {std::pair{p.background, p.backgroundRect}, std::pair{p.foreground, p.foregroundRect}}) {
        wxImage image = PictureImage(n);
        // Scale needs a valid image and positive sides, so a picture lacking either is left out
        // and the other is still drawn.
        if (!image.IsOk() || r.width <= 0 || r.height <= 0) continue;
        dc.DrawBitmap(wxBitmap(image.Scale(r.width, r.height, wxIMAGE_QUALITY_HIGH)), r.x, r.y, true);
    }
}

void AdcPropertyPage::PaintDrop(wxWindow* window, int slot) {
    // wxWidgets requires a paint DC in every paint handler, even if nothing is drawn, so it is
    // made before the test for an image.
    wxPaintDC dc(window);
    const wxImage& image = m_drops[static_cast<size_t>(slot)];
    if (!image.IsOk()) return;
    const wxSize size = window->GetClientSize();
    // The image is stretched to fill the box, whatever its own proportions.
    dc.DrawBitmap(wxBitmap(image.Scale(size.x, size.y)), 0, 0, true);
}

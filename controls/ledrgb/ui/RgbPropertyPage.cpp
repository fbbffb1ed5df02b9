/*
 * Lays out the RGB LED's property page and carries polarity and size between its widgets and the
 * control object. SelectionChanged fills the widgets from the object, and ApplyChanges writes them
 * back. The preview picture takes its size from the two scroll bars, so these must hold their
 * values before UpdatePreview runs.
 */
#include "controls/ledrgb/ui/RgbPropertyPage.h"

#include <algorithm>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/framework/lamps/ui/LampSizes.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "platform/sys/Sys.h"

using pagekit::At;
using pagekit::Size;

RgbPropertyPage::RgbPropertyPage(wxWindow* parent)
    : LampPage(parent, Size(8370, 4830), pagekit::LibraryPath(L"LEDRGB"), ledrgb::StringTable) {
    lblVersion = Label(120, 120, 1005, 225,
                       pagekit::VersionText(ledrgb::kVersionMajor, ledrgb::kVersionMinor, ledrgb::kVersionRevision));
    lblShape = Label(120, 465, 2415, 255, L"LED Shape:", wxALIGN_RIGHT);
    ucComboShape = new pagewidgets::ComboBox(this, wxID_ANY, At(2640, 360), Size(2535, 330 + 90), false);
    lblPolarity = Label(120, 1095, 2415, 255, L"LED Polarity:", wxALIGN_RIGHT);
    ucComboPolarity = new pagewidgets::ComboBox(this, wxID_ANY, At(2640, 1020), Size(2535, 330 + 90), false);
    lblSize = Label(120, 2070, 2175, 255, L"LED Size:", wxALIGN_RIGHT);
    lblSizeX = Label(2520, 2040, 735, 255, L"", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    Label1 = Label(3315, 2085, 90, 225, L"x");
    lblSizeY = Label(3480, 2040, 615, 255, L"", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    scrollSizeY = new pagewidgets::ScrollBar(this, wxID_ANY, At(4275, 2160), Size(255, 1395), wxSB_VERTICAL, 10, 40);
    aicAlphaImage = new pagekit::PictureBox(this, At(3105, 2505), Size(570, 570));
    aicAlphaImage->LoadFile(lamps::PicturePath(LibraryPath(), lamps::kRoundPreviewFile));
    scrollSizeX = new pagewidgets::ScrollBar(this, wxID_ANY, At(2400, 3360), Size(1710, 255), wxSB_HORIZONTAL, 10, 40);
    QV_NAME_WINDOWS(ucComboShape, ucComboPolarity, scrollSizeX, scrollSizeY, lblSizeX, lblSizeY, lblVersion,
                    aicAlphaImage);

    m_caption = m_language.Caption(56, L"LED");
    m_language.SetCaptions({{lblShape, {113, L"Shape"}}, {lblPolarity, {79, L"Polarity"}}, {lblSize, {116, L"Size"}}});
    // The control draws four shapes: a "Custom" entry would be refused by it on apply.
    SetUpLists(ucComboShape, 4, nullptr);
    // The order matters: the list index is the LEDPolarity value itself, so Active Low (4) must be
    // entry 0 and Active High (3) entry 1. ApplyChanges writes the index without a translation.
    for (int offset : {4, 3}) ucComboPolarity->AddItem(m_language.Item(offset));

    ucComboPolarity->Click = [this] { Edited(); };
    // The size set-up takes pointers to the widgets, so it has to come after all of them are made.
    SetUpSizes(ucComboShape, scrollSizeX, scrollSizeY, lblSizeX, lblSizeY);
    UpdatePreview();
}

void RgbPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    // Any polarity other than 0 shows as entry 1, so a stored 5 is shown as Active High and
    // becomes 1 at the next apply.
    ucComboPolarity->SetListIndex(vb::GetLongProperty(c, L"LEDPolarity") == 0 ? 0 : 1);
    Sizes().Read(c);
    UpdatePreview();
    SetChanged();
}

void RgbPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutLongProperty(c, L"LEDPolarity", ucComboPolarity->ListIndex());
    vb::PutProperty(c, L"LEDSizeX", plat::ComVariant::Double(Sizes().Number(true)));
    vb::PutProperty(c, L"LEDSizeY", plat::ComVariant::Double(Sizes().Number(false)));
    // The changed mark is cleared last, so a write that throws leaves it as it was.
    SetChanged(false);
}

void RgbPropertyPage::UpdatePreview() {
    // The size widgets are shown whatever shape is chosen.
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblSize, Label1, lblSizeX, lblSizeY, scrollSizeX, scrollSizeY})
        w->Show();
    // The scroll values are taken as pixels, without the Size() conversion of the layout: 30 and
    // 20 give a picture 30 wide and 20 high.
    aicAlphaImage->SetSize(wxSize(scrollSizeX->Value(), scrollSizeY->Value()));
}

/*
 * Builds the page that edits the SPI settings and moves them between its widgets and the control's
 * named integer properties. The constructor creates the widgets and routes user edits to Edited(),
 * SelectionChanged fills the widgets from the object, and ApplyChanges writes them back. Those two
 * methods must mirror each other, because list positions stand for stored values, so a change to
 * one needs the matching change in the other.
 */
#include "controls/spi_legacy/ui/SPIPropertyPage.h"

#include <wx/statbox.h>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// Entry order matters to callers: they work with the zero-based position of an entry, not with its
// text.
pagewidgets::ComboBox* SpiList(wxWindow* page, int left, int top, int width,
                               std::initializer_list<const wchar_t*> entries) {
    auto* list = new pagewidgets::ComboBox(page, wxID_ANY, At(left, top), Size(width, 405), true);
    list->Clear();
    for (const wchar_t* entry : entries) list->AddItem(entry);
    return list;
}

}  // namespace

SPIPropertyPage::SPIPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(8400, 3600)) {
    lblVersion = pagekit::Label(
        this, 120, 60, 1500, 255,
        pagekit::VersionText(spi_legacy::kVersionMajor, spi_legacy::kVersionMinor, spi_legacy::kVersionRevision));
    pagekit::Label(this, 120, 420, 3600, 255, L"SPI Clock:");
    // The position is stored as it is in ppSPI_clock, so Fosc/16 is stored as 1; reordering the
    // entries would change what saved values mean.
    cbClock = SpiList(this, 120, 690, 4200, {L"Fosc/4", L"Fosc/16", L"Fosc/64"});
    pagekit::Label(this, 120, 1140, 3600, 255, L"SPI Clock polarity:");
    cbPolarity = SpiList(this, 120, 1410, 4200, {L"idle_low", L"idle_high"});
    pagekit::Label(this, 120, 1860, 3600, 255, L"SPI Clock edge:");
    cbEdge =
        SpiList(this, 120, 2130, 4200, {L"Data transmit on falling clock edge", L"Data transmit on rising clock edge"});
    pagekit::Label(this, 120, 2580, 3600, 255, L"SPI Sample bit:");
    cbSample = SpiList(this, 120, 2850, 4200,
                       {L"Input sampled at middle of data output time", L"Input sampled at end of data output time"});

    new wxStaticBox(this, wxID_ANY, L"Hardware", At(4560, 360), Size(3600, 1320));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(4680, 660));
    chkSW->SetLabel(L"Software mode");
    chkSW->SetInitialSize();  // as wide as its caption
    lblHwChannel = pagekit::Label(this, 4680, 1140, 1200, 255, L"HW Channel:");
    cboHwChannel = SpiList(this, 6000, 1080, 1200, {L"1", L"2", L"3", L"4"});

    new wxStaticBox(this, wxID_ANY, L"Send Characters or Bytes", At(4560, 1860), Size(3600, 1500));
    // wxRB_GROUP starts a new group and the next button joins it, so choosing one clears the
    // other.
    optChars = new wxRadioButton(this, wxID_ANY, L"Characters", At(4680, 2160), wxDefaultSize, wxRB_GROUP);
    optBytes = new wxRadioButton(this, wxID_ANY, L"Bytes", At(4680, 2460), wxDefaultSize, 0);
    chkShowHex = new pagewidgets::CheckBox(this, wxID_ANY, At(4680, 2820));
    chkShowHex->SetLabel(L"Show as hexadecimal");
    chkShowHex->SetInitialSize();  // as wide as its caption

    // Has to follow the creation of the widgets, as the member pointers hold nothing usable before
    // it.
    QV_NAME_WINDOWS(lblVersion, lblHwChannel, cbClock, cbPolarity, cbEdge, cbSample, cboHwChannel, chkSW, chkShowHex,
                    optChars, optBytes);

    for (pagewidgets::ComboBox* list : {cbClock, cbPolarity, cbEdge, cbSample, cboHwChannel}) {
        list->Click = [this] { Edited(); };
        // Skip() lets the event go on to other handlers after the edit is noted.
        list->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            Edited();
            e.Skip();
        });
    }
    chkSW->Click = [this] {
        SoftwareClicked();
        Edited();
    };
    chkShowHex->Click = [this] { Edited(); };
    for (wxRadioButton* option : {optChars, optBytes})
        option->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Edited(); });
}

// The channel applies to the hardware SPI alone, so it is greyed out in software mode but keeps
// its selection.
void SPIPropertyPage::SoftwareClicked() {
    cboHwChannel->Enable(!chkSW->Value());
    lblHwChannel->Enable(!chkSW->Value());
}

void SPIPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const int clock = vb::GetIntegerProperty(c, L"ppSPI_clock");
    const bool polarity = vb::GetIntegerProperty(c, L"ppSPI_clock_polarity") != 0;
    const bool edge = vb::GetIntegerProperty(c, L"ppSPI_clock_edge") != 0;
    const bool sample = vb::GetIntegerProperty(c, L"ppSPI_sample_bit") != 0;
    const bool software = vb::GetIntegerProperty(c, L"prop_bSW") != 0;
    const int channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    const bool chars = vb::GetIntegerProperty(c, L"CharMode") != 0;
    const bool hex = vb::GetIntegerProperty(c, L"ShowHex") != 0;
    // -1 is passed on as no selection; another value outside the list, such as 3, falls back to
    // the first entry.
    cbClock->SetListIndex(clock == -1 ? -1 : (clock >= 0 && clock < cbClock->ListCount() ? clock : 0));
    cbPolarity->SetListIndex(polarity ? 1 : 0);
    // The property holds the edge relative to the idle level, while the list names the real edge.
    // Idle high with the flag clear gives true != false, so entry 1, rising; idle high with the
    // flag set gives falling.
    cbEdge->SetListIndex(polarity != edge ? 1 : 0);
    cbSample->SetListIndex(sample ? 1 : 0);
    chkSW->SetValue(software);
    // Called directly so that the channel's enabled state matches the loaded value without relying
    // on SetValue to raise Click.
    SoftwareClicked();
    // Channels count from 1 and list positions from 0; a channel outside 1 to 4 shows as channel
    // 1.
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
    (chars ? optChars : optBytes)->SetValue(true);
    chkShowHex->SetValue(hex);
}

void SPIPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    const bool idleHigh = cbPolarity->ListIndex() != 0;
    const bool rising = cbEdge->ListIndex() != 0;
    // Gives -1 for true, whereas prop_bSW below is written as 1; loading accepts either, since it
    // tests for nonzero.
    auto flag = [](bool on) { return static_cast<std::int16_t>(on ? -1 : 0); };
    vb::PutIntegerProperty(c, L"ppSPI_clock", static_cast<std::int16_t>(cbClock->ListIndex()));
    vb::PutIntegerProperty(c, L"ppSPI_clock_polarity", static_cast<std::int16_t>(idleHigh ? 16 : 0));
    // Inverse of the comparison in SelectionChanged: idle high with rising stores 0, idle low with
    // rising stores 64. Changing the polarity alone therefore also flips this stored value.
    vb::PutIntegerProperty(c, L"ppSPI_clock_edge", static_cast<std::int16_t>(idleHigh != rising ? 64 : 0));
    vb::PutIntegerProperty(c, L"ppSPI_sample_bit", static_cast<std::int16_t>(cbSample->ListIndex() != 0 ? 128 : 0));
    // Tests the Bytes button, so characters are stored when neither button is chosen.
    vb::PutIntegerProperty(c, L"CharMode", flag(!optBytes->GetValue()));
    vb::PutIntegerProperty(c, L"ShowHex", flag(chkShowHex->Value()));
    vb::PutIntegerProperty(c, L"prop_bSW", static_cast<std::int16_t>(chkSW->Value() ? 1 : 0));
    vb::PutIntegerProperty(c, L"prop_iHW_Channel", static_cast<std::int16_t>(cboHwChannel->ListIndex() + 1));
    // Comes last, once the properties have been written.
    SetChanged(false);
}

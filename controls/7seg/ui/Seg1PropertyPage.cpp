/*
 * Adds the choice of polarity to the shared segment page and carries it to and from the control's
 * CommonAnode property. SelectionChanged reads the property into m_polarity and the buttons, a
 * click changes m_polarity alone and marks the page changed, and ApplyChanges writes it to the
 * control.
 */
#include "controls/7seg/ui/Seg1PropertyPage.h"

#include "controls/7seg/7segTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "platform/sys/Sys.h"

using pagekit::At;
using pagekit::Size;

Seg1PropertyPage::Seg1PropertyPage(wxWindow* parent)
    : SegmentPage(parent,
                  {plat::ProgramPath(L"QV5_AVR_7seg.so"), sevenseg::StringTable, 60, L"LED7SEG1",
                   L"v" + std::to_wstring(sevenseg::kVersionMajor) + L"." + std::to_wstring(sevenseg::kVersionMinor) +
                       L"." + std::to_wstring(sevenseg::kVersionRevision),
                   1575, wxPoint(2265, 1080), wxSize(2265, 300)}) {
    lblPolarity =
        new wxStaticText(this, wxID_ANY, L"Common", At(120, 1440), Size(2055, 255), wxALIGN_CENTRE_HORIZONTAL);
    Line1 = new wxStaticBox(this, wxID_ANY, L"", At(0, 1800), Size(2160, 840));
    // wxRB_GROUP opens the group that the second button joins, so choosing one clears the other.
    optPolarity[0] = new wxRadioButton(this, wxID_ANY, L"", At(120, 1920), wxDefaultSize, wxRB_GROUP);
    lblCathode = new wxStaticText(this, wxID_ANY, L"Cathode", At(480, 1920), Size(1575, 255));
    optPolarity[1] = new wxRadioButton(this, wxID_ANY, L"", At(120, 2280));
    lblAnode = new wxStaticText(this, wxID_ANY, L"Anode", At(480, 2280), Size(1575, 255));
    pagekit::NameWindows({
        {lblPolarity, "lblPolarity"},
        {lblCathode, "lblCathode"},
        {lblAnode, "lblAnode"},
        {optPolarity[0], "optPolarity0"},
        {optPolarity[1], "optPolarity1"},
    });
    m_language.SetCaptions({
        {lblPolarity, {29, L"Common"}},
        {lblCathode, {20, L"CATHODES"}},
        {lblAnode, {14, L"ANODES"}},
    });
    // The index doubles as the property value, and is captured by value because the handlers
    // outlive the loop.
    for (LONG index = 0; index < 2; ++index) {
        optPolarity[static_cast<size_t>(index)]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) {
            m_polarity = index;
            SetChanged();
        });
    }
}

void Seg1PropertyPage::SelectionChanged() {
    m_polarity = vb::GetLongProperty(Object(), L"CommonAnode");
    // Any non-zero value selects the anode button, but m_polarity keeps the number read: -1 goes
    // back as -1 unless a button is clicked. SetValue sends no event, so loading does not mark the
    // page changed.
    optPolarity[m_polarity != 0 ? 1 : 0]->SetValue(true);
    SegmentPage::SelectionChanged();
}

void Seg1PropertyPage::ApplyChanges() {
    vb::PutLongProperty(Object(), L"CommonAnode", m_polarity);
    SegmentPage::ApplyChanges();
}

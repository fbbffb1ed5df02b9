/*
 * Edits an RFID control's tag protocol and its choice between software mode and a hardware
 * channel. SelectionChanged fills the widgets from the control's properties and ApplyChanges reads
 * them back; no copy is kept in between, so the widgets hold the edited state.
 */
#include "controls/rfid/ui/RFIDPropertyPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/rfid/RFIDTexts.h"

using pagekit::At;
using pagekit::Size;

RFIDPropertyPage::RFIDPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5940, 3675)) {
    lblVersion = pagekit::Label(this, 120, 120, 1455, 255,
                                pagekit::VersionText(rfid::kVersionMajor, rfid::kVersionMinor, rfid::kVersionRevision));
    Label1 = pagekit::Label(this, 480, 1440, 1215, 495, L"Protocol:");
    Label1->SetFont(wxFont(wxFontInfo(13.5).FaceName("MS Sans Serif")));
    Label2 = pagekit::Label(this, 1920, 960, 855, 255, L"125KHz");
    Label3 = pagekit::Label(this, 1920, 2520, 975, 255, L"13.56MHz");
    struct Place {
        int top, width;
        const wchar_t* caption;
    };
    // The position in this table is the stored protocol number, from 0 for MC200 to 5 for ICODE,
    // so reordering it would change what saved values mean.
    const Place places[] = {{360, 1095, L"MC200"},   {720, 1095, L"H400x"},         {1080, 1215, L"Hitag1"},
                            {1440, 1335, L"Hitag2"}, {2160, 1335, L"Mifare 1K/4K"}, {2520, 1335, L"ICODE"}};
    for (size_t k = 0; k < Option1.size(); ++k) {
        Option1[k] = new wxRadioButton(this, wxID_ANY, places[k].caption, At(3000, places[k].top),
                                       Size(places[k].width, 495), k == 0 ? wxRB_GROUP : 0);
        Option1[k]->SetName("Option1" + std::to_string(k));
        Option1[k]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Edited(); });
    }
    // This hidden button joins the group opened by the first protocol option, so it must be
    // created after them. Selecting it clears the visible ones.
    m_none = new wxRadioButton(this, wxID_ANY, L"", At(0, 0));
    m_none->Show(false);
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(480, 3200), Size(1815, 255));
    chkSW->SetLabel(L"Software mode");
    lblHwChannel = pagekit::Label(this, 2295, 3300, 1215, 255, L"HW Channel:", wxALIGN_RIGHT);
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(3800, 3200), Size(1005, 315), true);
    for (const wchar_t* channel : {L"1", L"2", L"3", L"4"}) cboHwChannel->AddItem(channel);
    QV_NAME_WINDOWS(lblVersion, Label1, Label2, Label3, lblHwChannel, chkSW, cboHwChannel);
    pagekit::FitChoiceBoxes(this);
    chkSW->Click = [this] {
        ShowMode();
        Edited();
    };
}

// The channel has a meaning in hardware mode alone; greyed out, it keeps its value and is still
// stored.
void RFIDPropertyPage::ShowMode() {
    cboHwChannel->Enable(!chkSW->Value());
    lblHwChannel->Enable(!chkSW->Value());
}

void RFIDPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const int protocol = vb::GetIntegerProperty(c, L"prop_iProtocol");
    if (protocol >= 0 && protocol < static_cast<int>(Option1.size()))
        Option1[static_cast<size_t>(protocol)]->SetValue(true);
    else
        m_none->SetValue(true);
    chkSW->SetValue(vb::GetIntegerProperty(c, L"prop_bSW") != 0);
    ShowMode();
    const int channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    // Channels count from 1 and entries from 0: channel 3 selects entry 2. A value outside 1 to 4
    // shows channel 1.
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
}

void RFIDPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    std::int16_t protocol = 0;
    // Starts at 1 because 0 is already the default, which is also stored when the hidden button is
    // selected.
    for (size_t k = 1; k < Option1.size(); ++k)
        if (Option1[k]->GetValue()) protocol = static_cast<std::int16_t>(k);
    vb::PutIntegerProperty(c, L"prop_iProtocol", protocol);
    vb::PutIntegerProperty(c, L"prop_bSW", chkSW->Value() ? 1 : 0);
    vb::PutIntegerProperty(c, L"prop_iHW_Channel", static_cast<std::int16_t>(cboHwChannel->ListIndex() + 1));
}

/*
 * Builds the GSM control's general page and moves four of the control's properties between the
 * control and its widgets. The constructor makes the widgets and fills both lists,
 * SelectionChanged loads the properties into them, and ApplyChanges writes them back. The
 * properties are reached by name, so the names must stay the ones in the table of GSM.cpp. List
 * indexes start at 0 while script counts and channels start at 1, so each direction shifts by one.
 */
#include "controls/gsm/ui/GsmGeneralPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/gsm/GSMTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

void FillOneToFour(pagewidgets::ComboBox* box) {
    box->Clear();
    for (const wchar_t* item : {L"1", L"2", L"3", L"4"}) box->AddItem(item);
}

}  // namespace

GsmGeneralPage::GsmGeneralPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5925, 3495)) {
    lblVersion = pagekit::Label(this, 120, 120, 1575, 255,
                                pagekit::VersionText(gsm::kVersionMajor, gsm::kVersionMinor, gsm::kVersionRevision));
    Label1 = pagekit::Label(this, 120, 600, 1365, 240, L"Hardware On/Off:");
    chkBLU_232_HARDWARE = new pagewidgets::CheckBox(this, wxID_ANY, At(1440, 570), Size(1740, 315));
    // The widgets of the frame are children of the page, so their positions add the frame's corner
    // to their place inside it: the check box goes to 3360 + 120 = 3480 and 525 + 360 = 885.
    frmUART_HW = new wxStaticBox(this, wxID_ANY, L"UART", At(3360, 525), Size(2310, 1305));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(3360 + 120, 525 + 360), Size(2100, 285));
    chkSW->SetLabel(L"Software mode");
    lblHwChannel = pagekit::Label(this, 3360 + 120, 525 + 795, 1215, 255, L"HW Channel:");
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(3360 + 1215, 525 + 750), Size(1005, 315), false);
    lblBLU_SCRIPT_COUNT = pagekit::Label(this, 90, 2160, 1365, 240, L"Number of scripts:");
    cmboBLU_232_Num_Scripts = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 2160), Size(1695, 315), false);
    QV_NAME_WINDOWS(lblVersion, Label1, chkBLU_232_HARDWARE, frmUART_HW, chkSW, lblHwChannel, cboHwChannel,
                    lblBLU_SCRIPT_COUNT, cmboBLU_232_Num_Scripts);
    FillOneToFour(cboHwChannel);
    FillOneToFour(cmboBLU_232_Num_Scripts);
    chkSW->Click = [this] { ShowMode(); };
}

// The channel is the hardware UART's: not chosen in software mode.
void GsmGeneralPage::ShowMode() {
    cboHwChannel->Enable(!chkSW->Value());
    lblHwChannel->Enable(!chkSW->Value());
}

void GsmGeneralPage::SelectionChanged() {
    IDispatch* control = Object();
    const int count = vb::GetIntegerProperty(control, L"BLU_SCRIPT_COUNT");
    // A count of 3 selects index 2; one outside 1 to 4 selects nothing.
    cmboBLU_232_Num_Scripts->SetListIndex(count >= 1 && count <= 4 ? count - 1 : -1);
    chkBLU_232_HARDWARE->SetValue(vb::GetBooleanProperty(control, L"BLU_232_HARDWARE"));
    chkSW->SetValue(vb::GetIntegerProperty(control, L"prop_bSW") != 0);
    ShowMode();
    const int channel = vb::GetIntegerProperty(control, L"prop_iHW_Channel");
    // A channel outside 1 to 4 shows as the first entry, so applying the page then stores 1.
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
}

void GsmGeneralPage::ApplyChanges() {
    IDispatch* control = Object();
    vb::PutIntegerProperty(control, L"BLU_SCRIPT_COUNT",
                           static_cast<std::int16_t>(cmboBLU_232_Num_Scripts->ListIndex() + 1));
    vb::PutBooleanProperty(control, L"BLU_232_HARDWARE", chkBLU_232_HARDWARE->Value());
    // Written as exactly 1 or 0: the control gives the software UART its four pins only when the
    // value equals 1.
    vb::PutIntegerProperty(control, L"prop_bSW", chkSW->Value() ? 1 : 0);
    vb::PutIntegerProperty(control, L"prop_iHW_Channel", static_cast<std::int16_t>(cboHwChannel->ListIndex() + 1));
}

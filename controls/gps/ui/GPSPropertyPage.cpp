/*
 * Shows the GPS control's baud rate and UART channel and writes them back through the control's
 * COM properties. SelectionChanged fills the widgets from the control, and ApplyChanges stores
 * list positions and the mode in the same properties. The channel list is rebuilt on each reading
 * from the UART count in the target's device file, whose path the control supplies as QvdFile.
 */
#include "controls/gps/ui/GPSPropertyPage.h"

#include <algorithm>

#include "controls/framework/DeviceFile.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/gps/GPSTexts.h"

using pagekit::At;
using pagekit::Size;

GPSPropertyPage::GPSPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5445, 2070)) {
    lblVersion = pagekit::Label(this, 120, 120, 2175, 255,
                                pagekit::VersionText(gps::kVersionMajor, gps::kVersionMinor, gps::kVersionRevision));
    lblBaudRate = pagekit::Label(this, 360, 720, 855, 255, L"Baud rate:");
    cboBaudRate = new pagewidgets::ComboBox(this, wxID_ANY, At(1320, 720), Size(1335, 315), false);
    // The position in this list is the value of BaudSelect, so the order must match the rates in
    // GPS::BaudText.
    for (const wchar_t* rate : {L"4800", L"9600", L"19200", L"38400"}) cboBaudRate->AddItem(rate);
    lblDefaults = pagekit::Label(this, 525, 1125, 1575, 255, L"Default Baud rates:");
    lblRate1 = pagekit::Label(this, 705, 1365, 1575, 255, L"TK-718 = 4800");
    lblRate2 = pagekit::Label(this, 705, 1620, 1575, 255, L"TK-719 = 9600");
    frmUART_HW = new wxStaticBox(this, wxID_ANY, L"UART", At(3000, 525), Size(2310, 1305));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(3000 + 120, 525 + 360), Size(1815, 255));
    chkSW->SetLabel(L"Software mode");
    chkSW->Show(false);  // the mode is not changed here; the box keeps the value written back
    lblHwChannel = pagekit::Label(this, 3000 + 120, 525 + 795, 1215, 255, L"HW Channel:");
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(3000 + 1215, 525 + 750), Size(1005, 315), false);
    // Comes after the last widget is created, since it uses all their pointers.
    QV_NAME_WINDOWS(lblVersion, lblBaudRate, lblDefaults, lblRate1, lblRate2, lblHwChannel, frmUART_HW, cboBaudRate,
                    cboHwChannel, chkSW);
    pagekit::FitChoiceBoxes(this);
    cboBaudRate->Click = [this] { Edited(); };
    chkSW->Click = [this] {
        ShowMode();
        Edited();
    };
}

// A channel matters only for a hardware UART, so software mode greys out the list and its label.
void GPSPropertyPage::ShowMode() {
    cboHwChannel->Enable(!chkSW->Value());
    lblHwChannel->Enable(!chkSW->Value());
}

void GPSPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const LONG baud = vb::GetLongProperty(c, L"BaudSelect");
    // A stored index outside the list selects nothing instead of a wrong rate.
    cboBaudRate->SetListIndex(baud >= 0 && baud < cboBaudRate->ListCount() ? static_cast<int>(baud) : -1);
    // Any nonzero value counts as software mode and is written back as 1.
    chkSW->SetValue(vb::GetIntegerProperty(c, L"prop_bSW") != 0);
    ShowMode();
    // The channels the target's device file has; none before it is given.
    const int count = DeviceFile(vb::GetStringProperty(c, L"QvdFile")).Number(L"UARTCount");
    // Without this, a second reading would append its channels to the earlier ones.
    cboHwChannel->Clear();
    for (int n = 1; n <= count; ++n) cboHwChannel->AddItem(std::to_wstring(n));
    const int channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    // List positions start at 0, channels at 1. With two UARTs, channel 2 selects position 1,
    // while channel 3 does not exist and selects position 0, channel 1.
    cboHwChannel->SetListIndex(count == 0 ? -1 : channel >= 1 && channel <= count ? channel - 1 : 0);
    // Changed once shown, so that OK writes the channel the list could offer.
    ChangedByReading();
}

// With no channel to choose (no UARTs) channel 1 is written.
void GPSPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    // With no rate selected this writes -1, which the control turns into 9600.
    vb::PutLongProperty(c, L"BaudSelect", cboBaudRate->ListIndex());
    vb::PutIntegerProperty(c, L"prop_bSW", chkSW->Value() ? 1 : 0);
    // Turns the position back into a channel: 1 becomes 2, and -1 is raised to 0 first and becomes
    // 1.
    vb::PutIntegerProperty(c, L"prop_iHW_Channel",
                           static_cast<std::int16_t>(std::max(cboHwChannel->ListIndex(), 0) + 1));
}

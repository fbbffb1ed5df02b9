/*
 * Builds the widgets for flow control and the script count, and carries both values between them
 * and the control. SelectionChanged reads the properties into the widgets and ApplyChanges writes
 * them back, while a click only calls Edited. The property names are the link to the control, so
 * they must match the names in its property table.
 */
#include "controls/bluetooth/ui/BluetoothPropertyPage.h"

#include "controls/bluetooth/BluetoothTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

BluetoothPropertyPage::BluetoothPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5925, 3495)) {
    lblVersion = pagekit::Label(
        this, 165, 105, 1575, 255,
        pagekit::VersionText(bluetooth::kVersionMajor, bluetooth::kVersionMinor, bluetooth::kVersionRevision));
    Label1 = pagekit::Label(this, 285, 945, 2145, 240, L"Use H/W Flow Control:", wxALIGN_RIGHT);
    chkBLU_232_HARDWARE = new pagewidgets::CheckBox(this, wxID_ANY, At(2625, 900), Size(720, 315));
    lblBLU_SCRIPT_COUNT = pagekit::Label(this, 240, 2145, 1365, 240, L"Number of scripts:");
    cmboBLU_232_Num_Scripts = new pagewidgets::ComboBox(this, wxID_ANY, At(1590, 2145), Size(1695, 315), false);
    QV_NAME_WINDOWS(lblVersion, Label1, chkBLU_232_HARDWARE, lblBLU_SCRIPT_COUNT, cmboBLU_232_Num_Scripts);
    cmboBLU_232_Num_Scripts->Clear();
    for (const wchar_t* item : {L"1", L"2", L"3", L"4"}) cmboBLU_232_Num_Scripts->AddItem(item);
    cmboBLU_232_Num_Scripts->Click = [this] { Edited(); };
    // The switch is an edit like the count: the host then offers to apply it.
    chkBLU_232_HARDWARE->Click = [this] { Edited(); };
}

// A count the list cannot show (beyond 1 to 4) chooses no entry.
void BluetoothPropertyPage::SelectionChanged() {
    const int count = vb::GetIntegerProperty(Object(), L"BLU_SCRIPT_COUNT");
    // The list starts at 0 and the count at 1, so a count of 3 selects entry 2.
    cmboBLU_232_Num_Scripts->SetListIndex(count >= 1 && count <= 4 ? count - 1 : -1);
    chkBLU_232_HARDWARE->SetValue(vb::GetBooleanProperty(Object(), L"BLU_232_HARDWARE"));
}

void BluetoothPropertyPage::ApplyChanges() {
    // Undoes the shift made in SelectionChanged: entry 2 is stored as 3.
    vb::PutIntegerProperty(Object(), L"BLU_SCRIPT_COUNT",
                           static_cast<std::int16_t>(cmboBLU_232_Num_Scripts->ListIndex() + 1));
    vb::PutBooleanProperty(Object(), L"BLU_232_HARDWARE", chkBLU_232_HARDWARE->Value());
}

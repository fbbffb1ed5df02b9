#pragma once
// BT_Properties, the Bluetooth control's first page: hardware flow control on or off and the
// number of scripts in use. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class BluetoothPropertyPage : public ControlPropertyPage {
public:
    explicit BluetoothPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"BT_Properties"; }

    wxStaticText *lblVersion, *Label1, *lblBLU_SCRIPT_COUNT;
    pagewidgets::CheckBox* chkBLU_232_HARDWARE;
    pagewidgets::ComboBox* cmboBLU_232_Num_Scripts;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;
};

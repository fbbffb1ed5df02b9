#pragma once
// ppgGPS, the GPS control's page: the baud rate and the hardware UART channel, offered from 1
// to the number of UARTs the target's device file names. Its widgets carry their names as
// window names.
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class GPSPropertyPage : public ControlPropertyPage {
public:
    explicit GPSPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"GPS"; }

    wxStaticText *lblVersion, *lblBaudRate, *lblDefaults, *lblRate1, *lblRate2, *lblHwChannel;
    wxStaticBox* frmUART_HW;
    pagewidgets::ComboBox *cboBaudRate, *cboHwChannel;
    pagewidgets::CheckBox* chkSW;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ShowMode();
};

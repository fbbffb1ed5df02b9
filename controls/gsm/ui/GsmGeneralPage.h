#pragma once
// Properties, the GSM control's general page (caption "General"): hardware flow control,
// the UART (software mode, or the hardware channel) and the number of scripts in use. Its
// widgets carry their names as window names.
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class GsmGeneralPage : public ControlPropertyPage {
public:
    explicit GsmGeneralPage(wxWindow* parent);
    std::wstring Caption() const override { return L"General"; }

    wxStaticText *lblVersion, *Label1, *lblHwChannel, *lblBLU_SCRIPT_COUNT;
    wxStaticBox* frmUART_HW;
    pagewidgets::CheckBox *chkBLU_232_HARDWARE, *chkSW;
    pagewidgets::ComboBox *cboHwChannel, *cmboBLU_232_Num_Scripts;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ShowMode();
};

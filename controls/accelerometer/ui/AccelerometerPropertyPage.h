#pragma once
// Property, the accelerometer control's page: the data rate, the scale, SPI or I2C, and software
// mode or a hardware channel. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class AccelerometerPropertyPage : public ControlPropertyPage {
public:
    explicit AccelerometerPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label2, *Label3, *Label4;
    pagewidgets::ComboBox *cboDataRate, *cboScale, *cboHwChannel;
    pagewidgets::CheckBox *chkSPI, *chkI2C, *chkSW;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;
};

#pragma once
// PropertyPage1, the SPI control's page: the SPI clock, its polarity and edge, the input
// sample point, software SPI or a hardware channel, and how the console shows its data. Its
// widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class SPIPropertyPage : public ControlPropertyPage {
public:
    explicit SPIPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"SPI properties"; }

    wxStaticText *lblVersion, *lblHwChannel;
    pagewidgets::ComboBox *cbClock, *cbPolarity, *cbEdge, *cbSample, *cboHwChannel;
    pagewidgets::CheckBox *chkSW, *chkShowHex;
    wxRadioButton *optChars, *optBytes;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void SoftwareClicked();
};

#pragma once
// "Internet Properties", the network page of the two Ethernet board controls: the gateway,
// subnet mask, IP and hardware addresses octet by octet (each box checked as its text changes,
// a refused text restored from the control's stored value), the board variant, the bus
// (software mode or a hardware channel, captioned I2C or SPI by the variant), the address lines
// A8 to A10 of the first board and, for the web server, the number of pages. Apply writes every
// value, also those of disabled widgets. Widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class EthernetPropertiesPage : public ControlPropertyPage {
public:
    std::wstring Caption() const override { return L"Internet Properties"; }

    // An octet's text: a whole number in plain decimal digits, blanks around it allowed.
    static bool ParseOctet(const std::wstring& text, long& value);

    wxStaticText *lblVersion, *lblGAR_0, *lblSMR_0, *lblSIPR_0, *lblSHAR_0, *lblHwChannel, *lblA8, *lblA9, *lblA10;
    wxStaticText* Label1 = nullptr;
    std::array<pagewidgets::TextBox*, 4> txtGAR, txtSMR, txtSIPR;
    std::array<pagewidgets::TextBox*, 6> txtSHAR;
    wxStaticBox *frmSPI, *frmUART_HW, *frmAddress, *frmA8, *frmA9, *frmA10;
    std::array<wxRadioButton*, 2> optHwVer;
    wxRadioButton *A81, *A80, *A91, *A90, *A101, *A100;
    pagewidgets::CheckBox* chkSW;
    pagewidgets::ComboBox* cboHwChannel;
    pagewidgets::ComboBox* cmboMAX_PAGES = nullptr;

    // The board variant chosen.
    int hwVersion = 0;

protected:
    // webServer: with the page count, in the web server's layout.
    EthernetPropertiesPage(wxWindow* parent, bool webServer, const std::wstring& version);
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void CheckOctet(pagewidgets::TextBox* box, const std::wstring& property);
    void ChooseVariant(int index);
    void UpdateHWVersionControls();
    void UpdateChannel();
};

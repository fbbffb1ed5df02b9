#pragma once
// Properties ("Internet Properties"), the WLAN control's first page: the module's mode, its
// addresses and pool, DHCP, security, the UART it is wired to, the SSID and its broadcast,
// channel, power, data rate, server port, page time-out and page count. Numeric boxes are
// checked as their text changes (a refused text restored from the control); Apply checks
// every box first and then writes every value, or nothing. Hidden boxes carry the hardware
// address and the bus values through unchanged. Widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>
#include <string>
#include <vector>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class WlanPropertiesPage : public ControlPropertyPage {
public:
    explicit WlanPropertiesPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Internet Properties"; }

    // A whole number in plain decimal digits (blanks around it allowed) within the range.
    static bool ParseNumber(const std::wstring& text, long low, long high, long& value);

    wxStaticText *lblVersion, *lblGAR_0, *lblSMR_0, *lblSIPR_0, *lblSIPPSR, *lblSIPPER, *lblServerPort, *lblSSID,
        *lblChannel, *lblPower, *lblDataRate, *lblPageTimeout, *Label1, *lblSHAR_0;
    std::array<pagewidgets::TextBox*, 4> txtGAR, txtSMR, txtSIPR, txtSIPPSR, txtSIPPER;
    std::array<pagewidgets::TextBox*, 6> txtSHAR;
    pagewidgets::TextBox *txtI2C_BAUD, *txtI2C_INT, *txtMAX_NON_LISTEN, *txtMAX_BUFFER_CHECKS;
    pagewidgets::TextBox *txtServerPort, *txtSSID, *txtPageTimeout;
    pagewidgets::CheckBox* chkSSID;
    pagewidgets::ComboBox *cboChannel, *cboPower, *cboDataRate, *cmboMAX_PAGES;
    wxStaticBox *frmMode, *frmDHCP, *frmSecurity, *frmComms;
    std::array<pagewidgets::OptionButton*, 2> optMode, optDHCP, optSecurity;
    std::array<pagewidgets::OptionButton*, 4> Option1;

    // The page's own state.
    int uartChoice = 0, mode = 0, dhcpChoice = 0, securityChoice = 0, uartCount = 0;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    struct Checked {
        pagewidgets::TextBox* box;
        std::wstring property;
        long high;
        std::wstring message;
    };
    void Check(const Checked& c);
    void UpdateModeLayout();
    void UpdateDhcpLayout();
    void ShowAddressFields(bool show);
    void ShowPoolFields(bool show);
    void ChooseRadio(std::array<pagewidgets::OptionButton*, 2>& group, int index);

    std::vector<Checked> m_checked;
    // The hidden member of the UART buttons' group: chosen when none of them is.
    wxRadioButton* m_noUart = nullptr;
};

#pragma once
// Property, the I2C master control's page: slew-rate control and SMBus levels, one of up to
// four hardware channels or a software bus on a port and two bits, the bus rate (a preset or
// the custom divider of the slider) and whether the run shows the bus log. Beside the
// control's properties it reads the target's hardware channel count and port count. Its
// widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

namespace i2c_master {

// The slider's divider of a stored rate: the clock over 2 rate, rounded halves to even, at
// most 127; 25 for a rate below 1.
int SliderOf(long long clock, long long rate);
// The bus rate of the target clock and the slider's divider v (0 counting as 1): the clock
// over 2 v, rounded to the nearest Hz, halves to even.
long long RateOf(long long clock, int divider);
// The rate's text: "<MHz> MHz" to 3 decimals from 1 MHz up, else "<kHz> kHz" to 2 decimals,
// rounded halves to even and written without trailing zeros ("393.22 kHz", "9.83 MHz").
std::wstring RateText(long long clock, int divider);

}  // namespace i2c_master

class I2CPropertyPage : public ControlPropertyPage {
public:
    explicit I2CPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *lblPort, *lblSCL, *lblSDA;
    pagewidgets::CheckBox *chkSlew, *chkSMBus, *chkSoftware, *chkShowSim;
    std::array<wxRadioButton*, 4> optI2Cselect{};
    pagewidgets::ComboBox *cboPort, *cboSCL, *cboSDA, *cboBaud;
    wxStaticBox* fraBaud;
    wxRadioButton *optPreset, *optCustom;
    pagewidgets::ScrollBar* scrollBaud;
    pagewidgets::TextBox* txtBaud;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void SoftwareRule();
    void ChannelRule();
    void RateChoiceRule();
    void PortChosen();
    void ShowRate();

    int m_i2cCount = 0, m_ports = 0, m_channel = 0;
    long long m_clock = 0;
};

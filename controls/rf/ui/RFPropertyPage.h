#pragma once
// Property, the RF control's page: the band, the SPI mode, the centre frequency on its
// slider with the frequency it gives, the data mode with the baud rate and sync pattern it
// shows, and the receiver and transmitter lists. Its widgets carry their names as window
// names ("optBaseFreq1", "chkSyncPattern7").
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <array>
#include <cstdint>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

// The centre frequency shown for a band index and a frequency word: the MHz value computed in
// single precision, rounded up at the fifth decimal and cut to 8 characters ("879.5099").
std::wstring CentreFrequencyText(int band, int word);

class RFPropertyPage : public ControlPropertyPage {
public:
    explicit RFPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label1, *lblCtrFreqLbl, *lblCtrFreqVal, *lblMHz, *lblBaud, *lblSync;
    wxStaticText *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    wxStaticBox *frmModuleFreq, *frmSPI, *frmDataMode;
    wxStaticLine *Line1, *Line2, *Line3;
    std::array<wxRadioButton*, 3> optBaseFreq{};
    std::array<wxRadioButton*, 2> optSPI{}, optData{};
    wxSlider* sldCentreFreq;
    pagewidgets::ComboBox *cboBaud, *cboBandwidth, *cboGain, *cboThreshold, *cboFreqDev, *cboPower;
    pagewidgets::CheckBox* chkExtSync;
    std::array<wxStaticText*, 8> lblSyncBit{};
    std::array<pagewidgets::CheckBox*, 8> chkSyncPattern{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdateCentreFreqLabel();
    void ShowDataMode();
    void ShowSyncPattern();

    std::int16_t m_band = 0, m_spi = 0, m_dataMode = 0, m_sync = 0, m_duty = 0;
};

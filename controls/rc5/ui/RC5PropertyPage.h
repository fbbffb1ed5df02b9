#pragma once
// Property, the RC-5 control's page: the receiver, transmitter and modulation options with
// the interlocks between them, the PWM channel, the inverted signal and the address choice.
// Its widgets carry their names as window names ("optRX2", "chkAddrBits0").
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <array>
#include <cstdint>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class RC5PropertyPage : public ControlPropertyPage {
public:
    explicit RC5PropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label1, *lblAddr, *lblAddrVal;
    wxStaticBox *frmReceive, *frmTX, *frmModulation, *frmPWM, *frmAddress;
    wxStaticLine* Line1;
    std::array<wxRadioButton*, 4> optRX{};
    std::array<wxRadioButton*, 3> optTX{}, optModulation{};
    std::array<wxRadioButton*, 2> optPWM{}, optAddrSel{};
    pagewidgets::CheckBox* chkInvert;
    std::array<wxStaticText*, 5> lblAddrBit{};
    std::array<pagewidgets::CheckBox*, 5> chkAddrBits{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // The click handling of each group (also run when the page shows the control's values).
    void TxClicked(int i);
    void RxClicked(int i);
    void ModulationClicked(int i);
    void AddressBitsShown(bool shown);
    void AddressBoxClicked();
    void SetAddressBoxes();

    std::int16_t m_tx = 0, m_rx = 0, m_modulation = 0, m_address = 0;
};

#pragma once
// ppgRS232, the RS232 control's page: the baud rate, the UART or the software UART, the data
// bits, the receive macros' result type and time-out unit, echo, hardware flow control and
// how the console shows its data. Its widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <array>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class RS232PropertyPage : public ControlPropertyPage {
public:
    explicit RS232PropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"RS232 properties"; }

    wxStaticText *lblVersion, *lblXtal;
    pagewidgets::ComboBox *setRate, *setPORT_RTS, *setRTS, *setPORT_CTS, *setCTS;
    pagewidgets::TextBox* txt_CustomSet;
    pagewidgets::CheckBox *chkRS_ECHO, *chkFCHardware, *cboShowSim;
    std::array<wxRadioButton*, 5> optUART{};
    std::array<wxRadioButton*, 3> optDataBits{};  // by index: 0 "8", 1 "9", 2 "7"
    std::array<wxRadioButton*, 2> optRetType{}, optTimeout{};
    wxRadioButton *optChars, *optBytes;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ChooseUart(int index);
    void ChooseDataBits(int index);
    void ChooseRetType(int index);
    void RateChosen();
    void FlowClicked(bool moveToFirst);
    void PortChosen(pagewidgets::ComboBox* list);
    void FillPinLists();

    int m_uart = 1, m_dataBits = 0, m_parity = 0, m_timeout = 0, m_retType = 0, m_uartCount = 0;
    bool m_dorn = false, m_debug = false, m_showHex = false;
};

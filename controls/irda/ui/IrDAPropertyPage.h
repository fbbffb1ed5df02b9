#pragma once
// PropertyPage1, the IrDA control's page: the encoder chip, the baud rate from that chip's
// rates, hardware flow control (the MCP2150 only), echo, and how the console shows its data.
// Its widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class IrDAPropertyPage : public ControlPropertyPage {
public:
    explicit IrDAPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"IrDA Properties"; }

    wxStaticText* lblVersion;
    pagewidgets::ComboBox* setRate;
    pagewidgets::CheckBox *chkFCHardware, *chkRS_ECHO, *chkShowSim;
    wxRadioButton *rdoMCP2120, *rdoMCP2150, *optChars, *optBytes;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // The chip's rates in the list, the same entry chosen; flow control for the MCP2150 only.
    void ChipChosen(bool mcp2150);
    // The entry of the rate shown: the one chosen, or the one whose text was typed; -1 for a
    // typed text that is none of the chip's rates.
    int RateEntry() const;

    bool m_debug = false, m_showHex = false;
};

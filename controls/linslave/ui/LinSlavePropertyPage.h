#pragma once
// Properties, the LIN slave control's page: how many of the eight messages are in use and,
// for each, its identifier (0 to 63, shown in decimal or hexadecimal), its byte count and
// whether the slave sends (TX) or reads (RX) it. Identifiers out of range are refused as they
// are typed, out of range and repeated ones in use when the page is applied. Its widgets
// carry their names as window names (a row's with its index 0 to 7: txtMsgId0).
#include <wx/panel.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/linslave/LinMessageTable.h"

class LinSlavePropertyPage : public ControlPropertyPage {
public:
    static constexpr int kRows = 8;

    explicit LinSlavePropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label18, *Label4, *Label1, *Label2, *Label3;
    pagewidgets::ComboBox* Cmb_TotalMsg;
    pagewidgets::CheckBox* Chk_HexDisplay;
    wxPanel* shapeMsg[kRows];
    wxStaticText* lblMsgNo[kRows];
    pagewidgets::TextBox* txtMsgId[kRows];
    pagewidgets::ComboBox* cboByteCount[kRows];
    pagewidgets::CheckBox *chkTx[kRows], *chkRx[kRows];

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void CountClicked();
    void FillMessageRows();
    void IdChanged(int row);
    void DirectionClicked(int row, bool tx);

    linslave::LinMessageTable m_table;
    int m_count = 1;
    bool bChkUpdating = false;
};

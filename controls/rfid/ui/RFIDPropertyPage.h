#pragma once
// Property, the RFID control's page: the tag family, the software mode and the hardware
// channel, which the software mode disables. Its widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <array>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class RFIDPropertyPage : public ControlPropertyPage {
public:
    explicit RFIDPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label1, *Label2, *Label3, *lblHwChannel;
    std::array<wxRadioButton*, 6> Option1{};
    pagewidgets::CheckBox* chkSW;
    pagewidgets::ComboBox* cboHwChannel;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ShowMode();
    // Selected when the control's family has no button, so that none of the six is on.
    wxRadioButton* m_none;
};

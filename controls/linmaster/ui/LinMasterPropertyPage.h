#pragma once
// Property, the LIN master control's page: the bus's bit rate, one of three fixed rates or a
// custom rate from 1000 to 20000 bits per second. Its widgets carry their names as window
// names (the four options BaudRate0 to BaudRate3).
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class LinMasterPropertyPage : public ControlPropertyPage {
public:
    explicit LinMasterPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *bps;
    wxStaticBox* Frame1;
    wxRadioButton* BaudRate[4];
    pagewidgets::TextBox* txt_CustomSet;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // An option chosen (by the user, or by the page when it shows the control's rate).
    void OptionClicked(int option);
    void EnableCustom(bool on);

    int m_option = 1;
};

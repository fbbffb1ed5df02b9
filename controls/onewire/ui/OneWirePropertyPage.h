#pragma once
// Property, the one-wire control's page: whether the generated one-wire code checks the CRC.
// Its widgets carry their names as window names.
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class OneWirePropertyPage : public ControlPropertyPage {
public:
    explicit OneWirePropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *lblErrorDetect;
    pagewidgets::CheckBox* chkUseCRC;
};

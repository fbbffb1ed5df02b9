#pragma once
// ppgFifth, the kit's test page: the colour in a list, the size, label and level in text boxes
// and the flag in a check box, all bound to the control's property table.
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class FifthPropertyPage : public ControlPropertyPage {
public:
    explicit FifthPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Fifth"; }

    pagewidgets::ComboBox* ucComboColour;
    pagewidgets::TextBox* txtSize;
    pagewidgets::TextBox *txtLabel, *txtLevel;
    pagewidgets::CheckBox* chkLit;
};

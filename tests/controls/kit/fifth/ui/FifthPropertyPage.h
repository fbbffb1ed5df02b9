#pragma once
// ppgFifth, the kit's test page: the colour in a list.
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class FifthPropertyPage : public ControlPropertyPage {
public:
    explicit FifthPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Fifth"; }

    pagewidgets::ComboBox* ucComboColour;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;
};

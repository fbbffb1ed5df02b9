/*
 * Builds a page of five widgets, each bound by name to a row of the control's property table. A
 * change in one of them calls Edited(); no values are copied by hand here.
 */
#include "tests/controls/kit/fifth/ui/FifthPropertyPage.h"

#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

FifthPropertyPage::FifthPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(3000, 2400)) {
    ucComboColour = new pagewidgets::ComboBox(this, wxID_ANY, At(120, 120), Size(2000, 420), false);
    // The list index is the Colour value itself, 0 to 3, so the order must stay that of the
    // colours Paint() uses.
    for (const wchar_t* colour : {L"Red", L"Green", L"Yellow", L"Blue"}) ucComboColour->AddItem(colour);
    txtSize = new pagewidgets::TextBox(this, wxID_ANY, At(120, 660), Size(2000, 330));
    txtLabel = new pagewidgets::TextBox(this, wxID_ANY, At(120, 1110), Size(2000, 330));
    txtLevel = new pagewidgets::TextBox(this, wxID_ANY, At(120, 1920), Size(2000, 330));
    chkLit = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 1560), Size(255, 255));
    // The page tests look the widgets up by these names.
    ucComboColour->SetName("ucComboColour");
    txtSize->SetName("txtSize");
    txtLabel->SetName("txtLabel");
    chkLit->SetName("chkLit");
    txtLevel->SetName("txtLevel");
    ucComboColour->Click = [this] { Edited(); };
    txtSize->Change = [this] { Edited(); };
    txtLabel->Change = [this] { Edited(); };
    chkLit->Click = [this] { Edited(); };
    txtLevel->Change = [this] { Edited(); };
    Bind(ucComboColour, L"Colour");
    Bind(txtSize, L"Size");
    Bind(txtLabel, L"Label");
    Bind(chkLit, L"Lit");
    Bind(txtLevel, L"Level");
}

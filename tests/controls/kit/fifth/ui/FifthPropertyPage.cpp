#include "tests/controls/kit/fifth/ui/FifthPropertyPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

FifthPropertyPage::FifthPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, pagekit::Size(3000, 1500)) {
    ucComboColour = new pagewidgets::ComboBox(this, wxID_ANY, pagekit::At(120, 120), pagekit::Size(2000, 420), false);
    for (const wchar_t* colour : {L"Red", L"Green", L"Yellow", L"Blue"}) ucComboColour->AddItem(colour);
    ucComboColour->Click = [this] { SetChanged(); };
}

void FifthPropertyPage::SelectionChanged() {
    ucComboColour->SetListIndex(vb::GetLongProperty(Object(), L"Colour"));
}

void FifthPropertyPage::ApplyChanges() {
    vb::PutLongProperty(Object(), L"Colour", ucComboColour->ListIndex());
    SetChanged(false);
}

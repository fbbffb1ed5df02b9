#pragma once
// What the RF, GPS, RC-5 and RFID pages share: option buttons and check boxes placed in
// twips grown to the toolkit's least size, so that a box of 255 twips still holds its mark.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/window.h>

namespace radio {

inline void FitChoiceBoxes(wxWindow* page) {
    for (wxWindow* child : page->GetChildren())
        if (dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxCheckBox*>(child)) {
            wxSize size = child->GetSize();
            size.IncTo(child->GetBestSize());
            child->SetSize(size);
        }
}

}  // namespace radio

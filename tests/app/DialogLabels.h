#pragma once
// The labels of a dialog that its controls show cut: a static text, check box or radio button
// narrower than its own text needs.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <string>

namespace apptest {

// One line per cut label: its text and the widths it has and needs; empty when none is cut.
inline std::string CutLabels(const wxWindow& dialog) {
    std::string cut;
    for (const wxWindow* child : dialog.GetChildren()) {
        const bool labelled = dynamic_cast<const wxStaticText*>(child) || dynamic_cast<const wxCheckBox*>(child) ||
                              dynamic_cast<const wxRadioButton*>(child);
        if (!labelled || !child->IsShown() || child->GetLabel().empty()) continue;
        const int has = child->GetSize().x, needs = child->GetBestSize().x;
        if (has < needs)
            cut += child->GetLabel().utf8_string() + ": " + std::to_string(has) + " < " + std::to_string(needs) + "\n";
    }
    return cut;
}

}  // namespace apptest

/*
 * Edits either the name of a label or the target of a goto, depending on m_isLabel. OnInitDialog
 * shows only the controls of that mode, so m_isLabel and m_number must be set before the dialog
 * runs. For a goto, a pick goes into m_number as soon as the list changes, and OnOK only has to
 * see that something is chosen.
 */
#include "editor/ui/dialogs/DlgEditConPt.h"

#include <wx/combobox.h>

#include "editor/IconDialogRules.h"
#include "support/MessageBox.h"
#include "support/ui/CMenuDDown.h"

namespace icondlg {

namespace {
constexpr int kTextNoLabelChosen = 446;
}

DlgEditConPt::DlgEditConPt(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {}

void DlgEditConPt::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
    plat::ui::DDX_Text(dx, kNameId, m_labelText);
}

bool DlgEditConPt::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    CreateCommentDropDown();
    auto show = [this](int id, bool on) {
        if (wxWindow* w = GetDlgItem(id)) w->Show(on);
    };
    show(kLabelChoiceId, !m_isLabel);
    show(kLabelChoiceCaptionId, !m_isLabel);
    show(kNameId, m_isLabel);
    show(kNameCaptionId, m_isLabel);
    if (m_isLabel) {
        if (wxWindow* caption = GetDlgItem(kNameCaptionId)) SetControlText(caption, LabelNameCaption(m_number));
        return true;
    }
    auto* choice = dynamic_cast<wxComboBox*>(GetDlgItem(kLabelChoiceId));
    if (!choice) return true;
    choice->Clear();
    for (const GotoChoice& entry : GotoChoices(m_icon)) {
        const int index = choice->Append(wxString(entry.text));
        // If no entry carries m_number, the list stays without a selection and OnOK refuses to
        // close until one is picked.
        if (entry.number == m_number) choice->SetSelection(index);
    }
    choice->Bind(wxEVT_COMBOBOX, [this, choice](wxCommandEvent&) {
        const int number = GotoChoiceNumber(choice->GetStringSelection().ToStdWstring());
        // A negative number leaves the earlier target in place.
        if (number >= 0) m_number = number;
    });
    return true;
}

void DlgEditConPt::OnOK() {
    if (!m_isLabel) {
        auto* choice = dynamic_cast<wxComboBox*>(GetDlgItem(kLabelChoiceId));
        if (!choice || choice->GetSelection() == wxNOT_FOUND) {
            ShowMessageBoxId(kTextNoLabelChosen);
            return;
        }
    } else if (GetControlText(GetDlgItem(kNameId)).empty()) {
        // An empty name keeps the dialog open without a message.
        return;
    }
    IconDialogFrame::OnOK();
}

}  // namespace icondlg

/*
 * Three modal dialogs on a document's macros: one picks a macro from a list, one edits a
 * description, and one picks a macro together with two export options. OnInitDialog fills the
 * controls, and OnOK leaves the outcome in members for the caller to read after the dialog ends.
 * Macros are passed on by name rather than by pointer, and a double click on a list entry does the
 * same as OK.
 */
#include "explorer/ui/dialogs/DlgMacroChoosers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroDialogRules.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/BVFlowline.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"

namespace macrodlg {

namespace {

// A null document gives an empty list. Null macros are skipped, so a position in the result need
// not be the macro's index in the document.
std::vector<std::wstring> MacroNames(CBrevantoDoc* document) {
    std::vector<std::wstring> names;
    for (int i = 0; document && i < document->GetMacroCount(); ++i)
        if (BVFlowline* m = document->GetMacro(i)) names.push_back(m->GetName());
    return names;
}

// The topic is captured by value because both handlers run long after this call has returned.
void BindHelp(plat::ui::Dialog& dialog, int id, unsigned long topic) {
    dialog.Commands().On(id, [topic] { AskForHelp(topic); });
    dialog.Bind(wxEVT_HELP, [topic](wxHelpEvent&) { AskForHelp(topic); });
}

// A missing list and a list without a selection both give an empty name, which callers treat as no
// macro chosen.
std::wstring SelectedName(wxListBox* list) {
    if (!list || list->GetSelection() == wxNOT_FOUND) return {};
    return list->GetString(static_cast<unsigned>(list->GetSelection())).ToStdWstring();
}

}  // namespace

// --- Delete ----------------------------------------------------------------------------------

DlgDelEditMacro::DlgDelEditMacro(CBrevantoDoc* document, int mode, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document), m_mode(mode) {}

bool DlgDelEditMacro::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kListId));
    if (list) {
        list->Clear();
        for (const std::wstring& n : ChooserNames(MacroNames(m_document), m_mode)) list->Append(wxString(n));
        list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    }
    if (wxWindow* ok = GetDlgItem(plat::ui::kIdOk)) {
        // OK depends on the list having entries, not on one being selected.
        ok->Enable(list && list->GetCount() > 0);
        if (m_mode == 1)
            if (auto* button = dynamic_cast<wxButton*>(ok)) button->SetLabel(wxString(LanguageText(368)));
    }
    BindHelp(*this, kHelpId, kHelpTopic);
    // OnSizing works with differences from this size, so it must be recorded before the size event
    // is bound.
    m_lastClient = GetClientSize();
    if (wxWindow* cancel = GetDlgItem(plat::ui::kIdCancel)) {
        const wxSize b = cancel->GetSize();
        // The smallest size is measured in Cancel buttons, which lets it follow the font and
        // scaling: a button of 75 by 23 gives at least 300 by 184.
        SetMinClientSize(wxSize(4 * b.GetWidth(), 8 * b.GetHeight()));
    }
    Bind(wxEVT_SIZE, &DlgDelEditMacro::OnSizing, this);
    return true;
}

// Applies the change since the last size event. Growing from 300 by 200 to 340 by 230 makes the
// list 40 wider and 30 taller, moves Help down by 30, and moves OK and Cancel right by 40 and down
// by 30. Shrinking gives negative differences and reverses this.
void DlgDelEditMacro::OnSizing(wxSizeEvent& event) {
    event.Skip();
    const wxSize now = GetClientSize();
    const wxSize d = now - m_lastClient;
    m_lastClient = now;
    if (d == wxSize(0, 0)) return;
    auto move = [&](int id, bool x, bool y) {
        if (wxWindow* w = GetDlgItem(id)) w->Move(w->GetPosition() + wxPoint(x ? d.x : 0, y ? d.y : 0));
    };
    if (wxWindow* list = GetDlgItem(kListId)) list->SetSize(list->GetSize() + d);
    move(kHelpId, false, true);
    move(plat::ui::kIdOk, true, true);
    move(plat::ui::kIdCancel, true, true);
    Refresh();
}

// Without a selection the dialog still ends with kIdOk and m_name is empty, so the caller must
// test the name.
void DlgDelEditMacro::OnOK() {
    m_name = SelectedName(dynamic_cast<wxListBox*>(GetDlgItem(kListId)));
    EndDialog(plat::ui::kIdOk);
}

// --- Description -----------------------------------------------------------------------------

DlgEditMacroDesc::DlgEditMacroDesc(wxWindow* parent) : plat::ui::Dialog(kTemplate, parent) {}

void DlgEditMacroDesc::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

void DlgEditMacroDesc::OnOK() {
    // A failed transfer keeps the dialog open.
    if (!UpdateData(true)) return;
    // The multi-line edit takes no length limit; the text is cut to it.
    if (m_description.size() > 255) m_description.resize(255);
    EndDialog(plat::ui::kIdOk);
}

bool DlgEditMacroDesc::OnInitDialog() {
    // Cut before the base class initialises the dialog, so the field never starts with more than
    // OnOK would keep: 300 characters become the first 255.
    if (m_description.size() > 255) m_description.resize(255);
    plat::ui::Dialog::OnInitDialog();
    BindHelp(*this, kHelpId, kHelpTopic);
    return true;
}

// --- Export ----------------------------------------------------------------------------------

DlgExportMacro::DlgExportMacro(CBrevantoDoc* document, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document) {}

bool DlgExportMacro::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kListId));
    bool found = false;
    if (list) {
        list->Clear();
        for (const std::wstring& n : MacroNames(m_document)) list->Append(wxString(n));
        // The caller may preset m_name; the search ignores case, and a name that is not found
        // leaves nothing selected.
        const int at = m_name.empty() ? wxNOT_FOUND : list->FindString(wxString(m_name), false);
        if (at != wxNOT_FOUND) {
            list->SetSelection(at);
            found = true;
        }
        list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelectionChanged(); });
        list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    }
    // Both boxes start unchecked, and this must precede OnSelectionChanged, which takes their
    // present state as its input.
    for (int id : {kLockedId, kHiddenId})
        if (auto* check = dynamic_cast<wxCheckBox*>(GetDlgItem(id))) check->SetValue(false);
    if (wxWindow* ok = GetDlgItem(plat::ui::kIdOk)) ok->Enable(found);
    // SetSelection sends no event, so the options for a preselected macro are worked out by this
    // direct call.
    OnSelectionChanged();
    BindHelp(*this, kHelpId, kHelpTopic);
    return true;
}

// Enables OK once a macro is selected and never disables it. The boxes' present state and the
// macro's own locked and hidden flags go into ExportOptionsFor, whose answer sets both the ticks
// and whether they can be changed. If the macro or either box is missing, the boxes stay as they
// are.
void DlgExportMacro::OnSelectionChanged() {
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kListId));
    auto* locked = dynamic_cast<wxCheckBox*>(GetDlgItem(kLockedId));
    auto* hidden = dynamic_cast<wxCheckBox*>(GetDlgItem(kHiddenId));
    const std::wstring name = SelectedName(list);
    if (wxWindow* ok = GetDlgItem(plat::ui::kIdOk); ok && !name.empty()) ok->Enable(true);
    BVFlowline* macro = !name.empty() && m_document ? m_document->FindMacro(name, true) : nullptr;
    if (!macro || !locked || !hidden) return;
    ExportOptionState now{locked->GetValue(), locked->IsEnabled(), hidden->GetValue(), hidden->IsEnabled()};
    const ExportOptionState s = ExportOptionsFor(macro->IsLocked(), macro->IsBodyHidden(), now);
    locked->SetValue(s.lockedChecked);
    locked->Enable(s.lockedEnabled);
    hidden->SetValue(s.hiddenChecked);
    hidden->Enable(s.hiddenEnabled);
}

// The two options are read only when a macro is selected; otherwise they keep their earlier values
// and the empty name tells the caller that nothing was chosen.
void DlgExportMacro::OnOK() {
    m_name = SelectedName(dynamic_cast<wxListBox*>(GetDlgItem(kListId)));
    if (!m_name.empty()) {
        auto* locked = dynamic_cast<wxCheckBox*>(GetDlgItem(kLockedId));
        auto* hidden = dynamic_cast<wxCheckBox*>(GetDlgItem(kHiddenId));
        m_exportLocked = locked && locked->GetValue();
        m_exportHidden = hidden && hidden->GetValue();
    }
    EndDialog(plat::ui::kIdOk);
}

}  // namespace macrodlg

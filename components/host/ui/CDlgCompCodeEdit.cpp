/*
 * Edits the code of one record, in a CSyntaxControl when that can be created and otherwise in the
 * plain text control of the template. The opener fills the public fields before the dialog runs;
 * OnInitDialog copies them into the controls, and OnOK reads the text back into m_code.
 * OnTextChanged and OnRestore keep m_customised and m_changed, from which the opener decides what
 * to store.
 */
#include "components/host/ui/CDlgCompCodeEdit.h"

#include <wx/button.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "components/host/ui/ComponentDialogHelp.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/CSyntaxControl.h"

namespace {

constexpr int IDC_NAME = 1502, IDC_PROTOTYPE = 1503, IDC_CODE = 1504, IDC_RESTORE = 1506;

// Null when the control is absent or of another type, so callers test the result.
wxTextCtrl* Edit(const wxWindow* dialog, int id) {
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
}

}  // namespace

CDlgCompCodeEdit::CDlgCompCodeEdit(wxWindow* parent) : plat::ui::Dialog(kTemplate, parent) {}

CDlgCompCodeEdit::~CDlgCompCodeEdit() = default;

bool CDlgCompCodeEdit::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    wxTextCtrl* code = Edit(this, IDC_CODE);
    // ChangeValue sends no text event, so filling the controls does not count as an edit.
    if (wxTextCtrl* name = Edit(this, IDC_NAME)) name->ChangeValue(wxString(m_name));
    if (wxTextCtrl* prototype = Edit(this, IDC_PROTOTYPE)) prototype->ChangeValue(wxString(m_prototype));
    if (code) {
        code->SetFont(wxFont(9, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New"));
        code->ChangeValue(wxString(m_code));
        m_editor = new CSyntaxControl;
        if (m_editor->Create(this, kEditorId, code, true) && m_editor->GetHandle()) {
            code->Hide();
            // The editor takes the placeholder's place in the layout, so it follows resizing.
            if (wxSizer* sizer = code->GetContainingSizer()) {
                sizer->Replace(code, m_editor);
                m_editor->SetMinSize(code->GetMinSize());
                Layout();
            }
            m_editor->SetText(m_code);
            // Undo then stops at the loaded text and cannot go back to an empty editor.
            m_editor->EmptyUndoBuffer();
            // Set after the text is loaded, because the change handler below ignores the editor
            // until then.
            m_editorCreated = true;
        } else {
            // The plain edit control serves as the editor.
            if (m_editor->GetHandle()) m_editor->Destroy();
            m_editor = nullptr;
        }
        code->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); });
    }
    // The editor's change event travels up to the dialog, where the id tells it from other styled
    // text controls.
    Bind(wxEVT_STC_CHANGE, [this](wxStyledTextEvent& e) {
        if (m_editorCreated && e.GetId() == kEditorId) OnTextChanged();
    });
    EnableRestore(m_fromCodeFile && m_customised);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRestore(); }, IDC_RESTORE);
    BindComponentDialogHelp(*this, 131536);
    return true;
}

void CDlgCompCodeEdit::EnableRestore(bool enable) {
    if (wxWindow* restore = FindWindow(IDC_RESTORE)) restore->Enable(enable);
}

// Any change counts as customising, even one that brings back the old text by hand. Restoring is
// offered only for a record that has a code file version.
void CDlgCompCodeEdit::OnTextChanged() {
    if (m_fromCodeFile) EnableRestore(true);
    m_customised = true;
    m_changed = true;
}

void CDlgCompCodeEdit::OnRestore() {
    if (ShowMessageBox(LanguageText(593), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    m_code = m_codeFile;
    // The flags are set below, after the text change has reported itself.
    if (m_editorCreated) {
        m_editor->SetText(m_code);
        // Restyles the whole text, from position 0 to the end, which -1 stands for.
        m_editor->Colourise(0, -1);
    }
    if (wxTextCtrl* code = Edit(this, IDC_CODE)) code->ChangeValue(wxString(m_code));
    EnableRestore(false);
    m_customised = false;
    // Changed but not customised is how the opener recognises a restore. Typing one letter sets
    // both flags, and a restore after it clears only m_customised.
    m_changed = true;
}

// Typing does not touch m_code, so the text is fetched here from whichever control served as the
// editor.
void CDlgCompCodeEdit::OnOK() {
    if (m_editorCreated)
        m_code = m_editor->GetText();
    else if (wxTextCtrl* code = Edit(this, IDC_CODE))
        m_code = code->GetValue().ToStdWstring();
    EndDialog(IDOK);
}

/*
 * Asks which element or range of an array is to be watched. PickWatchElements builds the dialog
 * and runs it modally. The dialog reduces the name to its bare form, looks up the array size and
 * shows a matching prompt. OK checks the typed text against name and size, and the dialog stays
 * open until the text is accepted or the user cancels.
 */
#include "explorer/ui/ImportWatchDialogs.h"

#include <wx/textctrl.h>

#include "document/CBrevantoDoc.h"
#include "explorer/VariableChecks.h"
#include "explorer/ui/VariableDialogs.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

// A missing control and one that is not a text field both give an empty string, so callers need no
// null check.
std::wstring EditText(const wxWindow& dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(vardlg::DialogItem(dialog, id));
    return edit ? edit->GetValue().ToStdWstring() : std::wstring();
}

void ShowText(const wxWindow& dialog, int id, const std::wstring& text) {
    wxWindow* w = vardlg::DialogItem(dialog, id);
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w))
        edit->ChangeValue(text);
    else if (w)
        w->SetLabel(text);
}

void BindHelpTopic(plat::ui::Dialog& dialog, unsigned long topic) {
    dialog.Commands().On(vardlg::kHelpId, [topic] { vardlg::AskForVariableHelp(topic); });
    dialog.Bind(wxEVT_HELP, [topic](wxHelpEvent&) { vardlg::AskForVariableHelp(topic); });
}

}  // namespace

// --- DlgWatchVariable

DlgWatchVariable::DlgWatchVariable(CBrevantoDoc* document, const std::wstring& name, int type, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document), m_name(name), m_type(type) {
    // Without a document, a type of -1 stays as it is.
    if (m_type == -1 && document) m_type = document->GetVarManager().GetVarType(StripArrayIndex(name));
    BindHelpTopic(*this, vardlg::kHelpTopic);
}

void DlgWatchVariable::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kTextId, m_text);
}

bool DlgWatchVariable::OnInitDialog() {
    // The caller may pass a name that already has an index. It is cut off here because the size
    // lookup, the prompt and the later check work on the array's name.
    m_name = StripArrayIndex(m_name);
    m_size = m_document ? m_document->GetVarManager().GetArraySize(m_name) : 0;
    // Filled before the base class initialises the dialog, so the exchange has the name ready for
    // the text field.
    m_text = m_name;
    plat::ui::Dialog::OnInitDialog();
    SetTitle(LoadNumberedText(605));
    ShowText(*this, kPromptId, WatchElementPrompt(m_name, m_size));
    return true;
}

void DlgWatchVariable::OnOK() {
    const std::wstring text = plat::Trim(EditText(*this, kTextId));
    // An empty refusal means the text is accepted. Otherwise returning without the base OnOK keeps
    // the dialog open for another try.
    const std::wstring refusal = CheckWatchElement(text, m_name, m_size);
    if (!refusal.empty()) {
        ShowMessageBox(refusal, MB_OK);
        return;
    }
    // The trimmed text goes back into the control first, so that closing with OK picks up the form
    // that was checked.
    ShowText(*this, kTextId, text);
    plat::ui::Dialog::OnOK();
}

bool PickWatchElements(CBrevantoDoc* document, std::wstring& name, wxWindow* parent) {
    DlgWatchVariable dialog(document, name, -1, parent);
    if (dialog.DoModal() != plat::ui::kIdOk) return false;
    // The caller's name is overwritten after OK; on cancel it keeps its old content.
    name = dialog.m_text;
    return true;
}

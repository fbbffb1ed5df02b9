#include "explorer/ui/dialogs/DlgVariableConflict.h"

#include <wx/textctrl.h>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroDialogRules.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/VarManager.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace macrodlg {

DlgVariableConflict::DlgVariableConflict(CBrevantoDoc* document, std::function<bool(const std::wstring&)> takenInImport,
                                         wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document), m_takenInImport(std::move(takenInImport)) {}

void DlgVariableConflict::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kImportedId, m_imported);
    plat::ui::DDX_Text(dx, kExistingId, m_existing);
    plat::ui::DDX_Text(dx, kNewNameId, m_newName);
}

bool DlgVariableConflict::OnInitDialog() {
    m_newName.clear();
    plat::ui::Dialog::OnInitDialog();
    if (wxWindow* keep = GetDlgItem(kKeepId)) keep->Enable(SameDimensions(m_existing, m_imported));
    m_useExisting = false;
    const auto taken = [this](const std::wstring& n) {
        return m_document && m_document->GetVarManager().HasVariable(n);
    };
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kNewNameId)))
        edit->SetValue(wxString(ProposeConflictName(m_imported, taken)));
    Commands().On(kKeepId, [this] {
        m_useExisting = true;
        EndDialog(plat::ui::kIdOk);
    });
    Commands().On(kRenameId, [this] { OnRename(); });
    Commands().On(kHelpId, [] { AskForHelp(kHelpTopic); });
    Bind(wxEVT_HELP, [](wxHelpEvent&) { AskForHelp(kHelpTopic); });
    return true;
}

void DlgVariableConflict::OnRename() {
    auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kNewNameId));
    ConflictNameCheck check;
    check.text = edit ? edit->GetValue().ToStdWstring() : std::wstring();
    check.imported = m_imported;
    check.takenInDocument = [this](const std::wstring& n) {
        return m_document && m_document->GetVarManager().HasVariable(n);
    };
    check.takenInImport = m_takenInImport;
    std::vector<std::wstring> values;
    if (const int text = CheckConflictName(check, values); text != 0) {
        ShowMessageBox(FormatMessageText(LanguageText(static_cast<std::uint32_t>(text)), values), MB_OK);
        return;
    }
    if (!UpdateData(true)) return;
    m_useExisting = false;
    EndDialog(plat::ui::kIdOk);
}

}  // namespace macrodlg

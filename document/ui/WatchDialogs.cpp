#include "document/ui/WatchDialogs.h"

#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "document/CBrevantoDoc.h"
#include "document/ui/DebugDialogRunner.h"
#include "model/VarManager.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/KTPaneDialog.h"

namespace {

constexpr int IDC_VAR_NAME = 1195;
constexpr int IDC_VAR_VALUE = 1196;
constexpr int IDC_ADDRESS = 1519;
constexpr int IDC_BROWSE_LIST = 1076;
constexpr int IDC_COPY = 1394;
constexpr UINT kTextBadExpression = 307;
constexpr UINT kTextBadAddress = 601;
constexpr UINT kTextClose = 33619;
// Help contexts: 0x20000 plus the dialog's template number.
constexpr DWORD kHelpChangeValue = 0x20000 + 306;
constexpr DWORD kHelpWatchAddress = 0x20000 + 196;
constexpr DWORD kHelpBrowse = 0x20000 + 154;

wxString Wx(const std::wstring& text) {
    return wxString(text);
}
std::wstring Std(const wxString& text) {
    return text.ToStdWstring();
}

DlgBrowseVar::ElementPicker& Picker() {
    static DlgBrowseVar::ElementPicker picker;
    return picker;
}

// Until the explorer's element dialog is there: the elements typed as "[i]" or "[a-b]".
bool AskElements(wxWindow* parent, std::wstring& name) {
    wxTextEntryDialog ask(parent, Wx(name), Wx(name), Wx(name));
    if (ask.ShowModal() != wxID_OK) return false;
    name = Std(ask.GetValue());
    return true;
}

}  // namespace

// --- Change value ---------------------------------------------------------------------------

DlgChangeVarVal::DlgChangeVarVal(CBrevantoDoc* document, wxWindow* parent)
    : plat::ui::Dialog(306, parent), m_document(document) {}

bool DlgChangeVarVal::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    BindDebugWindowHelp(*this, kHelpChangeValue);
    if (auto* name = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_VAR_NAME))) name->SetLabel(Wx(m_name));
    if (auto* value = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_VAR_VALUE))) {
        value->ChangeValue(Wx(m_value));
        value->SetFocus();
        value->SelectAll();
    }
    return true;
}

bool DlgChangeVarVal::Validate() {
    if (auto* name = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_VAR_NAME))) m_name = Std(name->GetLabel());
    if (auto* value = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_VAR_VALUE))) m_value = Std(value->GetValue());
    if (!m_document || !CheckWatchAssignment(*m_document, m_name, m_value)) {
        ShowMessageBoxId(kTextBadExpression, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    EndDialog(IDOK);
    return true;
}

// --- Address --------------------------------------------------------------------------------

DlgAddWatchAddress::DlgAddWatchAddress(wxWindow* parent) : plat::ui::Dialog(196, parent) {}

bool DlgAddWatchAddress::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    BindDebugWindowHelp(*this, kHelpWatchAddress);
    if (auto* text = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_ADDRESS))) {
        text->ChangeValue(Wx(m_text));
        text->SetFocus();
    }
    return true;
}

bool DlgAddWatchAddress::Validate() {
    if (auto* text = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_ADDRESS))) m_text = Std(text->GetValue());
    DWORD address = 0;
    if (!ParseWatchAddress(m_text, address)) {
        ShowMessageBoxId(kTextBadAddress, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_address = static_cast<LONG>(address);
    EndDialog(IDOK);
    return true;
}

// --- Variable browser -----------------------------------------------------------------------

void DlgBrowseVar::SetElementPicker(ElementPicker picker) {
    Picker() = std::move(picker);
}

DlgBrowseVar::DlgBrowseVar(CBrevantoDoc* document, bool watchMode, wxWindow* parent)
    : plat::ui::Dialog(154, parent), m_document(document), m_watchMode(watchMode) {}

bool DlgBrowseVar::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    BindDebugWindowHelp(*this, kHelpBrowse);
    if (m_watchMode) {
        if (wxWindow* cancel = GetDlgItem(IDCANCEL)) cancel->SetLabel(Wx(LanguageText(kTextClose)));
    } else if (wxWindow* ok = GetDlgItem(IDOK)) {
        ok->Hide();
    }
    m_list = dynamic_cast<wxListCtrl*>(GetDlgItem(IDC_BROWSE_LIST));
    if (m_document) m_entries = ListBrowseEntries(*m_document, m_macro);
    if (m_list) {
        m_list->InsertColumn(0, Wx(LanguageText(220)), wxLIST_FORMAT_LEFT, 180);
        m_list->InsertColumn(1, Wx(LanguageText(391)), wxLIST_FORMAT_LEFT, 100);
        long row = 0;
        for (size_t i = 0; i < m_entries.size(); ++i, ++row) {
            const BrowseEntry& e = m_entries[i];
            m_list->InsertItem(row, Wx(e.name));
            if (e.variable) m_list->SetItem(row, 1, Wx(GetVarTypeText(e.variable->GetType(), 0)));
            m_list->SetItemData(row, static_cast<long>(i));
        }
        m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            const long index = event.GetData();
            if (index < 0 || index >= static_cast<long>(m_entries.size())) return;
            const BrowseEntry& e = m_entries[static_cast<size_t>(index)];
            if (m_watchMode) AddPicked(e.name, e.variable);
        });
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CopyNames(); }, IDC_COPY);
    return true;
}

void DlgBrowseVar::AddPicked(const std::wstring& text, const Variable* variable) {
    std::wstring name = PickedWatchName(text, variable);
    if (m_watchMode && m_document && PickAsksForElements(m_document->GetVarManager(), name)) {
        m_document->SetWatchBusy(true);
        std::wstring answer = name;
        const bool chosen = Picker() ? Picker()(answer) : AskElements(this, answer);
        m_document->SetWatchBusy(false);
        if (chosen && !answer.empty()) name = answer;
    }
    m_picked.push_back(name);
    if (!m_closing) EndDialog(IDOK);
}

void DlgBrowseVar::OnOK() {
    if (m_watchMode && m_list) {
        // Every selected variable is picked before the dialog closes.
        m_closing = true;
        for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
             row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            const long index = m_list->GetItemData(row);
            if (index < 0 || index >= static_cast<long>(m_entries.size())) continue;
            AddPicked(m_entries[static_cast<size_t>(index)].name, m_entries[static_cast<size_t>(index)].variable);
        }
        m_closing = false;
    }
    EndDialog(IDOK);
}

void DlgBrowseVar::CopyNames() {
    if (m_watchMode) {
        OnOK();
        return;
    }
    std::vector<std::wstring> names;
    for (const BrowseEntry& e : m_entries) names.push_back(e.name);
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(Wx(BrowseCopyText(names))));
        wxTheClipboard->Close();
    }
}

/*
 * Lists the customised code records of one component and lets the user add, change, delete, import
 * and export them. The list rows follow the order of m_store, and the handlers work on the
 * selected record through m_selectedId and m_selectedName. After a change to the store FillList
 * rebuilds the rows and uses the name to find the selection again, which ends in OnSelectItem
 * refreshing the cached texts and the buttons. Macro signatures are edited through a temporary
 * BVFlowline, and code through CDlgCompCodeEdit.
 */
#include "components/host/ui/CDlgCustomiseCode.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "components/host/BVComponent.h"
#include "components/host/CCustomCode.h"
#include "components/host/ui/CDlgCompCodeEdit.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {

constexpr int IDC_LIST = 1507, IDC_PROTOTYPE = 1508, IDC_SECOND = 1509, IDC_ADD = 1510, IDC_EDIT_MACRO = 1511,
              IDC_DELETE = 1512, IDC_IMPORT = 1513, IDC_EXPORT = 1514, IDC_EDIT_CODE = 1515;

// One chooser shared by all dialogs of this class, created on first use. While it is empty,
// ChooseFile shows the wx file dialog.
CDlgCustomiseCode::FileChooser& Chooser() {
    static CDlgCustomiseCode::FileChooser chooser;
    return chooser;
}
// Shared in the same way; while it is empty, OnEditCode runs the editor with DoModal.
CDlgCustomiseCode::EditorRunner& Runner() {
    static CDlgCustomiseCode::EditorRunner runner;
    return runner;
}

const wchar_t* Bool(bool b) {
    return b ? L"true" : L"false";
}

// The search goes on behind the inserted text, otherwise turning "\n" into "\r\n" would find the
// same line feed for ever. In "a\nb" the match is at 1, the text becomes "a\r\nb" and the search
// resumes at 3. The text to look for must not be empty.
std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The parameters of the temporary macro, as the store records them.
FunctionSignature SignatureOf(BVFlowline& macro, int id, bool isPrivate) {
    FunctionSignature s;
    s.id = id;
    s.name = macro.GetName();
    s.secondText = macro.GetDescription();
    s.parameterCount = macro.GetParamCount();
    // The signature has room for kMaxParameters names and types, so the loop stops there even if
    // the macro has more.
    for (int i = 0; i < macro.GetParamCount() && i < FunctionSignature::kMaxParameters; ++i) {
        Variable* p = macro.GetParam(i);
        s.parameterNames[i] = p->GetName(true);
        s.parameterTypes[i] = p->GetType();
    }
    s.returnType = macro.GetReturnValue()->GetType();
    s.isPrivate = isPrivate ? 1 : 0;
    return s;
}

}  // namespace

void CDlgCustomiseCode::SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}
void CDlgCustomiseCode::SetEditorRunner(EditorRunner runner) {
    Runner() = std::move(runner);
}

// The macro names the record to select at the start. Null becomes an empty name, for which
// SelectByName takes the first row.
CDlgCustomiseCode::CDlgCustomiseCode(CBrevantoDoc& document, BVComponent& component, const wchar_t* macro,
                                     wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent),
      m_store(component.GetCustomCode()),
      m_component(component),
      m_selectedName(macro ? macro : L""),
      m_document(document) {}

CDlgCustomiseCode::~CDlgCustomiseCode() {
    // The list reports its items going while the window is destroyed, after this part is gone.
    if (m_list) {
        m_list->Unbind(wxEVT_LIST_ITEM_SELECTED, &CDlgCustomiseCode::OnListItem, this);
        m_list->Unbind(wxEVT_LIST_ITEM_DESELECTED, &CDlgCustomiseCode::OnListItem, this);
    }
}

// A deselection is passed on as row -1, which clears the cached record and disables its buttons.
void CDlgCustomiseCode::OnListItem(wxListEvent& event) {
    OnSelectItem(event.GetEventType() == wxEVT_LIST_ITEM_SELECTED ? static_cast<int>(event.GetIndex()) : -1);
}

bool CDlgCustomiseCode::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    m_list = dynamic_cast<wxListCtrl*>(GetDlgItem(IDC_LIST));
    // The rest of the setup depends on the list, so without it the dialog opens with no handlers
    // bound. The destructor tests m_list for the same reason.
    if (!m_list) return true;
    // The records of the control's code file, read when the store has not read them yet.
    if (m_store.GetCodeFile().empty()) m_store.SetCodeFile(m_component.GetCodeFilePath());
    for (int i = 0; i < 4; ++i) m_list->InsertColumn(i, wxString(LanguageText(594 + static_cast<UINT>(i))));
    // Bound before FillList, because the first selection is reported through these events.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCustomiseCode::OnListItem, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgCustomiseCode::OnListItem, this);
    const std::pair<int, void (CDlgCustomiseCode::*)()> buttons[] = {
        {IDC_ADD, &CDlgCustomiseCode::OnAddMacro},       {IDC_EDIT_MACRO, &CDlgCustomiseCode::OnEditMacro},
        {IDC_DELETE, &CDlgCustomiseCode::OnDeleteMacro}, {IDC_IMPORT, &CDlgCustomiseCode::OnImport},
        {IDC_EXPORT, &CDlgCustomiseCode::OnExport},      {IDC_EDIT_CODE, &CDlgCustomiseCode::OnEditCode}};
    // The handler is copied into h since a structured binding cannot be captured directly before
    // C++20.
    for (const auto& [id, handler] : buttons)
        Bind(
            wxEVT_BUTTON, [this, h = handler](wxCommandEvent&) { (this->*h)(); }, id);
    BindComponentDialogHelp(*this, 131535);
    FillList();
    SizeFirstColumn();
    return true;
}

// Fits the columns to their headers and gives the width left over to the first. With a client
// width of 500 and columns of 100, 80, 80 and 90, 350 is used and the first column grows to 250.
// When the columns already fill the list, nothing is added.
void CDlgCustomiseCode::SizeFirstColumn() {
    const int n = m_list->GetColumnCount();
    if (n < 1) return;
    for (int i = 0; i < n; ++i) m_list->SetColumnWidth(i, wxLIST_AUTOSIZE_USEHEADER);
    const int spare = m_list->GetClientSize().GetWidth();
    int used = 0;
    for (int i = 0; i < n; ++i) used += m_list->GetColumnWidth(i);
    if (spare > used) m_list->SetColumnWidth(0, m_list->GetColumnWidth(0) + spare - used);
}

// Row n of the list must stay record n of the store, because OnSelectItem passes the row straight
// to GetId and GetName. Sorting the list would break this. Clearing m_selectedId makes sure
// SelectListItem loads the record again, even if the same row gets selected.
void CDlgCustomiseCode::FillList() {
    m_selectedId = 0;
    m_list->DeleteAllItems();
    for (int row = 0; row < m_store.GetCount(); ++row) {
        const int id = m_store.GetId(row);
        const std::wstring name = m_store.GetName(row);
        m_list->InsertItem(row, wxString(name));
        m_list->SetItem(row, 1, Bool(m_store.IsFromCodeFile(id)));
        // Fixed sections show a dash, as the private flag is not reported for them.
        m_list->SetItem(row, 2, m_store.IsFixedSectionName(name) ? L"-" : Bool(m_store.IsPrivate(id)));
        m_list->SetItem(row, 3, Bool(m_store.IsCustomised(id)));
        m_list->SetItemData(row, id);
    }
    SelectByName();
    ShowSelection();
}

// Looks for the remembered name and falls back to the first row when it is empty or no longer
// listed. In an empty list row 0 fails the range check of SelectListItem, which then clears the
// selection.
void CDlgCustomiseCode::SelectByName() {
    long row = m_list->FindItem(-1, wxString(m_selectedName));
    if (row < 0 || m_selectedName.empty()) {
        m_selectedId = 0;
        m_selectedName.clear();
        m_prototype.clear();
        m_secondText.clear();
        row = 0;
    }
    SelectListItem(static_cast<int>(row));
}

void CDlgCustomiseCode::SelectListItem(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) {
        OnSelectItem(-1);
        return;
    }
    // The change notification of the list calls OnSelectItem.
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Covers the case where the list sent no notification, for example because the row was already
    // selected. If the notification has done its work, the id and row match and the record is not
    // loaded twice.
    if (m_selectedId == 0 || m_selectedRow != row) OnSelectItem(row);
    m_list->EnsureVisible(row);
}

// Caches the record of the row and sets the buttons to what it allows; a negative row means no
// selection. The add, import and export buttons do not depend on the selection and are left alone.
void CDlgCustomiseCode::OnSelectItem(int row) {
    auto enable = [this](int id, bool on) {
        if (wxWindow* w = FindWindow(id)) w->Enable(on);
    };
    m_selectedRow = row;
    if (row < 0) {
        m_selectedId = 0;
        m_selectedName.clear();
        m_prototype.clear();
        m_secondText.clear();
        enable(IDC_EDIT_MACRO, false);
        enable(IDC_EDIT_CODE, false);
        enable(IDC_DELETE, false);
    } else {
        m_selectedId = m_store.GetId(row);
        m_selectedName = m_store.GetName(row);
        m_prototype = m_store.IsFixedSectionName(m_selectedName) ? std::wstring() : m_store.GetPrototype(m_selectedId);
        m_secondText = m_store.GetSecondText(m_selectedId);
        // True for a record that exists only as a customisation. Just these may have their
        // signature edited or be deleted, while the code of a record from the code file can still
        // be changed.
        const bool added = !m_store.IsFromCodeFile(m_selectedId) && m_store.IsCustomised(m_selectedId);
        enable(IDC_EDIT_MACRO, added);
        enable(IDC_DELETE, added);
        enable(IDC_EDIT_CODE, true);
    }
    ShowSelection();
}

void CDlgCustomiseCode::ShowSelection() {
    if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_PROTOTYPE))) t->ChangeValue(wxString(m_prototype));
    if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_SECOND))) t->ChangeValue(wxString(m_secondText));
}

// Tells the user where the macro is called before returning true, so callers simply stop. A
// question mark stands in for a caller or icon text that cannot be named.
bool CDlgCustomiseCode::IsInUse(const std::wstring& macro) {
    BVCommand* icon = nullptr;
    BVFlowline* caller = nullptr;
    if (!m_document.FindMacroCall(m_component.FormatName(1), macro, &icon, &caller)) return false;
    const std::wstring iconText = icon ? icon->GetIconText() : L"?";
    ShowMessageBox(FormatMessageText(LanguageText(640),
                                     {macro, caller ? caller->GetName() : L"?", iconText.empty() ? L"?" : iconText}),
                   MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool CDlgCustomiseCode::ChooseFile(bool open, std::wstring& path) {
    if (Chooser()) return Chooser()(open, path);
    // Filter text 599 is "description|pattern||"; wx wants the pairs without the end.
    std::wstring filter = LanguageText(599);
    while (!filter.empty() && filter.back() == L'|') filter.pop_back();
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, "*.qvc", wxString(filter),
                        open ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST) : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    if (dialog.ShowModal() != wxID_OK) return false;
    path = plat::FromUtf8(dialog.GetPath().utf8_string());
    // When saving, a name without a dot gets the extension. Only the part after the last slash is
    // searched, so "/a.b/code" becomes "/a.b/code.qvc" and "/a.b/code.txt" stays. With no slash,
    // npos + 1 wraps to 0 and the whole path is searched.
    if (!open && path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos) path += L".qvc";
    return true;
}

// The macro is a scratch object that carries name, description, parameters and return type between
// the dialog and the store. Without document roles there is no dialog to run and nothing happens.
void CDlgCustomiseCode::OnAddMacro() {
    const DocumentRoles* frame = m_document.GetRoles();
    BVFlowline macro;
    bool isPrivate = false;
    if (!frame || !frame->components.RunComponentMacroDialog(m_document, macro, m_store, isPrivate, this)) return;
    // The store hands out the id first, since the signature has to carry it.
    const int id = m_store.AddFunction(macro.GetName());
    m_store.UpdateFunction(SignatureOf(macro, id, isPrivate));
    // Set before FillList so that the new row becomes the selected one; OnEditCode then opens the
    // code of that record.
    m_selectedName = macro.GetName();
    FillList();
    OnEditCode();
}

void CDlgCustomiseCode::OnEditMacro() {
    if (m_selectedId == 0 || m_store.IsFromCodeFile(m_selectedId)) return;
    // A macro that is still called keeps its signature; IsInUse has already told the user why.
    if (IsInUse(m_selectedName)) return;
    const DocumentRoles* frame = m_document.GetRoles();
    BVFlowline macro;
    // The scratch macro is loaded with the stored signature, so the dialog starts from the present
    // values.
    macro.SetMacroName(m_selectedName);
    macro.SetDescription(m_store.GetSecondText(m_selectedId));
    macro.GetReturnValue()->SetType(m_store.GetReturnTypeCode(m_selectedId));
    const int count = m_store.GetParamCount(m_selectedId);
    // The count is set before the loop, which fetches each parameter by index to fill it.
    macro.SetParamCount(count);
    for (int i = 0; i < count && i < FunctionSignature::kMaxParameters; ++i) {
        macro.GetParam(i)->SetName(m_store.GetParameterName(m_selectedId, i));
        macro.GetParam(i)->SetType(m_store.GetParamTypeCode(m_selectedId, i));
    }
    bool isPrivate = m_store.IsPrivate(m_selectedId);
    if (!frame || !frame->components.RunComponentMacroDialog(m_document, macro, m_store, isPrivate, this)) return;
    m_store.UpdateFunction(SignatureOf(macro, m_selectedId, isPrivate));
    FillList();
}

void CDlgCustomiseCode::OnDeleteMacro() {
    // Use in the document is checked before the question is asked, so the user is not asked to
    // confirm a deletion that cannot happen.
    if (m_selectedId == 0 || IsInUse(m_selectedName)) return;
    if (ShowMessageBox(LanguageText(598), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    m_store.RemoveCustomisation(m_selectedId);
    FillList();
}

void CDlgCustomiseCode::OnImport() {
    // One macro still in use stops the import before a file is asked for, and the first one found
    // is the one reported.
    for (Function* f : m_store.GetMacroFunctions())
        if (IsInUse(f->GetName())) return;
    std::wstring path;
    if (!ChooseFile(true, path)) return;
    switch (m_store.ImportFromFile(path)) {
        case CCustomCode::FileResult::ok:
            break;
        case CCustomCode::FileResult::notCustomCode:
            ShowMessageBox(LanguageText(600), MB_OK | MB_ICONEXCLAMATION);
            break;
        case CCustomCode::FileResult::damaged:
        case CCustomCode::FileResult::cannotOpen:
            ShowMessageBox(FormatMessageText(L"The file %1 could not be read.", {path}), MB_OK | MB_ICONEXCLAMATION);
            break;
    }
    // Runs after a failed import too, so the list shows whatever the store holds by then.
    FillList();
}

void CDlgCustomiseCode::OnExport() {
    std::wstring path;
    if (!ChooseFile(false, path)) return;
    if (m_store.ExportToFile(path) != CCustomCode::FileResult::ok)
        ShowMessageBox(FormatMessageText(L"The file %1 could not be written.", {path}), MB_OK | MB_ICONEXCLAMATION);
}

// Opens the selected record in the code editor and writes the result back. Here the store's line
// ends are "\n" while the editor works with "\r\n", so the code is converted on the way in and
// again on the way out.
void CDlgCustomiseCode::OnEditCode() {
    if (m_selectedId == 0) return;
    const int id = m_selectedId;
    CDlgCompCodeEdit editor(this);
    editor.m_name = m_selectedName;
    editor.m_prototype = m_store.IsFixedSectionName(m_selectedName) ? std::wstring() : m_store.GetPrototype(id);
    editor.m_code = Replace(m_store.GetCodeById(id), L"\n", L"\r\n");
    editor.m_fromCodeFile = m_store.IsFromCodeFile(id);
    // Remembered from before the editor runs, because the editor changes its own m_customised.
    const bool wasCustomised = m_store.IsCustomised(id);
    editor.m_customised = wasCustomised;
    // The present code of an uncustomised record from the code file is the file's version itself;
    // otherwise the store is asked for that version.
    editor.m_codeFile =
        editor.m_fromCodeFile && !wasCustomised ? m_store.GetCodeById(id) : m_store.GetCodeFileVersion(id);
    const int result = Runner() ? Runner()(editor) : editor.DoModal();
    if (result != IDOK || !editor.m_changed) return;
    const std::wstring code = Replace(editor.m_code, L"\r\n", L"\n");
    // An added record, or one whose text still counts as customised, is saved. A customised file
    // record that was restored loses its customisation instead. If an uncustomised file record was
    // edited and then restored, neither branch applies and the store stays as it was.
    if (!editor.m_fromCodeFile || editor.m_customised) {
        m_store.SetCode(id, code);
        FillList();
    } else if (wasCustomised) {
        m_store.RemoveCustomisation(id);
        FillList();
    }
}

// The handlers have already written their changes to m_store, so only the list of customised
// records is left to rebuild before closing.
void CDlgCustomiseCode::OnOK() {
    m_store.RebuildCustomisedList();
    EndDialog(IDOK);
}

/*
 * Lets the user change a watched value, enter an address to watch, or browse for variables. The
 * first two dialogs read their controls in Validate, refuse bad input with a message, and close
 * with IDOK only when it is accepted; the caller then reads the members. The browser gathers names
 * through AddPicked, called back by a tree that an installed maker supplies. The element picker
 * and the tree maker are static, so one setting serves all browser dialogs.
 */
#include "document/ui/WatchDialogs.h"

#include <wx/clipbrd.h>
#include <wx/sizer.h>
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
    // The name serves as prompt, title and starting text. It is changed only on OK, so cancelling
    // keeps what the caller passed.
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
    // The base class goes first here, before the controls are looked up and filled.
    plat::ui::Dialog::OnInitDialog();
    BindDebugWindowHelp(*this, kHelpChangeValue);
    if (auto* name = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_VAR_NAME))) name->SetLabel(Wx(m_name));
    if (auto* value = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_VAR_VALUE))) {
        // ChangeValue sends no text event, and selecting everything lets the first key typed
        // replace the old value.
        value->ChangeValue(Wx(m_value));
        value->SetFocus();
        value->SelectAll();
    }
    return true;
}

bool DlgChangeVarVal::Validate() {
    if (auto* name = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_VAR_NAME))) m_name = Std(name->GetLabel());
    if (auto* value = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_VAR_VALUE))) m_value = Std(value->GetValue());
    // Without a document the value cannot be checked and counts as a bad expression. Returning
    // before EndDialog keeps the dialog open with the typed text.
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
    // The cast keeps the 32 bits: 0x80000000 is stored as a negative number and becomes the same
    // address again when the caller casts it back to DWORD.
    m_address = static_cast<LONG>(address);
    EndDialog(IDOK);
    return true;
}

// --- Variable browser -----------------------------------------------------------------------

namespace {

DlgBrowseVar::TreeMaker& BrowseTreeMaker() {
    static DlgBrowseVar::TreeMaker maker;
    return maker;
}

}  // namespace

void DlgBrowseVar::SetElementPicker(ElementPicker picker) {
    Picker() = std::move(picker);
}

void DlgBrowseVar::SetTreeMaker(TreeMaker maker) {
    BrowseTreeMaker() = std::move(maker);
}

bool DlgBrowseVar::HasElementPicker() {
    return static_cast<bool>(Picker());
}

bool DlgBrowseVar::HasTreeMaker() {
    return static_cast<bool>(BrowseTreeMaker());
}

DlgBrowseVar::DlgBrowseVar(CBrevantoDoc* document, bool watchMode, wxWindow* parent)
    : plat::ui::Dialog(154, parent), m_document(document), m_watchMode(watchMode) {}

// The tree's windows go with the dialog's; the tool itself before them.
DlgBrowseVar::~DlgBrowseVar() = default;

bool DlgBrowseVar::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    BindDebugWindowHelp(*this, kHelpBrowse);
    // In watch mode the dialog keeps OK and its Cancel button reads as a close button; otherwise
    // OK is hidden.
    if (m_watchMode) {
        if (wxWindow* cancel = GetDlgItem(IDCANCEL)) cancel->SetLabel(Wx(LanguageText(kTextClose)));
    } else if (wxWindow* ok = GetDlgItem(IDOK)) {
        ok->Hide();
    }
    // The tree takes the placeholder's place in the layout, so it stretches with the dialog.
    wxWindow* placeholder = GetDlgItem(IDC_BROWSE_LIST);
    // The maker gets this dialog twice, as the parent window and as the receiver of the picks.
    // Without a maker or a placeholder the dialog opens with no tree.
    if (placeholder && BrowseTreeMaker()) m_tree = BrowseTreeMaker()(*this, this);
    if (wxWindow* tree = m_tree ? m_tree->GetWindow() : nullptr) {
        // A tree is made here only if the placeholder was found, so it can be used without another
        // check. Its size must be read before the sizer hands the place over.
        tree->SetMinSize(placeholder->GetSize());
        if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, tree);
        tree->MoveAfterInTabOrder(placeholder);
        placeholder->Hide();
    }
    // No smaller than 12 Cancel buttons high and 3 wide.
    if (wxWindow* cancel = GetDlgItem(IDCANCEL)) {
        const wxSize button = cancel->GetSize();
        // A button of 75 by 23 gives a minimum of 225 by 276.
        SetMinSize(wxSize(3 * button.x, 12 * button.y));
    }
    if (GetSizer()) {
        Layout();
        Fit();
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CopyNames(); }, IDC_COPY);
    return true;
}

// Takes one variable from the tree, asking for elements first if the watch needs them, and closes
// the dialog unless OnOK is collecting several.
void DlgBrowseVar::AddPicked(const std::wstring& text, const Variable* variable) {
    std::wstring name = PickedWatchName(text, variable);
    if (m_watchMode && m_document && PickAsksForElements(m_document->GetVarManager(), name)) {
        m_document->SetWatchBusy(true);
        // A copy is edited, so a cancelled or empty answer leaves the full name, which is still
        // picked.
        std::wstring answer = name;
        const bool chosen = Picker() ? Picker()(answer) : AskElements(this, answer);
        m_document->SetWatchBusy(false);
        if (chosen && !answer.empty()) name = answer;
    }
    m_picked.push_back(name);
    // A single pick ends the dialog at once. While m_closing is set, three selected variables give
    // three entries and OnOK ends the dialog once afterwards.
    if (!m_closing) EndDialog(IDOK);
}

void DlgBrowseVar::OnOK() {
    if (m_watchMode && m_tree) {
        // Every selected variable is picked before the dialog closes.
        m_closing = true;
        m_tree->ActivateSelection();
        m_closing = false;
    }
    // With nothing selected the result is still IDOK, so callers have to check for an empty pick
    // list.
    EndDialog(IDOK);
}

void DlgBrowseVar::CopyNames() {
    // In watch mode this button acts as OK and adds the selection; otherwise it copies the listed
    // names.
    if (m_watchMode) {
        OnOK();
        return;
    }
    const std::vector<std::wstring> names = m_tree ? m_tree->ListedNames() : std::vector<std::wstring>{};
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here. If the
        // clipboard cannot be opened, nothing is copied.
        wxTheClipboard->SetData(new wxTextDataObject(Wx(BrowseCopyText(names))));
        wxTheClipboard->Close();
    }
}

/*
 * Embeds dialog templates as panels in other windows and passes their OK or Cancel on to whatever
 * holds them. CreateChildDialog asks the registered factories for a dialog object, whose window is
 * made later by CreateFromTemplate, directly or through the tab control's AddPage. Factories join
 * a shared list when constructed and leave it when destroyed, so registration order decides which
 * one is asked first.
 */
#include "support/ui/CChildDialog.h"

#include <wx/dialog.h>
#include <wx/log.h>

#include <algorithm>

#include "platform/ui/ResourceModule.h"
#include "platform/ui/WindowTools.h"
#include "support/LanguageText.h"
#include "support/ui/DialogKeys.h"

CChildDialog::CChildDialog(UINT templateId) : m_templateId(templateId) {}

bool CChildDialog::CreateFromTemplate(wxWindow* parent) {
    if (GetHandle()) return true;
    if (m_templateId == 0) {
        if (!wxPanel::Create(parent, wxID_ANY)) return false;
    } else {
        const auto module = plat::ui::GetResourceModule();
        // Silences wx log messages until this block ends, so a failed load is reported by the
        // false result alone.
        wxLogNull quiet;
        if (!module || !module->LoadPanel(this, parent, m_templateId)) return false;
    }
    // The lambdas call virtual methods, so overrides in derived dialogs receive these commands.
    BindDialogCommands(
        *this, [this] { OnOK(); }, [this] { OnCancel(); });
    return true;
}

void CChildDialog::EndWith(int id) {
    if (popup) {
        for (wxWindow* w = GetParent(); w; w = w->GetParent())
            if (auto* dialog = dynamic_cast<wxDialog*>(w)) {
                // EndModal needs a running modal loop; a modeless dialog is hidden instead and the
                // id is dropped.
                if (dialog->IsModal())
                    dialog->EndModal(id);
                else
                    dialog->Hide();
                return;
            }
        return;
    }
    if (GetParent()) PostDialogCommand(GetParent(), id);
}

void CChildDialog::OnOK() {
    EndWith(IDOK);
}

void CChildDialog::OnCancel() {
    EndWith(IDCANCEL);
}

namespace {

// A function-local static is built on first use, so a factory that is itself a global object can
// register during start-up, whatever the order of initialization between source files.
std::vector<CWndMenuChildDlg*>& Factories() {
    static std::vector<CWndMenuChildDlg*> factories;
    return factories;
}

}  // namespace

CWndMenuChildDlg::CWndMenuChildDlg() {
    RegisterChildDialogFactory(this);
}

CWndMenuChildDlg::~CWndMenuChildDlg() {
    UnregisterChildDialogFactory(this);
}

void RegisterChildDialogFactory(CWndMenuChildDlg* factory) {
    // Removing first keeps a factory in the list at most once; registering it again moves it to
    // the end.
    UnregisterChildDialogFactory(factory);
    Factories().push_back(factory);
}

void UnregisterChildDialogFactory(CWndMenuChildDlg* factory) {
    auto& list = Factories();
    list.erase(std::remove(list.begin(), list.end(), factory), list.end());
}

CChildDialog* CreateChildDialog(UINT templateId) {
    for (CWndMenuChildDlg* factory : Factories())
        if (CChildDialog* dialog = factory->Create(templateId)) return dialog;
    auto* dialog = new CChildDialog(templateId);
    dialog->popup = false;
    return dialog;
}

bool CDlgTabCtrl::Create(wxWindow* parent, int id, long style, const wxRect& rect) {
    if (!wxNotebook::Create(parent, id, rect.GetPosition(), rect.GetSize(), style)) return false;
    SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    Refresh();
    return true;
}

bool CDlgTabCtrl::CreateOver(wxWindow* parent, int id, long style, wxWindow* placeholder) {
    if (!placeholder) return false;
    if (!Create(parent, id, style, plat::ui::PlaceholderRect(*placeholder))) return false;
    plat::ui::TakePlaceholderPlace(*this, *placeholder);
    return true;
}

bool CDlgTabCtrl::AddPage(UINT titleNumber, UINT templateId, CChildDialog* page) {
    if (!page) return false;
    std::wstring title = LoadNumberedText(titleNumber);
    if (!page->GetHandle()) {
        page->popup = false;
        page->SetTemplateId(templateId);
        if (!page->CreateFromTemplate(this)) return false;
    } else if (page->GetParent() != this) {
        // A notebook page must be a child of the notebook.
        page->Reparent(this);
    }
    if (titleNumber == 0) title = page->GetLabel().ToStdWstring();
    m_pages.push_back({title, templateId, page});
    // The count is taken before the page goes in, so the first tab is the one selected on
    // insertion.
    return wxNotebook::AddPage(page, title, GetPageCount() == 0);
}

CChildDialog* CDlgTabCtrl::GetDialogPage(size_t index) const {
    return index < m_pages.size() ? m_pages[index].page : nullptr;
}

/*
 * Shows the watched variables in a three-column list and carries out the commands that edit, add,
 * remove and sort them. A run hands its VarManager to Refresh, which remembers it, has the
 * WatchList rebuild its rows and lets Fill copy them to the control. The commands work on the
 * selected names, change the watches or values, and then refresh the list. Work on a VarManager's
 * variables is mostly wrapped in a BVMacroScope for the macro being run. CreatePane must succeed
 * before there is a list to fill.
 */
#include "document/ui/VariableView.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

#include "document/CBrevantoDoc.h"
#include "document/ui/DebugDialogRunner.h"
#include "document/ui/WatchDialogs.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

constexpr int IDC_WATCH_LIST = 1076;
constexpr UINT kCmdEditValue = 33055;
constexpr UINT kCmdAddWatch = 33056;
constexpr UINT kCmdRemoveWatch = 33057;
constexpr UINT kCmdAddAddress = 33058;
constexpr UINT kTextUnknownVariable = 170;
constexpr UINT kTextName = 220;
constexpr UINT kTextValue = 221;
constexpr UINT kTextActive = 222;
constexpr UINT kTextInactive = 285;
constexpr UINT kTextType = 391;
constexpr UINT kWatchMenu = 465;

wxString Wx(const std::wstring& text) {
    return wxString(text);
}

}  // namespace

VariableView::VariableView(DocumentSource document, CaptionSink caption)
    : m_document(std::move(document)), m_caption(std::move(caption)) {}

VariableView::~VariableView() = default;

// Builds the pane from its template and connects the list. A false result can leave a created
// window behind, so the caller has to destroy the view.
bool VariableView::CreatePane(wxWindow* parent) {
    if (!Create(parent, 177)) return false;
    SetName(kPaneName);
    m_list = dynamic_cast<wxListCtrl*>(FindWindow(IDC_WATCH_LIST));
    if (!m_list) return false;
    m_list->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    SetLabel(Wx(LanguageText(kTextActive)));
    const int width = std::max(m_list->GetClientSize().GetWidth(), 200);
    const int name = width * 40 / 100;
    m_list->InsertColumn(0, Wx(LanguageText(kTextName)), wxLIST_FORMAT_LEFT, name);
    // The type column takes what the two 40 percent columns leave, so rounding loses no pixels: a
    // width of 333 gives 133, 67 and 133. The minimum width of 200 gives 80, 40 and 80.
    m_list->InsertColumn(1, Wx(LanguageText(kTextType)), wxLIST_FORMAT_LEFT, width - 2 * name);
    m_list->InsertColumn(2, Wx(LanguageText(kTextValue)), wxLIST_FORMAT_LEFT, name);
    SetMinSize(GetSize());
    // A new pane starts with no watch names in the document.
    if (CBrevantoDoc* doc = m_document ? m_document() : nullptr) doc->GetWatchNames().clear();

    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortByColumn(e.GetColumn()); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EditValue(); });
    m_list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
        if (e.GetKeyCode() == WXK_DELETE) RemoveWatches();
    });
    m_list->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { ShowContextMenu(e.GetPosition()); });
    // The pop-up menu sends its choices to this window. Each handler captures its own command
    // number, so OnCommand compares the plain numbers and not the converted window ids.
    for (UINT command : {kCmdEditValue, kCmdAddWatch, kCmdRemoveWatch, kCmdAddAddress})
        Bind(
            wxEVT_MENU, [this, command](wxCommandEvent&) { OnCommand(static_cast<int>(command)); },
            plat::ui::WxIdOf(command));
    BindDebugWindowHelp(*this, 0x20000 + 196);
    return true;
}

void VariableView::Refresh(VarManager& variables) {
    // Remembered even when there is no document or list yet, since the commands and RefreshValues
    // reach the engine through this pointer. It is not owned, so the VarManager must outlive its
    // use here.
    m_shown = &variables;
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (!doc || !m_list) return;
    m_rows.Refresh(*doc, variables);
    Fill();
}

void VariableView::RefreshShown() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (doc && m_shown) Refresh(*m_shown);
}

// Copies the rows to the control. Callers must have checked m_list, and the list is frozen
// meanwhile so that it repaints once.
void VariableView::Fill() {
    const std::vector<WatchRow>& rows = m_rows.GetRows();
    m_list->Freeze();
    // Only a changed row count rebuilds the items. With the same count they stay, which keeps the
    // selection and scroll position during a run.
    if (m_list->GetItemCount() != static_cast<int>(rows.size())) {
        m_list->DeleteAllItems();
        for (size_t i = 0; i < rows.size(); ++i) m_list->InsertItem(static_cast<long>(i), wxString());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const long row = static_cast<long>(i);
        // Cells are compared first: if one value out of ten rows changed, a single SetItem is
        // made.
        const wxString texts[] = {Wx(rows[i].name), Wx(rows[i].type), Wx(rows[i].value)};
        for (int column = 0; column < 3; ++column)
            if (m_list->GetItemText(row, column) != texts[column]) m_list->SetItem(row, column, texts[column]);
    }
    m_list->Thaw();
}

// Updates the values without rebuilding the set of rows, which is enough after an edit. The macro
// scope covers only the lookup and ends before the control is filled.
void VariableView::RefreshValues() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (!doc || !m_shown || !m_list) return;
    {
        BVMacroScope scope(m_shown, CurrentRunMacro(*doc));
        m_rows.RefreshValues(*m_shown);
    }
    Fill();
}

void VariableView::SetActive(bool active) {
    const wxString caption = Wx(LanguageText(active ? kTextActive : kTextInactive));
    SetLabel(caption);
    if (m_caption) m_caption(caption);
    if (!m_list) return;
    // An inactive view draws its text in the system window background colour, which blends the
    // rows into a default list background without removing them.
    m_list->SetTextColour(wxSystemSettings::GetColour(active ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_WINDOW));
    if (m_list->GetItemCount() > 0) m_list->EnsureVisible(m_list->GetItemCount() - 1);
    m_list->Refresh();
}

std::vector<std::wstring> VariableView::SelectedNames() const {
    std::vector<std::wstring> names;
    if (!m_list) return names;
    // The search starts at -1, before the first row, and continues from each hit until it returns
    // -1. The names come from column 0.
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        names.push_back(m_list->GetItemText(row).ToStdWstring());
    return names;
}

void VariableView::SortByColumn(int column) {
    if (!m_shown) return;
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    {
        // Sorting still works without a document; the scope then gets a null macro. The next mode
        // is derived from the current one and the clicked column.
        BVMacroScope scope(m_shown, doc ? CurrentRunMacro(*doc) : nullptr);
        m_rows.SetSortMode(WatchList::NextSortMode(m_rows.GetSortMode(), column), *m_shown);
    }
    if (m_list) Fill();
}

void VariableView::EditValue() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    const std::vector<std::wstring> names = SelectedNames();
    // Editing needs exactly one selected row; with two selected, or an empty watch list, the
    // command does nothing.
    if (!doc || !m_shown || names.size() != 1 || !m_rows.HasWatches()) return;
    const std::wstring name = names[0];
    DlgChangeVarVal dialog(doc, this);
    dialog.m_name = name;
    {
        BVMacroScope scope(m_shown, CurrentRunMacro(*doc));
        // The lookup uses the upper-case name, while the dialog and the later assignment keep the
        // name as it is listed.
        dialog.m_value = WatchEditText(*m_shown, plat::MakeUpper(name));
    }
    // The document stays marked busy from before the dialog until the value has been applied or
    // refused, including while the error message is up. A return added in between must clear the
    // flag.
    doc->SetWatchBusy(true);
    const int result = RunDebugDialog(dialog);
    if (result == IDOK) {
        if (ApplyWatchValue(*doc, *m_shown, name, dialog.m_value))
            RefreshValues();
        else
            ShowMessageBox(LanguageText(kTextUnknownVariable) + L": " + name, MB_OK | MB_ICONEXCLAMATION);
    }
    doc->SetWatchBusy(false);
}

void VariableView::AddWatches() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (!doc) return;
    // Watches are added to the document's own VarManager, so this works before a run has handed
    // one to Refresh.
    VarManager& globals = doc->GetVarManager();
    BVFlowline* macro = CurrentRunMacro(*doc);
    std::vector<std::wstring> picked;
    {
        // The scope spans the dialog as well as the adding, so browsing and adding see the same
        // macro.
        BVMacroScope scope(&globals, macro);
        DlgBrowseVar dialog(doc, doc->IsSimulationRunning(), this);
        dialog.SetMacro(macro);
        if (RunDebugDialog(dialog) == IDOK) picked = dialog.GetPicked();
        // The global function is meant; without the leading colons the member of the same name
        // would be found. Cancelling leaves the list empty and adds nothing.
        if (!picked.empty()) ::AddWatches(*doc, globals, picked);
    }
    if (m_shown) Refresh(*m_shown);
}

void VariableView::RemoveWatches() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (!doc || !m_shown) return;
    {
        // Inside the scope only the watches are removed; the rows are rebuilt after it has ended.
        BVMacroScope scope(m_shown, CurrentRunMacro(*doc));
        ::RemoveWatches(*doc, *m_shown, SelectedNames());
    }
    Refresh(*m_shown);
}

void VariableView::AddAddressWatch() {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (!doc) return;
    doc->SetWatchBusy(true);
    DlgAddWatchAddress dialog(this);
    // An address of -1 counts as none, even if the dialog ended with OK.
    if (RunDebugDialog(dialog) == IDOK && dialog.m_address != -1)
        AddWatchAddress(doc->GetVarManager(), static_cast<DWORD>(dialog.m_address));
    doc->SetWatchBusy(false);
    if (m_shown) Refresh(*m_shown);
}

void VariableView::OnCommand(int command) {
    switch (command) {
        case kCmdEditValue:
            EditValue();
            break;
        case kCmdAddWatch:
            AddWatches();
            break;
        case kCmdRemoveWatch:
            RemoveWatches();
            break;
        case kCmdAddAddress:
            AddAddressWatch();
            break;
        default:
            break;
    }
}

void VariableView::ShowContextMenu(const wxPoint& at) {
    auto module = plat::ui::GetResourceModule();
    std::unique_ptr<wxMenu> menu(module ? module->LoadMenu(kWatchMenu) : nullptr);
    if (!menu || menu->GetMenuItemCount() == 0) return;
    // The commands sit in the submenu of the first item of the loaded menu; without it there is
    // nothing to pop up.
    wxMenuItem* first = menu->FindItemByPosition(0);
    wxMenu* popup = first ? first->GetSubMenu() : nullptr;
    if (!popup) return;
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    // Two selected rows disable editing but still allow removal; no selection disables both.
    const bool one = SelectedNames().size() == 1 && m_rows.HasWatches();
    const bool none = SelectedNames().empty() || !m_rows.HasWatches();
    popup->Enable(plat::ui::WxIdOf(kCmdEditValue), one);
    popup->Enable(plat::ui::WxIdOf(kCmdRemoveWatch), !none);
    // These states must be set before the copy below, which takes over each item's enabled state.
    popup->Enable(plat::ui::WxIdOf(kCmdAddAddress), doc && doc->IsInCircuitDebugging());
    // The pop-up is a copy of the submenu, so the loaded menu bar keeps its own.
    wxMenu shown;
    for (wxMenuItem* item : popup->GetMenuItems()) {
        if (item->IsSeparator())
            shown.AppendSeparator();
        else
            shown.Append(item->GetId(), item->GetItemLabel())->Enable(item->IsEnabled());
    }
    // A context menu opened from the keyboard has no mouse position and appears at the pane's top
    // left corner.
    const wxPoint local = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
    PopupMenu(&shown, local);
}

/*
 * Fills a one-column list with row texts and turns an activated row back into the macro to open.
 * The engine's and the target's stacks both end in Show, which replaces the whole list. The rows
 * are kept nowhere else, so OpenRow and GetRows read them back from the control. CreatePane must
 * succeed first; until then Show drops what it is given.
 */
#include "document/ui/CallStackView.h"

#include <wx/listctrl.h>

#include "document/CBrevantoDoc.h"
#include "document/VariableWatch.h"
#include "document/ui/DebugDialogRunner.h"
#include "support/LanguageText.h"

namespace {
constexpr int IDC_STACK_LIST = 104;
constexpr UINT kTextHeader = 223;
constexpr UINT kTextActive = 224;
constexpr UINT kTextInactive = 284;
}  // namespace

CallStackView::CallStackView(DocumentSource document, CaptionSink caption)
    : m_document(std::move(document)), m_caption(std::move(caption)) {}

bool CallStackView::CreatePane(wxWindow* parent) {
    if (!Create(parent, 178)) return false;
    SetName(kPaneName);
    m_list = dynamic_cast<wxListCtrl*>(FindWindow(IDC_STACK_LIST));
    // m_list stays null here, and later calls test for that.
    if (!m_list) return false;
    m_list->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    m_list->InsertColumn(0, wxString(LanguageText(kTextHeader)), wxLIST_FORMAT_CENTRE,
                         std::max(GetClientSize().GetWidth(), 100));
    SetLabel(wxString(LanguageText(kTextActive)));
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { OpenRow(e.GetIndex()); });
    BindDebugWindowHelp(*this, 0x20000 + 178);
    return true;
}

void CallStackView::Show(const std::vector<std::wstring>& rows) {
    if (!m_list) return;
    m_list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) m_list->InsertItem(static_cast<long>(i), wxString(rows[i]));
}

void CallStackView::ShowCallStack(const KTE_Core& core) {
    Show(CallStackRows(core));
}

void CallStackView::ShowTargetCallStack(const IcdCallStack& stack) {
    // Naming the target's macros needs the project; without one the old rows stay.
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    if (doc) Show(TargetCallStackRows(*doc, stack));
}

void CallStackView::SetActive(bool active) {
    const wxString caption(LanguageText(active ? kTextActive : kTextInactive));
    SetLabel(caption);
    if (m_caption) m_caption(caption);
    if (!m_list) return;
    m_list->SetSize(GetClientSize());
    // Inactive rows take the window background colour, so they fade from sight while remaining in
    // the list.
    m_list->SetTextColour(wxSystemSettings::GetColour(active ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_WINDOW));
    // Brings the last row, the outermost call, into view; an empty list would give row -1.
    if (m_list->GetItemCount() > 0) m_list->EnsureVisible(m_list->GetItemCount() - 1);
    m_list->Refresh();
}

void CallStackView::OpenRow(long row) {
    CBrevantoDoc* doc = m_document ? m_document() : nullptr;
    // The bounds check also turns away -1, the index list events use for no item.
    if (!doc || !m_list || row < 0 || row >= m_list->GetItemCount()) return;
    // The row's text is cut back to the macro name: "Pump{3}" opens Pump.
    doc->FindMacroViewByName(CallStackRowMacro(m_list->GetItemText(row).ToStdWstring()), -1, true, true);
}

std::vector<std::wstring> CallStackView::GetRows() const {
    std::vector<std::wstring> rows;
    if (!m_list) return rows;
    for (long i = 0; i < m_list->GetItemCount(); ++i) rows.push_back(m_list->GetItemText(i).ToStdWstring());
    return rows;
}

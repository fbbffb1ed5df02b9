/*
 * Edits the order and visibility of component classes held as two lists of class id texts, m_order
 * and m_hidden. Opening the dialog loads both from the profile, the move buttons and check boxes
 * change only these members, and OK writes them back. Row i of the list control stands for
 * m_order[i], so a move swaps two entries and rebuilds the rows through FillList.
 */
#include "components/host/ui/DlgComponents.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/listctrl.h>

#include <algorithm>

#include "components/host/ComponentRegistry.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "platform/com/ComHolders.h"
#include "platform/ui/ResourceModule.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

constexpr const wchar_t* kOrderSection = L"Components";
constexpr const wchar_t* kHiddenSection = L"Hidden Components";

// Entries "0", "1", ... up to the first missing or empty one; classes no longer registered
// drop out.
std::vector<std::wstring> ReadClassList(const wchar_t* section) {
    std::vector<std::wstring> list;
    for (int i = 0;; ++i) {
        const std::wstring text = AppProfile::GetString(section, std::to_wstring(i));
        if (text.empty()) break;
        // A dropped class does not end the scan: with "1" unregistered, entries "0" and "2" still
        // give a list of two, which OK then renumbers 0 and 1.
        if (!DlgComponents::GetClsidShortName(text).empty()) list.push_back(text);
    }
    return list;
}

// The list's entries, then an empty one after the last.
void WriteClassList(const wchar_t* section, const std::vector<std::wstring>& list) {
    for (size_t i = 0; i < list.size(); ++i) AppProfile::WriteString(section, std::to_wstring(i), list[i]);
    // This empty entry is what stops ReadClassList: when a list shrinks from five to three, "3"
    // becomes empty and the stale "4" is not reached.
    AppProfile::WriteString(section, std::to_wstring(list.size()), std::wstring_view());
}

void SetButtonPicture(wxWindow* window, UINT picture) {
    auto* button = dynamic_cast<wxButton*>(window);
    auto module = plat::ui::GetResourceModule();
    if (!button || !module) return;
    wxImage image = module->LoadImage(picture);
    if (!image.IsOk()) return;
    // Magenta pixels are drawn transparent.
    image.SetMaskColour(255, 0, 255);
    button->SetBitmap(wxBitmap(image));
}

}  // namespace

DlgComponents::DlgComponents(wxWindow* parent) : plat::ui::Dialog(kTemplate, parent) {}

std::wstring DlgComponents::GetClsidShortName(const std::wstring& clsidText) {
    GUID clsid{};
    std::wstring progId;
    // Text that is no GUID and a class without a ProgID give the same empty result, which
    // ReadClassList takes as its sign to drop the entry.
    if (!plat::GuidFromText(clsidText, &clsid) || !ProgIDFromCLSID(clsid, progId)) return {};
    return ShortenProgId(progId);
}

bool DlgComponents::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    m_list = dynamic_cast<wxListCtrl*>(GetDlgItem(kList));
    if (!m_list) return true;
    m_list->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    SetButtonPicture(GetDlgItem(kMoveUp), 359);
    SetButtonPicture(GetDlgItem(kMoveDown), 360);
    m_list->InsertColumn(0, wxString(LanguageText(425)), wxLIST_FORMAT_LEFT, (m_list->GetSize().x - 24) / 2);
    m_list->EnableCheckBoxes(true);

    m_order = ReadClassList(kOrderSection);
    m_hidden = ReadClassList(kHiddenSection);
    FillList(-1);

    m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { OnCheck(e, true); });
    m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { OnCheck(e, false); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveUp(); }, kMoveUp);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveDown(); }, kMoveDown);
    BindComponentDialogHelp(*this, 0x20000 + DlgComponents::kTemplate);
    return true;
}

void DlgComponents::FillList(int selection) {
    // CheckItem raises the same events as a click by the user, so OnCheck must ignore them while
    // the rows are rebuilt.
    m_filling = true;
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_order.size(); ++i) {
        const long row = m_list->InsertItem(static_cast<long>(i), wxString(GetClsidShortName(m_order[i])));
        // The ids are compared as exact text, so a class counts as hidden only if both sections
        // spell its id alike, case included.
        const bool hidden = std::find(m_hidden.begin(), m_hidden.end(), m_order[i]) != m_hidden.end();
        m_list->CheckItem(row, !hidden);
    }
    // A selection of -1, as on opening, selects no row.
    if (selection >= 0 && selection < m_list->GetItemCount()) {
        m_list->SetItemState(selection, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(selection);
    }
    m_filling = false;
}

void DlgComponents::OnCheck(wxListEvent& event, bool checked) {
    const long row = event.GetIndex();
    if (m_filling || row < 0 || static_cast<size_t>(row) >= m_order.size()) return;
    const std::wstring& clsid = m_order[static_cast<size_t>(row)];
    const auto found = std::find(m_hidden.begin(), m_hidden.end(), clsid);
    if (checked) {
        // Removes every copy, since the section as read may name a class twice; the branch below
        // adds an id only when it is absent.
        m_hidden.erase(std::remove(m_hidden.begin(), m_hidden.end(), clsid), m_hidden.end());
    } else if (found == m_hidden.end()) {
        m_hidden.push_back(clsid);
    }
}

int DlgComponents::FirstSelectedRow() const {
    return m_list ? static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

void DlgComponents::MoveUp() {
    const int i = FirstSelectedRow();
    if (i < 1 || static_cast<size_t>(i) >= m_order.size()) return;
    std::swap(m_order[static_cast<size_t>(i)], m_order[static_cast<size_t>(i) - 1]);
    // Selecting the entry's new row lets repeated clicks carry it further.
    FillList(i - 1);
}

void DlgComponents::MoveDown() {
    const int i = FirstSelectedRow();
    // Adding 1 to the row, rather than taking 1 from size(), avoids the unsigned wrap on an empty
    // list.
    if (i < 0 || static_cast<size_t>(i) + 1 >= m_order.size()) return;
    std::swap(m_order[static_cast<size_t>(i)], m_order[static_cast<size_t>(i) + 1]);
    FillList(i + 1);
}

void DlgComponents::OnOK() {
    WriteClassList(kOrderSection, m_order);
    // m_hidden may hold classes that are not in m_order; they have no row and are written back as
    // they were read.
    WriteClassList(kHiddenSection, m_hidden);
    ShowMessageBoxId(310, MB_OK);
    EndDialog(IDOK);
}

#include "support/ui/KTListControl.h"

#include <algorithm>

#include "platform/text/Text.h"

KTListControl::KTListControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT) {}

int KTListControl::GetFirstSelectedItem() {
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int KTListControl::SelectItem(int index) {
    // The list refuses an index it does not hold.
    if (index < 0 || index >= GetItemCount()) return -1;
    if (!SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED)) return -1;
    return index;
}

int KTListControl::GetColumnCount() {
    return wxListCtrl::GetColumnCount();
}

void KTListControl::AutoSizeColumns() {
    Freeze();
    for (int column = 0; column < GetColumnCount(); ++column) {
        SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int contents = GetColumnWidth(column);
        SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = GetColumnWidth(column);
        SetColumnWidth(column, std::max(contents, header));
    }
    Thaw();
}

int KTListControl::AddRow(int index, int columnCount, const wchar_t* first,
                          std::initializer_list<const wchar_t*> further) {
    wxListItem item;
    item.SetId(index);
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_STATE | wxLIST_MASK_IMAGE | wxLIST_MASK_DATA);
    item.SetText(first ? wxString(first) : wxString());
    item.SetState(0);
    item.SetStateMask(wxLIST_STATE_SELECTED);
    item.SetImage(0);
    item.SetData(static_cast<long>(0));
    const long inserted = InsertItem(item);
    if (inserted < 0) return static_cast<int>(inserted);
    int column = 1;
    for (const wchar_t* text : further) {
        if (column >= columnCount) break;
        if (text) SetItem(inserted, column, wxString(text));
        ++column;
    }
    return static_cast<int>(inserted);
}

int KTListControl::FindItem(const std::wstring& text) {
    for (int i = 0; i < GetItemCount(); ++i)
        if (plat::CompareNoCase(GetItemText(i).ToStdWstring(), text) == 0) return i;
    return -1;
}

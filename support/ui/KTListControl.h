#pragma once
// The report-style list of dialogs and panes, with a few row and column operations.
// Indices are 0-based; -1 means none.
#include <wx/listctrl.h>

#include <initializer_list>
#include <string>

#include "support/SupportApi.h"

class QV_SUPPORT_API KTListControl : public wxListCtrl {
public:
    KTListControl() = default;
    KTListControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    virtual int GetFirstSelectedItem();
    // Selects the item and takes the focused state from it; -1 when the list refuses.
    virtual int SelectItem(int index);
    virtual int GetColumnCount();
    // Each column gets the larger of its contents' and its header's width.
    virtual void AutoSizeColumns();
    // Inserts an item (not selected, image 0, data 0) with the first text as its label and the
    // further texts as the texts of columns 1 ... columnCount - 1; a null text leaves its column
    // empty. Returns the new index, or the insertion's negative result.
    virtual int AddRow(int index, int columnCount, const wchar_t* first,
                       std::initializer_list<const wchar_t*> further = {});
    // The first item whose label is the text (whole text, any case); -1 when none.
    virtual int FindItem(const std::wstring& text);

    using wxListCtrl::FindItem;
};

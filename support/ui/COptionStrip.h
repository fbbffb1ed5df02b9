#pragma once
// A row of numbered check cells, one per bit of a port: the user ticks cells by clicking or by
// dragging across them (with Ctrl a drag sets every crossed cell to the opposite of the first
// cell's state). Cell states and geometry are OptionStripCells'.
#include <wx/font.h>
#include <wx/window.h>

#include "platform/types.h"
#include "platform/ui/WindowTools.h"
#include "support/OptionStripCells.h"
#include "support/SupportApi.h"

class QV_SUPPORT_API COptionStrip : public wxWindow {
public:
    COptionStrip();

    // style: the platform's style bits (WS_VISIBLE, WS_DISABLED, WS_TABSTOP...).
    bool Create(wxWindow* parent, int id, DWORD style, const wxRect& rect);
    // Takes the placeholder's place: its rectangle, right after it in the tab order; it is hidden.
    bool CreateOver(wxWindow* parent, int id, DWORD style, wxWindow* placeholder);

    void SetRange(int first, int last, int labelInterval, WORD initialState);
    void SetReversed(bool reversed);
    void SetCellFlags(WORD mask, DWORD bits);
    DWORD GetCellBits(WORD mask) const { return m_cells.GetCellBits(mask); }

    const OptionStripCells& GetCells() const { return m_cells; }
    bool IsInteractive() const { return m_interactive; }
    wxSize GetLabelBox() const { return m_labelBox; }
    // The cell rectangle of a display position and the cell under a point, in client coordinates.
    wxRect GetCellRect(int position) const;
    int HitTest(const wxPoint& point) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void EndTracking();

    OptionStripCells m_cells;
    bool m_hot = false;
    bool m_interactive = true;
    wxFont m_font;
    wxSize m_labelBox{24, 8};
    plat::ui::MouseCapture m_capture;
};

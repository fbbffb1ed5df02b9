/*
 * Draws and runs a scrolling list of text lines under a fixed header, with selection, clipboard
 * and keyboard handling of its own. Mouse and key handlers change the selected flags of the lines
 * together with m_focus, the line with the focus rectangle, and m_anchor, the fixed end of a
 * range; OnPaint then draws from that state. Geometry rests on the line height, the header height
 * and the scroll position, which GetLineRect and HitTestLine convert in opposite directions.
 * Create must run before the list is used, because it sets the font and the heights. A small edit
 * control with its own Ctrl+A handling follows at the end.
 */
#include "support/ui/CListBoxCutCopy.h"

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>

#include "support/LanguageText.h"

CListBoxCutCopy::CListBoxCutCopy(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    Create(parent, id, pos, size);
}

bool CListBoxCutCopy::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style, which also stops wx from
    // erasing the background first and causing flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets keys such as the arrows reach OnKeyDown instead of being taken for dialog
    // navigation.
    if (!wxScrolled<wxWindow>::Create(parent, id, pos, size, wxHSCROLL | wxVSCROLL | wxBORDER_SUNKEN | wxWANTS_CHARS))
        return false;
    m_font = wxFont(wxFontInfo(8).FaceName("Courier New").Family(wxFONTFAMILY_TELETYPE));
    {
        wxClientDC dc(this);
        dc.SetFont(m_font);
        // Lines are measured in the list font and the header in the control's own font, so the two
        // heights are independent.
        m_lineHeight = dc.GetCharHeight() + 3;
        dc.SetFont(GetFont());
        m_headerHeight = dc.GetCharHeight() + 8;
    }
    // One vertical scroll unit is exactly one line, so the vertical view start is a line index.
    // EnsureLineVisible depends on this.
    SetScrollRate(8, m_lineHeight);
    Bind(wxEVT_PAINT, &CListBoxCutCopy::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &CListBoxCutCopy::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CListBoxCutCopy::OnChar, this);
    Bind(wxEVT_LEFT_DOWN, &CListBoxCutCopy::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click; handling it like a press keeps
    // fast clicking from losing selections.
    Bind(wxEVT_LEFT_DCLICK, &CListBoxCutCopy::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CListBoxCutCopy::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &CListBoxCutCopy::OnRightUp, this);
    Bind(wxEVT_CONTEXT_MENU, &CListBoxCutCopy::OnContextMenu, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Copy(); }, kCopyCommand);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        UpdateColumnWidth();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        UpdateColumnWidth();
    });
    // The focus rectangle is drawn only while the list has the focus, so gaining or losing it
    // needs a repaint.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    UpdateVirtualSize();
    return true;
}

void CListBoxCutCopy::ScrollWindow(int, int, const wxRect*) {
    // The header stays while the lines scroll: everything is drawn again.
    Refresh();
}

// The header counts towards the scrollable height: 10 lines of 14 pixels under a 20 pixel header
// give 160.
void CListBoxCutCopy::UpdateVirtualSize() {
    SetVirtualSize(m_shownWidth, m_headerHeight + GetLineCount() * m_lineHeight);
}

int CListBoxCutCopy::TextWidth(const wxString& text) {
    wxClientDC dc(this);
    dc.SetFont(m_font);
    return dc.GetTextExtent(text).x;
}

void CListBoxCutCopy::AddLine(const wxString& text) {
    m_lines.push_back({text, false});
    // A list not on the screen yet fits its column when it is given its size.
    if (IsShownOnScreen() && GetClientSize().x > 0)
        UpdateColumnWidth(&text);
    else
        UpdateVirtualSize();
    Refresh();
}

// An index out of range is ignored. Replacing the longest line with a shorter one does not narrow
// the column here, because passing the text can only grow it; a later full measurement, such as on
// resize, does.
void CListBoxCutCopy::SetLineText(int line, const wxString& text) {
    if (line < 0 || line >= GetLineCount()) return;
    m_lines[static_cast<size_t>(line)].text = text;
    UpdateColumnWidth(&text);
    Refresh();
}

void CListBoxCutCopy::DeleteAllLines() {
    m_lines.clear();
    m_focus = m_anchor = -1;
    // Forgets the old longest line, so lines added afterwards are not measured against it.
    m_columnWidth = 0;
    UpdateVirtualSize();
    Refresh();
}

wxString CListBoxCutCopy::GetAllText() const {
    wxString all;
    for (const Line& line : m_lines) all << line.text << "\n";
    return all;
}

void CListBoxCutCopy::SetColumnTitle(UINT textNumber) {
    m_title = wxString(LanguageText(textNumber));
    Refresh();
}

// Passing a text avoids measuring every line. With a border of 1 and a client width of 180, a 200
// pixel text gives 200 + 3 = 203; a following 150 pixel text leaves it at 203. Without a text, the
// width is worked out again from the client area and all lines, so it can shrink.
void CListBoxCutCopy::UpdateColumnWidth(const wxString* text) {
    const int border = std::max(1, wxSystemSettings::GetMetric(wxSYS_BORDER_X, this));
    const int client = GetClientSize().x;
    int width;
    if (text) {
        width = std::max({m_columnWidth, TextWidth(*text) + 3 * border, client});
    } else {
        width = client;
        for (const Line& line : m_lines) width = std::max(width, TextWidth(line.text) + 3 * border);
    }
    m_columnWidth = width;
    if (width != m_shownWidth) {
        // Stored before the virtual size changes, since that can toggle a scroll bar and bring a
        // size event back into this method; an unchanged width then ends the recursion.
        m_shownWidth = width;
        UpdateVirtualSize();
        Refresh();
    }
}

void CListBoxCutCopy::SelectLine(int line, bool select) {
    if (line < 0 || line >= GetLineCount()) return;
    m_lines[static_cast<size_t>(line)].selected = select;
    Refresh();
}

void CListBoxCutCopy::SelectAllLines() {
    for (Line& line : m_lines) line.selected = true;
    Refresh();
}

// The view start is in scroll units, so it is multiplied by the unit size: start (2, 5) with units
// of 8 and 14 pixels gives (16, 70).
wxPoint CListBoxCutCopy::ScrollOffset() const {
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    int ux = 0, uy = 0;
    GetScrollPixelsPerUnit(&ux, &uy);
    return wxPoint(x * ux, y * uy);
}

wxRect CListBoxCutCopy::GetLineRect(int line) const {
    const wxPoint offset = ScrollOffset();
    return wxRect(-offset.x, m_headerHeight + line * m_lineHeight - offset.y, std::max(m_shownWidth, GetClientSize().x),
                  m_lineHeight);
}

// Returns -1 for the header and for the space below the last line. With the same numbers as in
// GetLineRect, y = 50 gives (50 - 20 + 70) / 14 = 7.
int CListBoxCutCopy::HitTestLine(const wxPoint& point) const {
    if (point.y < m_headerHeight) return -1;
    const int line = (point.y - m_headerHeight + ScrollOffset().y) / m_lineHeight;
    return line >= 0 && line < GetLineCount() ? line : -1;
}

void CListBoxCutCopy::Copy() {
    wxString text;
    for (const Line& line : m_lines)
        if (line.selected) text << line.text << "\r\n";
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

void CListBoxCutCopy::Cut() {
    Copy();
    // Runs backwards so that erasing a line does not shift the indexes still to be visited.
    for (int i = GetLineCount() - 1; i >= 0; --i)
        if (m_lines[static_cast<size_t>(i)].selected) m_lines.erase(m_lines.begin() + i);
    // When no lines remain this gives -1, which means no focus line.
    if (m_focus >= GetLineCount()) m_focus = GetLineCount() - 1;
    if (m_anchor >= GetLineCount()) m_anchor = -1;
    UpdateVirtualSize();
    Refresh();
}

wxMenu* CListBoxCutCopy::BuildContextMenu() {
    // Held in a member so the menu outlives the pop-up call; the returned pointer is valid until
    // the next call.
    m_contextMenu = std::make_unique<wxMenu>();
    m_contextMenu->Append(kCopyCommand, wxString(LanguageText(kCopyText)));
    return m_contextMenu.get();
}

// The background goes first and the text last, so neither the fill nor the focus rectangle covers
// the text. Font and text colour are set before DrawItemText, so an override can draw straight
// away.
void CListBoxCutCopy::DrawItem(wxDC& dc, int line, const wxRect& rect, bool selected, bool focused) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(rect);
    if (focused) wxRendererNative::Get().DrawFocusRect(this, dc, rect);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    DrawItemText(line, dc, rect.x, rect.y, m_lines[static_cast<size_t>(line)].text);
}

void CListBoxCutCopy::DrawItemText(int, wxDC& dc, int x, int y, const wxString& text) {
    dc.DrawText(text, x, y);
}

void CListBoxCutCopy::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const int first = std::max(0, HitTestLine(wxPoint(0, m_headerHeight)));
    for (int line = first; line < GetLineCount(); ++line) {
        const wxRect rect = GetLineRect(line);
        if (rect.y >= client.y) break;
        DrawItem(dc, line, rect, m_lines[static_cast<size_t>(line)].selected, line == m_focus && HasFocus());
    }
    // Drawn after the lines so that it covers anything in its band. It follows sideways scrolling
    // but stays at the top.
    const wxRect header(-ScrollOffset().x, 0, std::max(m_shownWidth, client.x), m_headerHeight);
    wxHeaderButtonParams params;
    params.m_labelText = m_title;
    wxRendererNative::Get().DrawHeaderButton(this, dc, header, 0, wxHDR_SORT_ICON_NONE, &params);
}

void CListBoxCutCopy::EnsureLineVisible(int line) {
    if (line < 0) return;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    const int rows = std::max(1, (GetClientSize().y - m_headerHeight) / m_lineHeight);
    if (line < y)
        Scroll(x, line);
    else if (line >= y + rows)
        Scroll(x, line - rows + 1);
}

void CListBoxCutCopy::MoveFocus(int line, bool extend) {
    if (GetLineCount() == 0) return;
    line = std::clamp(line, 0, GetLineCount() - 1);
    if (extend) {
        if (m_anchor < 0) m_anchor = m_focus >= 0 ? m_focus : line;
        for (int i = 0; i < GetLineCount(); ++i)
            m_lines[static_cast<size_t>(i)].selected = i >= std::min(m_anchor, line) && i <= std::max(m_anchor, line);
    } else {
        for (Line& l : m_lines) l.selected = false;
        m_lines[static_cast<size_t>(line)].selected = true;
        m_anchor = line;
    }
    m_focus = line;
    EnsureLineVisible(line);
    Refresh();
}

void CListBoxCutCopy::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.ControlDown()) {
        // Ctrl+A, C and X are the list's; Ctrl with any other key does nothing.
        if (key == 'A') {
            SelectAllLines();
        } else if (key == 'C') {
            Copy();
        } else if (key == 'X') {
            Cut();
        }
        return;
    }
    const int rows = std::max(1, (GetClientSize().y - m_headerHeight) / m_lineHeight);
    const int at = m_focus < 0 ? 0 : m_focus;
    switch (key) {
        case WXK_UP:
            MoveFocus(m_focus < 0 ? 0 : at - 1, event.ShiftDown());
            break;
        case WXK_DOWN:
            MoveFocus(m_focus < 0 ? 0 : at + 1, event.ShiftDown());
            break;
        case WXK_PAGEUP:
            MoveFocus(at - rows, event.ShiftDown());
            break;
        case WXK_PAGEDOWN:
            MoveFocus(at + rows, event.ShiftDown());
            break;
        case WXK_HOME:
            MoveFocus(0, event.ShiftDown());
            break;
        case WXK_END:
            MoveFocus(GetLineCount() - 1, event.ShiftDown());
            break;
        default:
            // Unhandled keys go on, so wx can still produce character events and its default
            // handling.
            event.Skip();
            break;
    }
}

void CListBoxCutCopy::OnChar(wxKeyEvent& event) {
    if (event.ControlDown()) return;
    event.Skip();
}

void CListBoxCutCopy::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const int line = HitTestLine(event.GetPosition());
    if (line < 0) {
        if (!event.ControlDown() && !event.ShiftDown()) {
            for (Line& l : m_lines) l.selected = false;
            Refresh();
        }
        return;
    }
    if (event.ShiftDown()) {
        const bool keep = event.ControlDown();
        if (m_anchor < 0) m_anchor = m_focus >= 0 ? m_focus : line;
        for (int i = 0; i < GetLineCount(); ++i) {
            const bool inside = i >= std::min(m_anchor, line) && i <= std::max(m_anchor, line);
            if (inside || !keep) m_lines[static_cast<size_t>(i)].selected = inside;
        }
        m_focus = line;
    } else if (event.ControlDown()) {
        m_lines[static_cast<size_t>(line)].selected = !m_lines[static_cast<size_t>(line)].selected;
        m_focus = m_anchor = line;
    } else {
        MoveFocus(line, false);
    }
    Refresh();
}

void CListBoxCutCopy::OnRightDown(wxMouseEvent& event) {
    SetFocus();
    const int line = HitTestLine(event.GetPosition());
    // A press on a line already selected keeps the whole selection, so the menu's copy command
    // acts on all of it.
    if (line >= 0 && !m_lines[static_cast<size_t>(line)].selected) MoveFocus(line, false);
}

// Raises the context menu event itself, in screen coordinates as that event expects. The mouse
// event is not skipped, so default handling does not follow with a second menu.
void CListBoxCutCopy::OnRightUp(wxMouseEvent& event) {
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(event.GetPosition()));
    menu.SetEventObject(this);
    ProcessWindowEvent(menu);
}

void CListBoxCutCopy::OnContextMenu(wxContextMenuEvent& event) {
    wxPoint at = event.GetPosition();
    at = at == wxDefaultPosition ? GetLineRect(std::max(m_focus, 0)).GetBottomLeft() : ScreenToClient(at);
    PopupMenu(BuildContextMenu(), at);
}

CEditExt::CEditExt(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                   long style) {
    Create(parent, id, value, pos, size, style);
}

// The key handler is bound once the window exists; if creation fails, nothing is bound.
bool CEditExt::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                      long style) {
    if (!wxTextCtrl::Create(parent, id, value, pos, size, style)) return false;
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'A' && (wxGetKeyState(WXK_CONTROL) || event.ControlDown())) {
            SetSelection(-1, -1);
            // A one-line entry keeps its caret in view itself (and moving it would drop the
            // selection); a multi-line one scrolls to it.
            if (IsMultiLine()) ShowPosition(GetInsertionPoint());
        }
        // The key goes on as usual.
        event.Skip();
    });
    return true;
}

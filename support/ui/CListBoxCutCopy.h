#pragma once
// A one-column list of text lines in "Courier New" from which the user selects lines and copies
// or cuts them to the clipboard (Ctrl+C, Ctrl+X, a one-item context menu); Ctrl+A selects every
// line. The column widens to the longest line, so the list scrolls sideways instead of cutting
// lines. Derived lists change how one line's text is drawn through DrawItemText.
// CEditExt: an edit control in which Ctrl+A selects the whole text.
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include <memory>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

class QV_SUPPORT_API CListBoxCutCopy : public wxScrolled<wxWindow> {
public:
    static constexpr int kCopyCommand = 769;
    static constexpr UINT kCopyText = 33602;

    CListBoxCutCopy() = default;
    CListBoxCutCopy(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void AddLine(const wxString& text);
    void SetLineText(int line, const wxString& text);
    void DeleteAllLines();
    wxString GetAllText() const;
    void SetColumnTitle(UINT textNumber);
    // With a text: the column grows to fit it; without: it fits the longest line. Never
    // narrower than the client area.
    void UpdateColumnWidth(const wxString* text = nullptr);

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const wxString& GetLineText(int line) const { return m_lines[static_cast<size_t>(line)].text; }
    bool IsLineSelected(int line) const { return m_lines[static_cast<size_t>(line)].selected; }
    void SelectLine(int line, bool select);
    void SelectAllLines();
    int GetFocusLine() const { return m_focus; }
    int GetColumnWidth() const { return m_shownWidth; }
    const wxString& GetColumnTitle() const { return m_title; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetHeaderHeight() const { return m_headerHeight; }
    // The client rectangle of a line.
    wxRect GetLineRect(int line) const;
    int HitTestLine(const wxPoint& point) const;

    // The selected lines, each followed by "\r\n", onto the clipboard; Cut also deletes them.
    void Copy();
    void Cut();
    // The context menu (owned by the list), rebuilt on each call.
    wxMenu* BuildContextMenu();

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

protected:
    virtual void DrawItem(wxDC& dc, int line, const wxRect& rect, bool selected, bool focused);
    // Draws the line's text at (x, y) with the context's current font and colours.
    virtual void DrawItemText(int line, wxDC& dc, int x, int y, const wxString& text);
    int TextWidth(const wxString& text);

private:
    struct Line {
        wxString text;
        bool selected = false;
    };
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void UpdateVirtualSize();
    // How far the lines are scrolled, in pixels.
    wxPoint ScrollOffset() const;
    void MoveFocus(int line, bool extend);
    void EnsureLineVisible(int line);

    std::vector<Line> m_lines;
    std::unique_ptr<wxMenu> m_contextMenu;
    int m_columnWidth = 0;
    int m_shownWidth = 0;
    int m_focus = -1;
    int m_anchor = -1;
    wxString m_title;
    wxFont m_font;
    int m_lineHeight = 14;
    int m_headerHeight = 20;
};

class QV_SUPPORT_API CEditExt : public wxTextCtrl {
public:
    CEditExt() = default;
    CEditExt(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
};

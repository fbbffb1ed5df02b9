/*
 * Paints a framed strip of label and value lines. SetText and SetBannerFont store what to show,
 * and OnPaint lets MacroTreeLayoutBanner place the lines, using the measured line height and a
 * width callback. The line height is cached and measured again after a font change. Text and font
 * may be set before Create, which makes the actual window.
 */
#include "explorer/ui/MacroTreeBanner.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "explorer/MacroTreeLayout.h"

MacroTreeBanner::MacroTreeBanner() : m_font(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New")) {}

bool MacroTreeBanner::Create(wxWindow* parent) {
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(64, 40), wxBORDER_NONE)) return false;
    // wxAutoBufferedPaintDC requires this background style, and with it OnPaint has to fill the
    // whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(m_font);
    Bind(wxEVT_PAINT, &MacroTreeBanner::OnPaint, this);
    return true;
}

void MacroTreeBanner::SetText(const std::wstring& labels, const std::wstring& values) {
    m_labels = labels;
    m_values = values;
    // Before Create there is no handle to repaint; the stored text then appears with the first
    // paint.
    if (GetHandle()) Refresh();
}

void MacroTreeBanner::SetBannerFont(const wxFont& font) {
    if (!font.IsOk()) return;
    m_font = font;
    // Zero marks the height as unmeasured, so the next GetLineHeight measures with the new font.
    m_lineHeight = 0;
    if (GetHandle()) SetFont(font);
}

int MacroTreeBanner::GetLineHeight() {
    // Without a window the answer is 0 and nothing is cached, so a later call can still measure.
    if (m_lineHeight == 0 && GetHandle()) {
        wxClientDC dc(this);
        dc.SetFont(m_font);
        m_lineHeight = dc.GetTextExtent("ABC").GetHeight();
    }
    return m_lineHeight;
}

void MacroTreeBanner::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Halving each colour part gives a darker shade of the background: 240 becomes 120.
    const wxColour frame(back.Red() / 2, back.Green() / 2, back.Blue() / 2);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetPen(wxPen(frame));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    // Measures with the font selected into the dc above, so that selection must come first.
    const auto width = [&dc](const std::wstring& text) { return dc.GetTextExtent(wxString(text)).GetWidth(); };
    for (const MacroTreeBannerText& line :
         MacroTreeLayoutBanner(m_labels, m_values, GetLineHeight(), size.GetHeight(), width)) {
        // Two pixels are kept free at the right. A client width of 200 and a line at x 60 leave
        // 138.
        const int room = size.GetWidth() - 2 - line.x;
        wxString text(line.text);
        if (width(line.text) > room) text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room);
        dc.DrawText(text, line.x, line.y);
    }
}

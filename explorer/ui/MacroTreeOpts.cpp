/*
 * Draws a row of flat buttons, one per style, and turns a click into a style change of the tool.
 * Button widths are computed from m_buttons whenever a rectangle is needed, so painting and hit
 * testing agree. The mouse sets m_hot; Choose copies it to m_checked and then calls the tool,
 * which can read the choice back. Buttons are added first, then SetButtons checks the first one if
 * none is checked yet. Keyboard focus is passed on to the current tree.
 */
#include "explorer/ui/MacroTreeOpts.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "explorer/ui/MacroTreeTool.h"

namespace {
constexpr int kImageSize = 16;
constexpr int kPadding = 4;
}  // namespace

MacroTreeOpts::MacroTreeOpts(MacroTreeTool& tool) : m_tool(tool) {}

bool MacroTreeOpts::Create(wxWindow* parent) {
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(64, 28), wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    // The buffered paint DC in OnPaint needs this background style; OnPaint then has to fill the
    // whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MacroTreeOpts::OnPaint, this);
    Bind(wxEVT_MOTION, &MacroTreeOpts::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &MacroTreeOpts::OnLeave, this);
    Bind(wxEVT_LEFT_UP, &MacroTreeOpts::OnPress, this);
    Bind(wxEVT_LEFT_DCLICK, &MacroTreeOpts::OnPress, this);
    Bind(wxEVT_KEY_DOWN, &MacroTreeOpts::OnKey, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_tool.FocusCurrentView(); });
    return true;
}

void MacroTreeOpts::AddButton(int styleIndex, int image, const std::wstring& title) {
    // A seventeenth button is dropped without notice.
    if (GetButtonCount() >= kMaxButtons) return;
    m_buttons.push_back({styleIndex, image, title});
}

void MacroTreeOpts::SetButtons(bool withLabels) {
    m_labels = withLabels;
    if (!m_buttons.empty() && m_checked < 0) m_checked = 0;
    Refresh();
}

void MacroTreeOpts::ShowLabels(bool on) {
    if (m_labels == on) return;
    m_labels = on;
    Refresh();
}

void MacroTreeOpts::SetChecked(int index) {
    // Only the upper end is tested: -1 gets through and leaves no button checked.
    if (index >= kMaxButtons || index >= GetButtonCount()) return;
    m_checked = index;
    Refresh();
}

int MacroTreeOpts::ButtonWidth(const Button& button, bool withLabels) const {
    // An image alone takes 16 + 2 * 4 = 24 pixels; a title 40 pixels wide makes it 24 + 40 + 4 =
    // 68.
    int width = kImageSize + 2 * kPadding;
    if (withLabels && !button.title.empty()) width += GetTextExtent(wxString(button.title)).GetWidth() + kPadding;
    return width;
}

// Takes the label choice as a parameter instead of reading m_labels, so the tool can ask for the
// labelled width while labels are hidden and bring them back once they fit.
int MacroTreeOpts::MeasureButtons(bool withLabels) const {
    int total = 0;
    for (const Button& button : m_buttons) total += ButtonWidth(button, withLabels);
    return total;
}

wxRect MacroTreeOpts::GetButtonRect(int index) const {
    int x = 0;
    for (int i = 0; i < GetButtonCount(); ++i) {
        const int width = ButtonWidth(m_buttons[static_cast<size_t>(i)], m_labels);
        // In a bar 28 pixels high a button covers y 2 to 25, so the two rows above and below it
        // hit nothing.
        if (i == index) return wxRect(x, 2, width, GetClientSize().GetHeight() - 4);
        x += width;
    }
    return wxRect();
}

int MacroTreeOpts::HitTest(const wxPoint& point) const {
    for (int i = 0; i < GetButtonCount(); ++i)
        if (GetButtonRect(i).Contains(point)) return i;
    return -1;
}

std::wstring MacroTreeOpts::GetButtonTip(int index) const {
    if (index < 0 || index >= GetButtonCount()) return {};
    return m_buttons[static_cast<size_t>(index)].title;
}

void MacroTreeOpts::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(GetFont());
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Button& button = m_buttons[static_cast<size_t>(i)];
        const wxRect rect = GetButtonRect(i);
        if (i == m_checked || i == m_hot) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
            dc.SetBrush(i == m_checked ? wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT))
                                       : *wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(rect);
        }
        wxImageList* images = i == m_hot && m_hotImages ? m_hotImages : m_normal;
        const int imageY = rect.y + (rect.height - kImageSize) / 2;
        if (images && button.image >= 0 && button.image < images->GetImageCount())
            images->Draw(button.image, dc, rect.x + kPadding, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
        if (m_labels && !button.title.empty()) {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            const wxSize extent = dc.GetTextExtent(wxString(button.title));
            dc.DrawText(wxString(button.title), rect.x + kPadding + kImageSize + kPadding,
                        rect.y + (rect.height - extent.GetHeight()) / 2);
        }
    }
}

void MacroTreeOpts::OnMotion(wxMouseEvent& event) {
    const int hot = HitTest(event.GetPosition());
    // Stopping here while the mouse stays on one button keeps the tooltip from being set again at
    // each move.
    if (hot == m_hot) return;
    m_hot = hot;
    const std::wstring tip = GetButtonTip(hot);
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(wxString(tip));
    Refresh();
}

void MacroTreeOpts::OnLeave(wxMouseEvent&) {
    if (m_hot < 0) return;
    m_hot = -1;
    Refresh();
}

void MacroTreeOpts::Choose() {
    if (m_hot < 0) return;
    // SelectStyle is passed -1 and not the index, so the new choice must already be in m_checked
    // when it runs.
    SetChecked(m_hot);
    m_tool.SelectStyle(-1);
}

void MacroTreeOpts::OnPress(wxMouseEvent& event) {
    // Worked out again from the click's own position; beside the buttons it becomes -1 and Choose
    // does nothing.
    m_hot = HitTest(event.GetPosition());
    Choose();
}

void MacroTreeOpts::OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        Choose();
        m_tool.FocusCurrentView();
        return;
    }
    event.Skip();
}

/*
 * Shows a bar of icon buttons from which icons are dragged into another window. One table gives
 * each button its command, its picture in the strip and its drag cursor. Pressing a button stores
 * its command in m_held and captures the mouse; while m_held is not 0, moves and the release are
 * posted to the target as drag messages. The bar itself inserts nothing: it only reports the
 * start, the positions and the drop.
 */
#include "editor/ui/BVCommandsToolBar.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/IconDrag.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

constexpr UINT kStripBitmap = 143;

struct ButtonEntry {
    UINT command;
    int kind;  // the cell of the icon strip
    UINT cursor;
};

// The order here is the order on the bar. The commands do not run in sequence (32816 stands
// between 32805 and 32806), so look entries up and do not calculate them.
constexpr std::array<ButtonEntry, BVCommandsToolBar::kButtonCount> kButtons{{
    {32802, 1, 147},
    {32803, 2, 148},
    {32804, 3, 149},
    {32805, 4, 150},
    {32816, 5, 439},
    {32806, 6, 151},
    {32807, 7, 152},
    {32808, 8, 153},
    {32809, 9, 154},
    {32814, 10, 312},
    {32810, 11, 155},
    {32811, 12, 156},
    {32812, 13, 157},
    {32813, 14, 158},
}};

}  // namespace

const std::array<UINT, BVCommandsToolBar::kButtonCount>& BVCommandsToolBar::Commands() {
    static const std::array<UINT, kButtonCount> commands = [] {
        std::array<UINT, kButtonCount> c{};
        for (std::size_t i = 0; i < kButtons.size(); ++i) c[i] = kButtons[i].command;
        return c;
    }();
    return commands;
}

UINT BVCommandsToolBar::DragCursorOf(UINT command) {
    // This command has a drag cursor but no button in the table.
    if (command == 32817) return 161;
    for (const ButtonEntry& b : kButtons)
        if (b.command == command) return b.cursor;
    return 0;
}

bool BVCommandsToolBar::Create(wxWindow* parent, wxEvtHandler* target) {
    // The extra 4 pixels are a border of 2 on each side, which GetButtonRect adds as its offset.
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(kButtonCount * kButtonSize + 4, kButtonSize + 4),
                         wxBORDER_NONE))
        return false;
    m_target = target;
    SetName(wxString(LoadNumberedText(flowtext::kIconToolbarTitle)));
    // The buffered paint DC in OnPaint needs this background style, set before painting.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(kButtonCount * kButtonSize + 4, kButtonSize + 4));
    // Without the module or its picture m_strip stays invalid, and OnPaint draws numbered boxes
    // instead.
    if (auto module = plat::ui::GetResourceModule()) {
        wxImage strip = module->LoadImage(kStripBitmap);
        if (strip.IsOk()) {
            // The strip's light grey is its background, as the skins mask it.
            strip.SetMaskColour(0xC0, 0xC0, 0xC0);
            m_strip = wxBitmap(strip);
        }
    }
    Bind(wxEVT_PAINT, &BVCommandsToolBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BVCommandsToolBar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &BVCommandsToolBar::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &BVCommandsToolBar::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &BVCommandsToolBar::OnCaptureLost, this);
    return true;
}

wxRect BVCommandsToolBar::GetButtonRect(int index) const {
    // A column where the bar is docked at a side (taller than wide), else a row.
    const wxSize client = GetClientSize();
    if (client.y > client.x) return wxRect(2, 2 + index * kButtonSize, kButtonSize, kButtonSize);
    return wxRect(2 + index * kButtonSize, 2, kButtonSize, kButtonSize);
}

int BVCommandsToolBar::ButtonAt(wxPoint client) const {
    for (int i = 0; i < kButtonCount; ++i)
        if (GetButtonRect(i).Contains(client)) return i;
    return -1;
}

wxEvtHandler* BVCommandsToolBar::Target() {
    // With no target given, the messages go to the window that contains the bar.
    if (m_target) return m_target;
    return wxGetTopLevelParent(this);
}

void BVCommandsToolBar::Post(int message, long wParam, long lParam) {
    if (wxEvtHandler* target = Target()) PostIconDragMessage(*target, message, wParam, lParam);
}

void BVCommandsToolBar::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    for (int i = 0; i < kButtonCount; ++i) {
        const wxRect r = GetButtonRect(i);
        const int cell = kButtons[static_cast<std::size_t>(i)].kind;
        // The strip has to reach past the cell's right edge: cell 14 needs a width of 15 buttons.
        // A shorter strip gives its missing cells the numbered box, since a part outside the
        // bitmap cannot be cut out.
        if (m_strip.IsOk() && m_strip.GetWidth() >= (cell + 1) * kButtonSize) {
            dc.DrawBitmap(m_strip.GetSubBitmap(wxRect(cell * kButtonSize, 0, kButtonSize, kButtonSize)), r.GetTopLeft(),
                          true);
        } else {
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(wxColour(255, 255, 170)));
            dc.DrawRectangle(wxRect(r).Deflate(2));
            dc.SetFont(wxFont(wxFontInfo(7)));
            dc.DrawLabel(wxString::Format("%d", cell), r, wxALIGN_CENTRE);
        }
        if (m_held == kButtons[static_cast<std::size_t>(i)].command) {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetPen(wxPen(*wxBLUE, 1));
            dc.DrawRectangle(r);
        }
    }
}

void BVCommandsToolBar::OnLeftDown(wxMouseEvent& event) {
    m_held = 0;
    const wxPoint p = event.GetPosition();
    const int index = ButtonAt(p);
    if (p.y > 0 && index >= 0) {
        m_held = kButtons[static_cast<std::size_t>(index)].command;
        // Captured, the mouse keeps reporting moves and the release after it has left the bar.
        if (!HasCapture()) CaptureMouse();
        if (DragCursorOf(m_held) == 0) ShowMessageBox(L"Bad command");
        SetCursor(wxCursor(wxCURSOR_HAND));
        Post(kMsgDragStarted, 0, 0);
        Refresh(false);
    }
    event.Skip();
}

void BVCommandsToolBar::OnMotion(wxMouseEvent& event) {
    if (m_held != 0) {
        const wxPoint s = ClientToScreen(event.GetPosition());
        Post(kMsgDragPosition, 1, PackScreenPoint(s.x, s.y));
    }
    event.Skip();
}

void BVCommandsToolBar::OnLeftUp(wxMouseEvent& event) {
    if (m_held != 0) {
        const wxPoint s = ClientToScreen(event.GetPosition());
        // The 0 marks the last position, where moves send 1. It goes out before the drop, because
        // the drop message carries only the command and no place. Letting go over the bar itself
        // posts no drop, which lets the user cancel.
        Post(kMsgDragPosition, 0, PackScreenPoint(s.x, s.y));
        if (!GetClientRect().Contains(event.GetPosition())) Post(kMsgDropIcon, static_cast<long>(m_held), 0);
    }
    m_held = 0;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Refresh(false);
    event.Skip();
    // The capture may already be gone, and wxWidgets does not allow releasing one that is not
    // held.
    if (HasCapture()) ReleaseMouse();
}

// wxWidgets expects a window that captures the mouse to handle this event. Clearing m_held makes
// later moves and a late release post nothing.
void BVCommandsToolBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_held = 0;
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

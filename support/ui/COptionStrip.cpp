/*
 * Shows a row or column of check boxes with number labels and passes mouse input on to m_cells,
 * which keeps the states and works out the geometry. A left press starts tracking, motion
 * continues it and the release finishes it, with m_capture holding the mouse in between. Painting
 * and hit testing hand m_cells the same client and label sizes, so a click meets the cell that was
 * drawn there. m_interactive switches the mouse handling off and greys the cells.
 */
#include "support/ui/COptionStrip.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

using namespace plat::ui;

COptionStrip::COptionStrip() : m_capture(*this, [this] { EndTracking(); }) {
    m_cells.SetRange(0, 0, 1, 0);
}

bool COptionStrip::Create(wxWindow* parent, int id, DWORD style, const wxRect& rect) {
    m_font = wxFont(wxFontInfo(8).FaceName("Tahoma"));
    // wxAutoBufferedPaintDC requires this style: the system does not erase the background, and
    // OnPaint fills the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(
            parent, id, rect.GetPosition(), rect.GetSize(),
            wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | ((style & WS_TABSTOP) ? wxTAB_TRAVERSAL : 0)))
        return false;
    SetFont(m_font);
    wxClientDC dc(this);
    dc.SetFont(m_font);
    const wxSize ww = dc.GetTextExtent("WW");
    // The room for a label is measured from the font with a margin of 2. A text of 20 by 13 pixels
    // gives a box of 22 by 15.
    m_labelBox = wxSize(ww.x + 2, ww.y + 2);
    // WS_DISABLED does not disable the window itself; the mouse handlers check this flag and
    // OnPaint draws the cells as inactive.
    m_interactive = !(style & WS_DISABLED);
    if (!(style & WS_VISIBLE)) Hide();
    Bind(wxEVT_PAINT, &COptionStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &COptionStrip::OnLeftDown, this);
    // A quick second click is one more click, not a double click.
    Bind(wxEVT_LEFT_DCLICK, &COptionStrip::OnLeftDown, this);
    Bind(wxEVT_MOTION, &COptionStrip::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &COptionStrip::OnLeftUp, this);
    // Cell rectangles follow from the client size, so a new size needs a full repaint.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
    return true;
}

// The placeholder gives the rectangle and is replaced only after the strip exists; if creation
// fails it is left as it was.
bool COptionStrip::CreateOver(wxWindow* parent, int id, DWORD style, wxWindow* placeholder) {
    if (!placeholder || !Create(parent, id, style, PlaceholderRect(*placeholder))) return false;
    TakePlaceholderPlace(*this, *placeholder);
    return true;
}

void COptionStrip::SetRange(int first, int last, int labelInterval, WORD initialState) {
    m_cells.SetRange(first, last, labelInterval, initialState);
    Refresh();
}

void COptionStrip::SetReversed(bool reversed) {
    m_cells.SetReversed(reversed);
    Refresh();
    // Paints at once instead of waiting for the next paint event.
    Update();
}

void COptionStrip::SetCellFlags(WORD mask, DWORD bits) {
    m_cells.SetCellFlags(mask, bits);
    Refresh();
}

// Takes a position along the strip, not a cell index. OnPaint translates with IndexAt, so
// reversing the strip changes which cell stands at a place but not the place.
wxRect COptionStrip::GetCellRect(int position) const {
    const wxSize client = GetClientSize();
    const OptionCellRect r = m_cells.GetCellRect(position, client.x, client.y, m_labelBox.x, m_labelBox.y);
    return wxRect(r.left, r.top, r.Width(), r.Height());
}

int COptionStrip::HitTest(const wxPoint& point) const {
    const wxSize client = GetClientSize();
    return m_cells.HitTest(point.x, point.y, client.x, client.y, m_labelBox.x, m_labelBox.y);
}

void COptionStrip::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // A square strip counts as horizontal.
    const bool horizontal = client.x >= client.y;
    int labelRight = client.x;  // labels of a horizontal strip stop at the one drawn before
    // Runs from the last position to the first, because a label may extend right up to the next
    // labelled cell. With labelled cells at x = 40 and x = 80, the second label reaches to the
    // client edge and the first gets a width of 40.
    for (int position = m_cells.GetCount() - 1; position >= 0; --position) {
        const int index = m_cells.IndexAt(position);
        const WORD state = m_cells.GetState(index);
        const bool inactive = !(state & OptionStripCells::kClickable) || !m_interactive;
        const wxRect cell = GetCellRect(position);
        if (m_cells.HasLabel(index)) {
            dc.SetTextForeground(wxSystemSettings::GetColour(inactive ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_BTNTEXT));
            const wxString label = wxString::Format("%d", m_cells.GetCellNumber(index));
            wxRect box;
            if (horizontal)
                box = wxRect(cell.x, 0, std::max(0, labelRight - cell.x), std::max(0, cell.y - 2));
            else
                box = wxRect(cell.GetRight() + 3, cell.y, std::max(0, client.x - cell.GetRight() - 3), cell.height);
            dc.DestroyClippingRegion();
            // A label without room is left out; its check box is still drawn.
            if (box.width > 0 && box.height > 0) {
                dc.SetClippingRegion(box);
                dc.DrawLabel(label, box, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
                dc.DestroyClippingRegion();
            }
            // Cells without a label do not move the limit, so a label can run on above them.
            if (horizontal) labelRight = cell.x;
        }
        int flags = 0;
        if (state & OptionStripCells::kOn) flags |= wxCONTROL_CHECKED;
        if (inactive) flags |= wxCONTROL_DISABLED;
        wxRendererNative::Get().DrawCheckBox(this, dc, cell, flags);
    }
}

void COptionStrip::OnLeftDown(wxMouseEvent& event) {
    if (!m_interactive) return;
    m_capture.Capture();
    // The hit result is handed over as it is, also for a point that meets no cell.
    m_cells.Press(HitTest(event.GetPosition()));
    m_hot = true;
    Refresh();
}

void COptionStrip::OnMotion(wxMouseEvent& event) {
    bool ended = false;
    if (m_interactive && m_cells.IsTracking()) {
        // Leaving the strip for another window ends the drag.
        if (wxFindWindowAtPoint(ClientToScreen(event.GetPosition())) != this) {
            // IsTracking is false after this, so ended carries the need for one last repaint to
            // the test below.
            m_capture.Release();
            m_cells.EndTracking();
            ended = true;
        }
    }
    // Called even when no drag is running; Ctrl is read afresh on each move.
    if (m_interactive) m_cells.Move(HitTest(event.GetPosition()), event.ControlDown());
    if (m_cells.IsTracking() || ended) Refresh();
    const bool hot = m_cells.IsTracking();
    // m_hot remembers the last tracking state, so the strip is repainted once when that state
    // flips.
    if (hot != m_hot) {
        m_hot = hot;
        Refresh();
    }
    event.Skip();
}

void COptionStrip::OnLeftUp(wxMouseEvent& event) {
    if (!m_interactive) return;
    // Refresh just marks the window for painting, so the later paint shows the state left by
    // Release.
    Refresh();
    m_cells.Release(HitTest(event.GetPosition()));
    // The cells have taken the release before the capture is given up.
    m_capture.Release();
    m_hot = false;
}

// Also given to m_capture as its callback. It ends a drag without calling Release on the cells.
void COptionStrip::EndTracking() {
    m_cells.EndTracking();
    m_hot = false;
    Refresh();
}

/*
 * Paints the name of one macro in black on white at a fixed place, and paints again when a macro
 * is set or a pending relayout is asked for.
 */
#include "app/ui/CBrevantoView.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "model/BVFlowline.h"

CBrevantoView::CBrevantoView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CBrevantoView::OnPaint, this);
}

void CBrevantoView::SetFlowline(BVFlowline* macro) {
    // Only the pointer is kept, so the macro must outlive its use here; null paints an empty name.
    m_macro = macro;
    Refresh();
}

void CBrevantoView::RequestRelayout() {
    if (!m_relayoutPending) return;
    m_relayoutPending = false;
    Refresh();
}

void CBrevantoView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxBLACK);
    const wxString name = m_macro ? wxString(m_macro->GetName()) : wxString();
    dc.DrawText(name, 20, 20);
}

/*
 * Wraps one flow view in a panel, where a sizer keeps it filling the page.
 */
#include "app/ui/CChildFrame.h"

#include <wx/sizer.h>

#include "app/ui/CBrevantoView.h"

CChildFrame::CChildFrame(wxWindow* parent, FlowViewHost* host) : wxPanel(parent, wxID_ANY) {
    m_view = new CBrevantoView(this, host);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
}

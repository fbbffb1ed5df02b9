/*
 * Hosts the explorer tool in a panel, keeps it inside small margins on each resize and rebuilds
 * its current view on demand. The tool must have at least one style before Create, which fails
 * without one.
 */
#include "explorer/ui/MacroTreePane.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

MacroTree_Pane::MacroTree_Pane(std::wstring title) : m_title(std::move(title)) {}

MacroTree_Pane::~MacroTree_Pane() {
    m_tool.Reset();
}

bool MacroTree_Pane::Create(wxWindow* parent, int id) {
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxSize(256, 256),
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE))
        return false;
    SetName(wxString(m_title));
    SetLabel(wxString(m_title));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (!m_tool.Create(this, kToolId, m_withToolbar)) return false;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutTool();
        event.Skip();
    });
    // F1 in the pane opens nothing of its own.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_F1) event.Skip();
    });
    LayoutTool();
    return true;
}

void MacroTree_Pane::LayoutTool() {
    const wxSize client = GetClientSize();
    // A client area of 256 x 256 gives the tool 248 x 244 at (4, 8).
    m_tool.Layout(wxRect(4, 8, std::max(0, client.x - 8), std::max(0, client.y - 12)));
}

bool MacroTree_Pane::OnIdleUpdate() {
    if (m_pending == 0) return false;
    // Cleared before the rebuild, so an Invalidate that arrives during it still counts for the
    // next idle pass.
    m_pending = 0;
    m_tool.RebuildCurrentView();
    return true;
}

void MacroTree_Pane::RebuildNow() {
    m_pending = 0;
    m_tool.RebuildCurrentView();
}

/*
 * Creates, finds, shows and removes the frame's docked windows by name. The map tells which window
 * currently stands for a name, while the docking manager holds its place and whether it is shown,
 * so visibility is read from the manager and not kept here. CreatePanes and DestroyPanes walk the
 * registered panes and pick them by lifetime; a window adopted under a registered name is
 * destroyed with them.
 */
#include "app/ui/FramePanes.h"

#include <wx/window.h>

#include "app/ui/MainFramePanes.h"

void FramePanes::CreatePanes(int lifetime, CBrevantoDoc* doc) {
    for (const MainFramePane& pane : GetMainFramePanes()) {
        if (static_cast<int>(pane.lifetime) != lifetime || !pane.create) continue;
        // A window left under this name goes first. If create then returns null, the name stays
        // without a window.
        if (m_panes.count(pane.name)) {
            m_aui.DetachPane(m_panes[pane.name]);
            m_panes[pane.name]->Destroy();
            m_panes.erase(pane.name);
        }
        wxWindow* window = pane.create(*this, doc);
        if (!window) continue;
        m_panes[pane.name] = window;
        m_aui.AddPane(window, wxAuiPaneInfo(pane.info).Name(pane.name));
    }
    m_aui.Update();
}

void FramePanes::DestroyPanes(int lifetime, bool relayout) {
    for (const MainFramePane& pane : GetMainFramePanes()) {
        if (static_cast<int>(pane.lifetime) != lifetime) continue;
        auto it = m_panes.find(pane.name);
        if (it == m_panes.end()) continue;
        m_aui.DetachPane(it->second);
        it->second->Destroy();
        m_panes.erase(it);
    }
    if (relayout) m_aui.Update();
}

bool FramePanes::HasPane(const std::string& name) const {
    return m_panes.count(name) != 0;
}

bool FramePanes::IsPaneVisible(const std::string& name) const {
    auto it = m_panes.find(name);
    if (it == m_panes.end()) return false;
    const wxAuiPaneInfo& info = m_aui.GetPane(it->second);
    return info.IsOk() && info.IsShown();
}

bool FramePanes::ShowPane(const std::string& name, bool show) {
    auto it = m_panes.find(name);
    if (it == m_panes.end()) return false;
    wxAuiPaneInfo& info = m_aui.GetPane(it->second);
    if (!info.IsOk()) return false;
    info.Show(show);
    m_aui.Update();
    if (show) it->second->SetFocus();
    return true;
}

wxWindow* FramePanes::GetPane(const std::string& name) const {
    auto it = m_panes.find(name);
    return it == m_panes.end() ? nullptr : it->second;
}

void FramePanes::ForgetPane(const std::string& name, wxWindow* window) {
    auto it = m_panes.find(name);
    // When a replacement has already been recorded under the name, a late call for the old window
    // must leave the new one docked.
    if (it == m_panes.end() || it->second != window) return;
    m_aui.DetachPane(it->second);
    m_panes.erase(it);
    m_aui.Update();
}

void FramePanes::ShowBarPane(const char* name, bool show) {
    // The lookup goes to the docking manager itself, so a bar needs no entry in m_panes; an
    // unknown name gives an info that is not IsOk.
    wxAuiPaneInfo& info = m_aui.GetPane(name);
    if (!info.IsOk()) return;
    info.Show(show);
    m_aui.Update();
}

bool FramePanes::IsBarPaneVisible(const char* name) const {
    const wxAuiPaneInfo& info = m_aui.GetPane(name);
    return info.IsOk() && info.IsShown();
}

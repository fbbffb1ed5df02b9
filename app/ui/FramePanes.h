#pragma once
// The main frame's docking panes by name: the registered panes (MainFramePanes.h) made with the
// frame or with each project, a pane window recorded when it is made elsewhere, and the bars
// shown or hidden by their pane names. The panes are made with this object as their host: the
// frame's window as their parent and the frame's docking manager.
#include <wx/aui/framemanager.h>

#include <map>
#include <string>

#include "platform/ui/PaneHost.h"

class CBrevantoDoc;
class wxWindow;

class FramePanes : public plat::ui::PaneHost {
public:
    FramePanes(wxWindow& parent, wxAuiManager& aui) : m_parent(parent), m_aui(aui) {}

    // --- plat::ui::PaneHost
    wxWindow* GetPaneParent() override { return &m_parent; }
    wxAuiManager& GetDockManager() override { return m_aui; }

    // Makes the registered panes of the lifetime (MainFramePane::Lifetime) anew.
    void CreatePanes(int lifetime, CBrevantoDoc* doc);
    // Without relayout the frame is left as it was: for a frame that is being destroyed.
    void DestroyPanes(int lifetime, bool relayout = true);
    bool HasPane(const std::string& name) const;
    bool IsPaneVisible(const std::string& name) const;
    // False when there is no such pane.
    bool ShowPane(const std::string& name, bool show);
    wxWindow* GetPane(const std::string& name) const;
    // A pane window made outside CreatePanes (the panel replaced in an open project) is
    // recorded under its name; forgotten (and undocked) only while it is the one recorded.
    void AdoptPane(const std::string& name, wxWindow* window) { m_panes[name] = window; }
    void ForgetPane(const std::string& name, wxWindow* window);
    // A toolbar pane, by its pane name.
    void ShowBarPane(const char* name, bool show);
    bool IsBarPaneVisible(const char* name) const;

private:
    wxWindow& m_parent;
    wxAuiManager& m_aui;
    std::map<std::string, wxWindow*> m_panes;
};

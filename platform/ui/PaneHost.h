#pragma once
// What a docking pane needs of the frame it docks in: the window it is made in and the
// docking manager. Panes are given this instead of the main frame, so that a pane of any
// subsystem's window code can be registered without knowing the application.
#include <wx/aui/framemanager.h>

class wxWindow;

namespace plat::ui {

class PaneHost {
public:
    virtual ~PaneHost() = default;
    // The parent of the pane's window.
    virtual wxWindow* GetPaneParent() = 0;
    // The docking manager the pane docks into.
    virtual wxAuiManager& GetDockManager() = 0;
};

}  // namespace plat::ui

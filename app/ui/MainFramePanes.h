#pragma once
// The one registration point for the main frame's docking panes. Each subsystem that brings a
// pane (explorer, panel, chip view, debug views, network panes) registers it once before the
// main frame is made; the frame creates it with the frame or with each project, shows the
// panes that exist, and handles the pane's show/hide command.
#include <wx/aui/framemanager.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/PaneHost.h"

class CBrevantoDoc;
class wxWindow;

struct MainFramePane {
    enum class Lifetime { Frame, Document };
    std::string name;  // the pane's wxAUI name, unique
    Lifetime lifetime = Lifetime::Document;
    // Makes the pane's window as a child of host.GetPaneParent(); null when it cannot be
    // made. doc is null for frame panes.
    std::function<wxWindow*(plat::ui::PaneHost& host, CBrevantoDoc* doc)> create;
    // Caption, docking side, size, and whether it starts shown.
    wxAuiPaneInfo info;
    // The command that shows or hides it (check-marked while shown); 0 for none.
    int toggleCommand = 0;
};

// Adds a pane kind; a second registration of a name replaces the first.
void RegisterMainFramePane(MainFramePane pane);
void UnregisterMainFramePane(const std::string& name);
const std::vector<MainFramePane>& GetMainFramePanes();

#pragma once
// The network simulation in the main frame: its three panes (the client's log with the
// frame, the net diagram and the nodes manager with each project), its menu commands
// (33015 create, 33016 join, 33017 leave, 33018 server, 33019 log pane, 33020 nodes pane)
// and the run, pause and stop commands while joined, which go to the net first.
#include <wx/event.h>

#include "platform/types.h"

class CMainFrame;
class CVNetDiagramPane;

namespace network_panes {

inline constexpr const char* kClientPane = "VNetClient";
inline constexpr const char* kDiagramPane = "VNetDiagram";
inline constexpr const char* kNodesPane = "VNetNodes";

// Starts the client with the frame's windows and registers the panes (once per process).
void Start(CMainFrame& frame);
// Leaves the net and shuts the client down before the frame goes.
void End();
// A network command or the run/stop while joined; true when nothing else is to run it.
bool Execute(CMainFrame& frame, UINT command);
bool Update(CMainFrame& frame, UINT command, wxUpdateUIEvent& event);
CVNetDiagramPane* GetDiagramPane(CMainFrame& frame);

}  // namespace network_panes

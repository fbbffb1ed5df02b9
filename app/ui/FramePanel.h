#pragma once
// The main frame's simulation panel: the panel host the project file writes and reads (made on
// first use), its pane window docked among the frame's panes, the panel item commands
// (32926, 33205, 32996-33002, 33006) and the panel role a flowchart view asks of its frame.
#include <functional>
#include <memory>

#include "editor/ui/FlowViewHost.h"

namespace plat {
class Archive;
}
class BVProjectDialogs;
class CBrevantoDoc;
class CPanelCreatorPane;
class CPanelHost;
class FramePanes;
class wxWindow;

class FramePanel : public FlowViewPanel {
public:
    // isProjectOpen: the frame has made the open project's panes (a panel replaced after that
    // is docked at once). dialogs: the file chooser of an added image.
    FramePanel(wxWindow& frame, FramePanes& panes, BVProjectDialogs& dialogs, std::function<bool()> isProjectOpen);
    ~FramePanel() override;

    // Registers the panel pane with the frame's panes (once per process).
    static void RegisterPanelPane();

    // The owner of the simulation panel the project file writes and reads.
    CPanelHost* GetPanelHost();
    CPanelCreatorPane* GetPanelPane();
    bool CreateDefaultPanel(CBrevantoDoc* document);
    bool LoadPanel(CBrevantoDoc* document, plat::Archive& ar);
    bool SerializePanel(plat::Archive& ar);
    bool ShowPanelProperties(bool show) override;
    bool IsPanelPropertiesVisible() override;
    void DestroyPanel();
    // The panel item commands; false for another command.
    bool OnPanelCommand(int command);
    bool UpdatePanelCommand(int command, bool& enabled, bool& checked);

    // --- FlowViewPanel
    bool IsPanelVisible() override;
    bool ShowPanel(bool show) override;
    // Delete in a flowchart view acts on the panel when the panel has the focus.
    bool PanelHasFocusedSelection() override;
    void DeletePanelSelection() override;

private:
    // Gives the host the pane windows of this frame.
    void ConnectPanelHost(CPanelHost& host);
    void AdoptPanelPane(CPanelCreatorPane* pane);
    void ForgetPanelPane(CPanelCreatorPane* pane);
    void BindPanelCommands();

    wxWindow& m_frame;
    FramePanes& m_panes;
    BVProjectDialogs& m_dialogs;
    std::function<bool()> m_isProjectOpen;
    std::unique_ptr<CPanelHost> m_panelHost;
    bool m_commandsBound = false;
};

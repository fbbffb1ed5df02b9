#pragma once
// The windows of a simulation run as the main frame offers them: the debug panes, the chip
// picture, the explorer's lists, the active flowchart view and the panel, and the run's
// switch of the panel and the debug panes into and out of run mode.
#include <vector>

#include "document/BVDocumentFrame.h"
#include "model/BVSimulationViews.h"

class DebugWindows;
class FlowViewList;
class FramePanel;
class FramePanes;

class FrameSimulationViews : public BVSimulationViews, public BVRunWindows {
public:
    FrameSimulationViews(DebugWindows& debug, BVRunChipView& chip, BVRunExplorer& explorer, FlowViewList& views,
                         FramePanel& panel, FramePanes& panes)
        : m_debug(debug), m_chip(chip), m_explorer(explorer), m_views(views), m_panel(panel), m_panes(panes) {}

    // Who answers each of the run's roles: this object, the chip view and the explorer panes.
    std::vector<FrameRoleHandler> GetRoleHandlers() const;

    // --- BVRunDebugViews
    void UpdateVariableView(VarManager& variables) override;
    void UpdateCallStack(KTE_Core& core) override;
    void UpdateAnalogueView(AnalogState* analogues) override;
    void SetCallStackViewActive(bool active) override;
    void SetVariableViewActive(bool active) override;
    // --- BVRunChipView
    void UpdateChipView() override { m_chip.UpdateChipView(); }
    // --- BVRunExplorer
    void ShowExplorerList(int pane, int page, int list, int rebuild) override {
        m_explorer.ShowExplorerList(pane, page, list, rebuild);
    }
    // --- BVRunFlowView
    void RefreshActiveFlowView() override;
    // --- BVRunPanel
    BVPanelCommands* GetPanelPane() override;
    // --- BVRunWindows
    void SetPanelSimulationMode(int mode) override;
    BVSimulationViews* GetSimulationViews() override { return this; }

private:
    DebugWindows& m_debug;
    BVRunChipView& m_chip;
    BVRunExplorer& m_explorer;
    FlowViewList& m_views;
    FramePanel& m_panel;
    FramePanes& m_panes;
};

#pragma once
// The windows a simulation run refreshes, as the main frame offers them; the run reaches
// them through this interface given by its caller (the defaults do nothing).
class AnalogState;
class BVPanelCommands;
class KTE_Core;
class VarManager;

class BVSimulationViews {
public:
    virtual ~BVSimulationViews() = default;
    virtual void UpdateVariableView(VarManager& variables) {}
    virtual void UpdateCallStack(KTE_Core& core) {}
    virtual void UpdateChipView() {}
    virtual void UpdateAnalogueView(AnalogState* analogues) {}
    virtual void SetCallStackViewActive(bool active) {}
    virtual void SetVariableViewActive(bool active) {}
    // Brings an explorer list to the front (1, 1, 0, 0: the error list).
    virtual void ShowExplorerList(int pane, int page, int list, int rebuild) {}
    // Refreshes every view of the active flowchart view's flowline and repaints it.
    virtual void RefreshActiveFlowView() {}
    // The simulation panel pane, null when there is none.
    virtual BVPanelCommands* GetPanelPane() { return nullptr; }
};

#pragma once
// The windows a simulation run refreshes, as the main frame offers them, one role interface
// per kind of window; the run reaches them through BVSimulationViews, given by its caller.
// The main frame implements each role or hands it to a small object it owns; tests use the
// one headless implementation (model/HeadlessSimulationViews.h).
#include "platform/FrameRole.h"

class AnalogState;
class BVPanelCommands;
class KTE_Core;
class VarManager;

// The debugger's views of a run: the variables, the call stack and the analogue inputs.
class BVRunDebugViews : public BVFrameRole {
public:
    virtual void UpdateVariableView(VarManager& variables) = 0;
    virtual void UpdateCallStack(KTE_Core& core) = 0;
    virtual void UpdateAnalogueView(AnalogState* analogues) = 0;
    virtual void SetCallStackViewActive(bool active) = 0;
    virtual void SetVariableViewActive(bool active) = 0;
};

// The chip picture of the run.
class BVRunChipView : public BVFrameRole {
public:
    virtual void UpdateChipView() = 0;
};

// The explorer's lists.
class BVRunExplorer : public BVFrameRole {
public:
    // Brings an explorer list to the front (1, 1, 0, 0: the error list).
    virtual void ShowExplorerList(int pane, int page, int list, int rebuild) = 0;
};

// The flowchart view the run highlights in.
class BVRunFlowView : public BVFrameRole {
public:
    // Refreshes every view of the active flowchart view's flowline and repaints it.
    virtual void RefreshActiveFlowView() = 0;
};

// The simulation panel the run's components act on.
class BVRunPanel : public BVFrameRole {
public:
    // The simulation panel pane, null when there is none.
    virtual BVPanelCommands* GetPanelPane() = 0;
};

// Every window a run refreshes.
class BVSimulationViews : public BVRunDebugViews,
                          public BVRunChipView,
                          public BVRunExplorer,
                          public BVRunFlowView,
                          public BVRunPanel {};

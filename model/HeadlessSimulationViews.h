#pragma once
// The views of a run that has no windows (tools, tests): every refresh goes nowhere and
// there is no panel. Tests derive from it and answer what they need.
#include "model/BVSimulationViews.h"

class HeadlessSimulationViews : public BVSimulationViews {
public:
    // --- BVRunDebugViews
    void UpdateVariableView(VarManager&) override {}
    void UpdateCallStack(KTE_Core&) override {}
    void UpdateAnalogueView(AnalogState*) override {}
    void SetCallStackViewActive(bool) override {}
    void SetVariableViewActive(bool) override {}
    // --- BVRunChipView
    void UpdateChipView() override {}
    // --- BVRunExplorer
    void ShowExplorerList(int, int, int, int) override {}
    // --- BVRunFlowView
    void RefreshActiveFlowView() override {}
    // --- BVRunPanel
    BVPanelCommands* GetPanelPane() override { return nullptr; }
};

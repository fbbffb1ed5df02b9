#pragma once
// The views of a run that has no windows (tests, batch runs): every refresh goes nowhere and
// there is no panel. Tests derive from it and answer what they need. The main frame hands the
// roles whose windows are not built yet to the stand-ins below, the same answers as here.
#include "model/BVSimulationViews.h"

class HeadlessRunDebugViews : public BVRunDebugViews, public BVStandInRole {
public:
    void UpdateVariableView(VarManager&) override {}
    void UpdateCallStack(KTE_Core&) override {}
    void UpdateAnalogueView(AnalogState*) override {}
    void SetCallStackViewActive(bool) override {}
    void SetVariableViewActive(bool) override {}
};

class HeadlessRunChipView : public BVRunChipView, public BVStandInRole {
public:
    void UpdateChipView() override {}
};

class HeadlessRunExplorer : public BVRunExplorer, public BVStandInRole {
public:
    void ShowExplorerList(int, int, int, int) override {}
};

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

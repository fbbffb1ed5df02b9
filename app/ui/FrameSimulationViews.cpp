/*
 * Passes the updates of a running simulation to the frame's debug windows, active flowchart view
 * and panel. It keeps only references, and looks up the active view and the panel pane at each
 * call because either can be missing.
 */
#include "app/ui/FrameSimulationViews.h"

#include "app/ui/CBrevantoView.h"
#include "app/ui/FramePanel.h"
#include "app/ui/FramePanes.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "document/ui/DebugWindows.h"

std::vector<FrameRoleHandler> FrameSimulationViews::GetRoleHandlers() const {
    // The casts select the base subobject of the named role; with several bases its address can
    // differ from that of the whole object.
    return {{"BVRunDebugViews", static_cast<const BVRunDebugViews*>(this)},
            {"BVRunChipView", &m_chip},
            {"BVRunExplorer", &m_explorer},
            {"BVRunFlowView", static_cast<const BVRunFlowView*>(this)},
            {"BVRunPanel", static_cast<const BVRunPanel*>(this)}};
}

void FrameSimulationViews::UpdateVariableView(VarManager& variables) {
    m_debug.UpdateVariableView(variables);
}

void FrameSimulationViews::UpdateCallStack(KTE_Core& core) {
    m_debug.UpdateCallStack(core);
}

void FrameSimulationViews::UpdateAnalogueView(AnalogState* analogues) {
    m_debug.UpdateAnalogueView(analogues);
}

void FrameSimulationViews::SetCallStackViewActive(bool active) {
    m_debug.SetCallStackViewActive(active);
}

void FrameSimulationViews::SetVariableViewActive(bool active) {
    m_debug.SetVariableViewActive(active);
}

void FrameSimulationViews::RefreshActiveFlowView() {
    CBrevantoView* view = m_views.GetActiveFlowView();
    if (!view) return;
    view->RefreshViewsOfSameFlowline(false);
    view->Update();
}

BVPanelCommands* FrameSimulationViews::GetPanelPane() {
    return m_panel.GetPanelPane();
}

void FrameSimulationViews::SetPanelSimulationMode(int mode) {
    if (CPanelCreatorPane* pane = m_panel.GetPanelPane()) pane->SetSimulationMode(mode);
    // The debug windows get the mode even when there is no panel pane. The lambda lets them ask by
    // pane name what is shown.
    m_debug.OnRunMode(mode, [this](const std::string& name) { return m_panes.IsPaneVisible(name); });
}

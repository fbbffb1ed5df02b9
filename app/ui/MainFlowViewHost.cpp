/*
 * Pairs each flowchart view role name with the address of the object that answers it, so callers
 * can reach that object without passing through MainFlowViewHost.
 */
#include "app/ui/MainFlowViewHost.h"

std::vector<FrameRoleHandler> MainFlowViewHost::GetRoleHandlers() const {
    return {{"FlowViewList", &m_roles.list},
            {"FlowViewTexts", &m_roles.texts},
            {"FlowViewExplorer", &m_roles.explorer},
            {"FlowViewDescriptionEditor", &m_roles.description},
            {"FlowViewPanel", &m_roles.panel},
            {"FlowViewBars", &m_roles.bars},
            {"FlowViewComponentsBar", &m_roles.components},
            {"FlowViewChipView", &m_roles.chip},
            {"FlowViewFrames", &m_roles.frames}};
}

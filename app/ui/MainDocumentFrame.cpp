/*
 * Pairs each role name with the address of the object that answers it, so a call through the list
 * goes straight to that object and skips the forwarding methods of MainDocumentFrame. The names
 * are plain strings that the compiler cannot check.
 */
#include "app/ui/MainDocumentFrame.h"

std::vector<BVDocumentFrame::RoleHandler> MainDocumentFrame::GetRoleHandlers() const {
    return {{"BVProjectDialogs", &m_roles.dialogs},
            {"BVMacroExchangeDialogs", &m_roles.exchange},
            {"BVDocumentViews", &m_roles.views},
            {"BVDocumentExplorer", &m_roles.explorer},
            {"BVChipPicture", &m_roles.chip},
            {"BVRunWindows", &m_roles.run},
            {"BVDebugViews", &m_roles.debug},
            {"BVDocumentAlerts", &m_roles.alerts},
            {"BVComponentLoading", &m_roles.loading},
            {"BVNetworkLink", &m_roles.network},
            {"BVBuildWindows", &m_roles.build},
            {"BVCodeViewer", &m_roles.code},
            {"BVComponentCommands", &m_roles.components}};
}

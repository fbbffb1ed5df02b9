#include "document/HeadlessDocumentFrame.h"

#include "components/host/BVComponent.h"
#include "components/host/ComponentClassMigration.h"
#include "components/host/ComponentRegistry.h"

GUID RegistryComponentClasses::Migrate(const GUID& clsid, const std::function<void(const std::wstring&)>& report) {
    return MigrateComponentClsid(clsid, report ? ComponentLoadReport(report) : ComponentLoadReport());
}

std::wstring RegistryComponentClasses::DisplayName(const GUID& clsid, const std::wstring& languageCode) {
    return GetComponentDisplayName(clsid, languageCode);
}

bool HeadlessComponentLoading::PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage,
                                                    int, bool) {
    return component->CreateControl(clsid, storage, nullptr, component->GetDocument(), false);
}

std::vector<BVDocumentFrame::RoleHandler> HeadlessDocumentFrame::GetRoleHandlers() const {
    return {{"BVProjectDialogs", static_cast<const BVProjectDialogs*>(this)},
            {"BVMacroExchangeDialogs", &m_exchange},
            {"BVDocumentViews", static_cast<const BVDocumentViews*>(this)},
            {"BVDocumentExplorer", &m_explorer},
            {"BVChipPicture", &m_chip},
            {"BVRunWindows", static_cast<const BVRunWindows*>(this)},
            {"BVDebugViews", &m_debug},
            {"BVDocumentAlerts", static_cast<const BVDocumentAlerts*>(this)},
            {"BVComponentLoading", static_cast<const BVComponentLoading*>(this)},
            {"BVNetworkLink", &m_network},
            {"BVBuildWindows", static_cast<const BVBuildWindows*>(this)},
            {"BVCodeViewer", &m_code},
            {"BVComponentCommands", static_cast<const BVComponentCommands*>(this)}};
}

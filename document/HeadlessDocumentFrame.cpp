/*
 * Passes class migration and display names on to the component registry's functions, and makes a
 * loaded component's control with no panel.
 */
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

// The counter and the converted flag are ignored. The component must not be null, as its own
// document is passed on.
bool HeadlessComponentLoading::PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage,
                                                    int, bool) {
    return component->CreateControl(clsid, storage, nullptr, component->GetDocument(), false);
}

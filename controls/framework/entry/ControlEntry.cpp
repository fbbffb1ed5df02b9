// The entry points of a control plug-in, compiled into every plug-in: they serve the module
// definition the plug-in gives (framework::ThisModule).
#include "controls/framework/ControlModule.h"
#include "controls/framework/ControlServer.h"
#include "platform/com/ComServer.h"

namespace framework {

// The counter is a function-local static, built at the first call, so callers share one count
// whatever the order in which static objects are set up.
plat::ModuleLockCount& ModuleLocks() {
    static plat::ModuleLockCount locks;
    return locks;
}

std::wstring ThisLibraryPath() {
    // The function's own address lies in this library, which is how the plug-in finds its own
    // path.
    return plat::ModulePathOf(reinterpret_cast<const void*>(&ThisLibraryPath));
}

// A plug-in without pages names none.
__attribute__((weak)) HRESULT PageClassObject(size_t, REFIID, void**) {
    // The definition is weak, so a plug-in with pages links its own strong one in its place.
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace framework

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const framework::ControlModule& module = framework::ThisModule();
    if (clsid == module.clsid) return module.classObject(riid, ppv);
    // The index in module.pages is all that PageClassObject learns about the page, so its
    // definition must number the pages in the same order as this list.
    for (size_t page = 0; page < module.pages.size(); ++page)
        if (clsid == module.pages[page].clsid) return framework::PageClassObject(page, riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return framework::ModuleLocks().CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    const framework::ControlModule& module = framework::ThisModule();
    std::vector<framework::ServedClass> pages;
    for (const framework::PageClass& page : module.pages) pages.push_back({page.clsid, page.name});
    // The class name appears twice: a class Abc is registered as "QV5_AVR_Abc.Abc".
    const std::wstring progId = std::wstring(L"QV5_AVR_") + module.className + L"." + module.className;
    return framework::RegisterControlServer(framework::ThisLibraryPath(), {module.clsid, module.className},
                                            progId.c_str(), pages);
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    const framework::ControlModule& module = framework::ThisModule();
    std::vector<GUID> pages;
    // Removal needs the class ids only; names and library path matter just for registering.
    for (const framework::PageClass& page : module.pages) pages.push_back(page.clsid);
    return framework::UnregisterControlServer(module.clsid, pages);
}

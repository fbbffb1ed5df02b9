#pragma once
// One module definition per control plug-in: the control's class id and name, its version,
// its string table, its property pages and how its objects are made. The plug-in defines
// framework::ThisModule() with its control, and its ui/<Name>Pages.cpp names the pages'
// window classes in the same order (QV_CONTROL_PAGES); the entry points every plug-in exports
// (entry/ControlEntry.cpp, compiled into each by qv_add_control) serve them: the class
// objects, the count of live objects, the library's path and the registration.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/Language.h"
#include "controls/framework/TemplateControl.h"
#include "platform/com/Com.h"
#include "platform/com/ComServer.h"

namespace framework {

using ClassObjectFn = HRESULT (*)(REFIID riid, void** ppv);

struct PageClass {
    CLSID clsid;
    const wchar_t* name;  // its registered name: "ppgLED"
};

struct ControlModule {
    CLSID clsid;
    // The control's class name: the host names placed controls after it ("LED(0)"); the
    // ProgID is "QV5_AVR_<name>.<name>".
    const wchar_t* className;
    int versionMajor = 5, versionMinor = 0;
    Language::StringTable strings = nullptr;
    std::vector<PageClass> pages;
    ClassObjectFn classObject = nullptr;
};

// Defined by the plug-in (QV_CONTROL_MODULE for one control class and one page).
const ControlModule& ThisModule();
// The class object of the module's page at that index (QV_CONTROL_PAGES).
HRESULT PageClassObject(size_t page, REFIID riid, void** ppv);
// Defined by the entry points, once in every plug-in.
plat::ModuleLockCount& ModuleLocks();
std::wstring ThisLibraryPath();

// The class object of the plug-in's control class.
template <class Control>
HRESULT ServeControl(REFIID riid, void** ppv) {
    static plat::ClassFactory<Control> factory(ModuleLocks());
    return factory.QueryInterface(riid, ppv);
}

}  // namespace framework

// The base of a plug-in's control: a control class of the framework (ComponentControl, or a
// class on it with the same constructor) given the module's locks, library path, class id,
// version, pages and strings beside the control's own identity.
template <class Base>
class ModuleControlOn : public Base {
protected:
    explicit ModuleControlOn(ControlIdentity identity)
        : Base(framework::ModuleLocks(), framework::ThisLibraryPath(), WithModule(std::move(identity)),
               framework::ThisModule().strings) {}

    // A template control is drawn as its icon frame, here in the plug-in, which holds the
    // drawing layer.
    void Paint(plat::DC& dc, POINT origin) override {
        if constexpr (std::is_base_of_v<TemplateControl, Base>)
            this->Frame().Draw(dc, origin);
        else
            Base::Paint(dc, origin);
    }

private:
    static ControlIdentity WithModule(ControlIdentity identity) {
        const framework::ControlModule& module = framework::ThisModule();
        identity.clsid = module.clsid;
        identity.versionMajor = module.versionMajor;
        identity.versionMinor = module.versionMinor;
        identity.propertyPages.clear();
        for (const framework::PageClass& page : module.pages) identity.propertyPages.push_back(page.clsid);
        return identity;
    }
};

using ModuleControl = ModuleControlOn<ComponentControl>;
// A plug-in's control on the control template.
using TemplateModuleControl = ModuleControlOn<TemplateControl>;

// The module definition of a plug-in of the control class C, named after it, with one page:
// ns is the namespace of its identity header (kClsid<C>, the version, the string table).
#define QV_CONTROL_MODULE(ns, C, pageClsid, pageName)                                                         \
    const framework::ControlModule& framework::ThisModule() {                                                 \
        static const ControlModule module{ns::kClsid##C,     L## #C,          ns::kVersionMajor,              \
                                          ns::kVersionMinor, ns::StringTable, {{ns::pageClsid, L##pageName}}, \
                                          &ServeControl<C>};                                                  \
        return module;                                                                                        \
    }

#pragma once
// A plug-in of the custom component: QV_CUSTOM_CONTROL(ns, C) makes its control class C (the
// custom control with the plug-in's module: class ids, version, code file and picture named
// after the library) and its module definition with the one page "Property" (ns::kClsidC and
// ns::kClsidPpgC, the version and string table of QV_CONTROL_TEXTS).
#include "controls/framework/ControlModule.h"
#include "controls/framework/custom/CustomControl.h"

#define QV_CUSTOM_CONTROL(ns, C)                                        \
    namespace {                                                         \
    class C final : public ModuleControlOn<CustomControl> {             \
    public:                                                             \
        C() : ModuleControlOn<CustomControl>(CustomIdentity(L## #C)) {} \
                                                                        \
    private:                                                            \
        static ControlIdentity CustomIdentity(const wchar_t* name) {    \
            ControlIdentity id;                                         \
            id.fixedName = name;                                        \
            return id;                                                  \
        }                                                               \
    };                                                                  \
    }                                                                   \
    QV_CONTROL_MODULE(ns, C, kClsidPpg##C, "Property")

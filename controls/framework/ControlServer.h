#pragma once
// Registering and unregistering a control plug-in: the control's class with its ProgID and
// the class of each of its property pages, all served by the plug-in's own library.
#include <string>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "platform/com/Com.h"

namespace framework {

struct ServedClass {
    GUID clsid;
    const wchar_t* name;
};

// library: the plug-in's path (taken inside the plug-in). The host names placed controls after
// the ProgID's class part: "ADC(0)", "ADC(1)"...
QV_FRAMEWORK_API HRESULT RegisterControlServer(const std::wstring& library, const ServedClass& control,
                                               const wchar_t* progId, const std::vector<ServedClass>& pages);
QV_FRAMEWORK_API HRESULT UnregisterControlServer(const GUID& control, const std::vector<GUID>& pages);

}  // namespace framework

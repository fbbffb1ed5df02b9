#include "controls/framework/ControlServer.h"

#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

namespace framework {

HRESULT RegisterControlServer(const std::wstring& library, const ServedClass& control, const wchar_t* progId,
                              const std::vector<ServedClass>& pages) {
    HRESULT hr = plat::RegisterInprocServer(control.clsid, control.name, library);
    for (const ServedClass& page : pages)
        if (SUCCEEDED(hr)) hr = plat::RegisterInprocServer(page.clsid, page.name, library);
    if (FAILED(hr)) return hr;
    plat::RegKey key;
    if (key.Create(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(control.clsid) + L"\\ProgID") !=
            ERROR_SUCCESS ||
        key.SetStringValue(L"", progId) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterControlServer(const GUID& control, const std::vector<GUID>& pages) {
    HRESULT page = S_OK;
    for (const GUID& clsid : pages) {
        const HRESULT hr = plat::UnregisterInprocServer(clsid);
        if (FAILED(hr) && SUCCEEDED(page)) page = hr;
    }
    const HRESULT hr = plat::UnregisterInprocServer(control);
    return FAILED(hr) ? hr : page;
}

}  // namespace framework

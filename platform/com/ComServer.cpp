// Class look-up through the classes root of the registry and the plug-in libraries.
#include "platform/com/ComServer.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/com/ComHolders.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

struct LoadedLibrary {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

std::mutex g_mutex;
// Server libraries held loaded, by canonical path.
std::map<std::string, LoadedLibrary>& Libraries() {
    static std::map<std::string, LoadedLibrary> libraries;
    return libraries;
}

// The canonical path of a library that may be loaded, or the failure.
HRESULT CheckServerPath(const std::wstring& text, std::string& canonical) {
    if (text.empty()) return REGDB_E_CLASSNOTREG;
    const fs::path path = plat::ToPath(text);
    if (!path.is_absolute()) return E_ACCESSDENIED;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(plat::ToPath(plat::ProgramFolder()), ec);
    if (ec) return E_ACCESSDENIED;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return E_ACCESSDENIED;
    // Inside the program folder, after every link is resolved.
    const std::string base = folder.string() + "/";
    if (full.string().compare(0, base.size(), base) != 0) return E_ACCESSDENIED;
    if (!fs::is_regular_file(full, ec)) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    canonical = full.string();
    return S_OK;
}

HRESULT OpenLibrary(const std::string& canonical, void*& handle) {
    handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? S_OK : HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
}

HRESULT ServerPathOf(REFCLSID clsid, std::wstring& path) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(clsid) + L"\\InprocServer32", plat::KEY_READ) !=
        ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    if (key.QueryStringValue(L"", path) != ERROR_SUCCESS || path.empty()) return REGDB_E_CLASSNOTREG;
    return S_OK;
}

// The loaded library of that path, loading it on first use.
HRESULT Library(const std::string& canonical, LoadedLibrary*& library) {
    auto& libraries = Libraries();
    auto found = libraries.find(canonical);
    if (found != libraries.end()) {
        library = &found->second;
        return S_OK;
    }
    LoadedLibrary loaded;
    HRESULT hr = OpenLibrary(canonical, loaded.handle);
    if (FAILED(hr)) return hr;
    loaded.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(loaded.handle, "DllGetClassObject"));
    loaded.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(loaded.handle, "DllCanUnloadNow"));
    if (!loaded.getClassObject) {
        dlclose(loaded.handle);
        return CO_E_ERRORINDLL;
    }
    library = &libraries.emplace(canonical, loaded).first->second;
    return S_OK;
}

HRESULT CallRegistration(const std::wstring& libraryPath, const char* entry) {
    std::string canonical;
    HRESULT hr = CheckServerPath(libraryPath, canonical);
    if (FAILED(hr)) return hr == REGDB_E_CLASSNOTREG ? HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) : hr;
    void* handle = nullptr;
    hr = OpenLibrary(canonical, handle);
    if (FAILED(hr)) return hr;
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
    hr = fn ? fn() : CO_E_ERRORINDLL;
    dlclose(handle);
    return hr;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    std::wstring path;
    HRESULT hr = ServerPathOf(clsid, path);
    if (FAILED(hr)) return hr;
    std::string canonical;
    hr = CheckServerPath(path, canonical);
    if (FAILED(hr)) return hr;
    DllGetClassObjectFn getClassObject = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        LoadedLibrary* library = nullptr;
        hr = Library(canonical, library);
        if (FAILED(hr)) return hr;
        getClassObject = library->getClassObject;
    }
    hr = getClassObject(clsid, iid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    plat::ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr)) return hr;
    if (!factory) return E_POINTER;
    hr = factory->CreateInstance(outer, iid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

void CoFreeUnusedLibraries() {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& libraries = Libraries();
    for (auto it = libraries.begin(); it != libraries.end();) {
        // A library without the entry point cannot say it is unused: it stays.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}

namespace plat {

HRESULT RegisterServer(const std::wstring& libraryPath) {
    return CallRegistration(libraryPath, "DllRegisterServer");
}

HRESULT UnregisterServer(const std::wstring& libraryPath) {
    return CallRegistration(libraryPath, "DllUnregisterServer");
}

bool IsServerLoaded(const std::wstring& libraryPath) {
    std::error_code ec;
    const std::string canonical = fs::weakly_canonical(ToPath(libraryPath), ec).string();
    std::lock_guard<std::mutex> lock(g_mutex);
    return !ec && Libraries().count(canonical) != 0;
}

HRESULT RegisterInprocServer(REFCLSID clsid, const std::wstring& name, const std::wstring& path) {
    const std::wstring classKey = L"CLSID\\" + GuidToText(clsid);
    RegKey key;
    if (key.Create(HKEY_CLASSES_ROOT, classKey) != ERROR_SUCCESS || key.SetStringValue(L"", name) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    RegKey server;
    if (server.Create(key, L"InprocServer32") != ERROR_SUCCESS || server.SetStringValue(L"", path) != ERROR_SUCCESS ||
        server.SetStringValue(L"ThreadingModel", L"Apartment") != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
    RegKey classes;
    if (classes.Open(HKEY_CLASSES_ROOT, L"CLSID", KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return S_OK;
    const LONG status = classes.RecurseDeleteKey(GuidToText(clsid));
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

std::wstring ModulePathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return std::wstring();
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::path(info.dli_fname), ec);
    return FromPath(ec ? fs::path(info.dli_fname) : full);
}

}  // namespace plat

#pragma once
// In-process servers: plug-in libraries that export the platform's four entry points, found
// by class id under HKEY_CLASSES_ROOT "CLSID\{...}\InprocServer32" (its default value is the
// library's full path). Only libraries inside the program folder are loaded, never from a
// search path. A library stays loaded until CoFreeUnusedLibraries finds that its
// DllCanUnloadNow answers S_OK.
//
// Results: REGDB_E_CLASSNOTREG (no such class, or no server path), E_ACCESSDENIED (a path
// outside the program folder), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) (no file there),
// HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT) (the file does not load), CO_E_ERRORINDLL (an
// entry point is missing), else what the library answers.
#include <new>
#include <string>
#include <utility>

#include "platform/com/Com.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// The entry points a plug-in exports (extern "C", default visibility).
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
#define QV_COM_EXPORT extern "C" __attribute__((visibility("default")))

QV_PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** ppv);
QV_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv);
// Unloads every loaded server library that answers DllCanUnloadNow with S_OK.
QV_PLATFORM_API void CoFreeUnusedLibraries();

namespace plat {

// Loads the library (inside the program folder) and calls its DllRegisterServer or
// DllUnregisterServer, as the platform's registration tool does.
QV_PLATFORM_API HRESULT RegisterServer(const std::wstring& libraryPath);
QV_PLATFORM_API HRESULT UnregisterServer(const std::wstring& libraryPath);
// True while the server library at that path is held loaded by the class look-up.
QV_PLATFORM_API bool IsServerLoaded(const std::wstring& libraryPath);

// For a plug-in's own registration: the class key with its name and the server path
// (threading model "Apartment"), and its removal.
QV_PLATFORM_API HRESULT RegisterInprocServer(REFCLSID clsid, const std::wstring& name, const std::wstring& path);
QV_PLATFORM_API HRESULT UnregisterInprocServer(REFCLSID clsid);
// The full path of the library (or program) holding that address.
QV_PLATFORM_API std::wstring ModulePathOf(const void* address);

// A plug-in's count of live objects and server locks, for its DllCanUnloadNow.
class ModuleLockCount {
public:
    void Lock() { __atomic_add_fetch(&m_count, 1, __ATOMIC_SEQ_CST); }
    void Unlock() { __atomic_sub_fetch(&m_count, 1, __ATOMIC_SEQ_CST); }
    LONG Count() const { return __atomic_load_n(&m_count, __ATOMIC_SEQ_CST); }
    HRESULT CanUnloadNow() const { return Count() == 0 ? S_OK : S_FALSE; }

private:
    LONG m_count = 0;
};

// Makes a T that needs nothing to start, or null when memory runs out.
template <typename T>
struct NewObject {
    T* operator()() const { return new (std::nothrow) T(); }
};

// A plug-in's class factory for objects of class T, which start with one reference and hold
// a lock of the module while they live. One static factory per class: its own references and
// LockServer lock the module too. The maker makes each object (null when memory runs out),
// e.g. one that hands the object the class id it is served under.
template <typename T, typename Maker = NewObject<T>>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(ModuleLockCount& locks, Maker maker = Maker()) : m_locks(locks), m_maker(std::move(maker)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override {
        m_locks.Lock();
        return 2;
    }
    ULONG Release() override {
        m_locks.Unlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* object = m_maker();
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            m_locks.Lock();
        else
            m_locks.Unlock();
        return S_OK;
    }

private:
    ModuleLockCount& m_locks;
    Maker m_maker;
};

}  // namespace plat

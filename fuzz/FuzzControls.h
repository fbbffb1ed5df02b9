#pragma once
// Component controls of the program folder loaded as the host loads a placed component: from
// a sub-storage whose "Contents" stream holds the control's property bag, through the
// plug-in's COM interface. The fuzz folder's settings register the plug-ins.
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/registry/Registry.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace fuzzcontrols {

inline constexpr DWORD kCreateMode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
inline constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;

// A compound file whose root holds one "Contents" stream of the bytes.
inline void WriteContents(const std::wstring& path, const std::vector<BYTE>& bytes) {
    plat::IStorage* root = nullptr;
    if (plat::StgCreateDocfile(path, kCreateMode, &root) != S_OK) std::abort();
    plat::IStream* stream = nullptr;
    if (root->CreateStream(L"Contents", kCreateMode, &stream) != S_OK) std::abort();
    ULONG written = 0;
    if (!bytes.empty() && stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) != S_OK) std::abort();
    stream->Release();
    root->Release();
}

// Registers the plug-ins once; false when one cannot be loaded.
inline bool Ready(const std::vector<std::wstring>& libraries) {
    static const bool ready = [&] {
        ::setenv("QV_SETTINGS_DIR", fuzzfiles::Folder().c_str(), 1);
        for (const std::wstring& library : libraries) {
            // Held open for the whole run: the fuzzer keeps counting in the library's code.
            if (!::dlopen(plat::ToUtf8(plat::ProgramPath(library)).c_str(), RTLD_NOW)) return false;
            if (plat::RegisterServer(plat::ProgramPath(library)) != S_OK) return false;
        }
        plat::RegKey info;
        info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
        info.SetStringValue(L"CurrentLanguage", L"engb");
        SetControlMessageSink([](const std::wstring&, UINT) { return 1; });
        return true;
    }();
    return ready;
}

inline void Draw(IUnknown* object) {
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(object);
    if (!view) return;
    SIZE extent{};
    view->GetExtent(&extent);
    plat::RecordingDC dc(64, 48);
    view->Draw(&dc, 0, 0);
}

// Loads the control from the storage at path and draws it, then runs the extra steps on it;
// the bag it then saves, when saved is given. False when the control refused the state.
inline bool LoadControl(const CLSID& clsid, const std::wstring& path, std::vector<BYTE>* saved,
                        const std::function<void(IUnknown*)>& extra = {}) {
    plat::ComPtr<IUnknown> object;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()) != S_OK) std::abort();
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(object.Get());
    if (!persist) std::abort();
    plat::IStorage* root = nullptr;
    if (plat::StgOpenStorage(path, kReadMode, &root) != S_OK) std::abort();
    const HRESULT loaded = persist->Load(root);
    root->Release();
    if (FAILED(loaded)) return false;
    Draw(object.Get());
    if (extra) extra(object.Get());
    if (saved) {
        const std::wstring out = plat::FromUtf8((fuzzfiles::Folder() / "saved.stg").string());
        plat::IStorage* target = nullptr;
        if (plat::StgCreateDocfile(out, kCreateMode, &target) != S_OK) std::abort();
        if (persist->Save(target, TRUE) != S_OK) std::abort();  // a loaded control must save
        target->Release();
        plat::IStorage* back = nullptr;
        if (plat::StgOpenStorage(out, kReadMode, &back) != S_OK) std::abort();
        plat::IStream* stream = nullptr;
        if (back->OpenStream(L"Contents", kReadMode, &stream) != S_OK) std::abort();
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        if (bag->Load(stream) != S_OK) std::abort();
        stream->Release();
        back->Release();
        *saved = bag->SaveBytes();
    }
    return true;
}

}  // namespace fuzzcontrols

// Arbitrary bytes as a property bag stream. A bag that loads must save to bytes that load
// and save alike. The same bytes are then the "Contents" stream of a control's sub-storage,
// loaded by the analogue-input control of the program folder (its LoadFromBag); the control
// must answer with a status, never end the program, and what it saves must load again.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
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

namespace {

// {6AF35A21-ED97-44F7-8910-A1F601059C72}
constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};
constexpr DWORD kCreate = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;

// A compound file whose root holds one "Contents" stream of the bytes.
std::wstring WriteStorage(const std::wstring& path, const std::vector<BYTE>& bytes) {
    plat::IStorage* root = nullptr;
    if (plat::StgCreateDocfile(path, kCreate, &root) != S_OK) std::abort();
    plat::IStream* stream = nullptr;
    if (root->CreateStream(L"Contents", kCreate, &stream) != S_OK) std::abort();
    ULONG written = 0;
    if (!bytes.empty() && stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) != S_OK) std::abort();
    stream->Release();
    root->Release();
    return path;
}

bool Ready() {
    static const bool ready = [] {
        ::setenv("QV_SETTINGS_DIR", fuzzfiles::Folder().c_str(), 1);
        // Held open for the whole run: the fuzzer keeps counting in the library's code.
        if (!::dlopen(plat::ToUtf8(plat::ProgramPath(L"QV5_AVR_ADC.so")).c_str(), RTLD_NOW)) return false;
        if (plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")) != S_OK) return false;
        plat::RegKey info;
        info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
        info.SetStringValue(L"CurrentLanguage", L"engb");
        SetControlMessageSink([](const std::wstring&, UINT) { return 1; });
        return true;
    }();
    return ready;
}

// Loads the control from the storage at path; the control's saved bag, or nothing.
bool LoadControl(const std::wstring& path, std::vector<BYTE>* saved) {
    plat::ComPtr<IUnknown> object;
    if (CoCreateInstance(kClsidADC, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()) != S_OK)
        std::abort();
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(object.Get());
    if (!persist) std::abort();
    plat::IStorage* root = nullptr;
    if (plat::StgOpenStorage(path, kRead, &root) != S_OK) std::abort();
    const HRESULT loaded = persist->Load(root);
    root->Release();
    if (FAILED(loaded)) return false;
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(object.Get());
    if (view) {
        SIZE extent{};
        view->GetExtent(&extent);
        plat::RecordingDC dc(64, 48);
        view->Draw(&dc, 0, 0);
    }
    if (saved) {
        const std::wstring out = plat::FromUtf8((fuzzfiles::Folder() / "saved.stg").string());
        plat::IStorage* target = nullptr;
        if (plat::StgCreateDocfile(out, kCreate, &target) != S_OK) std::abort();
        if (persist->Save(target, TRUE) != S_OK) std::abort();  // a loaded control must save
        target->Release();
        plat::IStorage* back = nullptr;
        if (plat::StgOpenStorage(out, kRead, &back) != S_OK) std::abort();
        plat::IStream* stream = nullptr;
        if (back->OpenStream(L"Contents", kRead, &stream) != S_OK) std::abort();
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        if (bag->Load(stream) != S_OK) std::abort();
        stream->Release();
        back->Release();
        *saved = bag->SaveBytes();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::vector<BYTE> bytes(data, data + size);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    if (bag->LoadBytes(bytes) == S_OK) {
        const std::vector<BYTE> once = bag->SaveBytes();
        plat::ComPtr<plat::PropertyBag> again = plat::PropertyBag::Create();
        if (again->LoadBytes(once) != S_OK || again->SaveBytes() != once) std::abort();
    } else if (bag->Count() != 0) {
        std::abort();  // a refused stream leaves the bag empty
    }

    if (!Ready()) std::abort();
    const std::wstring path = WriteStorage(plat::FromUtf8((fuzzfiles::Folder() / "control.stg").string()), bytes);
    std::vector<BYTE> saved;
    if (LoadControl(path, &saved)) {
        // What the control saved loads into a control that saves the same bag.
        WriteStorage(path, saved);
        std::vector<BYTE> again;
        {
            plat::ComPtr<plat::PropertyBag> b = plat::PropertyBag::Create();
            if (b->LoadBytes(saved) != S_OK) std::abort();
        }
        if (!LoadControl(path, &again)) std::abort();
        if (again != saved) std::abort();
    }
    return 0;
}

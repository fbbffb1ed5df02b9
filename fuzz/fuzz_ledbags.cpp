// Arbitrary bytes as the saved state of a lamp control of the program folder, loaded through
// the plug-in's COM interface as the host loads a placed component: the first byte picks the
// LED, the RGB LED or the LED array, the rest is the "Contents" stream (its property bag) of
// the control's sub-storage. A control that loads is drawn, given custom pictures by path (a
// folder, a device, a missing file, a file of the input's own bytes) as the host gives them,
// drawn again, and must save a bag that loads again. Every answer is a status; nothing ends
// the program.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/registry/Registry.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

struct Lamp {
    const wchar_t* library;
    CLSID clsid;
};
// The class ids the plug-ins register.
const Lamp kLamps[] = {
    {L"QV5_AVR_LED.so", {0xB5B0CEE6, 0x7F58, 0x498E, {0xBF, 0x6B, 0xBD, 0x84, 0x8B, 0x13, 0x24, 0xE8}}},
    {L"QV5_AVR_LEDRGB.so", {0xC34F0F77, 0x624B, 0x4C5E, {0xA6, 0x2D, 0xD8, 0x3B, 0x2D, 0x51, 0x86, 0xE6}}},
    {L"QV5_AVR_LEDarray.so", {0xF6CCBD82, 0x072C, 0x472E, {0x84, 0xB4, 0x72, 0xB6, 0x77, 0xE8, 0x1F, 0x76}}},
};
constexpr DWORD kCreateMode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;

void WriteContents(const std::wstring& path, const std::vector<BYTE>& bytes) {
    plat::IStorage* root = nullptr;
    if (plat::StgCreateDocfile(path, kCreateMode, &root) != S_OK) std::abort();
    plat::IStream* stream = nullptr;
    if (root->CreateStream(L"Contents", kCreateMode, &stream) != S_OK) std::abort();
    ULONG written = 0;
    if (!bytes.empty() && stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) != S_OK) std::abort();
    stream->Release();
    root->Release();
}

bool Ready() {
    static const bool ready = [] {
        ::setenv("QV_SETTINGS_DIR", fuzzfiles::Folder().c_str(), 1);
        for (const Lamp& lamp : kLamps) {
            // Held open for the whole run: the fuzzer keeps counting in the library's code.
            if (!::dlopen(plat::ToUtf8(plat::ProgramPath(lamp.library)).c_str(), RTLD_NOW)) return false;
            if (plat::RegisterServer(plat::ProgramPath(lamp.library)) != S_OK) return false;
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

void Draw(IUnknown* object) {
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(object);
    if (!view) return;
    SIZE extent{};
    view->GetExtent(&extent);
    plat::RecordingDC dc(64, 48);
    view->Draw(&dc, 0, 0);
}

// Loads the control from the storage; what it saves, or nothing when it refused the state.
bool LoadControl(const CLSID& clsid, const std::wstring& path, const std::vector<std::wstring>& pictures,
                 std::vector<BYTE>* saved) {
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
    IQuorvaneComponentV5Ptr control(object.Get());
    if (control && !pictures.empty()) {
        try {
            for (size_t slot = 0; slot < pictures.size(); ++slot)
                control.WriteCustomImages(static_cast<LONG>(slot), std::to_wstring(slot) + L";" + pictures[slot]);
            for (LONG slot = 0; slot < 4; ++slot) (void)control.ReadCustomImages(slot);
        } catch (const plat::ComError&) {
            // A status, as the host takes it.
        }
        Draw(object.Get());
    }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size == 0) return 0;
    if (!Ready()) std::abort();
    const Lamp& lamp = kLamps[data[0] % 3];
    const std::vector<BYTE> bytes(data + 1, data + size);
    const std::wstring picture = plat::FromUtf8(fuzzfiles::Put("picture.bmp", data + 1, size - 1).string());
    const std::vector<std::wstring> pictures{picture, plat::FromUtf8(fuzzfiles::Folder().string()), L"/dev/null",
                                             L"/nonexistent/picture.png", L""};
    const std::wstring path = plat::FromUtf8((fuzzfiles::Folder() / "control.stg").string());
    WriteContents(path, bytes);
    std::vector<BYTE> saved;
    if (LoadControl(lamp.clsid, path, (data[0] & 4) ? pictures : std::vector<std::wstring>{}, &saved)) {
        // What the control saved loads again, and saves alike.
        WriteContents(path, saved);
        std::vector<BYTE> again;
        if (!LoadControl(lamp.clsid, path, {}, &again)) std::abort();
        if (again != saved) std::abort();
    }
    return 0;
}

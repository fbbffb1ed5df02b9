// Arbitrary bytes as the saved state of a lamp control of the program folder, loaded through
// the plug-in's COM interface as the host loads a placed component: the first byte picks the
// LED, the RGB LED or the LED array, the rest is the "Contents" stream (its property bag) of
// the control's sub-storage. A control that loads is drawn, given custom pictures by path (a
// folder, a device, a missing file, a file of the input's own bytes) as the host gives them,
// drawn again, and must save a bag that loads again. Every answer is a status; nothing ends
// the program.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzControls.h"
#include "FuzzFiles.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "platform/com/ComError.h"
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

// The host's custom pictures, each "slot;path", then read back, and the control drawn again.
void GivePictures(IUnknown* object, const std::vector<std::wstring>& pictures) {
    IQuorvaneComponentV5Ptr control(object);
    if (!control) return;
    try {
        for (size_t slot = 0; slot < pictures.size(); ++slot)
            control.WriteCustomImages(static_cast<LONG>(slot), std::to_wstring(slot) + L";" + pictures[slot]);
        for (LONG slot = 0; slot < 4; ++slot) (void)control.ReadCustomImages(slot);
    } catch (const plat::ComError&) {
        // A status, as the host takes it.
    }
    fuzzcontrols::Draw(object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size == 0) return 0;
    if (!fuzzcontrols::Ready({kLamps[0].library, kLamps[1].library, kLamps[2].library})) std::abort();
    const Lamp& lamp = kLamps[data[0] % 3];
    const std::vector<BYTE> bytes(data + 1, data + size);
    const std::wstring picture = plat::FromUtf8(fuzzfiles::Put("picture.bmp", data + 1, size - 1).string());
    const std::vector<std::wstring> pictures{picture, plat::FromUtf8(fuzzfiles::Folder().string()), L"/dev/null",
                                             L"/nonexistent/picture.png", L""};
    const std::wstring path = plat::FromUtf8((fuzzfiles::Folder() / "control.stg").string());
    fuzzcontrols::WriteContents(path, bytes);
    std::vector<BYTE> saved;
    const auto extra = [&](IUnknown* object) {
        if (data[0] & 4) GivePictures(object, pictures);
    };
    if (fuzzcontrols::LoadControl(lamp.clsid, path, &saved, extra)) {
        // What the control saved loads again, and saves alike.
        fuzzcontrols::WriteContents(path, saved);
        std::vector<BYTE> again;
        if (!fuzzcontrols::LoadControl(lamp.clsid, path, &again)) std::abort();
        if (again != saved) std::abort();
    }
    return 0;
}

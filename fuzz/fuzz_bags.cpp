// Arbitrary bytes as a property bag stream. A bag that loads must save to bytes that load
// and save alike. The same bytes are then the "Contents" stream of a control's sub-storage,
// loaded by the analogue-input control of the program folder (its LoadFromBag); the control
// must answer with a status, never end the program, and what it saves must load again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzControls.h"
#include "FuzzFiles.h"
#include "platform/com/Persist.h"
#include "platform/text/Text.h"

namespace {

// {6AF35A21-ED97-44F7-8910-A1F601059C72}
constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};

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

    if (!fuzzcontrols::Ready({L"QV5_AVR_ADC.so"})) std::abort();
    const std::wstring path = plat::FromUtf8((fuzzfiles::Folder() / "control.stg").string());
    fuzzcontrols::WriteContents(path, bytes);
    std::vector<BYTE> saved;
    if (fuzzcontrols::LoadControl(kClsidADC, path, &saved)) {
        // What the control saved loads into a control that saves the same bag.
        fuzzcontrols::WriteContents(path, saved);
        std::vector<BYTE> again;
        {
            plat::ComPtr<plat::PropertyBag> b = plat::PropertyBag::Create();
            if (b->LoadBytes(saved) != S_OK) std::abort();
        }
        if (!fuzzcontrols::LoadControl(kClsidADC, path, &again)) std::abort();
        if (again != saved) std::abort();
    }
    return 0;
}

// Arbitrary bytes as the programmer's script data file. It is read as the older USB transport
// reads it (an entry that is no number may end in the conversion error, as the program
// expects); the ids and every scheme must stay in their ranges, and the transport then runs
// the program-mode scripts of the file on a board that answers every command.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "FuzzProgrammer.h"
#include "platform/usb/Hid.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtScriptData.h"

namespace {

using fuzzprog::NoDelays;

class Device : public plat::usb::HidDevice {
public:
    int Write(const std::uint8_t*, std::size_t size) override { return static_cast<int>(size); }
    int Read(std::uint8_t* report, std::size_t size, int) override {
        for (std::size_t i = 0; i < size; ++i) report[i] = static_cast<std::uint8_t>(i);
        return static_cast<int>(size);
    }
    plat::usb::HidCaps Caps() override {
        plat::usb::HidCaps caps;
        caps.outputReportByteLength = 65;
        caps.inputReportByteLength = 65;
        return caps;
    }
    std::string LastError() override { return "fuzz"; }
};

// Every device listed is the board, whatever ids the file gives.
class Backend : public plat::usb::HidBackend {
public:
    int vendor = 0, product = 0;
    std::vector<plat::usb::HidDeviceInfo> Enumerate() override {
        return {{"/dev/hidraw0", static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)}};
    }
    std::unique_ptr<plat::usb::HidDevice> Open(const std::string&) override { return std::make_unique<Device>(); }
    std::string LastError() override { return "fuzz"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    fuzzfiles::Put(kScriptDataFileName, data, size);
    QLPState& state = fuzzprog::QuietState();
    static NoDelays runtime;

    Backend backend;
    std::unique_ptr<KtQLPComms_USB> usb;
    try {
        usb = std::make_unique<KtQLPComms_USB>(
            state, backend, [](int vendor, int prog, int boot) { (void)vendor, (void)prog, (void)boot; });
    } catch (const vcl::EConvertError&) {
        return 0;
    }
    const KtScriptData& d = usb->ScriptData();
    for (const char* s : KtScriptData::kSchemeSections)
        if (d.HasScheme(s) && d.Scheme(s).count > kMaxSchemeSize) std::abort();
    backend.vendor = d.VendorID & 0xFFFF;
    backend.product = d.ProductID & 0xFFFF;

    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    usb->SetEngine(&engine);
    usb->ReadAttempts = 1;
    std::string reason;
    (void)usb->CheckBoard(reason);
    try {
        usb->SetProgramMode();
        usb->ClearProgramMode();
    } catch (const vcl::Exception&) {
        // A mode the file lacks stops the operation with its message.
    }
    return 0;
}

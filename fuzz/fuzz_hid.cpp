// Arbitrary bytes as a HID board: the first byte gives the length of a report descriptor that
// follows; the rest are the input reports the board answers with (65 bytes each, the last one
// cut short). The descriptor's capabilities must stay within what a report can carry, and
// the older-firmware transport is driven through its board check and every read it has.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzProgrammer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/usb/Hid.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/transports/KtQLPComms_USB.h"

namespace {

using fuzzprog::NoDelays;
using fuzzprog::QuietHost;

struct Board {
    plat::usb::HidCaps caps;
    const std::uint8_t* reports = nullptr;
    std::size_t left = 0;
    int writes = 0;
};

class Device : public plat::usb::HidDevice {
public:
    explicit Device(Board& board) : m_board(board) {}
    int Write(const std::uint8_t*, std::size_t size) override {
        // Every eighth write fails, so the transport's lost-device path runs too.
        return ++m_board.writes % 8 == 0 ? -1 : static_cast<int>(size);
    }
    int Read(std::uint8_t* report, std::size_t size, int) override {
        if (m_board.left == 0) return 0;
        const std::size_t n = std::min({size, m_board.left, std::size_t{65}});
        std::copy(m_board.reports, m_board.reports + n, report);
        m_board.reports += n;
        m_board.left -= n;
        return static_cast<int>(n);
    }
    plat::usb::HidCaps Caps() override { return m_board.caps; }
    std::string LastError() override { return "fuzz"; }

private:
    Board& m_board;
};

class Backend : public plat::usb::HidBackend {
public:
    explicit Backend(Board& board) : m_board(board) {}
    std::vector<plat::usb::HidDeviceInfo> Enumerate() override { return {{"/dev/hidraw0", 0x04D8, 0x0008}}; }
    std::unique_ptr<plat::usb::HidDevice> Open(const std::string&) override {
        return std::make_unique<Device>(m_board);
    }
    std::string LastError() override { return "fuzz"; }

private:
    Board& m_board;
};

void CheckCaps(const plat::usb::HidCaps& c) {
    const int lengths[] = {c.inputReportByteLength, c.outputReportByteLength, c.featureReportByteLength};
    for (int n : lengths)
        if (n < 0 || n > plat::usb::kMaxReportByteLength) std::abort();
    const int counts[] = {c.numberLinkCollectionNodes, c.numberInputButtonCaps,   c.numberInputValueCaps,
                          c.numberInputDataIndices,    c.numberOutputButtonCaps,  c.numberOutputValueCaps,
                          c.numberOutputDataIndices,   c.numberFeatureButtonCaps, c.numberFeatureValueCaps,
                          c.numberFeatureDataIndices};
    for (int n : counts)
        if (n < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size == 0) return 0;
    const std::size_t descriptor = std::min<std::size_t>(data[0], size - 1);
    Board board;
    board.caps = plat::usb::ParseReportDescriptor(data + 1, descriptor);
    CheckCaps(board.caps);
    board.reports = data + 1 + descriptor;
    board.left = size - 1 - descriptor;

    static QuietHost host;
    static QLPState state(plat::ToUtf8(plat::ProgramPath(L"QLPv3")));
    static NoDelays runtime;
    static const bool ready = [] {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        return true;
    }();
    (void)ready;
    state.Log().Clear();  // the log of one input only
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    Backend backend(board);
    KtQLPComms_USB usb(state, backend);
    usb.SetEngine(&engine);
    usb.ReadAttempts = 2;
    std::string reason;
    (void)usb.CheckBoard(reason);
    try {
        int values[8];
        (void)usb.ReadProgMem4(values);
        (void)usb.ReadDataMem8(values);
        (void)usb.GetFirmwareVersion();
        (void)usb.MultiReadCommand(values);
        usb.SetProgramMode();
        usb.ClearProgramMode();
    } catch (const EVantrel&) {
        // A board that stops answering ends the run as it ends a programming operation.
    }
    return 0;
}

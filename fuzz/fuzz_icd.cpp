// Arbitrary bytes as the answers of an in-circuit debug board: each answer is a length byte
// and that many reply bytes (cut short at the end of the input; past it the board stays
// silent). The debugger link of the Blink example project connects and runs every request
// it has: status,
// run, poll, step mode, breakpoints, delay, program id, call stack and memory. One opened
// project serves every input.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "document/CICD.h"
#include "platform/icdlink/IcdLink.h"

namespace {

class Board : public plat::IcdLinkTarget {
public:
    const std::uint8_t* next = nullptr;
    std::size_t left = 0;

    int DeviceCount(const std::string&) override { return 1; }
    bool Open(int, const std::string&) override { return true; }
    std::vector<BYTE> Transact(const std::vector<BYTE>&, DWORD) override {
        if (left == 0) return {};
        const std::size_t n = std::min<std::size_t>(next[0], left - 1);
        std::vector<BYTE> reply(next + 1, next + 1 + n);
        next += n + 1;
        left -= n + 1;
        return reply;
    }
    void Close() override {}
    unsigned SettleMilliseconds() const override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    // Opened once: opening the project (its components with it) is most of an input's time,
    // and the link only reads the project and writes the watched values it is given.
    fuzzdoc::Document& opened = fuzzdoc::SharedBlink();
    CBrevantoDoc& document = opened.document;

    Board board;
    board.next = data;
    board.left = size;
    plat::InstallIcdLinkTarget(&board);
    {
        CICD icd(&document);
        if (icd.Connect()) {
            icd.QueryStatus();
            icd.SetDelay(5);
            icd.EnableBreakpoints(true);
            icd.SetBreakpoint(3, true);
            icd.SetTemporaryBreakpoint(4);
            icd.SetStepMode(true);
            icd.Go();
            for (int i = 0; i < 4; ++i) icd.Poll();
            std::array<BYTE, 8> id{};
            icd.ReadProgramId(id);
            IcdCallStack stack;
            icd.ReadCallStack(stack);
            BYTE byte = 0;
            icd.ReadByte(0x60, byte);
            icd.WriteByte(0x60, 7);
            BYTE value[4] = {};
            icd.ReadValue(0x100, value, 2, 3, true, 4);
            icd.ReadVariables(document.GetVarManager());
            icd.SetStepMode(false);
            icd.ResetTarget();
        }
        icd.Close();
    }
    plat::InstallIcdLinkTarget(nullptr);
    return 0;
}

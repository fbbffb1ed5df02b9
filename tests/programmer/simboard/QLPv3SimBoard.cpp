// The programmer QLPv3 on the simulated board of the programmer tests: the same program with
// its boards replaced, and message boxes written to standard output instead of waiting for a
// user. QLP_SIM_CHIP names the chip in the socket (none: an empty board), QLP_SIM_STUCK a
// program word that never takes a write, QLP_SIM_BOARD=none takes the board away.
#include <cstdio>
#include <cstdlib>

#include "SimTarget.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/ui/QLPWindows.h"

namespace {

class PrintingHost : public QLPDialogHost {
public:
    void ShowMessage(const std::string& text) override {
        std::printf("MESSAGE: %s\n", text.c_str());
        std::fflush(stdout);
    }
    bool AskYesNo(const std::string& question) override {
        std::printf("QUESTION: %s\n", question.c_str());
        std::fflush(stdout);
        return false;
    }
};

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    static std::unique_ptr<progtest::SimChip> chip;
    QLPMainFormSetup setup;
    setup.programFolder = QV_PROGRAMMER_FOLDER;
    setup.transports = [](QLPState& state, TktUpgradeFirmware&) {
        auto hid = std::make_unique<progtest::SimBoard>();
        auto pipe = std::make_unique<progtest::SimBoard>();
        auto lpt = std::make_unique<progtest::SimBoard>();
        pipe->attached = false;
        lpt->attached = false;
        if (const char* board = Env("QLP_SIM_BOARD"); board && std::string(board) == "none") hid->attached = false;
        if (const char* name = Env("QLP_SIM_CHIP")) {
            KtPicChip def(state, name);
            auto pic = std::make_unique<progtest::SimPic14>(def);
            if (const char* stuck = Env("QLP_SIM_STUCK")) {
                pic->stuckAddress = std::atoi(stuck);
                pic->program[pic->stuckAddress] = 0;
            }
            chip = std::move(pic);
            hid->chip = chip.get();
        }
        KtTransportSet set;
        set.usb = std::move(hid);
        set.usb2 = std::move(pipe);
        set.lpt = std::move(lpt);
        return set;
    };
    PrintingHost host;
    return RunProgrammer(argc, argv, setup, &host);
}

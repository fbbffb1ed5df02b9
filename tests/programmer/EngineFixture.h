#pragma once
// The programming engine on a simulated board: the shipped chip files, a configuration
// screen, a virtual clock that records delays instead of sleeping, and a recording host.
#include <memory>
#include <string>
#include <vector>

#include "ProgrammerFixture.h"
#include "SimTarget.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/forms/SelectPicDlg.h"

namespace progtest {

class VirtualRuntime : public KtEngineRuntime {
public:
    std::int64_t now = 0;
    std::vector<int> delays;
    std::vector<bool> priority;
    int pumps = 0;
    std::function<void()> onPump;

    void DelayMs(int ms) override {
        delays.push_back(ms);
        now += ms;
    }
    std::int64_t TickMs() override { return now; }
    void ProcessMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    void SetHighPriority(bool on) override { priority.push_back(on); }
};

class ScriptedSelectPic : public SelectPicPresenter {
public:
    bool ok = true;
    bool useOnboard = true;
    std::vector<TfrmSelectPic> shown;
    bool ShowModal(TfrmSelectPic& form) override {
        shown.push_back(form);
        form.UseOnboardChip = useOnboard;
        return ok;
    }
};

struct EngineFixture {
    QLPState state;
    RecordingHost host;
    VirtualRuntime runtime;
    ScriptedSelectPic selectPic;
    SimBoard* hid = nullptr;
    SimBoard* pipe = nullptr;
    SimBoard* lpt = nullptr;
    std::unique_ptr<ConfigScreenModel> screen;
    std::unique_ptr<KtQLPComms> comms;
    std::unique_ptr<SimChip> chip;

    // folder: the programmer's files (the shipped ones unless given).
    explicit EngineFixture(const std::string& configuredChip, std::string folder = ShippedFolder())
        : state(std::move(folder)) {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        state.ChipName = configuredChip;
        screen = std::make_unique<ConfigScreenModel>(state);
        KtTransportSet set;
        auto usb2 = std::make_unique<SimBoard>();
        auto usb = std::make_unique<SimBoard>();
        auto port = std::make_unique<SimBoard>();
        pipe = usb2.get();
        hid = usb.get();
        lpt = port.get();
        pipe->attached = false;
        lpt->attached = false;
        set.usb2 = std::move(usb2);
        set.usb = std::move(usb);
        set.lpt = std::move(port);
        comms = std::make_unique<KtQLPComms>(state, std::move(set), &runtime);
        comms->SetSelectPicPresenter(&selectPic);
        for (SimBoard* b : {hid, pipe, lpt}) {
            b->vddSwitching = &comms->nVddSwitching;
            b->is18F = &comms->Is18F;
        }
    }

    KtPicChip& Configured() { return *screen->CurrentChip; }

    // Puts a 14-bit or 18F chip of the named definition into the socket of the board in use.
    SimPic14& Mount14(const std::string& name, int revision = 0) {
        KtPicChip def(state, name);
        auto pic = std::make_unique<SimPic14>(def, revision);
        SimPic14& ref = *pic;
        chip = std::move(pic);
        hid->chip = pipe->chip = chip.get();
        return ref;
    }
    SimPic18& Mount18(const std::string& name, int revision = 0) {
        KtPicChip def(state, name);
        auto pic = std::make_unique<SimPic18>(def, revision);
        SimPic18& ref = *pic;
        chip = std::move(pic);
        hid->chip = pipe->chip = chip.get();
        return ref;
    }

    // The priority is normal again (every raise was dropped).
    bool PriorityNormal() const { return runtime.priority.empty() || !runtime.priority.back(); }
};

}  // namespace progtest

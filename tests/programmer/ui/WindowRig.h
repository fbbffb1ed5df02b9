#pragma once
// Pieces of the programmer's window tests: HEX files of many words, and a main form on the
// simulated board with its window.
#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/ui/QLPWindows.h"
#include "ui/UiTestSupport.h"

namespace progtest {

inline std::vector<std::string> Words(int count, int seed) {
    std::vector<std::string> lines;
    for (int w = 0; w < count; w += 8) {
        std::vector<int> bytes;
        for (int i = 0; i < 8; ++i) {
            int word = ((w + i) * 131 + seed) & 0x3FFF;
            bytes.push_back(word & 0xFF);
            bytes.push_back(word >> 8);
        }
        lines.push_back(Data(static_cast<unsigned>(2 * w), bytes));
    }
    lines.push_back(kEof);
    return lines;
}

inline std::string WriteHex(const qvtest::TempDir& dir, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    qvtest::WriteAll(dir / "a.hex", text);
    return (dir / "a.hex").string();
}

// A main form on the simulated board with its window.
struct WindowRig {
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    // The machine root: an empty one of the rig's own, or the one the build ships.
    qvtest::ScopedEnv machine;
    RecordingHost host;
    QLPDialogHost dialogs;
    VirtualRuntime runtime;
    SimBoard* hid = nullptr;
    std::unique_ptr<TQLPMainForm> form;
    QLPMainWindow* window = nullptr;

    explicit WindowRig(std::vector<std::string> args, bool show = true, bool shippedMachineRoot = false)
        : machine("QV_MACHINE_REGISTRY", shippedMachineRoot ? std::string() : (dir / "machine.reg").string()) {
        std::filesystem::create_directories(dir / "settings");
        args.insert(args.begin(), "QLPv3");
        QLPMainFormSetup setup;
        setup.programFolder = ShippedFolder();
        setup.runtime = &runtime;
        setup.transports = [this](QLPState&, TktUpgradeFirmware&) {
            KtTransportSet set;
            auto usb = std::make_unique<SimBoard>();
            hid = usb.get();
            set.usb = std::move(usb);
            set.usb2 = std::make_unique<SimBoard>();
            set.lpt = std::make_unique<SimBoard>();
            static_cast<SimBoard*>(set.usb2.get())->attached = false;
            static_cast<SimBoard*>(set.lpt.get())->attached = false;
            return set;
        };
        form = std::make_unique<TQLPMainForm>(args, setup, &host);
        form->State().SetStdOut(nullptr);
        form->CreateConfigScreen();
        window = new QLPMainWindow(*form, dialogs);
        if (!show) return;
        window->Show();
        uitest::PumpUntil([&] { return window->IsShown(); }, qvtest::kHangMs);
    }
    ~WindowRig() {
        window->Destroy();
        uitest::Pump(20);
    }
    wxMenuItem* Item(QLPAction action) const { return window->GetMenuBar()->FindItem(QLPActionId(action)); }
};

}  // namespace progtest

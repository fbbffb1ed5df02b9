#pragma once
// The engine's three board transports on the real links: the newer USB board through the
// firmware-upgrade object's device manager, the older HID board, and the parallel port.
#include "programmer/engine/Qlpcomms.h"
#include "programmer/transports/KtQLPComms_LPT.h"

namespace plat::usb {
class HidBackend;
}
class QLPState;
class TktUpgradeFirmware;

struct KtBoardBackends {
    plat::usb::HidBackend* hid = nullptr;  // null: hidapi
    KtQLPComms_LPT::PortOpener openPort;   // empty: ppdev
    KtLptTiming* lptTiming = nullptr;      // null: real sleeps and spins
};

// The older transport reads the script data file and hands its USB ids to the newer one.
KtTransportSet MakeBoardTransports(QLPState& state, TktUpgradeFirmware& upgrade, const KtBoardBackends& backends = {});

// Gives each transport and the device manager the engine they read (chip family, Vdd order,
// cancelling, the message pump).
void AttachEngine(KtQLPComms& engine, TktUpgradeFirmware& upgrade);

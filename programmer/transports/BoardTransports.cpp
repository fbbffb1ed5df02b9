/*
 * Builds the three transports over one shared state and ties them to the engine. AttachEngine
 * later fetches the transports back from the engine and hands it to those that accept a link. The
 * pointers and references exchanged here own nothing, so the objects behind them must outlive
 * their users.
 */
#include "programmer/transports/BoardTransports.h"

#include "platform/usb/Hid.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/UpgradeFirmware.h"

KtTransportSet MakeBoardTransports(QLPState& state, TktUpgradeFirmware& upgrade, const KtBoardBackends& backends) {
    KtTransportSet set;
    auto usb2 = std::make_unique<KtQLPComms_usb2>(state, upgrade, kDefaultVendorID);
    // Moving the unique_ptr into the set leaves the object where it is, so this pointer stays
    // valid for the callback.
    KtQLPComms_usb2* pipe = usb2.get();
    auto usb = std::make_unique<KtQLPComms_USB>(
        state, backends.hid ? *backends.hid : plat::usb::SystemHidBackend(),
        [pipe](int vendorID, int progPid, int bootPid) { pipe->SetUSBIds(vendorID, progPid, bootPid); });
    pipe->SetScriptData(&usb->ScriptData());
    set.usb2 = std::move(usb2);
    set.usb = std::move(usb);
    set.lpt = std::make_unique<KtQLPComms_LPT>(state, backends.openPort, backends.lptTiming);
    return set;
}

void AttachEngine(KtQLPComms& engine, TktUpgradeFirmware& upgrade) {
    for (TKtQLPCommsBase* t :
         {static_cast<TKtQLPCommsBase*>(engine.PipeTransport()), engine.HidTransport(), engine.LptTransport()})
        if (auto* link = dynamic_cast<KtEngineLink*>(t)) link->SetEngine(&engine);
    upgrade.Manager().SetMessagePump([&engine] { engine.Runtime().ProcessMessages(); });
    upgrade.Manager().SetCancelQuery([&engine] { return engine.CancelRequested; });
}

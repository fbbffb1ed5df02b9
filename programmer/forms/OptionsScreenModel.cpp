/*
 * Moves option values between the live settings and Boxes, a plain set of control values and
 * enabled states that a window can display. SetOptionBoxes fills Boxes from the engine, the
 * parallel-port transport and the main state; the click handlers change Boxes together with the
 * enabled states that depend on them; OK writes the values back and then has the registry object
 * save them for the current slot. SetDefaults has the registry read its defaults, reloads Boxes
 * and probes for boards, which may tick another version.
 */
#include "programmer/forms/OptionsScreenModel.h"

#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtQLPComms_LPT.h"

// Keeps references and a pointer only, so the passed objects must outlive the model. A null lpt is
// allowed and is tested before each use.
OptionsScreenModel::OptionsScreenModel(QLPState& state, KtQLPComms& engine, KtQLPComms_LPT* lpt,
                                       TKtQLPregistry& registry)
    : m_state(state), m_engine(engine), m_lpt(lpt), m_registry(registry) {}

// The parallel-port and USB groups exclude each other. The Vdd radios need both the USB side and a
// ticked override: with lpt false and vddOverride false they stay disabled.
void OptionsScreenModel::EnableInterfaceGroups(bool lpt) {
    Boxes.lptGroupEnabled = lpt;
    Boxes.delayEditEnabled = lpt;
    Boxes.usbGroupEnabled = !lpt;
    Boxes.vddRadiosEnabled = !lpt && Boxes.vddOverride;
}

void OptionsScreenModel::EnableReadBackOptions(bool on) {
    Boxes.readBackOptionsEnabled = on;
}

// Version 3 enables the USB group, versions 1 and 2 the parallel-port group, and version 1 alone
// turns the read-back options off. Another value is stored but leaves the enabled states as they
// were.
void OptionsScreenModel::TickVersion(int version) {
    Boxes.version = version;
    if (version == 3) {
        EnableInterfaceGroups(false);
        EnableReadBackOptions(true);
    } else if (version == 2) {
        EnableInterfaceGroups(true);
        EnableReadBackOptions(true);
    } else if (version == 1) {
        EnableInterfaceGroups(true);
        EnableReadBackOptions(false);
    }
}

void OptionsScreenModel::SetUseDelay(bool on) {
    Boxes.useDelay = on;
    Boxes.delayEditEnabled = on;
}

void OptionsScreenModel::SetVddOverride(bool on) {
    Boxes.vddOverride = on;
    Boxes.vddRadiosEnabled = on;
}

void OptionsScreenModel::SetOptionBoxes() {
    if (m_engine.UseUSBProgrammer) {
        TickVersion(3);
    } else {
        // Without a parallel-port transport there is no Version1 flag to ask, so version 2 is
        // ticked.
        TickVersion(m_lpt && m_lpt->Version1 ? 1 : 2);
    }
    // A null transport gives the same values as a fresh OptionBoxes: no delay, "5" and "0x378".
    Boxes.useDelay = m_lpt && m_lpt->UseDelayVal;
    Boxes.delay = vcl::IntToStr(m_lpt ? m_lpt->DelayVal : 5);
    Boxes.lptPort = "0x" + vcl::IntToHex(m_lpt ? m_lpt->PortBase : 0x378, 3);
    Boxes.useRead48Cmds = m_engine.UseRead48Cmds;
    Boxes.useIncXCmd = m_engine.UseIncXCmd;
    Boxes.checkCable = m_engine.CheckCable;
    Boxes.askHexFileFormat = m_state.bAskHexFileFormat;
    Boxes.ignoreHexFuse = m_engine.IgnoreHexFuse;
    Boxes.verify = m_engine.Verify;
    Boxes.fullVerify = m_engine.FullVerify;
    Boxes.erasePic = m_engine.ErasePicFirst;
    Boxes.checkErased = m_engine.CheckErase;
    Boxes.retainEEPROM = m_engine.RetainEEPROM;
    Boxes.retainOscCal = m_engine.RetainOscCal;
    Boxes.retainBandGap = m_engine.RetainBandGap;
    // TickVersion above worked out the radios' state from the previous vddOverride, so it is set
    // again here once the engine's value is loaded.
    Boxes.vddOverride = m_engine.VddOverride;
    if (Boxes.vddOverride) {
        Boxes.vddRadiosEnabled = true;
        // The range is checked only when the override is on; otherwise the stored number is
        // ignored and no radio is ticked.
        if (m_engine.nVddSwitching < 0 || m_engine.nVddSwitching > 2)
            throw EVantrel("Illegal value of <nVddSwitching>", "TfrmOptions::SetOptionBoxes");
        Boxes.vddSwitching = m_engine.nVddSwitching;
    } else {
        Boxes.vddSwitching = -1;
        Boxes.vddRadiosEnabled = false;
    }
    Boxes.retryCount = vcl::IntToStr(m_engine.RetryCount);
}

bool OptionsScreenModel::OK() {
    bool close = true;
    try {
        // Versions 1 to 3 pass unchanged; anything else, such as 0 for none ticked, goes to the
        // engine as 255.
        int version = Boxes.version == 3 ? 3 : Boxes.version == 2 ? 2 : Boxes.version == 1 ? 1 : 255;
        m_engine.bCanReadBack = true;
        if (!m_engine.SetBoardVersion(version, true)) close = false;
        // With version 3 or no transport these two texts are not parsed, so a bad number in them
        // cannot raise an error.
        if (Boxes.version != 3 && m_lpt) {
            m_lpt->UseDelayVal = Boxes.useDelay;
            m_lpt->DelayVal = vcl::StrToInt(Boxes.delay);
            m_lpt->PortBase = vcl::StrToInt(Boxes.lptPort);
        }
        m_engine.Verify = Boxes.verify;
        m_engine.FullVerify = Boxes.fullVerify;
        m_state.bAskHexFileFormat = Boxes.askHexFileFormat;
        m_engine.IgnoreHexFuse = Boxes.ignoreHexFuse;
        m_engine.ErasePicFirst = Boxes.erasePic;
        m_engine.CheckErase = Boxes.checkErased;
        m_engine.CheckCable = Boxes.checkCable;
        m_engine.RetainEEPROM = Boxes.retainEEPROM;
        m_engine.UseIncXCmd = Boxes.useIncXCmd;
        m_engine.UseRead48Cmds = Boxes.useRead48Cmds;
        m_engine.VddOverride = Boxes.vddOverride;
        // With no radio ticked (-1) the engine keeps its previous switching value.
        if (Boxes.vddSwitching >= 0 && Boxes.vddSwitching <= 2) m_engine.nVddSwitching = Boxes.vddSwitching;
        m_engine.RetryCount = vcl::StrToInt(Boxes.retryCount);
        m_engine.RetainOscCal = Boxes.retainOscCal;
        m_engine.RetainBandGap = Boxes.retainBandGap;
        // Saving comes last, so a number that fails to convert above ends in the handler before
        // anything is stored.
        m_registry.SaveOptions(m_state.ConfigSlot);
    } catch (const vcl::Exception& e) {
        // As the standard error display: the handler ends, the dialog has its OK already.
        m_state.ShowMessage(e.Message());
        return true;
    }
    return close;
}

bool OptionsScreenModel::DetectBoard(std::string& report) {
    bool canReadBack = m_engine.bCanReadBack;
    m_engine.bCanReadBack = true;
    std::string pipeReason, hidReason, lptReason;
    // Each probe is a statement of its own, so all available transports are tried even after one
    // succeeds; a missing transport counts as not found.
    bool pipe = m_engine.PipeTransport() && m_engine.PipeTransport()->CheckCable(pipeReason, false);
    bool hid = m_engine.HidTransport() && m_engine.HidTransport()->CheckCable(hidReason, false);
    bool lpt = m_engine.LptTransport() && m_engine.LptTransport()->CheckCable(lptReason, false);
    bool usb = pipe || hid;
    bool found = true;
    if (usb && lpt) {
        // USB wins when both kinds of board answer. If none does, the ticked version stays as it
        // was.
        TickVersion(3);
        report = "Both LPT(V2) and USB developments board found";
    } else if (usb) {
        TickVersion(3);
        report = "USB development board found";
    } else if (lpt) {
        TickVersion(2);
        report = "Version 2 development board found";
    } else {
        report = "No development board found:\n\nV3 error: " + hidReason + "\n\nV2 error: " + lptReason;
        found = false;
    }
    // The read-back flag was raised only for the probes; the caller's value returns whatever they
    // found.
    m_engine.bCanReadBack = canReadBack;
    return found;
}

void OptionsScreenModel::SetDefaults() {
    if (!m_state.AskYesNo("Set all options to the default?")) return;
    if (!m_registry.ReadDefaultOptions()) m_state.ShowMessage("Options could not be set to the default - reinstall?");
    // The boxes must be reloaded before the detection, because loading ticks the version from the
    // engine's settings and would overwrite the detected one.
    SetOptionBoxes();
    std::string report;
    if (!DetectBoard(report)) m_state.ShowMessage(report);
}

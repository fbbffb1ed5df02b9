#include "programmer/engine/Qlpcomms.h"

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/forms/SelectPicDlg.h"
#include "programmer/rtl/Rtl.h"

namespace qlp {

std::string Hex4(int value) {
    return vcl::IntToHex(value, 4);
}

}  // namespace qlp

// --- Runtime ------------------------------------------------------------------------------

void KtEngineRuntime::DelayMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t KtEngineRuntime::TickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void KtEngineRuntime::SetHighPriority(bool on) {
    if (on) {
        if (m_raised) return;
        errno = 0;
        int old = ::getpriority(PRIO_PROCESS, 0);
        if (errno != 0) return;
        if (::setpriority(PRIO_PROCESS, 0, -10) == 0) {
            m_oldNice = old;
            m_raised = true;
        }
    } else if (m_raised) {
        ::setpriority(PRIO_PROCESS, 0, m_oldNice);
        m_raised = false;
    }
}

// --- Engine -------------------------------------------------------------------------------

KtQLPComms::KtQLPComms(QLPState& state, KtTransportSet transports, KtEngineRuntime* runtime)
    : m_state(state), m_transports(std::move(transports)), m_runtime(runtime) {
    if (!m_runtime) {
        m_ownRuntime = std::make_unique<KtEngineRuntime>();
        m_runtime = m_ownRuntime.get();
    }
}

KtQLPComms::~KtQLPComms() {
    if (m_highPriority) m_runtime->SetHighPriority(false);
}

void KtQLPComms::SelectTransport(bool useUsb) {
    if (useUsb) {
        SetBoardVersion(3, false);
        Transport = BoardType == 5 ? static_cast<TKtQLPCommsBase*>(m_transports.usb2.get()) : m_transports.usb.get();
    } else {
        Transport = m_transports.lpt.get();
    }
    if (!Transport) throw EVantrel("No transport for the chosen board", "KtQLPComms::SelectTransport");
}

bool KtQLPComms::SetBoardVersion(int version, bool ask) {
    if (version < 3 || version > 5) throw EVantrel("Unrecognized board version", "KtQLPComms::SetBoardVersion");
    std::string reason;
    bool ok = true;
    if (m_transports.usb && m_transports.usb->CheckCable(reason, false)) {
        version = 4;
    } else if (m_transports.usb2 && m_transports.usb2->CheckCable(reason, false)) {
        version = 5;
    } else if (ask) {
        ok = AskContinue(reason);
    }
    if (ok) {
        UseUSBProgrammer = true;
        BoardType = version;
        bCanReadBack = true;
    }
    return ok;
}

bool KtQLPComms::CheckBoardWithRedetect(std::string& reason) {
    SelectTransport(UseUSBProgrammer);
    bool ok = Transport->CheckBoard(reason);
    if (OnParallelPort() || ok) return ok;
    // Probed afresh without a question: the caller asks once, with the reason.
    SetBoardVersion(3, false);
    SelectTransport(UseUSBProgrammer);
    return Transport->CheckBoard(reason);
}

void KtQLPComms::LeaveProgramMode() {
    if (Transport) Transport->ClearProgramMode();
}

bool KtQLPComms::AskContinue(const std::string& text) {
    return m_state.AskYesNo(text + "\n\nContinue?");
}

void KtQLPComms::ShowV1Message(int v1MsgType, const std::string& prefix) {
    const char* text = nullptr;
    switch (v1MsgType) {
        case 0:
            text =
                "Make sure the PICmicro is in program mode (put switches S1, S3 and S4 down), momentarily press the "
                "reset switch (S2) and then click OK.";
            break;
        case 1:
            text = "Briefly press the reset switch (S2) and click OK to continue.";
            break;
        case 2:
            text = "Put switches S1, S3 and S4 back up, momentarily press the reset switch (S2) and click OK.";
            break;
        default:
            throw EVantrel("Unknown v1MsgType", "KtQLPComms::ShowV1Message");
    }
    if (!bCanReadBack) m_state.ShowMessage(prefix + text);
}

void KtQLPComms::ShowAssumedChipMessage(const std::string& chipName) {
    m_state.ShowMessage(
        "Could not ID the onboard chip - assuming\n"
        " it is the one specified in the configuration\n"
        " screen, i.e. " +
        chipName);
}

int KtQLPComms::ParseLeadingInt(const std::string& text) {
    size_t blank = text.find(' ');
    return vcl::StrToInt(blank == std::string::npos ? text : text.substr(0, blank));
}

void KtQLPComms::DelayMs(int milliseconds) {
    m_runtime->DelayMs(milliseconds);
}

void KtQLPComms::PumpMessages() {
    m_runtime->ProcessMessages();
}

KtPicChip& KtQLPComms::ConfiguredChip() {
    if (!m_state.ConfigScreen || !m_state.ConfigScreen->CurrentChip)
        throw EVantrel("No chip is selected in the configuration screen", "KtQLPComms::ConfiguredChip");
    return *m_state.ConfigScreen->CurrentChip;
}

bool KtQLPComms::BoardCheckOfOperation(bool sendToPic) {
    VddOrderFound = false;
    SelectTransport(UseUSBProgrammer);
    bool ok = true;
    std::string reason;
    if (CheckCable && bCanReadBack && !Transport->CheckBoard(reason)) {
        ok = AskContinue(reason);
        if (ok && sendToPic) {
            SelectTransport(UseUSBProgrammer);
            Transport->CheckBoard(reason);
        }
    }
    return ok;
}

void KtQLPComms::ChooseChipOfOperation(OperationChip& op, bool goOn, bool sendToPic) {
    KtPicChip& configured = ConfiguredChip();
    Chip = &configured;
    bool identified = false;
    if (!(goOn && bCanReadBack)) return;
    int id = GetPicID();
    if (qlp::IsNoChipId(id)) {
        op.detected = std::make_unique<KtPicChip>(m_state, Is18F);
    } else {
        op.detected = std::make_unique<KtPicChip>(m_state, id, Is18F);
        identified = true;
    }
    bool configuredKnown = configured.DeviceId > 0;
    bool differ = false;
    if (configuredKnown && identified) {
        differ = configured.DeviceId != op.detected->DeviceId;
    } else {
        differ = configuredKnown != identified;
    }
    if (!differ) return;
    if (!identified) {
        ShowAssumedChipMessage(configured.Name);
        return;
    }
    if (sendToPic && HexImage && HexImage->Config[0] >= 0) {
        Chip = op.detected.get();
        return;
    }
    TfrmSelectPic form;
    form.OnboardChipName = op.detected->Name;
    form.SelectedChipName = configured.Name;
    bool okPressed = m_selectPic != nullptr && m_selectPic->ShowModal(form);
    if (!okPressed) {
        op.goOn = false;
        return;
    }
    Chip = form.UseOnboardChip ? op.detected.get() : &configured;
}

void KtQLPComms::ChooseChipOfErase(OperationChip& op, bool goOn) {
    KtPicChip& configured = ConfiguredChip();
    Chip = &configured;
    if (!(goOn && bCanReadBack)) return;
    int id = GetPicID();
    if (qlp::IsNoChipId(id)) {
        ShowAssumedChipMessage(configured.Name);
    } else {
        op.detected = std::make_unique<KtPicChip>(m_state, id, Is18F);
        Chip = op.detected.get();
    }
}

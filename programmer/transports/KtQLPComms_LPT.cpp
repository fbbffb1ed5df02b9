#include "programmer/transports/KtQLPComms_LPT.h"

#include <chrono>
#include <thread>

#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

void KtLptTiming::SleepMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void KtLptTiming::SpinUs(int microseconds) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() <
           microseconds) {
    }
}

KtQLPComms_LPT::KtQLPComms_LPT(QLPState& state, PortOpener opener, KtLptTiming* timing)
    : m_state(state), m_opener(std::move(opener)), m_timing(timing ? timing : &m_ownTiming) {
    if (!m_opener) m_opener = [](int base, std::string& error) { return plat::OpenParPort(base, error); };
    // The steady clock is the high-resolution counter here.
    m_state.AddDebugLine("has hires", true);
}

KtQLPComms_LPT::~KtQLPComms_LPT() = default;

plat::ParPort* KtQLPComms_LPT::Port() {
    if (PortBase == 0) return nullptr;
    if (PortBase != m_portBase) {
        m_portBase = PortBase;
        std::string error;
        m_port = m_opener(PortBase, error);
        if (!m_port) m_state.AddDebugLine("LPT port: " + error, true);
    }
    return m_port.get();
}

void KtQLPComms_LPT::Out(std::uint8_t value) {
    if (plat::ParPort* port = Port()) port->WriteData(value);
}

std::uint8_t KtQLPComms_LPT::InStatus() {
    plat::ParPort* port = Port();
    return port ? port->ReadStatus() : 0;
}

void KtQLPComms_LPT::SleepMs(int milliseconds) {
    m_timing->SleepMs(milliseconds + (UseDelayVal ? DelayVal : 0));
}

void KtQLPComms_LPT::WaitUs(int microseconds) {
    m_timing->SpinUs(microseconds + (UseDelayVal ? DelayVal : 0));
}

void KtQLPComms_LPT::WriteBits(int count, std::uint32_t value) {
    if (PortBase == 0) return;
    for (int i = 0; i < count; ++i) {
        std::uint8_t bit = static_cast<std::uint8_t>(value & 1);
        Out(bit | 0x12);
        WaitUs(10);
        Out(bit | 0x10);
        WaitUs(10);
        value >>= 1;
    }
}

void KtQLPComms_LPT::RequireReadBack(const char* what) {
    if (!EngineCanReadBack())
        throw EVantrel(std::string("{bCanReadBack == false} in ") + what + "()",
                       std::string("KtQLPComms_LPT::") + what);
}

int KtQLPComms_LPT::readbyte(int count) {
    RequireReadBack("readbyte");
    if (PortBase == 0) return 0;
    int value = 0;
    for (int i = 0; i < count && i < 32; ++i) {
        Out(0x12);
        WaitUs(10);
        Out(0x10);
        if (InStatus() & 0x40) value |= 1 << i;
        WaitUs(10);
    }
    return value & 0xFFFF;
}

void KtQLPComms_LPT::SetProgramMode() {
    Out(0x08);
    SleepMs(10);
    Out(0x18);
    Out(0x10);
    SleepMs(10);
    if (EngineManualVdd()) m_state.ShowMessage("Now apply 5V to Vdd pin and then press OK.");
}

void KtQLPComms_LPT::ClearProgramMode() {
    Out(0);
}

void KtQLPComms_LPT::SendCommand(int command, std::int16_t data) {
    bool is18F = EngineIs18F();
    int code = command & 0x3F;
    if (is18F && (command & 0x100) == 0) {
        m_state.ShowMessage("Warning: 16F command sent (should be 18F)");
        code = command & 0x0F;
    } else if (!is18F && (command & 0x100) != 0) {
        m_state.ShowMessage("Warning: 18F command sent (should be 16F)");
    }
    auto word = static_cast<std::uint16_t>(data);
    m_lastAnswer = -1;
    switch (command & 0x1C0) {
        case 0x000:
            throw EVantrel("Illegal command (cmdType = 0)", "KtQLPComms_LPT::SendCommand");
        case 0x140:
            throw EVantrel("Illegal command (cmdType = 0x140)", "KtQLPComms_LPT::SendCommand");
        case 0x040:
            WriteBits(6, static_cast<std::uint32_t>(code));
            break;
        case 0x080: {
            WriteBits(6, static_cast<std::uint32_t>(code));
            WriteBits(1, 0);
            int low = readbyte(8);
            int high = readbyte(6);
            WriteBits(1, 0);
            m_lastAnswer = low + 256 * high;
            break;
        }
        case 0x0C0:
            WriteBits(6, static_cast<std::uint32_t>(code));
            WriteBits(1, 0);
            WriteBits(8, word & 0xFF);
            WriteBits(6, (word >> 8) & 0x3F);
            WriteBits(1, 0);
            break;
        case 0x100:
            WriteBits(3, 0);
            Out(0x12);
            m_timing->SleepMs(1);  // exactly 1 ms: the delay option lengthens only the wait below
            Out(0x10);
            WaitUs(word == 0 ? 10 : word);
            WriteBits(16, 0);
            break;
        case 0x180:
            WriteBits(4, static_cast<std::uint32_t>(code & 0x0F));
            WriteBits(8, word & 0xFF);
            m_lastAnswer = readbyte(8);
            break;
        case 0x1C0:
            WriteBits(4, static_cast<std::uint32_t>(code & 0x0F));
            WriteBits(16, word);
            break;
    }
    if (is18F && code == 8) SleepMs(20);
}

int KtQLPComms_LPT::ReadCommand() {
    RequireReadBack("ReadCommand");
    int answer = m_lastAnswer;
    m_lastAnswer = -1;
    return answer;
}

int KtQLPComms_LPT::MultiReadCommand(int[8]) {
    throw EVantrel("Bad call to <KtQLPComms_LPT::MultiReadCommand>");
}
int KtQLPComms_LPT::GetFirmwareVersion() {
    throw EVantrel("Bad call to <KtQLPComms_LPT::GetFirmwareVersion>");
}
bool KtQLPComms_LPT::USBCommsOK() {
    throw EVantrel("Bad call to <KtQLPComms_LPT::USBCommsOK>");
}
bool KtQLPComms_LPT::ReadProgMem4(int[4]) {
    throw EVantrel("Using MultiRead for LPT comms", "KtQLPComms_LPT::ReadProgMem4");
}
bool KtQLPComms_LPT::ReadDataMem8(int[8]) {
    throw EVantrel("Using MultiRead for LPT comms", "KtQLPComms_LPT::ReadDataMem8");
}

bool KtQLPComms_LPT::CheckCable(std::string& reason, bool strict) {
    RequireReadBack("CheckCable");
    std::string text = "Checking for LPT cable...\n\n";
    bool connected = true, conflict = false;
    for (std::uint8_t out : {0x00, 0x08, 0x10, 0x18}) {
        Out(out);
        SleepMs(1);
        std::uint8_t status = InStatus();
        text += "out(0x" + vcl::IntToHex(out, 2) + ") = " + vcl::IntToHex(status, 2) + "\n";
        // Without the programming line the board sense must read 1; with it, neither the
        // chip's data line nor the sense may.
        bool sensing = out <= 0x08;
        bool bad = sensing ? (status & 0x80) == 0 : (status & 0xC0) != 0;
        if (bad) {
            text += "*\n";
            if (sensing)
                connected = false;
            else
                conflict = true;
        }
    }
    Out(0);
    if (!connected || conflict) m_state.AddDebugLine(text);
    if (!connected) {
        reason = "LPT cable is not connected or board has no power";
        return false;
    }
    bool ok = true;
    if (conflict) {
        reason = "RB7 contention";
        if (strict) {
            reason = "LPT cable is not connected or board has no power";
            ok = false;
        }
    }
    if (ok && isDravikConnected()) {
        reason = "Dravik may be connected.";
        ok = false;
    }
    return ok;
}

bool KtQLPComms_LPT::isDravikConnected() {
    RequireReadBack("isDravikConnected");
    static const std::uint8_t kOut[4] = {0x00, 0x10, 0x01, 0x11};
    static const std::uint8_t kWant[4] = {0x80, 0x00, 0xC0, 0x40};
    bool match = true;
    for (int i = 0; i < 4; ++i) {
        Out(kOut[i]);
        SleepMs(1);
        if ((InStatus() & 0xC0) != kWant[i]) match = false;
        SleepMs(1);
    }
    Out(0);
    return match;
}

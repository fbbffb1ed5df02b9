// Reading the device ID (with the search for the Vdd order) and the calibration words.
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"

namespace {

// Puts a flag back when the scope is left.
class FlagRestore {
public:
    FlagRestore(bool& flag, bool value) : m_flag(flag), m_old(flag) { flag = value; }
    ~FlagRestore() { m_flag = m_old; }
    FlagRestore(const FlagRestore&) = delete;
    FlagRestore& operator=(const FlagRestore&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace

int KtQLPComms::ReadDeviceId18F() {
    int bytes[2] = {0, 0};
    {
        FlagRestore family(Is18F, true);
        ReadTableRange(0x3FFFFE, 0x3FFFFF, bytes);
    }
    return (bytes[1] << 8) | (bytes[0] & 0xE0);
}

int KtQLPComms::ReadDeviceIdWord() {
    int id = 0;
    {
        FlagRestore family(Is18F, false);
        SetHighPriority(true);
        try {
            Transport->SendCommand(0x0C0, 0x3FFF);
            for (int i = 0; i < 6; ++i) Transport->SendCommand(0x046, 0);
            Transport->SendCommand(0x084, 0);
            id = Transport->ReadCommand();
        } catch (...) {
            SetHighPriority(false);
            throw;
        }
        SetHighPriority(false);
    }
    bool counts18F = false;
    if (id == 0) {
        id = ReadDeviceId18F();
        counts18F = id > 0;
    }
    if (id < 0) return 0xFFFF;
    Is18F = counts18F;
    return id;
}

int KtQLPComms::GetPicID() {
    if (!bCanReadBack) throw EVantrel("{bCanReadBack == false} in GetPicID()", "KtQLPComms::GetPicID");
    if (UseUSBProgrammer) {
        SelectTransport(true);
        if (!Transport->USBCommsOK()) throw EVantrel("USB comms are not OK", "KtQLPComms::GetPicID");
    } else {
        SelectTransport(false);
    }
    if (VddOverride || VddOrderFound) {
        Transport->SetProgramMode();
        return ReadDeviceIdWord();
    }
    nVddSwitching = 1;
    Transport->SetProgramMode();
    int id = ReadDeviceIdWord();
    if (id <= 0 || id == 0x3FFF || id == 0xFFFF) {
        nVddSwitching = 2;
        Transport->ClearProgramMode();
        Transport->SetProgramMode();
        id = ReadDeviceIdWord();
    }
    if (id < 0) return 0xFFFF;
    if (id > 0) VddOrderFound = true;
    return id;
}

bool KtQLPComms::AutodetectPIC(std::string& message, int& deviceId, bool askOnBoardFailure) {
    if (!bCanReadBack) throw EVantrel("{bCanReadBack == false} in AutodetectPIC()", "KtQLPComms::AutodetectPIC");
    qlp::PriorityGuard priority(*this);
    VddOrderFound = false;
    SelectTransport(UseUSBProgrammer);
    if (!Transport->CheckBoard(message) && askOnBoardFailure && !m_state.AskYesNo(message + "\n\nContinue?"))
        return false;
    try {
        deviceId = GetPicID();
    } catch (const EVantrel& e) {
        message = e.BareMessage();
    }
    if (qlp::IsNoChipId(deviceId)) {
        message = "Could not ID the onboard chip.";
        return false;
    }
    try {
        KtPicChip chip(m_state, deviceId, Is18F);
        message = chip.Name;
    } catch (const EVantrel& e) {
        message = e.BareMessage();
        return false;
    }
    Transport->ClearProgramMode();
    return true;
}

// --- Calibration words --------------------------------------------------------------------

void KtQLPComms::StepToLastProgramAddress() {
    int span = Chip->ProgramSpan;
    if (UseUSBProgrammer && UseIncXCmd) {
        int n = span;
        while (n > 255) {
            Transport->SendCommand(0x018, 255);
            n -= 255;
        }
        Transport->SendCommand(0x018, static_cast<std::int16_t>(n));
        return;
    }
    m_state.StartProgress(span);
    for (int i = 0; i < span; ++i) {
        Transport->SendCommand(0x046, 0);
        m_state.StepProgress(1);
        PumpMessages();
        if (CancelRequested) break;
    }
}

int KtQLPComms::SaveOscCal() {
    if (!bCanReadBack) throw EVantrel("{bCanReadBack == false} in SaveOscCal()", "KtQLPComms::SaveOscCal");
    if (!Chip->HasOscCal) return -1;
    if (Is18F) throw EVantrel("SaveOscCal() for 18F chip", "KtQLPComms::SaveOscCal");
    Transport->SetProgramMode();
    SetHighPriority(true);
    m_state.SetStatus("Saving OSCCAL");
    StepToLastProgramAddress();
    int result = -1;
    if (!CancelRequested) {
        Transport->SendCommand(0x084, 0);
        int w = Transport->ReadCommand();
        if (w >= 0) result = w;
    }
    SetHighPriority(false);
    return result;
}

bool KtQLPComms::RestoreOscCal(int word) {
    if (!Chip->HasOscCal) return false;
    if (Is18F) throw EVantrel("RestoreOscCal() for 18F chip", "KtQLPComms::RestoreOscCal");
    Transport->SetProgramMode();
    SetHighPriority(true);
    m_state.SetStatus("Restoring OSCCAL");
    StepToLastProgramAddress();
    bool result = false;
    if (CancelRequested) {
        m_state.ShowMessage("Warning: OSCCAL was not restored (0x" + qlp::Hex4(word) + ")");
    } else if (ProgramPIC(word, false, 0)) {
        result = true;
    } else {
        throw EVantrel("Failed to restore OSCCAL (0x" + qlp::Hex4(word) + ")", "KtQLPComms::RestoreOscCal");
    }
    SetHighPriority(false);
    Transport->ClearProgramMode();
    return result;
}

int KtQLPComms::SaveBandGap() {
    if (!bCanReadBack) throw EVantrel("{bCanReadBack == false} in SaveBandGap()", "KtQLPComms::SaveBandGap");
    if (!Chip->HasBandGap) return -1;
    if (Is18F) throw EVantrel("SaveBandGap() for 18F chip", "KtQLPComms::SaveBandGap");
    Transport->SetProgramMode();
    SetHighPriority(true);
    Transport->SendCommand(0x0C0, 0x3FFF);
    for (int i = 0; i < 7; ++i) Transport->SendCommand(0x046, 0);
    Transport->SendCommand(0x084, 0);
    int w = Transport->ReadCommand();
    SetHighPriority(false);
    return w >= 0 ? (w & 0x3000) : -1;
}

// Erasing a chip with its erase script and checking that it reads blank.
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"

namespace {
constexpr int kEraseRetries = 10;
}

bool KtQLPComms::IsPicErased() {
    if (!bCanReadBack) throw EVantrel("{bCanReadBack == false} in IsPicErased()", "KtQLPComms::IsPicErased");
    Transport->SetProgramMode();
    SetHighPriority(true);
    bool blank = true;
    if (UseUSBProgrammer && UseRead48Cmds) {
        const int expected = Is18F ? 0xFFFF : 0x3FFF;
        for (int block = 0; block < 4 && blank; ++block) {
            int words[4] = {0, 0, 0, 0};
            if (!Transport->ReadProgMem4(words)) {
                blank = false;
                break;
            }
            for (int w : words)
                if (w != expected) blank = false;
        }
    } else if (Is18F) {
        SetTablePointer(0);
        for (int i = 0; i < 16 && blank; ++i) {
            Transport->SendCommand(0x189, 0);
            if (Transport->ReadCommand() != 0xFF) blank = false;
        }
    } else {
        for (int i = 0; i < 16 && blank; ++i) {
            Transport->SendCommand(0x084, 0);
            if (Transport->ReadCommand() != 0x3FFF) blank = false;
            Transport->SendCommand(0x046, 0);
        }
    }
    SetHighPriority(false);
    Transport->ClearProgramMode();
    return blank;
}

// The question after a failed blank check and up to ten more erases. go-on is cleared when
// all of them fail (a No leaves it set).
bool KtQLPComms::EraseRetries(bool& goOn) {
    if (!m_state.AskYesNo("PICmicro has not been erased.\n\nRetry another " + std::to_string(kEraseRetries) +
                          " times?"))
        return false;
    for (int attempt = 1; attempt <= kEraseRetries; ++attempt) {
        m_state.StartProgress(0);
        m_state.SetStatus("Retrying erase: " + std::to_string(attempt));
        BulkErase();
        if (IsPicErased()) return true;
    }
    m_state.ShowMessage("Erase failed");
    goOn = false;
    return false;
}

bool KtQLPComms::ErasePIC() {
    qlp::PriorityGuard priority(*this);
    OperationChip op;
    op.goOn = BoardCheckOfOperation(false);
    ChooseChipOfErase(op, op.goOn);
    bool result = false;
    int savedOscCal = -1;
    int savedBandGap = -1;
    if (op.goOn && RetainOscCal && bCanReadBack) {
        savedOscCal = SaveOscCal();
        if (CancelRequested) op.goOn = false;
    }
    if (op.goOn && RetainBandGap && bCanReadBack) savedBandGap = SaveBandGap();
    if (op.goOn) {
        m_state.SetStatus("Erasing the PICmicro");
        BulkErase();
    }
    if (op.goOn) {
        if (!bCanReadBack || IsPicErased()) {
            result = true;
        } else {
            result = EraseRetries(op.goOn);
        }
    }
    if (op.goOn && savedBandGap != -1) {
        if (Is18F) throw EVantrel("<restore bandgap> for 18F chip", "KtQLPComms::ErasePIC");
        Transport->SetProgramMode();
        DelayMs(10);
        SetHighPriority(true);
        Transport->SendCommand(0x0C0, 0x3FFF);
        for (int i = 0; i < 7; ++i) Transport->SendCommand(0x046, 0);
        if (!ProgramPIC(savedBandGap | 0x0FFF, true, Chip->Config0Unused < 0 ? 0 : Chip->Config0Unused))
            m_state.ShowMessage("Failed to restore BandGap bits");
        SetHighPriority(false);
    }
    Transport->ClearProgramMode();
    if (op.goOn && savedOscCal > 0) {
        RestoreOscCal(savedOscCal);
        if (CancelRequested) op.goOn = false;
    }
    if (op.goOn && OnParallelPort() && CheckCable && bCanReadBack) {
        std::string reason;
        if (!Transport->CheckCable(reason, true)) throw EVantrel(reason, "KtQLPComms::ErasePIC");
    }
    return result;
}

bool KtQLPComms::ErasePICWithVdd() {
    qlp::PriorityGuard priority(*this);
    SelectTransport(UseUSBProgrammer);
    Chip = &ConfiguredChip();
    ShowAssumedChipMessage(Chip->Name);
    m_state.SetStatus("Erasing the PICmicro");
    ManualVdd = true;
    m_state.ShowMessage("Make sure that Vdd pin is set to 0V and press OK.");
    try {
        BulkErase();
    } catch (...) {
        ManualVdd = false;
        throw;
    }
    ManualVdd = false;
    bool result = true;
    bool goOn = true;
    if (bCanReadBack && !IsPicErased()) {
        result = EraseRetries(goOn);
    }
    Transport->ClearProgramMode();
    if (goOn && OnParallelPort() && CheckCable && bCanReadBack) {
        std::string reason;
        if (!Transport->CheckCable(reason, true)) throw EVantrel(reason, "KtQLPComms::ErasePICWithVdd");
    }
    return result;
}

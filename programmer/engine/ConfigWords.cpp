// Writing configuration and ID words by the engine's own sequences.
#include <array>
#include <initializer_list>

#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

std::int16_t Word16(int value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}

constexpr std::array<const char*, 13> kMclrChips = {"PIC12F629",  "PIC12F675",  "PIC16F627", "PIC16F627A", "PIC16F628",
                                                    "PIC16F628A", "PIC16F648A", "PIC16F630", "PIC16F676",  "PIC16F818",
                                                    "PIC16F819",  "PIC16F87",   "PIC16F88"};

// Core instructions, in order.
void Core(TKtQLPCommsBase& transport, std::initializer_list<int> instructions) {
    for (int op : instructions) transport.SendCommand(0x1C0, Word16(op));
}

// Access to the configuration space with single-panel writes, the start of both 18F writers.
void BeginConfigSpaceWrites(KtQLPComms& comms) {
    Core(*comms.Transport, {0x8EA6, 0x8CA6});  // BSF EECON1,EEPGD; BSF EECON1,CFGS
    comms.SetTablePointer(0x3C0006);
    comms.Transport->SendCommand(0x1CC, 0);
}

}  // namespace

bool KtQLPComms::WriteConfigWords16F(int savedBandGap, std::string& failure, int word1, int word0) {
    if (savedBandGap != -1) {
        if (Is18F) throw EVantrel("<restore bandgap> for 18F chip", "KtQLPComms::ConfigurePIC");
        word0 = savedBandGap | (word0 & 0x0FFF);
    }
    bool result = true;
    Transport->SendCommand(0x0C0, 0x3FFF);
    for (int i = 0; i < 7; ++i) Transport->SendCommand(0x046, 0);
    if (word0 >= 0 && !ProgramPIC(word0, true, Chip->Config0Unused < 0 ? 0 : Chip->Config0Unused)) {
        failure = "<config1>";
        Failed = true;
        result = false;
    }
    Transport->SendCommand(0x046, 0);
    if (word1 >= 0 && Chip->HasConfig2 && !ProgramPIC(word1, true, Chip->Config1Unused < 0 ? 0 : Chip->Config1Unused)) {
        failure = Failed ? failure + " & <config2>" : "<config2>";
        Failed = true;
        result = false;
    }
    return result;
}

bool KtQLPComms::WriteConfigBytes18F(std::string& failure, const std::array<int, 18>& values) {
    BeginConfigSpaceWrites(*this);
    Core(*Transport, {0xEF00, 0xF800});  // GOTO 0x100000
    SetTablePointer(0x300000);
    for (int value : values) {
        int byte = value < 0 ? 0 : (value & 0xFF);
        Transport->SendCommand(0x1CF, Word16(byte * 257));
        Transport->SendCommand(0x100, 100);
        Transport->SendCommand(0x1C0, Word16(0x2AF6));
    }
    bool result = true;
    if (Verify && bCanReadBack) {
        int read[14] = {};
        ReadTableRange(0x300000, 0x30000D, read);
        for (int i = 0; i < 14; ++i) {
            int value = values[static_cast<size_t>(i)];
            if (value < 0) continue;
            int unused = Chip->UnusedMasks[static_cast<size_t>(i)];
            int m = ~(unused < 0 ? 0 : unused) & 0xFF;
            if (read[i] < 0 || (read[i] & m) != (value & m)) {
                failure += "<" + std::to_string(i) + ">";
                Failed = true;
                result = false;
            }
        }
    }
    return result;
}

bool KtQLPComms::WriteIdWords16F(std::string& failure, const std::array<int, 4>& ids) {
    Transport->SendCommand(0x0C0, 0x3FFF);
    for (int i = 0; i < 4; ++i) {
        int id = ids[static_cast<size_t>(i)];
        if (id >= 0 && !ProgramPIC(id, false, 0)) {
            failure += "IDloc (" + std::to_string(i) + ")";
            Failed = true;
            return false;
        }
        Transport->SendCommand(0x046, 0);
    }
    return true;
}

bool KtQLPComms::WriteIdBytes18F(std::string& failure, const std::array<int, 8>& ids) {
    BeginConfigSpaceWrites(*this);
    Core(*Transport, {0x8EA6, 0x9CA6});  // BSF EECON1,EEPGD; BCF EECON1,CFGS
    SetTablePointer(0x200000);
    for (int pair = 0; pair < 4; ++pair) {
        int first = ids[static_cast<size_t>(2 * pair)];
        int second = ids[static_cast<size_t>(2 * pair + 1)];
        int low = first < 0 ? 0xFF : (first & 0xFF);
        int word = second < 0 ? low + 0xFF00 : low + 256 * (second & 0xFF);
        if (pair < 3) {
            Transport->SendCommand(0x1CD, Word16(word));
        } else {
            Transport->SendCommand(0x1CF, Word16(word));
            Transport->SendCommand(0x100, 100);
        }
    }
    bool result = true;
    if (Verify && bCanReadBack) {
        int read[8] = {};
        ReadTableRange(0x200000, 0x200007, read);
        for (int i = 0; i < 8; ++i) {
            int id = ids[static_cast<size_t>(i)];
            if (id < 0) continue;
            if (read[i] != (id & 0xFF)) {
                failure += "<" + std::to_string(i) + ">";
                Failed = true;
                result = false;
            }
        }
    }
    return result;
}

bool KtQLPComms::CheckMclrConfig(const std::string& chipName, int& word0) {
    if (FirmwareVersion >= 4) return false;
    bool listed = false;
    for (const char* name : kMclrChips)
        if (vcl::SameText(name, chipName)) listed = true;
    if (!listed || (word0 & 0x20) != 0) return false;
    bool yes = m_state.AskYesNo(
        "Warning: The config word for this device ties the MCLR reset function \n"
        "internally (and the MCLR pin is set as a digital i/o line). \n\n"
        "This is known to cause an issue with this version of programming board \n"
        "that could potentially cause the PICmicro device to become 'uneraseable'. \n\n"
        "Do you want to automatically change the config word to avoid this problem? \n\n"
        "Press 'Yes' to correct the config word automatically (RECOMMENDED).  \n"
        "Press 'No' to continue with the current config word (at your own risk). \n");
    if (!yes) return false;
    word0 |= 0x20;
    return true;
}

void KtQLPComms::ConfigurePIC() {
    qlp::PriorityGuard priority(*this);
    OperationChip op;
    bool boardOk = BoardCheckOfOperation(false);
    FirmwareVersion = !boardOk ? -1 : (UseUSBProgrammer ? Transport->GetFirmwareVersion() : -2);
    op.goOn = boardOk;
    if (!boardOk) return;
    ChooseChipOfOperation(op, op.goOn, false);
    ConfigurePICSteps(op);
}

void KtQLPComms::ConfigurePICSteps(OperationChip& op) {
    int savedBandGap = (op.goOn && RetainBandGap && bCanReadBack) ? SaveBandGap() : -1;
    Transport->SetProgramMode();
    SetHighPriority(true);
    std::string failure;
    if (op.goOn) {
        m_state.SetStatus("Writing configuration memory");
        if (Is18F) {
            std::array<int, 18> values{};
            for (size_t i = 0; i < values.size(); ++i) values[i] = m_state.ConfigWords[i];
            WriteConfigBytes18F(failure, values);
        } else {
            int word0 = m_state.ConfigWords[0];
            int word1 = m_state.ConfigWords[1];
            if (op.detected) CheckMclrConfig(op.detected->Name, word0);
            WriteConfigWords16F(savedBandGap, failure, word1, word0);
        }
    }
    if (Failed) m_state.ShowMessage("Programming failed: " + failure);
    SetHighPriority(false);
    Transport->ClearProgramMode();
}

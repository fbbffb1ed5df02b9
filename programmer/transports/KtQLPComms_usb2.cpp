/*
 * Talks to the newer boards through the device manager of m_upgrade, where a result of 1 means
 * success. SendCommand performs the whole exchange and keeps the answer in m_answer, from which
 * ReadCommand and MultiReadCommand are served without further traffic. The memory, pin and scheme
 * calls go to the manager directly and leave that stored answer alone. CheckBoard sets
 * m_lowVoltage, by which RunScheme chooses the scheme, so it belongs before entering program mode.
 * Failed exchanges mostly end in a warning and a result code, while illegal commands and unusable
 * schemes raise.
 */
#include "programmer/transports/KtQLPComms_usb2.h"

#include <chrono>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtModeSections.h"
#include "programmer/transports/KtScriptData.h"
#include "programmer/transports/UpgradeFirmware.h"

// Starts with product ids 0x20 and 0x10, so the link has usable id texts until SetUSBIds is called
// with others.
KtQLPComms_usb2::KtQLPComms_usb2(QLPState& state, TktUpgradeFirmware& upgrade, int vendorID)
    : m_state(state), m_upgrade(upgrade) {
    SetUSBIds(vendorID, 0x20, 0x10);
}

void KtQLPComms_usb2::SetUSBIds(int vendorID, int progPid, int bootPid) {
    m_progPid = progPid;
    m_bootPid = bootPid;
    UsbPipeLink& link = m_upgrade.Manager().Link();
    link.bootModeId = plat::usb::DeviceIdText(vendorID, bootPid);
    link.programModeId = plat::usb::DeviceIdText(vendorID, progPid);
}

void KtQLPComms_usb2::Warn(const std::string& text) {
    m_upgrade.Warning(text);
}

// Bits 0x1C0 choose the type byte, and the rest is the code: 0x0C5 becomes type 1, code 5. The two
// highest groups keep only four code bits, so 0x185 becomes type 4, code 5. Group 0x100 ignores
// its low bits and always gives code 0x1D.
std::pair<int, int> KtQLPComms_usb2::TargetTypeAndCode(int command) {
    int code6 = command & 0x3F, code4 = command & 0x0F;
    switch (command & 0x1C0) {
        case 0x000:
            return {9, code6};
        case 0x040:
            return {0, code6};
        case 0x080:
            return {2, code6};
        case 0x0C0:
            return {1, code6};
        case 0x100:
            return {9, 0x1D};
        case 0x140:
            throw EVantrel("Illegal command (cmdType = 0x140)", "KtQLPComms_usb2::SendCommand");
        case 0x180:
            return {4, code4};
        case 0x1C0:
            return {3, code4};
        default:
            throw EVantrel("Illegal command (cmdType = ?\?\?)", "KtQLPComms_usb2::SendCommand");
    }
}

void KtQLPComms_usb2::SendCommand(int command, std::int16_t data) {
    // The range is tested first because the type mask drops higher bits: 0x240 would otherwise
    // pass as 0x040.
    if (command < 0 || command > 0x1FF)
        throw EVantrel("Illegal command (cmdType = ?\?\?)", "KtQLPComms_usb2::SendCommand");
    auto [type, code] = TargetTypeAndCode(command);
    auto word = static_cast<std::uint16_t>(data);
    std::uint8_t bytes[8] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    // In the pause group a zero low byte is replaced by 10, the same rule as in the older
    // transport.
    if ((command & 0x1C0) == 0x100 && bytes[0] == 0) bytes[0] = 10;
    m_answer.fill(0);
    // The answer arrives with the command, so its validity is settled here. A failure does not
    // raise: it warns, and both read methods return -1 until a later command succeeds.
    m_answerValid = m_upgrade.Manager().TargetCommand(type, code, bytes, m_answer.data()) == 1;
    if (!m_answerValid) Warn("Failed to send cmd");
}

int KtQLPComms_usb2::ReadCommand() {
    return m_answerValid ? m_answer[0] + 256 * m_answer[1] : -1;
}

int KtQLPComms_usb2::MultiReadCommand(int values[8]) {
    if (!m_answerValid) return -1;
    for (int i = 0; i < 8; ++i) values[i] = m_answer[static_cast<size_t>(i)];
    return 0;
}

// Sends its own target command instead of using SendCommand, so a failure returns false without a
// warning and leaves the words untouched.
bool KtQLPComms_usb2::ReadProgMem4(int words[4]) {
    std::uint8_t zero[8] = {};
    std::uint8_t answer[8] = {};
    if (m_upgrade.Manager().TargetCommand(9, EngineIs18F() ? 27 : 25, zero, answer) != 1) return false;
    for (int i = 0; i < 4; ++i) words[i] = answer[2 * i] + 256 * answer[2 * i + 1];
    return true;
}

bool KtQLPComms_usb2::ReadDataMem8(int bytes[8]) {
    if (EngineIs18F()) throw EVantrel("18F accessing <ReadDataMem8>", "KtQLPComms_usb2::ReadDataMem8");
    std::uint8_t zero[8] = {};
    std::uint8_t answer[8] = {};
    if (m_upgrade.Manager().TargetCommand(9, 26, zero, answer) != 1) return false;
    for (int i = 0; i < 8; ++i) bytes[i] = answer[i];
    return true;
}

int KtQLPComms_usb2::GetFirmwareVersion() {
    int has13V, firmware, identity;
    ReadStatusValues(has13V, firmware, identity);
    return firmware;
}

// After a failed read all three values are -1, so GetFirmwareVersion reports -1 as well.
void KtQLPComms_usb2::ReadStatusValues(int& has13V, int& firmware, int& identity) {
    if (m_upgrade.Manager().ReadStatus(has13V, firmware, identity) != 1) {
        Warn("Failed to read ADC");
        has13V = firmware = identity = -1;
    }
}

// Returns the raw reading, or -1 on failure, and sets volts by a formula that depends on the
// firmware. Callers judge success by the return value, not by volts.
int KtQLPComms_usb2::ReadVolts(double& volts) {
    int a = -1, b = -1;
    if (m_upgrade.Manager().ReadADC(a, b) != 1) {
        Warn("Failed to read ADC");
        a = b = -1;
    }
    int has13V, f, identity;
    ReadStatusValues(has13V, f, identity);
    if (f <= 6) {
        volts = a * 5.0 / 255.0 * 3.1276595744680846;
    } else if (b > 50) {
        volts = a * 5.0 / 255.0 * 11.0;
    } else {
        volts = 0;
        // Here the second reading b corrects the scale. The last factor is 11/255, so at b of
        // about 23.18 the result equals that of the branch above; a smaller b gives a higher
        // voltage. For a = 65 and b = 25 it is about 13.0 V. A b of zero or less leaves 0 and
        // avoids the division.
        if (b > 0) volts = (5.0 / b) * 23.181818181818183 * a * 0.043137254901960784;
    }
    return a;
}

// Uses a voltage reading as the probe, with an exception counting as a failed reading. After a
// first failure the device is closed, selected again in program mode and opened, and the second
// reading alone decides.
bool KtQLPComms_usb2::USBCommsOK() {
    double volts = 0;
    auto reading = [&] {
        try {
            return ReadVolts(volts) >= 0;
        } catch (...) {
            return false;
        }
    };
    if (reading()) return true;
    DeviceManager& manager = m_upgrade.Manager();
    manager.Close();
    m_upgrade.SelectDevice(kProgramMode);
    manager.Open();
    return reading();
}

bool KtQLPComms_usb2::CheckCable(std::string& reason, bool) {
    return CheckUsbCable(*this, reason);
}

bool KtQLPComms_usb2::CheckBoard(std::string& reason) {
    try {
        if (!USBCommsOK()) {
            reason = "USB cable is not connected";
            return false;
        }
        static const KtScriptData kDefaults;
        // The built-in ranges serve until SetScriptData has been called.
        const KtScriptData& d = m_data ? *m_data : kDefaults;
        int has13V, f, identity;
        ReadStatusValues(has13V, f, identity);
        m_state.AddDebugLine("Firmware = " + std::to_string(f) +
                             (has13V > 0 ? "; 13V is available" : "; 13V not available") +
                             "; Board IDval = " + std::to_string(identity));
        int vmax = d.VMAX_VERSA, voff = d.VOFF_VERSA, vmin;
        if (has13V != 0) {
            vmin = d.VMIN_VERSA;
            m_lowVoltage = false;
        } else {
            vmin = d.VMIN_LVP_VERSA;
            m_lowVoltage = true;
        }
        double volts = 0;
        int raw = ReadVolts(volts);
        m_state.AddDebugLine("adcVolts = " + std::to_string(raw));
        m_state.AddDebugLine("VppVal = " + vcl::FormatFloat("0.00", volts));
        // Firmware 7 and later measures through a factor of 11 instead of about 3.13, so raw is
        // multiplied by their ratio to fit the same limits. A raw value of 60 becomes 211, and
        // both stand for about 12.9 V.
        if (f >= 7) raw = static_cast<int>(raw * 3.517006802721089);
        if (raw > vmax) {
            // Too high a programming voltage can damage the chip: the board is not usable.
            m_state.AddDebugLine("Board voltage is too high");
            reason = "Board voltage is too high";
            return false;
        }
        if (raw < vmin) {
            if (raw < voff) {
                reason = "Slave PICmicro has no power";
                return false;
            }
            // A low supply that is still at or above voff does not fail the check: the method
            // returns true with reason filled in, so callers must go by the result and not by the
            // text. The message appears once, until WarnOnce is set again.
            reason = "Board voltage is too low";
            if (WarnOnce) {
                m_state.ShowMessage("Warning: " + reason);
                WarnOnce = false;
            }
        }
        return true;
    } catch (...) {
        reason = "General USB failure";
        return false;
    }
}

// Looks up the scheme, loads it into slot 4 for entry or slot 5 for exit, then tells the board to
// run it. The size checks raise before anything is sent. A failed upload only warns, and the run
// request still follows.
void KtQLPComms_usb2::RunScheme(bool enter) {
    const char* source = enter ? "KtQLPComms_usb2::SetProgramMode" : "KtQLPComms_usb2::ClearProgramMode";
    KtModeSection mode = enter ? EnterModeSection(true, m_lowVoltage, EngineVddSwitching(), source)
                               : LeaveModeSection(true, m_lowVoltage);
    const std::string& section = mode.name;
    const std::string& suffix = mode.suffix;
    static const KtBoardScheme kNone;
    const KtBoardScheme& scheme = m_data ? m_data->Scheme(section) : kNone;
    if (scheme.count > kMaxSchemeSize) throw EVantrel("Scheme size is larger than the maximum scheme size", source);
    if (scheme.count == 0) throw EVantrel("Scheme size is zero or negative", source);
    SetScheme(enter ? 4 : 5, scheme.count, scheme.entries.data());
    m_state.AddDebugLine(std::string(enter ? "Enter Programming Mode" : "Leave Programming Mode") + suffix);
    DeviceManager& manager = m_upgrade.Manager();
    if ((enter ? manager.EnterProgMode() : manager.LeaveProgMode()) != 1)
        Warn(enter ? "Failed to enter prog mode" : "Failed to leave prog mode");
}

void KtQLPComms_usb2::SetProgramMode() {
    RunScheme(true);
}
void KtQLPComms_usb2::ClearProgramMode() {
    RunScheme(false);
}

int KtQLPComms_usb2::WriteProgramMemory(int n, const std::uint8_t* data, std::uint8_t* echo) {
    if (m_upgrade.Manager().ProgramMemoryWrite(n, data, echo) == 1) return 0;
    Warn("Failed <WriteProgramMemory>");
    return -1;
}

int KtQLPComms_usb2::ReadProgramMemory(int words, int* values) {
    if (m_upgrade.Manager().ProgramMemoryRead(EngineIs18F() ? 18 : 16, words, values) == 1) return 0;
    Warn("Failed to read program memory");
    return -1;
}

int KtQLPComms_usb2::ReadEEPROMMemory(int n, int* values) {
    if (m_upgrade.Manager().EEPROMRead(EngineIs18F() ? 18 : 16, n, values) == 1) return 0;
    Warn("Failed to read EEPROM memory");
    return -1;
}

// Code 70 does not fit the six code bits of a command word: SendCommand would read 0x46 as type 0,
// code 6. It therefore goes to the manager directly.
void KtQLPComms_usb2::StartEEPROMRead18F() {
    std::uint8_t zero[8] = {}, answer[8] = {};
    if (m_upgrade.Manager().TargetCommand(9, 70, zero, answer) != 1) Warn("Failed to send cmd");
}

void KtQLPComms_usb2::SetScheme(int slot, int n, const std::uint8_t* entries) {
    if (m_upgrade.Manager().SetScheme(slot, n, entries) != 1) Warn("Failed to set scheme");
}

void KtQLPComms_usb2::ReadDataBlock(int n, std::uint8_t* bytes) {
    if (m_upgrade.Manager().ReadDataBlock(n, bytes) != 1) Warn("Failed to enter prog mode");
}

void KtQLPComms_usb2::EraseChip() {
    if (m_upgrade.Manager().EraseChip() != 1) Warn("Failed to erase chip???");
}

void KtQLPComms_usb2::SetPins(int pairs, const std::uint8_t* bytes) {
    // Counts outside 1 to 4 are ignored without a warning. Each pair takes two bytes, so the
    // caller must supply 2 * pairs of them.
    if (pairs < 1 || pairs > 4) return;
    if (m_upgrade.Manager().SetPins(2 * pairs, bytes) != 1) Warn("Failed to set pins");
}

// Erases the chip, writes the image in blocks of 32 bytes and counts the bytes whose echo differs.
// It replaces the schemes in slots 0, 1, 4 and 5 on the board. A failed open is only logged, and
// the test goes on.
void KtQLPComms_usb2::ProgTest18F(const KtHexFile& image) {
    DeviceManager& manager = m_upgrade.Manager();
    manager.Close();
    bool opened = m_upgrade.SelectDevice(kProgramMode) && manager.Open();
    m_state.AddDebugLine(opened ? "Device has been successfully opened" : "Failed to open the device");
    const std::uint8_t enter[] = {9, 6, 9, 0, 9, 3, 9, 5};
    const std::uint8_t leave[] = {9, 0, 9, 3, 9, 4, 9, 7};
    const std::uint8_t erase[] = {9, 0x40, 9, 0x15, 1, 0, 0xFF, 0x3F, 0, 0x1F, 9, 0x15, 9, 0x41};
    const std::uint8_t write[] = {9, 0x43, 9, 0x44, 2, 0,    0x18, 9,    0x12, 9, 0x12,
                                  9, 0x12, 9, 0x12, 0, 0x17, 9,    0x45, 4,    0, 6};
    SetScheme(4, sizeof enter, enter);
    SetScheme(5, sizeof leave, leave);
    SetScheme(0, sizeof erase, erase);
    EraseChip();
    SetScheme(1, sizeof write, write);
    // This loads slot 4 again from the script data, so the entry table above holds only up to this
    // point; ClearProgramMode does the same with slot 5.
    SetProgramMode();
    int highest = image.HighestProgramIndex;
    m_state.StartProgress(highest / 32);
    auto start = std::chrono::steady_clock::now();
    int errors = 0;
    for (int index = 0; index < highest; index += 32) {
        // The echo buffer is new and zeroed for each block, so bytes of the previous block cannot
        // pass as a match.
        std::uint8_t block[32], echo[32] = {};
        for (int i = 0; i < 32; ++i) {
            size_t at = static_cast<size_t>(index + i);
            // Bytes past the end of the image or marked negative are written as 0xFF. Odd
            // positions are the high bytes of words and keep six bits, so an empty word goes out
            // as 0xFF, 0x3F, and the echo is compared with that masked value.
            int v = at < image.Program.size() ? image.Program[at] : -1;
            std::uint8_t b = static_cast<std::uint8_t>(v < 0 ? 0xFF : v);
            if (i % 2 == 1) b &= 0x3F;
            block[i] = b;
        }
        WriteProgramMemory(32, block, echo);
        m_state.StepProgress(1);
        for (int i = 0; i < 32; ++i)
            if (echo[i] != block[i]) {
                ++errors;
                m_state.AddDebugLine(std::to_string(index + i) + ": 0x" + vcl::IntToHex(block[i], 2) + " ... 0x" +
                                     vcl::IntToHex(echo[i], 2));
            }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_state.AddDebugLine("That took " + vcl::FormatFloat("0.0##", seconds) + " seconds");
    m_state.AddDebugLine("Error count = " + std::to_string(errors));
    ClearProgramMode();
}

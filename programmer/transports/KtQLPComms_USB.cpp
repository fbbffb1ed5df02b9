/*
 * Drives a HID programmer board one command at a time and judges whether the board and its supply
 * can be used. Detect opens the board and fills m_device and m_caps, SendCommand writes one packed
 * report, and ReadCommand or MultiReadCommand then fetches the answer into m_input, so a read
 * belongs right after the command it answers. The higher steps, such as RunScript and CheckBoard,
 * are built from these exchanges. CheckBoard has to come before SetProgramMode and
 * ClearProgramMode, because it sets m_lowVoltage, by which they pick their script.
 */
#include "programmer/transports/KtQLPComms_USB.h"

#include <cstdio>

#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtModeSections.h"
#include "programmer/transports/ProgrammerBoard.h"

namespace {

// The format must hold exactly one int-sized conversion; text beyond 95 characters is cut off.
std::string Printf(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

KtQLPComms_USB::KtQLPComms_USB(QLPState& state, plat::usb::HidBackend& backend,
                               const KtScriptData::USBIdsReceiver& setUSBIds)
    : m_state(state), m_backend(backend) {
    m_data.Load(state, setUSBIds);
}

KtQLPComms_USB::~KtQLPComms_USB() = default;

void KtQLPComms_USB::Log(const std::string& text, bool force) {
    m_state.AddDebugLine(text, force);
}

// Bit 0x100 of the command selects the layout. Without it the low command byte is sent as it is
// and the data is cut to 14 bits: data -1 gives 0xFF and 0x3F. With it the command shrinks to its
// low four bits under 0x30 and the data keeps all 16 bits: command 0x185 with data 0x1234 gives 0,
// 0x35, 0x34, 0x12.
std::array<std::uint8_t, 4> KtQLPComms_USB::EncodeCommand(int command, std::int16_t data) {
    auto word = static_cast<std::uint16_t>(data);
    std::array<std::uint8_t, 4> report{0, 0, static_cast<std::uint8_t>(word & 0xFF), 0};
    if ((command & 0x100) == 0) {
        report[1] = static_cast<std::uint8_t>(command & 0xFF);
        report[3] = static_cast<std::uint8_t>((word >> 8) & 0x3F);
    } else {
        report[1] = command == KtCmdType::Pause ? 0x1D : static_cast<std::uint8_t>(0x30 | (command & 0x0F));
        report[3] = static_cast<std::uint8_t>(word >> 8);
        // A pause whose low data byte is zero is sent as 10, so a plain SendCommand(Pause, 0)
        // still carries a nonzero count.
        if (command == KtCmdType::Pause && report[2] == 0) report[2] = 10;
    }
    return report;
}

// Device and flag are dropped together, so m_detected is not left true without an open device. The
// path and caps keep their last values.
void KtQLPComms_USB::CloseDevice() {
    m_device.reset();
    m_detected = false;
}

// Drops the current device first, then takes the first listed board that has both ids and can be
// opened. A matching board that fails to open is skipped and the search goes on. Without a match
// the method returns normally with m_detected false, so callers have to test the flag.
void KtQLPComms_USB::Detect() {
    CloseDevice();
    std::vector<plat::usb::HidDeviceInfo> devices = m_backend.Enumerate();
    Log("hid_enumerate: " + m_backend.LastError(), true);
    for (const plat::usb::HidDeviceInfo& info : devices) {
        // The ids come with the listing, so only a board of ours is opened.
        if (info.vendorId != (m_data.VendorID & 0xFFFF) || info.productId != (m_data.ProductID & 0xFFFF)) continue;
        std::unique_ptr<plat::usb::HidDevice> device = m_backend.Open(info.path);
        Log("hid_open_path: " + m_backend.LastError(), true);
        if (!device) continue;
        Log("Device detected");
        m_device = std::move(device);
        m_path = info.path;
        m_caps = m_device->Caps();
        m_detected = true;
        const plat::usb::HidCaps& c = m_caps;
        Log(Printf("Usage Page: %X", c.usagePage));
        Log(Printf("Input Report Byte Length: %d", c.inputReportByteLength));
        Log(Printf("Output Report Byte Length: %d", c.outputReportByteLength));
        Log(Printf("Feature Report Byte Length: %d", c.featureReportByteLength));
        Log(Printf("Number of Link Collection Nodes: %d", c.numberLinkCollectionNodes));
        Log(Printf("Number of Input Button Caps: %d", c.numberInputButtonCaps));
        Log(Printf("Number of InputValue Caps: %d", c.numberInputValueCaps));
        Log(Printf("Number of InputData Indices: %d", c.numberInputDataIndices));
        Log(Printf("Number of Output Button Caps: %d", c.numberOutputButtonCaps));
        Log(Printf("Number of Output Value Caps: %d", c.numberOutputValueCaps));
        Log(Printf("Number of Output Data Indices: %d", c.numberOutputDataIndices));
        Log(Printf("Number of Feature Button Caps: %d", c.numberFeatureButtonCaps));
        Log(Printf("Number of Feature Value Caps: %d", c.numberFeatureValueCaps));
        Log(Printf("Number of Feature Data Indices: %d", c.numberFeatureDataIndices));
        return;
    }
    Log("Device not detected", true);
}

// Probes an open device by sending EndMeasurement, a command for which no answer is read here. If
// that write fails, SendCommand has already searched again, so the result tells whether a board is
// open now, not whether the first write worked.
bool KtQLPComms_USB::USBCommsOK() {
    if (m_detected) {
        try {
            SendCommand(KtBoardCmd::EndMeasurement, 0);
        } catch (const EVantrel&) {
            // The failed write has run the detection again.
        }
    } else {
        Detect();
    }
    return m_detected;
}

bool KtQLPComms_USB::CheckCable(std::string& reason, bool) {
    return CheckUsbCable(*this, reason);
}

// Raises when no device is open and when the write fails, so a normal return means that the write
// was accepted. A failed command is not repeated, even if the board is found again.
void KtQLPComms_USB::SendCommand(int command, std::int16_t data) {
    if (!m_detected || !m_device) throw EVantrel("USB device is not detected", "KtQLPComms_USB::SendCommand");
    std::array<std::uint8_t, 4> encoded = EncodeCommand(command, data);
    // The report is padded with zeros to the output length the device declares, and is at least
    // the four encoded bytes long.
    std::vector<std::uint8_t> report(
        static_cast<size_t>(m_caps.outputReportByteLength > 4 ? m_caps.outputReportByteLength : 4), 0);
    std::copy(encoded.begin(), encoded.end(), report.begin());
    if (m_device->Write(report.data(), report.size()) >= 0) {
        m_answerLost = false;
        return;
    }
    CloseDevice();
    Log("Can't write to device", true);
    // The new search runs before the exception leaves, so the caller's next command can already
    // use the reopened board. Until a write succeeds, m_answerLost makes ReadCommand and
    // MultiReadCommand return -3 instead of waiting for an answer that will not come.
    Detect();
    // A command that never reached the board must not pass as sent.
    m_answerLost = true;
    throw EVantrel("Can't write to device", "KtQLPComms_USB::SendCommand");
}

// Retries after a timeout as well as after a failure, and returns the code of the last attempt.
// Each attempt may wait for nUSBTimeout, so a silent board can hold the caller for ReadAttempts
// times that long.
int KtQLPComms_USB::ReadReport() {
    int result = -3;
    for (int attempt = 0; attempt < ReadAttempts && result != 0; ++attempt) {
        if (!m_device) return -3;
        int got = m_device->Read(m_input.data(), m_input.size(), m_data.nUSBTimeout);
        if (got > 0) {
            m_bytesRead = got;
            result = 0;
        } else if (got == 0) {
            Log("USB ReadFile timed-out", true);
            result = -1;
        } else {
            Log("USB ReadFile failed", true);
            result = -2;
        }
    }
    return result;
}

int KtQLPComms_USB::ReadCommand() {
    if (m_answerLost) return -3;
    int result = ReadReport();
    if (result < 0) return result;
    // Byte 0 is the report id, so the answer starts at byte 1, low byte first: 0x34, 0x12 gives
    // 0x1234. A valid answer is never negative, which keeps it apart from the error codes.
    return m_input[1] + 256 * m_input[2];
}

// On failure the values are left untouched, so callers that go on regardless must fill them
// beforehand, as CheckBoard does.
int KtQLPComms_USB::MultiReadCommand(int values[8]) {
    if (m_answerLost) return -3;
    int result = ReadReport();
    if (result == 0)
        for (int i = 0; i < 8; ++i) values[i] = m_input[static_cast<size_t>(i + 1)];
    return result;
}

// One command brings four words, each as a low and a high byte. A failed write raises, while a
// failed read returns false.
bool KtQLPComms_USB::ReadProgMem4(int words[4]) {
    SendCommand(EngineIs18F() ? KtBoardCmd::ReadProgWords2 : KtBoardCmd::ReadProgWords, 0);
    int bytes[8];
    if (MultiReadCommand(bytes) != 0) return false;
    for (int i = 0; i < 4; ++i) words[i] = bytes[2 * i] + 256 * bytes[2 * i + 1];
    return true;
}

bool KtQLPComms_USB::ReadDataMem8(int bytes[8]) {
    if (EngineIs18F()) throw EVantrel("18F accessing <ReadDataMem8>", "KtQLPComms_USB::ReadDataMem8");
    SendCommand(KtBoardCmd::ReadDataBytes, 0);
    return MultiReadCommand(bytes) == 0;
}

int KtQLPComms_USB::GetFirmwareVersion() {
    SendCommand(KtBoardCmd::BoardInfo, 0);
    int answer = ReadCommand();
    // The version is the second answer byte, the same one CheckBoard takes from info[1]: an answer
    // of 0x0401 means version 4. Negative read codes are passed on unchanged.
    return answer < 0 ? answer : (answer >> 8) & 0xFF;
}

// A line containing "0x" is sent as a command with data 0, even if it also mentions a delay. Other
// lines count only if they contain "delay": the number is read from six characters on, past the
// word and one separator, so "delay 50" waits 50 ms. Delays that are zero, negative or unreadable
// are skipped. A failed command raises and ends the script there.
void KtQLPComms_USB::RunScript(const std::string& section) {
    for (const std::string& line : m_data.Script(section)) {
        if (line.find("0x") != std::string::npos) {
            int value = KtQLPComms::ParseLeadingInt(line);
            Log("Send Command: 0x" + vcl::IntToHex(value, 2) + " ... " + line);
            SendCommand(value, 0);
        } else if (size_t at = line.find("delay"); at != std::string::npos) {
            size_t from = at + 6;
            int value = vcl::StrToIntDef(vcl::Trim(from < line.size() ? line.substr(from) : std::string()), -1);
            if (value > 0) {
                Log("Delay: " + std::to_string(value));
                EngineDelayMs(value);
            }
        }
    }
}

void KtQLPComms_USB::SetProgramMode() {
    KtModeSection mode = EnterModeSection(false, m_lowVoltage, EngineVddSwitching(), "KtQLPComms_USB::SetProgramMode");
    Log("Enter Programming Mode" + mode.suffix);
    RunScript(mode.name);
    // The prompt comes after the script, so the user applies Vdd by hand with the entry commands
    // already sent.
    if (EngineManualVdd()) m_state.ShowMessage("Now apply 5V to Vdd pin and then press OK.");
}

void KtQLPComms_USB::ClearProgramMode() {
    KtModeSection mode = LeaveModeSection(false, m_lowVoltage);
    Log("Leave Programming Mode" + mode.suffix);
    RunScript(mode.name);
}

// Identifies the board, picks the voltage limits for its type, then measures the supply against
// them. Every failure, exceptions included, ends as false with a reason. The identity and supply
// texts are cleared first, so an early exit does not leave those of the previous check.
bool KtQLPComms_USB::CheckBoard(std::string& reason) {
    m_identityText.clear();
    m_supplyText.clear();
    try {
        if (!USBCommsOK()) {
            reason = "USB cable is not connected";
            return false;
        }
        const KtScriptData& d = m_data;
        SendCommand(KtBoardCmd::BoardInfo, 0);
        int info[8] = {};
        std::string text;
        int type = KtBoardUnknown;
        bool has13VSupply = false;
        if (MultiReadCommand(info) < 0) {
            text = "Board ID = (unknown)";
        } else {
            int has13V = info[0], firmware = info[1], identity = info[2];
            has13VSupply = has13V > 0;
            text = "Firmware = " + std::to_string(firmware) +
                   (has13V > 0 ? "; 13V is available" : "; 13V not available") +
                   "; Board IDval = " + std::to_string(identity);
            // The identity value counts only from firmware 4 on and when it is above zero;
            // otherwise the 13V byte decides. Firmware 5 with identity 0 and 13V byte 1 is thus
            // taken as Versa v2.
            if (firmware >= 4 && identity > 0) {
                struct Known {
                    int value, type;
                    const char* suffix;
                } known[] = {{d.COMPACT2, KtBoardCompact2, " (Compact programmer v2)"},
                             {d.VERSA3, KtBoardVersa3, " (Versa programmer v3)"},
                             {d.BENCH3, KtBoardBench3, " (Bench board v3)"}};
                // The first match wins if the tolerance ranges overlap. With a nominal value of
                // 100 and a tolerance of 5, identities 95 to 105 match. Without a match the type
                // stays unknown and the check fails below.
                for (const Known& k : known)
                    if (identity >= k.value - d.TOLERANCE && identity <= k.value + d.TOLERANCE) {
                        type = k.type;
                        text += k.suffix;
                        break;
                    }
            } else if (has13V == 0) {
                type = KtBoardCompact1;
                text += " (Compact programmer v1)";
            } else if (has13V == 1) {
                type = KtBoardVersa2;
                text += " (Versa programmer v2)";
            } else {
                text += " (unknown)";
            }
        }
        m_boardType = type;
        m_identityText = text;
        int vmax, vmin, voff;
        if (IsCompactBoard(type)) {
            vmax = d.VMAX_MINI, vmin = d.VMIN_MINI, voff = d.VOFF_MINI;
            m_lowVoltage = true;
        } else if (type >= 3 && type <= 6) {
            vmax = d.VMAX_VERSA, voff = d.VOFF_VERSA;
            m_lowVoltage = !has13VSupply;
            vmin = m_lowVoltage ? d.VMIN_LVP_VERSA : d.VMIN_VERSA;
        } else {
            reason = "Could not read board value.\n\n" + text;
            return false;
        }
        SendCommand(KtBoardCmd::StartMeasurement, 0);
        EngineDelayMs(100);
        SendCommand(KtBoardCmd::ReadSupply, 0);
        int supply[8] = {};
        MultiReadCommand(supply);
        int raw = supply[0] + 256 * supply[1];
        Log("0x" + vcl::IntToHex(supply[2], 2), true);
        // The reading is scaled as 255 steps over 5 V, times the factor for the board: raw 128 is
        // about 5.02 V on a compact board, and raw 212 about 13.0 V on the others. The limits are
        // compared with raw, so the volts serve only the text.
        double volts = IsCompactBoard(type) ? raw * 5.0 / 255.0 * 2.0 : raw * 5.0 / 255.0 * 3.1276595744680846;
        text = std::string(IsCompactBoard(type) ? "V = " : "Vpp = ") + vcl::FormatFloat("#0.00", volts) + "V  {" +
               std::to_string(raw) + " = 0x" + vcl::IntToHex(raw, 4) + "}";
        m_supplyText = text;
        // Measuring is ended before the limits are tested, so the early returns below do not leave
        // it running.
        SendCommand(KtBoardCmd::EndMeasurement, 0);
        if (raw > vmax) {
            reason = "Board voltage is too high.\n\n" + text;
            return false;
        }
        if (raw < vmin) {
            reason = raw < voff ? "Slave PICmicro has no power" : "Board voltage is too low.\n\n" + text;
            return false;
        }
        return true;
    } catch (...) {
        reason = "General USB failure";
        return false;
    }
}

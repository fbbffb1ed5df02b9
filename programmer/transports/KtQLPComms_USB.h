#pragma once
// The transport of boards with the older USB firmware, a HID device: one output report per
// command (report id 0, command byte, data low, data high), one 65-byte input report per
// answer. It finds the board by vendor and product id, runs the program-mode scripts of the
// script data file and checks the board's identity and supply.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/usb/Hid.h"
#include "programmer/transports/KtEngineLink.h"
#include "programmer/transports/KtScriptData.h"
#include "programmer/transports/TKtQLPCommsBase.h"

class QLPState;

class KtQLPComms_USB : public TKtQLPCommsBase, public KtEngineLink {
public:
    // Reads the script data file; setUSBIds receives its USB ids for the newer transport.
    KtQLPComms_USB(QLPState& state, plat::usb::HidBackend& backend, const KtScriptData::USBIdsReceiver& setUSBIds = {});
    ~KtQLPComms_USB() override;

    bool CheckCable(std::string& reason, bool strict) override;
    bool CheckBoard(std::string& reason) override;
    void ClearProgramMode() override;
    void SetProgramMode() override;
    void SendCommand(int command, std::int16_t data) override;
    int ReadCommand() override;
    int MultiReadCommand(int values[8]) override;
    bool ReadProgMem4(int words[4]) override;
    bool ReadDataMem8(int bytes[8]) override;
    int GetFirmwareVersion() override;
    bool USBCommsOK() override;

    // The four bytes of the output report of a command word (report id first).
    static std::array<std::uint8_t, 4> EncodeCommand(int command, std::int16_t data);

    // Finds and opens the board (the detected flag tells whether it did).
    void Detect();
    // One input report with up to five attempts: 0, or -1 timed out, -2 failed, -3 no device.
    int ReadReport();

    bool Detected() const { return m_detected; }
    bool LowVoltage() const { return m_lowVoltage; }
    int BoardTypeFound() const { return m_boardType; }
    // The last board check's identity text and supply-voltage text.
    const std::string& BoardIdentityText() const { return m_identityText; }
    const std::string& SupplyVoltageText() const { return m_supplyText; }
    const std::array<std::uint8_t, 65>& InputReport() const { return m_input; }
    const std::string& DevicePath() const { return m_path; }
    KtScriptData& ScriptData() { return m_data; }
    const KtScriptData& ScriptData() const { return m_data; }
    int ReadAttempts = 5;

private:
    void RunScript(const std::string& section);
    void CloseDevice();
    void Log(const std::string& text, bool force = false);

    QLPState& m_state;
    plat::usb::HidBackend& m_backend;
    KtScriptData m_data;
    std::unique_ptr<plat::usb::HidDevice> m_device;
    plat::usb::HidCaps m_caps;
    std::string m_path;
    std::array<std::uint8_t, 65> m_input{};
    int m_bytesRead = 0;
    bool m_detected = false;
    bool m_lowVoltage = false;
    // A lost command leaves no answer to read.
    bool m_answerLost = false;
    int m_boardType = 0;
    std::string m_identityText;
    std::string m_supplyText;
};

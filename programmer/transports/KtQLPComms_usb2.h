#pragma once
// The transport of boards with the newer firmware: every exchange goes through the device
// manager of the firmware-upgrade object with the board in program mode. Chip commands travel
// as target-command packets; program-mode entry and exit send a scheme that the board runs.
#include <array>
#include <cstdint>
#include <string>

#include "programmer/transports/KtEngineLink.h"
#include "programmer/transports/KtPipeTransport.h"

class QLPState;
class KtScriptData;
class TktUpgradeFirmware;
class KtHexFile;

class KtQLPComms_usb2 : public KtPipeTransport, public KtEngineLink {
public:
    KtQLPComms_usb2(QLPState& state, TktUpgradeFirmware& upgrade, int vendorID);

    // The ranges and schemes of the script data file (read by the older transport).
    void SetScriptData(const KtScriptData* data) { m_data = data; }
    void SetUSBIds(int vendorID, int progPid, int bootPid);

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

    int WriteProgramMemory(int n, const std::uint8_t* data, std::uint8_t* echo) override;
    int ReadProgramMemory(int words, int* values) override;
    int ReadEEPROMMemory(int n, int* values) override;
    void StartEEPROMRead18F() override;
    void SetScheme(int slot, int n, const std::uint8_t* entries) override;

    void ReadDataBlock(int n, std::uint8_t* bytes);
    void EraseChip();
    void SetPins(int pairs, const std::uint8_t* bytes);
    void ReadStatusValues(int& has13V, int& firmware, int& identity);
    int ReadVolts(double& volts);
    // The board's 18F programming test with the loaded HEX image.
    void ProgTest18F(const KtHexFile& image);

    // Board type byte and code byte of a command word (raises for the illegal types).
    static std::pair<int, int> TargetTypeAndCode(int command);

    bool WarnOnce = true;
    bool LowVoltage() const { return m_lowVoltage; }
    int ProgramPid() const { return m_progPid; }
    int BootPid() const { return m_bootPid; }

private:
    void Warn(const std::string& text);
    void RunScheme(bool enter);
    QLPState& m_state;
    TktUpgradeFirmware& m_upgrade;
    const KtScriptData* m_data = nullptr;
    std::array<std::uint8_t, 8> m_answer{};
    // A failed exchange leaves no answer to read.
    bool m_answerValid = false;
    bool m_lowVoltage = false;
    int m_progPid = 0x20;
    int m_bootPid = 0x10;
};

#pragma once
// Rewrites the firmware of a newer board from a HEX file: the board is switched into boot
// mode, its present firmware can be saved, the new file's configuration is checked against
// the board's required settings, FLASH, EEPROM, USER ID and CONFIG are programmed and
// verified, and the board is switched back to program mode. Its device manager is the one the
// newer transport uses.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "programmer/transports/DeviceManager.h"
#include "programmer/transports/HEXFileHandler.h"

class QLPState;

// The main form's file dialogs and the configuration question of an upgrade.
class TktUpgradeFirmwareHost {
public:
    virtual ~TktUpgradeFirmwareHost() = default;
    // The HEX file to save the backup in; nothing when the user cancels.
    virtual std::optional<std::string> SaveHexFileName() = 0;
    // The HEX file of the new firmware; nothing when the user cancels.
    virtual std::optional<std::string> OpenHexFileName() = 0;
    // A warning box with Yes, No and Cancel (Cancel the default): IDYES 6, IDNO 7, IDCANCEL 2.
    virtual int AskYesNoCancel(const std::string& caption, const std::string& text) = 0;
};

struct KtBoardConfigEntry {
    int address;
    int value;
};
// The board's configuration bytes with their required defaults (index 14, 15: device id).
extern const std::array<KtBoardConfigEntry, 16> kBoardConfigDefaults;

class TktUpgradeFirmware {
public:
    TktUpgradeFirmware(QLPState& state, plat::usb::UsbPipeBackend& backend);

    HEXFileHandler Hex;
    DeviceManager& Manager() { return m_manager; }

    void SetHost(TktUpgradeFirmwareHost* host) { m_host = host; }
    // How the mode swap waits between its polls (a sleep unless a test replaces it).
    void SetSleep(std::function<void(int)> sleepMs) { m_sleep = std::move(sleepMs); }

    bool AnyDeviceAttached();
    void UpgradeFirmware();
    bool SwapDeviceMode(int mode, std::string& reason);
    bool SelectDevice(int mode);
    void ResetBoard();
    bool ReadDevice();
    void SaveBackup();
    bool LoadNewFirmware();
    bool CheckConfigData(std::string& configDump);
    void ProgramDevice();
    void LogMemory();
    bool IsEmpty() const;

    void Message(const std::string& text);
    void Warning(const std::string& text);

private:
    QLPState& m_state;
    DeviceManager m_manager;
    TktUpgradeFirmwareHost* m_host = nullptr;
    std::function<void(int)> m_sleep;
    bool m_configCorrupted = false;
};

#include "programmer/transports/UpgradeFirmware.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "programmer/forms/QLPState.h"

const std::array<KtBoardConfigEntry, 16> kBoardConfigDefaults = {{
    {0x300000, 0x20},
    {0x300001, 0x0E},
    {0x300002, 0x39},
    {0x300003, 0x1E},
    {0x300004, 0x00},
    {0x300005, 0x81},
    {0x300006, 0x85},
    {0x300007, 0x00},
    {0x300008, 0x0F},
    {0x300009, 0xC0},
    {0x30000A, 0x0F},
    {0x30000B, 0xA0},
    {0x30000C, 0x0F},
    {0x30000D, 0x40},
    {0x3FFFFE, 0x00},
    {0x3FFFFF, 0x0B},
}};

namespace {

constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

}  // namespace

TktUpgradeFirmware::TktUpgradeFirmware(QLPState& state, plat::usb::UsbPipeBackend& backend)
    : m_state(state), m_manager(state, backend) {
    m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void TktUpgradeFirmware::Message(const std::string& text) {
    m_state.AddDebugLine("MESSAGE - " + text);
}
void TktUpgradeFirmware::Warning(const std::string& text) {
    m_state.AddDebugLine("WARNING - " + text);
}

bool TktUpgradeFirmware::IsEmpty() const {
    return Hex.ProgramDump.empty() && Hex.EEPROMDump.empty() && Hex.UserIDDump.empty() && Hex.ConfigDump.empty();
}

bool TktUpgradeFirmware::AnyDeviceAttached() {
    return m_manager.CountBootMode() > 0 || m_manager.CountProgramMode() > 0;
}

bool TktUpgradeFirmware::SelectDevice(int mode) {
    m_manager.Mode = mode;
    m_manager.RefreshList();
    m_manager.SelectByName(m_manager.FirstDeviceName());
    if (!m_manager.Open()) return false;
    Message(std::string(mode == kBootMode ? "Boot mode device selected: " : "Program mode device selected: ") +
            m_manager.GetVersion());
    m_manager.Close();
    return true;
}

void TktUpgradeFirmware::ResetBoard() {
    if (m_manager.Open()) {
        if (m_manager.SendReset() != 0) Warning("Failed to RESET board");
        m_manager.Close();
    }
    m_manager.Close();
    m_manager.ClearList();
    m_manager.Mode = kBootMode;
    m_manager.RefreshList();
}

bool TktUpgradeFirmware::SwapDeviceMode(int mode, std::string& reason) {
    int boot = m_manager.CountBootMode();
    int program = m_manager.CountProgramMode();
    std::string m = std::to_string(mode);
    if (boot == 0 && program == 0) {
        reason = "Error: no devices attached";
        return false;
    }
    if ((mode == kBootMode ? boot : program) > 0) {
        bool ok = SelectDevice(mode);
        if (!ok) reason = "Error: Could not select the device (code A" + m + ")";
        return ok;
    }
    if (!SelectDevice(mode == kBootMode ? kProgramMode : kBootMode)) {
        reason = "Error: Could not select the device (code B" + m + ")";
        return false;
    }
    ResetBoard();
    int count = 0;
    for (int poll = 0; poll < 20 && count == 0; ++poll) {
        m_sleep(100);
        count = mode == kBootMode ? m_manager.CountBootMode() : m_manager.CountProgramMode();
    }
    if (count == 0) {
        reason = "Error: Failed to swap device mode (code D" + m + ")";
        return false;
    }
    bool ok = SelectDevice(mode);
    if (!ok) reason = "Error: Could not select the device (code C" + m + ")";
    return ok;
}

bool TktUpgradeFirmware::ReadDevice() {
    m_state.StartProgress(33048);
    Message("Reading Device...");
    m_manager.Open();
    bool ok = true;
    std::vector<std::uint8_t> flash(0x8000, 0xFF), eeprom(256, 0xFF);
    std::uint8_t id[8] = {}, config[14] = {}, devId[2] = {};
    ok = m_manager.ReadFlash(0x8000, 0, flash.data()) == 0;
    if (ok) Hex.ProgramDump = HEXFileHandler::DumpBytes(flash.data(), 0x8000);
    ok = ok && m_manager.ReadEEPROM(256, 0, eeprom.data()) == 0;
    if (ok) Hex.EEPROMDump = HEXFileHandler::DumpBytes(eeprom.data(), 256);
    for (int i = 0; ok && i < 8; ++i) ok = m_manager.ReadConfig(0x200000 + i, id[i]) == 0;
    if (ok) Hex.UserIDDump = HEXFileHandler::DumpUserID(id);
    m_state.StepProgress(8);
    for (int i = 0; ok && i < 14; ++i) ok = m_manager.ReadConfig(0x300000 + i, config[i]) == 0;
    if (ok) {
        m_manager.ReadConfig(0x3FFFFE, devId[0]);
        m_manager.ReadConfig(0x3FFFFF, devId[1]);
        Hex.ConfigDump = HEXFileHandler::DumpConfig(config, devId[0], devId[1]);
    }
    m_state.StepProgress(16);
    if (ok && !IsEmpty()) {
        LogMemory();
        Message("Read Completed");
    } else {
        Warning("Failed to read");
        Hex.ClearData();
        ok = false;
    }
    m_manager.Close();
    return ok;
}

void TktUpgradeFirmware::SaveBackup() {
    std::optional<std::string> name = m_host ? m_host->SaveHexFileName() : std::nullopt;
    if (name && Hex.WriteHexFile(*name) != 0) Warning("Failed to save " + *name);
}

bool TktUpgradeFirmware::LoadNewFirmware() {
    std::optional<std::string> name = m_host ? m_host->OpenHexFileName() : std::nullopt;
    if (!name) return false;
    Hex.ReadHexFile(*name);
    CheckConfigData(Hex.ConfigDump);
    if (IsEmpty()) {
        Warning("No HEX file data.");
        return false;
    }
    // A CONFIG address outside the board's table must never reach the boot loader.
    if (m_configCorrupted) return false;
    LogMemory();
    return true;
}

bool TktUpgradeFirmware::CheckConfigData(std::string& configDump) {
    std::array<int, 16> entries;
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = kBoardConfigDefaults[i].value;
    m_configCorrupted = false;
    for (const DumpLine& line : ParseDumpLines(configDump, 1 << 20)) {
        for (size_t k = 0; k < line.values.size(); ++k) {
            int address = line.address + static_cast<int>(k);
            int index = -1;
            for (size_t i = 0; i < kBoardConfigDefaults.size(); ++i)
                if (kBoardConfigDefaults[i].address == address) index = static_cast<int>(i);
            if (index < 0) {
                Warning("Buffer Corrupted.");
                m_configCorrupted = true;
                return false;
            }
            if (line.values[k] >= 0) entries[static_cast<size_t>(index)] = line.values[k];
        }
    }
    struct Rule {
        int index, mask, want;
        const char* text;
    } rules[] = {
        {0, 0x20, 0x20, "USB Clock Selection is not [ clk_src__from_96MHz_PLL/2] "},
        {0, 0x18, 0x00, "CPU Sys Clock Select is not [ no divide (=/2 in PLL mode) ] "},
        {0, 0x07, 0x00, "OSC Select  is not [ div by 1 {4 MHz input} ]"},
        {1, 0x0F, 0x0E, "Oscillator is not [ HS: HS+PLL, USB-HS ]"},
        {2, 0x20, 0x20, "USB Voltage Regulator  is not [ Enabled ]"},
        {3, 0x01, 0x00, "Watchdog Timer is not [ Disabled ]"},
        {5, 0x02, 0x00, " Port B A/D is not [ configured as Digital I/O ]"},
        {6, 0x04, 0x04, " Low Voltage Programming is not [ Enabled ]"},
        {11, 0xFF, 0xA0, " Table Write Protect Boot is not [ Enabled ]"},
    };
    bool differ = false;
    for (const Rule& r : rules)
        if ((entries[static_cast<size_t>(r.index)] & r.mask) != r.want) {
            Warning(r.text);
            differ = true;
        }
    if (!differ) return true;
    int answer = m_host ? m_host->AskYesNoCancel(
                              "Configuration Data",
                              "Configuration data contained in this hex file is\r\ndifferent from the board's default "
                              "setting.\r\n\nUsing a different setting could cause the bootload\r\ninterface to stop "
                              "functioning.\r\n\nClick:\r\nYes - To use the setting contained in the hex file.\r\nNo - "
                              "To use the board's default setting.\r\nCancel - To use the board's current setting.\r\n")
                        : 2;
    if (answer == kIdYes) return true;
    if (answer == kIdNo) {
        std::string dump = "\r\n300000 ";
        char text[8];
        for (size_t i = 0; i < 14; ++i) {
            std::snprintf(text, sizeof text, "%02X ", kBoardConfigDefaults[i].value);
            dump += text;
        }
        configDump = dump;
        Warning("CONFIGURATION MEMORY Changed to : \r\n" + configDump + "\r\n");
        return true;
    }
    configDump.clear();
    return false;
}

void TktUpgradeFirmware::ProgramDevice() {
    m_state.StartProgress(static_cast<int>((Hex.ProgramDump.size() + Hex.EEPROMDump.size()) / 4));
    m_manager.Open();
    struct Step {
        const std::string& dump;
        const char* start;
        const char* failed;
        const char* done;
        int (DeviceManager::*run)(const std::string&);
    } steps[] = {
        {Hex.ProgramDump, "Erasing and Programming FLASH...", "Failed to program FLASH", "Programming FLASH Completed",
         &DeviceManager::ProgramFlash},
        {Hex.EEPROMDump, "Programming EEPROM...", "Failed to program EEPROM", "Programming EEPROM Completed",
         &DeviceManager::ProgramEEPROM},
        {Hex.UserIDDump, "Erasing and Programming USER ID...", "Failed to program USER ID",
         "Programming USER ID Completed", &DeviceManager::ProgramUserID},
    };
    for (const Step& s : steps) {
        if (s.dump.empty()) continue;
        Message(s.start);
        int result = (m_manager.*s.run)(s.dump);
        if (result == 100) {
            m_manager.Close();
            return;
        }
        if (result != 0) {
            Warning(s.failed);
        } else {
            Message(s.done);
        }
    }
    m_state.StepProgress(8);
    if (!Hex.ConfigDump.empty()) {
        Message("Programming CONFIG DATA...");
        int result = m_manager.ProgramConfig(Hex.ConfigDump);
        if (result != 100) {
            if (result != 0) {
                Warning("Failed to program CONFIG DATA");
            } else {
                Message("Programming CONFIG DATA Completed");
            }
            m_state.StepProgress(14);
        }
    } else {
        m_state.StepProgress(14);
    }
    m_manager.Close();
}

void TktUpgradeFirmware::LogMemory() {
    for (const std::string& line :
         {std::string("Addr.  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), std::string("PROGRAM MEMORY:"),
          Hex.ProgramDump, std::string("EEPROM MEMORY:"), Hex.EEPROMDump, std::string("USER ID MEMORY:"),
          Hex.UserIDDump, std::string("CONFIGURATION MEMORY:"), Hex.ConfigDump, std::string()})
        m_state.AddDebugLine(line);
}

void TktUpgradeFirmware::UpgradeFirmware() {
    m_manager.Close();
    std::string reason;
    bool ok = SwapDeviceMode(kBootMode, reason);
    if (!ok) Message(reason);
    if (ok) {
        if (m_state.AskYesNo("Do you want to store a backup of the existing firmware?") && ReadDevice()) SaveBackup();
        if (LoadNewFirmware() && m_state.AskYesNo("Are you sure you wish to reflash the firmware?")) ProgramDevice();
    }
    reason.clear();
    if (!SwapDeviceMode(kProgramMode, reason)) Message(reason);
}

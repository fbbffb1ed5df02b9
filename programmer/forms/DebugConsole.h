#pragma once
// The developer console's hand-operated panels: raw board and chip commands over the selected
// USB transport, the parallel port's data lines, PIC18 in-circuit commands and memory reads,
// and the new-firmware link's exchanges. The window reads its controls and calls these; every
// message, question and log line goes through the program state.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TQLPMainForm;
class QLPState;
class KtQLPComms;
class TKtQLPCommsBase;
class KtQLPComms_usb2;

// The command families of the "Send" buttons.
enum class ConsoleFamily { Vantrel, Other, Read, Load, Ktile };

struct ConsoleFamilyInfo {
    ConsoleFamily family;
    const char* radioName;
    const char* caption;
    const char* listName;
    int offset;  // added to the item's number for the USB transports
    std::vector<std::string> items;
};
const std::vector<ConsoleFamilyInfo>& ConsoleFamilies();
const ConsoleFamilyInfo& ConsoleFamilyOf(ConsoleFamily family);
// The access-bank registers 0x80 ... 0xFF of the SFR box, and the 4-bit commands.
const std::vector<std::string>& ConsoleSfrItems();
const std::vector<std::string>& ConsoleProgCmdItems();

class DebugConsole {
public:
    explicit DebugConsole(TQLPMainForm& form);

    // --- Console state ---
    // The window is shown: the state starts again; closed: the engine's 18F flag comes back.
    void Shown();
    void Closed();
    std::string TimeoutCaption() const;
    bool NewFirmwareSelected() const;
    void SelectNewFirmware(bool on);
    TKtQLPCommsBase* Selected() const { return m_selected; }
    int Latch() const { return m_latch; }
    int Saved18F() const { return m_saved18F; }

    // --- "USB comms" ---
    void Send(ConsoleFamily family, const std::string& item, const std::string& data);
    void ProgMode(bool on);
    // The new caption of the time-out button; empty when it stays.
    std::string ChangeUsbTimeout();
    void GetVpp();
    // The listed lines go to the memo directly.
    void ReadUsbRegistry(const std::function<void(const std::string&)>& appendToMemo);

    // --- "LPT comms" ---
    void LatchBit(int bit, bool on);
    void LptProgMode(bool on);
    void SendByte();
    void ReadByte();

    // --- "PIC-18" ---
    void KTiles(bool on);
    void Use18F(bool on);
    void ReadId();
    // Reads the inclusive range and logs each byte.
    void ReadRange(int start, int end);
    void ReadMem();
    // The data box's new text.
    std::string ReadSfr(const std::string& sfrItem);
    void WriteSfr(const std::string& sfrItem, const std::string& data);
    // The new text of the first byte box; empty when nothing is read.
    std::string ProgCmd(const std::string& item, const std::string& byte1, const std::string& byte2);
    void LedFlash();

    // --- The new-firmware link ---
    void CheckForDevices();
    void OpenDevice();
    void CloseDevice();
    void EnterPM();
    void LeavePM();
    void EraseChip();
    void ProgramTest18F();
    void SetSchemes();
    void SchemeChipId();
    void ReadIdByCommands();
    void SendNew(ConsoleFamily family, const std::string& item, const std::string& data);
    void SetPins();
    void ReadAdc();
    void ReadStatus();
    void ThroughputTest();

private:
    void Log(const std::string& text, bool force = true);
    KtQLPComms& Engine();
    TKtQLPCommsBase& EngineTransport();
    KtQLPComms_usb2& NewFirmware();
    std::string Ask(const std::string& caption, const std::string& prompt, const std::string& defaultText);
    void Core(int operand);
    void LoadScheme(int slot, const std::vector<std::uint8_t>& bytes);

    TQLPMainForm& m_form;
    QLPState& m_state;
    TKtQLPCommsBase* m_selected = nullptr;
    int m_latch = 0;
    int m_saved18F = 0;
    std::uint32_t m_random = 0x2545F491u;
};

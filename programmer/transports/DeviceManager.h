#pragma once
// Boards with the newer firmware, reached through their pair of USB pipes: the channel that
// wraps the pipes, the listed boards in their two identities (boot mode: the boot loader that
// rewrites the board's own firmware; program mode: the programmer firmware), and one
// operation per board command. One manager serves the firmware upgrade and the newer
// transport; only one board is open at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/usb/UsbPipe.h"

class QLPState;

inline constexpr int kBootMode = 0;
inline constexpr int kProgramMode = 1;
inline constexpr int kMaxPacketData = 59;

// What all boards share: the back end, the one open pipe pair, the device-id texts and the
// table of program-mode slots.
struct UsbPipeLink {
    explicit UsbPipeLink(plat::usb::UsbPipeBackend& b) : backend(b) {}
    plat::usb::UsbPipeBackend& backend;
    std::unique_ptr<plat::usb::UsbPipePair> pipes;
    std::string bootModeId = plat::usb::DeviceIdText(0x04D8, 0x10);
    std::string programModeId = plat::usb::DeviceIdText(0x04D8, 0x20);
    std::array<bool, 4> slots{};
    std::function<void(const std::string&)> log;
};

// One line of a memory dump: its address and up to maxValues values (-1 for "XX").
struct DumpLine {
    int address = 0;
    std::vector<int> values;
};
std::vector<DumpLine> ParseDumpLines(const std::string& dump, int maxValues);

class CommunicationChannel {
public:
    virtual ~CommunicationChannel() = default;
    virtual int Open(int mode) = 0;
    virtual int Close() = 0;
    virtual int Prepare() = 0;
    // 0 failed, 1 complete answer, 2 a shorter one (receiveLength then holds its count).
    virtual int SendReceive(const std::uint8_t* send, int sendLength, std::uint8_t* receive, int& receiveLength,
                            int sendTimeoutMs, int receiveTimeoutMs) = 0;
    virtual int Poll() = 0;
    virtual int Flush() = 0;
};

class USB : public CommunicationChannel {
public:
    USB(UsbPipeLink& link, int instance) : m_link(link), m_instance(instance) {}
    // Opens both pipes of this board in the mode's identity; 0, or 1 when they fail.
    int Open(int mode) override;
    int Close() override;
    int Prepare() override { return 0; }
    int SendReceive(const std::uint8_t* send, int sendLength, std::uint8_t* receive, int& receiveLength,
                    int sendTimeoutMs, int receiveTimeoutMs) override;
    int Poll() override { return 0; }
    int Flush() override { return 0; }
    int Instance() const { return m_instance; }

private:
    void LogFailure(const char* what, const plat::usb::PipeResult& r);
    UsbPipeLink& m_link;
    int m_instance;
};

class Device {
public:
    Device(UsbPipeLink& link, std::string name, int mode, int instance, bool withChannel = true);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int Open();
    int Close();
    int SendReceive(const std::uint8_t* send, int sendLength, std::uint8_t* receive, int& receiveLength,
                    int sendTimeoutMs, int receiveTimeoutMs);

    std::string Name;
    int Mode;
    int Instance;
    bool Disabled = false;
    int Slot = -1;

private:
    UsbPipeLink& m_link;
    std::unique_ptr<CommunicationChannel> m_channel;
};

class DeviceManager {
public:
    // The state gives progress; pump lets the user interface process its messages; cancel
    // tells whether the user asked to stop a FLASH write.
    DeviceManager(QLPState& state, plat::usb::UsbPipeBackend& backend);
    ~DeviceManager();

    void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }
    void SetCancelQuery(std::function<bool()> cancel) { m_cancel = std::move(cancel); }
    UsbPipeLink& Link() { return m_link; }

    int Mode = kBootMode;
    void RefreshList();
    const std::vector<std::unique_ptr<Device>>& Devices() const { return m_devices; }
    std::string FirstDeviceName() const;
    bool SelectByName(const std::string& name);
    Device* Selected() const { return m_selected; }
    bool Open();
    bool Close();
    bool IsOpen() const { return m_open; }
    void ClearList();
    std::string GetVersion();
    // Boards counted with the boot-mode or program-mode id.
    int CountBootMode() { return m_link.backend.Count(m_link.bootModeId); }
    int CountProgramMode() { return m_link.backend.Count(m_link.programModeId); }

    // --- Boot mode: 0 done, 1 exchange failed, 2 echo wrong, -1 read-back differs, 100
    // cancelled; 0 without sending when no board is selected. ---
    int ReadFlash(int count, int address, std::uint8_t* buffer);
    int ReadEEPROM(int count, int address, std::uint8_t* buffer);
    int ReadConfig(int address, std::uint8_t& value);
    int EraseFlash(int length, int address);
    int ProgramFlash(const std::string& dump);
    int ProgramUserID(const std::string& dump);
    int ProgramEEPROM(const std::string& dump);
    int ProgramConfig(const std::string& dump);
    int SendReset();

    // --- Program mode: the channel's result (1 complete); 100 when no board is selected. ---
    int ProgramMemoryWrite(int n, const std::uint8_t* data, std::uint8_t* echo);
    int ProgramMemoryRead(int family, int words, int* values);
    int EEPROMRead(int family, int n, int* values);
    int SetScheme(int slot, int n, const std::uint8_t* entries);
    int EnterProgMode();
    int LeaveProgMode();
    int TargetCommand(int type, int code, const std::uint8_t data[8], std::uint8_t answer[8]);
    int SetPins(int n, const std::uint8_t* bytes);
    int ReadADC(int& a, int& b);
    int ReadStatus(int& a, int& b, int& c);
    int ReadDataBlock(int n, std::uint8_t* bytes);
    int EraseChip();

private:
    struct Reply {
        int result = 0;
        std::vector<std::uint8_t> bytes;
    };
    Reply Exchange(std::vector<std::uint8_t> send, int receiveLength, int sendTimeoutMs, int receiveTimeoutMs);
    int ProgramFlashLines(const std::string& dump, bool progress);
    // Writes one dump line as it stands and reads it back; 0 or the boot-mode result code.
    int WriteVerifiedLine(int writeCommand, int readCommand, const DumpLine& line, int writeTimeoutMs, bool progress);
    static std::vector<std::uint8_t> Header(int command, int length, int address);

    QLPState& m_state;
    UsbPipeLink m_link;
    std::vector<std::unique_ptr<Device>> m_devices;
    Device* m_selected = nullptr;
    bool m_open = false;
    std::function<void()> m_pump;
    std::function<bool()> m_cancel;
};

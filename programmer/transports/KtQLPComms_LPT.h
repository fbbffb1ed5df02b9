#pragma once
// The transport of parallel-port boards: no firmware, the PC clocks the chip's programming
// lines itself through the port's data register (D0 data, D1 clock, D3 entry, D4 programming)
// and reads the chip's data line (status bit 6) and the board sense (status bit 7) back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/parport/ParPort.h"
#include "programmer/transports/KtEngineLink.h"
#include "programmer/transports/TKtQLPCommsBase.h"

class QLPState;

// Sleeps and microsecond waits of the bit transfers.
class KtLptTiming {
public:
    virtual ~KtLptTiming() = default;
    virtual void SleepMs(int milliseconds);
    // Spins on the steady clock until the microseconds have passed.
    virtual void SpinUs(int microseconds);
};

class KtQLPComms_LPT : public TKtQLPCommsBase, public KtEngineLink {
public:
    using PortOpener = std::function<std::unique_ptr<plat::ParPort>(int base, std::string& error)>;

    // opener: how a port base address becomes a port (ppdev unless a test gives its own);
    // timing: not owned, nullptr for real sleeps and spins.
    explicit KtQLPComms_LPT(QLPState& state, PortOpener opener = {}, KtLptTiming* timing = nullptr);
    ~KtQLPComms_LPT() override;

    bool CheckCable(std::string& reason, bool strict) override;
    bool CheckBoard(std::string& reason) override { return CheckCable(reason, false); }
    void ClearProgramMode() override;
    void SetProgramMode() override;
    void SendCommand(int command, std::int16_t data) override;
    int ReadCommand() override;
    int MultiReadCommand(int values[8]) override;
    bool ReadProgMem4(int words[4]) override;
    bool ReadDataMem8(int bytes[8]) override;
    int GetFirmwareVersion() override;
    bool USBCommsOK() override;

    bool isDravikConnected();

    // Options (stored per configuration slot).
    int PortBase = 0x378;
    bool Version1 = false;
    bool UseDelayVal = false;
    int DelayVal = 5;

    void SleepMs(int milliseconds);
    void WaitUs(int microseconds);
    void WriteBits(int count, std::uint32_t value);
    int readbyte(int count);

    // The port's data register written and its status register read, as the console does.
    void Out(std::uint8_t value);
    std::uint8_t InStatus();

private:
    plat::ParPort* Port();
    void RequireReadBack(const char* what);

    QLPState& m_state;
    PortOpener m_opener;
    KtLptTiming m_ownTiming;
    KtLptTiming* m_timing;
    std::unique_ptr<plat::ParPort> m_port;
    int m_portBase = -1;
    int m_lastAnswer = -1;
};

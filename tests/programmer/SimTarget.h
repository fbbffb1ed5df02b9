#pragma once
// A simulated programmer board with a simulated chip in its socket, behind the transport
// interface: an in-memory model of a 14-bit PICmicro's serial programming interface and of
// an 18F's 4-bit commands with the core instructions the engine uses, built from the memory
// map and device ID of a chip definition. The board records every exchange it gets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programmer/transports/KtPipeTransport.h"

class KtPicChip;

namespace progtest {

// The chip in the socket.
class SimChip {
public:
    virtual ~SimChip() = default;
    // Program mode entered with this supply order (1 Vdd before Vpp, 2 after, 0 no switching).
    virtual void Enter(int vddOrder) = 0;
    virtual void Leave() = 0;
    virtual void Command(int command, int data) = 0;
    // The answer of the last read command.
    virtual int Answer() = 0;
    virtual void Step(int n) = 0;
    // Engine mistakes the chip noticed (unknown commands, answers never asked for).
    std::vector<std::string> faults;
};

class SimPic14 : public SimChip {
public:
    explicit SimPic14(const KtPicChip& chip, int revision = 0);

    std::vector<int> program;     // 14-bit words
    std::vector<int> eeprom;      // bytes
    std::array<int, 9> config{};  // 0x2000 ... 0x2008 (0x2006 is the device ID)
    bool hasConfig2 = false;
    int requiredVddOrder = 0;   // the only order the chip enters program mode with (0: any)
    int eraseFailures = 0;      // bulk erases of program memory that do nothing
    int stuckAddress = -1;      // a program word that never takes a write
    bool configLocked = false;  // ID and configuration words never take a write
    int bulkErases = 0;
    bool inMode = false;
    int pc = 0;

    void SetOscCal(int word) { program.back() = word; }
    void SetBandGap(int bits) { config[7] = (config[7] & 0x0FFF) | (bits & 0x3000); }
    int ConfigWord() const { return config[7]; }

    void Enter(int vddOrder) override;
    void Leave() override { inMode = false; }
    void Command(int command, int data) override;
    int Answer() override;
    void Step(int n) override {
        if (inMode) pc += n;
    }

private:
    int ReadWord() const;
    void Write(bool andOnly);

    int m_latch = 0x3FFF;
    bool m_latchData = false;
    int m_answer = -1;
};

class SimPic18 : public SimChip {
public:
    explicit SimPic18(const KtPicChip& chip, int revision = 0);

    std::vector<int> code;  // bytes
    std::array<int, 8> id{};
    std::array<int, 14> config{};
    std::vector<int> eeprom;
    int devid1 = 0, devid2 = 0;
    int requiredVddOrder = 0;
    int chipErases = 0;
    bool inMode = false;
    int tblptr = 0;
    int w = 0;

    void Enter(int vddOrder) override;
    void Leave() override { inMode = false; }
    void Command(int command, int data) override;
    int Answer() override;
    void Step(int) override { faults.push_back("address step on an 18F"); }

private:
    void Core(int op);
    int ReadByte(int address) const;
    void Latch(int address, int byte);
    void ChipErase();

    int m_tablat = 0, m_eeadr = 0, m_eedata = 0, m_eecon1 = 0;
    int m_unlock = 0;  // 1 after 0x55 to EECON2, 2 after 0xAA
    std::vector<std::pair<int, int>> m_buffer;
    int m_answer = -1;
};

struct SimEvent {
    enum Kind { Send, Read, Enter, Leave, Read4, Read8, PipeWrite, PipeRead, Scheme } kind;
    int command = 0;
    int data = 0;
    bool operator==(const SimEvent& o) const { return kind == o.kind && command == o.command && data == o.data; }
};

class SimBoard : public KtPipeTransport {
public:
    explicit SimBoard(SimChip* chip = nullptr) : chip(chip) {}

    SimChip* chip;  // none: an empty socket
    bool attached = true;
    bool powered = true;
    int firmware = 4;
    long commandsUntilVanish = -1;  // the board goes away at this command (-1: never)
    const int* vddSwitching = nullptr;
    const bool* is18F = nullptr;
    std::vector<SimEvent> log;

    // The command words sent, in order (each with its data).
    std::vector<std::pair<int, int>> Sent() const;
    void ClearLog() { log.clear(); }

    bool CheckCable(std::string& reason, bool strict) override;
    bool CheckBoard(std::string& reason) override;
    void ClearProgramMode() override;
    void SetProgramMode() override;
    void SendCommand(int command, std::int16_t data) override;
    int ReadCommand() override;
    int MultiReadCommand(int values[8]) override;
    bool ReadProgMem4(int words[4]) override;
    bool ReadDataMem8(int bytes[8]) override;
    int GetFirmwareVersion() override { return firmware; }
    bool USBCommsOK() override { return attached; }

    int WriteProgramMemory(int n, const std::uint8_t* data, std::uint8_t* echo) override;
    int ReadProgramMemory(int words, int* values) override;
    int ReadEEPROMMemory(int n, int* values) override;
    void StartEEPROMRead18F() override {}
    void SetScheme(int slot, int n, const std::uint8_t* entries) override;

private:
    void Require(const char* operation);
    int ChipRead(int command);
};

}  // namespace progtest

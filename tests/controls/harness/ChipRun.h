#pragma once
// A control's whole C code on a simulated chip, run in the simavr library: the program is the
// runtime's includes at the clock chosen, the test's declarations, each component's C as the
// host writes it, and the test's main body. The results are read from the chip's memory after
// the run (by the names of the test's variables), so the chip's UART stays the control's.
// While it runs the rig notes every change of a pin's level with its cycle, drives pins as
// the test says (at a cycle, or in answer to a change), feeds the UART and notes what it
// sends, answers SPI and TWI as a device on the bus, and gives the converter its inputs; the
// EEPROM can be filled before and is read after.
//
// A pin's level is the chip's output when it drives the pin (on the ATmega328P's compare pins
// the timer's compare unit's level while its COM bits are set), otherwise the test's drive, the
// bus's pull-up (PullUp) or the chip's own pull-up, else 0.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"

struct avr_t;

namespace controlcode {

struct PinChange {
    std::uint64_t cycle;
    char port;  // 'B', 'C', ...
    int bit;
    int level;    // 0 or 1, as the line is now
    bool driven;  // by the chip (an output)
};

struct UartByte {
    std::uint64_t cycle;
    std::uint8_t value;
};

struct SpiByte {
    std::uint64_t cycle;
    std::uint8_t sent;      // by the chip
    std::uint8_t answered;  // by the device
};

// What the chip did on the two-wire bus, as the device saw it.
struct TwiEvent {
    enum Kind { Start, Write, Read, Stop };
    std::uint64_t cycle;
    Kind kind;
    std::uint8_t value;  // Start: the address byte (address << 1 | read); Write/Read: the data
    bool acked;          // Start/Write: the device acknowledged
};

// A device on the two-wire bus at a 7-bit address: Write gets each byte the chip writes
// (false: not acknowledged), Read gives each byte the chip reads.
struct TwiDevice {
    std::uint8_t address = 0x50;
    std::function<bool(std::uint8_t)> write = [](std::uint8_t) { return true; };
    std::function<std::uint8_t()> read = [] { return std::uint8_t{0xFF}; };
};

class ChipRun {
public:
    struct Options {
        std::string mcu = "atmega328p";
        std::uint32_t clock = 16000000;
        std::uint32_t millivolts = 5000;  // supply and converter reference
        // The run ends when the main body has ended, or after this many cycles (0: ten
        // simulated seconds).
        std::uint64_t maxCycles = 0;
        std::string flags;  // more compiler options
    };

    ChipRun();
    explicit ChipRun(Options options);
    ~ChipRun();
    ChipRun(const ChipRun&) = delete;
    ChipRun& operator=(const ChipRun&) = delete;

    // The program, in this order: declarations (the variables the test reads back, helper
    // functions), the components' C (QVD_<instance>_<macro>), then the main body.
    void Declare(const std::string& c);
    void AddComponent(IQuorvaneComponentV5Ptr& c, const std::wstring& instance);
    void AddCode(const std::string& c);
    void Main(const std::string& body);
    // A whole program in place of the parts (a generated one, with its own main): its run ends
    // when it sleeps with interrupts off or after maxCycles, and either is a finished run.
    void WholeProgram(const std::string& c);
    std::string Program() const;

    // Before the run (or from a callback during it, at a cycle from Now() on).
    void PullUp(char port, int bit);
    void Drive(char port, int bit, int level, std::uint64_t atCycle = 0);
    void Release(char port, int bit, std::uint64_t atCycle = 0);
    // Called after every change of a pin's level (the chip's and the test's).
    void OnPinChange(std::function<void(ChipRun&, const PinChange&)> callback);
    // Bytes into the chip's UART receiver from the cycle on, one each byte time at the baud
    // (the receiver must be on by then).
    void UartSend(const std::string& bytes, std::uint64_t atCycle, std::uint32_t baud = 9600);
    // The device on the SPI bus: its answer to each byte the chip sends (0xFF when none).
    void SpiDevice(std::function<std::uint8_t(std::uint8_t)> answer);
    void AddTwiDevice(TwiDevice device);
    // The converter's input of a channel; onConversion runs at each conversion start.
    void SetAnalogue(int channel, std::uint32_t millivolts);
    void OnConversion(std::function<void(ChipRun&)> callback);
    void SetEeprom(const std::vector<std::uint8_t>& bytes, std::uint16_t offset = 0);
    // A part of the simulator's own (a display module, say) wired to the chip: called with the
    // chip once its ports are set up, before the program starts.
    void OnStart(std::function<void(ChipRun&, avr_t*)> attach);

    // Builds and runs; false with the reason in Log() (build failed, crashed, no end in time).
    bool Run();
    // Builds only (for a chip the simulator lacks, or a build that must fail).
    bool Build();
    const std::string& Log() const { return m_log; }

    // During and after the run.
    std::uint64_t Now() const;
    std::uint32_t Clock() const { return m_options.clock; }
    std::uint64_t Cycles(double microseconds) const;
    double Microseconds(std::uint64_t cycles) const;
    int Level(char port, int bit) const;

    // After the run: a variable of the declarations by name (a C name at file scope), its
    // element index of the type's size.
    std::vector<std::uint8_t> Bytes(const std::string& symbol) const;
    std::int64_t Signed(const std::string& symbol, std::size_t size, std::size_t index = 0) const;
    std::uint64_t Unsigned(const std::string& symbol, std::size_t size, std::size_t index = 0) const;
    float Float(const std::string& symbol, std::size_t index = 0) const;
    // Up to its zero; offset in bytes.
    std::string Text(const std::string& symbol, std::size_t offset = 0) const;
    bool Has(const std::string& symbol) const;

    const std::vector<PinChange>& PinChanges() const { return m_changes; }
    std::vector<PinChange> Changes(char port, int bit) const;
    const std::vector<UartByte>& UartSent() const { return m_uart; }
    std::string UartText() const;
    const std::vector<SpiByte>& Spi() const { return m_spi; }
    const std::vector<TwiEvent>& Twi() const { return m_twi; }
    std::vector<std::uint8_t> Eeprom() const { return m_eeprom; }

    struct State;

private:
    bool Compile(const std::string& folder);
    Options m_options;
    std::string m_declarations, m_code, m_body, m_whole, m_log;
    std::vector<PinChange> m_changes;
    std::vector<UartByte> m_uart;
    std::vector<SpiByte> m_spi;
    std::vector<TwiEvent> m_twi;
    std::vector<std::uint8_t> m_eeprom;
    std::unique_ptr<State> m_state;
};

}  // namespace controlcode

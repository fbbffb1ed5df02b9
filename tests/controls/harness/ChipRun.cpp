/*
 * Puts a test's pieces of C together into one program, compiles it with avr-gcc, runs it in simavr
 * and keeps what the chip did. Inputs given before the run are stored in State and handed to the
 * simulator when Run starts; simavr's callbacks then come back to State, which works out pin
 * levels, answers the SPI and TWI buses and logs events. When the chip stops, Run copies its data
 * memory and EEPROM before freeing it. The symbol readers work on that copy, so they have values
 * after Run and not during it.
 */
#include "controls/harness/ChipRun.h"

extern "C" {
#include <simavr/avr_adc.h>
#include <simavr/avr_eeprom.h>
#include <simavr/avr_ioport.h>
#include <simavr/avr_spi.h>
#include <simavr/avr_timer.h>
#include <simavr/avr_twi.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>
}

#include <cstdlib>
#include <cstring>
#include <list>
#include <sstream>

#include "cgen/AvrRun.h"
#include "common/TestSupport.h"
#include "controls/harness/ControlCode.h"

namespace controlcode {

namespace {

// AVR port letters skip I. Run tries each of these and passes over those the chosen chip lacks.
constexpr const char* kPorts = "ABCDEFGHJKL";

// The ATmega328P's compare outputs: the timer, its compare unit, the pin it drives while its
// COM bits (in TCCRnA at the data address) are set.
struct CompareOutput {
    // The digit as a character, because simavr's timer request is built from characters.
    char timer;
    int unit;
    char port;
    int bit;
    // An index into the simulator's data space, so it holds for this one chip.
    std::uint16_t tccra;
    std::uint8_t comMask;
};
constexpr CompareOutput kCompareOutputs[] = {{'0', 0, 'D', 6, 0x44, 0xC0}, {'0', 1, 'D', 5, 0x44, 0x30},
                                             {'1', 0, 'B', 1, 0x80, 0xC0}, {'1', 1, 'B', 2, 0x80, 0x30},
                                             {'2', 0, 'B', 3, 0xB0, 0xC0}, {'2', 1, 'D', 3, 0xB0, 0x30}};

// The quotes keep the shell from splitting a path at its spaces.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The epilogue of the main body: noted as ended, the UART's last byte out, then asleep with
// interrupts off, which ends the simulation.
const char* const kEnd = R"(
	qvt_ended = 1;
#if defined(UCSR0A) && defined(UDRE0)
	while (!(UCSR0A & (1 << UDRE0)))
		;
#endif
	cli();
	sleep_enable();
	sleep_cpu();
	for (;;)
		;
}
)";

}  // namespace

// What the simulator's callbacks work on. They get plain pointers to State or to its Port, Compare
// and Event entries, so those entries live in maps and lists, whose elements do not move when
// others are added. A vector would leave simavr with dangling pointers.
struct ChipRun::State {
    struct Port {
        ChipRun::State* state = nullptr;
        char name = 0;
        // The chip's own output and direction registers, as last reported by the simulator.
        std::uint8_t port = 0, ddr = 0;
        // What is wired to the pins from outside: the pins the test drives, their levels
        // (meaningful where the mask is set) and the external pull-ups.
        std::uint8_t driveMask = 0, driveLevel = 0, pullUps = 0;
        // The result of the last Update, against which the next one finds the changed pins.
        std::uint8_t levels = 0;
        // The levels the timers' compare units give the pins they drive.
        std::uint8_t compareLevel = 0;
        bool exists = false;
    };
    struct Compare {
        ChipRun::State* state = nullptr;
        const CompareOutput* output = nullptr;
    };
    // One timed action. The entry stays in the list after it has fired, with its action emptied.
    struct Event {
        ChipRun::State* state;
        std::function<void()> act;
    };

    ChipRun* run = nullptr;
    // Set only while Run has a chip. Null makes At store actions for later and Now give the end of
    // the last run.
    avr_t* avr = nullptr;
    std::map<char, Port> ports;
    std::list<Compare> compares;
    // Stays 0 on chips the compare table does not describe, which turns the table off.
    int mcuCompares = 0;
    std::list<Event> events;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> pending;  // made before the run
    std::function<void(ChipRun&, const PinChange&)> onPinChange;
    std::function<std::uint8_t(std::uint8_t)> spi;
    std::vector<TwiDevice> twiDevices;
    // The index of the device addressed by the last start, or -1 when none answered or the bus was
    // stopped.
    int twiSelected = -1;
    std::map<int, std::uint32_t> analogue;
    std::function<void(ChipRun&)> onConversion;
    std::vector<std::function<void(ChipRun&, avr_t*)>> onStart;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> eeprom;
    bool uartBlocked = false;
    int updating = 0;
    std::map<std::string, avrrun::DataSymbol> symbols;
    std::vector<std::uint8_t> memory;  // the data space after the run
    std::uint64_t endCycle = 0;

    // Makes the port on first use, so a test can set pull-ups before there is a chip.
    Port& PortOf(char name) {
        Port& p = ports[name];
        p.state = this;
        p.name = name;
        return p;
    }
    // A pin a timer's compare unit drives (its COM bits set) has the unit's level.
    bool Compared(const Port& p, int bit) const {
        // Without this check the table's addresses would be read on a chip where they may be other
        // registers.
        if (!avr || mcuCompares == 0) return false;
        for (const CompareOutput& o : kCompareOutputs)
            if (o.port == p.name && o.bit == bit && (avr->data[o.tccra] & o.comMask)) return true;
        return false;
    }
    // The order decides who wins: on an output the compare unit, then the port register; on an
    // input the test's drive, then a pull-up. The port bit of an input is the chip's internal
    // pull-up, so it counts there too. An input with none of these reads 0.
    int LevelOf(const Port& p, int bit) const {
        const std::uint8_t m = static_cast<std::uint8_t>(1u << bit);
        if ((p.ddr & m) && Compared(p, bit)) return (p.compareLevel & m) ? 1 : 0;
        if (p.ddr & m) return (p.port & m) ? 1 : 0;
        if (p.driveMask & m) return (p.driveLevel & m) ? 1 : 0;
        return ((p.pullUps | p.port) & m) ? 1 : 0;
    }
    std::uint64_t Now() const { return avr ? avr->cycle : 0; }

    // The port's lines again after a change: the chip's inputs told, the changes noted.
    void Update(Port& p, bool tellAll = false) {
        std::uint8_t levels = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (LevelOf(p, bit)) levels = static_cast<std::uint8_t>(levels | (1u << bit));
        if (avr && p.exists) {
            // The lines the chip does not drive read as the test and the pull-ups make them.
            const std::uint8_t external = static_cast<std::uint8_t>(p.driveMask | p.pullUps);
            // A driven pin takes the driven level and an undriven one with a pull-up reads high.
            // With driveMask 0x01, driveLevel 0x00 and pullUps 0x03, the mask is 0x03 and the
            // value 0x02.
            avr_ioport_external_t e{};
            e.name = static_cast<unsigned long>(p.name) & 0x7F;
            e.mask = external;
            e.value = static_cast<std::uint8_t>((p.driveLevel & p.driveMask) | (p.pullUps & ~p.driveMask));
            avr_ioctl(avr, AVR_IOCTL_IOPORT_SET_EXTERNAL(p.name), &e);
            ++updating;
            for (int bit = 0; bit < 8; ++bit) {
                const std::uint8_t m = static_cast<std::uint8_t>(1u << bit);
                // Inputs with an outside source are told when they change. At the start of a run
                // tellAll is needed: a pull-up set earlier is already in p.levels, so no change
                // would show and the chip would never hear of it.
                if (!(p.ddr & m) && (external & m) && (tellAll || ((levels ^ p.levels) & m)))
                    avr_raise_irq(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(p.name), bit), (levels & m) ? 1 : 0);
            }
            --updating;
        }
        const std::uint8_t changed = static_cast<std::uint8_t>(levels ^ p.levels);
        // Stored before the callbacks below, so an Update made from inside one compares with the
        // new levels and does not report the same change again.
        p.levels = levels;
        // Before the run there is no cycle to date a change with, so levels are kept but nothing
        // is logged.
        if (!avr) return;
        for (int bit = 0; bit < 8; ++bit) {
            const std::uint8_t m = static_cast<std::uint8_t>(1u << bit);
            if (!(changed & m)) continue;
            // The last value tells whether the chip itself drives the pin, judged by its direction
            // bit at this moment.
            const PinChange c{Now(), p.name, bit, (levels & m) ? 1 : 0, (p.ddr & m) != 0};
            run->m_changes.push_back(c);
            if (onPinChange) onPinChange(*run, c);
        }
    }

    // The action is moved out before it is called, so what it captured is released afterwards.
    // Returning 0 tells simavr not to repeat the timer.
    static avr_cycle_count_t Fire(avr_t*, avr_cycle_count_t, void* param) {
        auto* e = static_cast<Event*>(param);
        std::function<void()> act = std::move(e->act);
        e->act = nullptr;
        if (act) act();
        return 0;
    }
    // The action at the cycle (at the next one when it has passed).
    void At(std::uint64_t cycle, std::function<void()> act) {
        // No simulator timer can be set yet. Run passes these on once the chip exists.
        if (!avr) {
            pending.emplace_back(cycle, std::move(act));
            return;
        }
        events.push_back({this, std::move(act)});
        const std::uint64_t now = Now();
        // simavr wants a delay, not a date: at cycle 1000 an action for 1600 waits 600 cycles, and
        // one for 900 waits 1. The event is in the list first because its address goes with the
        // timer.
        avr_cycle_timer_register(avr, cycle > now ? cycle - now : 1, &Fire, &events.back());
    }

    static void OnPortWrite(avr_irq_t*, std::uint32_t value, void* param) {
        auto* p = static_cast<Port*>(param);
        p->port = static_cast<std::uint8_t>(value);
        p->state->Update(*p);
    }
    // The level is remembered even while the pin is not connected to the unit; LevelOf decides
    // whether it counts.
    static void OnCompare(avr_irq_t*, std::uint32_t value, void* param) {
        auto* c = static_cast<Compare*>(param);
        Port& p = c->state->PortOf(c->output->port);
        const std::uint8_t m = static_cast<std::uint8_t>(1u << c->output->bit);
        p.compareLevel = static_cast<std::uint8_t>(value ? (p.compareLevel | m) : (p.compareLevel & ~m));
        c->state->Update(p);
    }
    static void OnDirection(avr_irq_t*, std::uint32_t value, void* param) {
        auto* p = static_cast<Port*>(param);
        p->ddr = static_cast<std::uint8_t>(value);
        p->state->Update(*p);
    }
    static void OnUart(avr_irq_t*, std::uint32_t value, void* param) {
        auto* s = static_cast<State*>(param);
        s->run->m_uart.push_back({s->Now(), static_cast<std::uint8_t>(value)});
    }
    // The simulator signals that its receive buffer has room again (XON) or is full (XOFF).
    static void OnUartXon(avr_irq_t*, std::uint32_t, void* param) { static_cast<State*>(param)->uartBlocked = false; }
    static void OnUartXoff(avr_irq_t*, std::uint32_t, void* param) { static_cast<State*>(param)->uartBlocked = true; }
    void UartByte(std::uint8_t value, std::uint64_t gap) {
        // A byte that finds the buffer full is tried again one frame later instead of being lost.
        if (uartBlocked) {
            At(Now() + gap, [this, value, gap] { UartByte(value, gap); });
            return;
        }
        avr_raise_irq(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT), value);
    }
    // One byte's event at a time, each making the next: the simulator's timers are few.
    void UartBytes(std::string bytes, std::uint64_t atCycle, std::uint64_t gap) {
        if (bytes.empty()) return;
        // The next byte is dated from the planned cycle, not from the present one, so delays do
        // not add up: the bytes are due at atCycle, atCycle + gap, atCycle + 2 * gap. An empty
        // string ends the chain.
        At(atCycle, [this, bytes, atCycle, gap] {
            UartByte(static_cast<std::uint8_t>(bytes[0]), gap);
            UartBytes(bytes.substr(1), atCycle + gap, gap);
        });
    }
    static void OnSpi(avr_irq_t*, std::uint32_t value, void* param) {
        auto* s = static_cast<State*>(param);
        const std::uint8_t sent = static_cast<std::uint8_t>(value);
        // With no device the chip reads 0xFF, as from a data line that idles high.
        const std::uint8_t answer = s->spi ? s->spi(sent) : 0xFF;
        s->run->m_spi.push_back({s->Now(), sent, answer});
        avr_raise_irq(avr_io_getirq(s->avr, AVR_IOCTL_SPI_GETIRQ(0), SPI_IRQ_INPUT), answer);
    }
    static void OnTwi(avr_irq_t*, std::uint32_t value, void* param) {
        auto* s = static_cast<State*>(param);
        // simavr packs the condition, address and data of a bus message into one 32-bit value,
        // which this union takes apart.
        avr_twi_msg_irq_t v;
        v.u.v = value;
        const std::uint8_t msg = static_cast<std::uint8_t>(v.u.twi.msg);
        avr_irq_t* input = avr_io_getirq(s->avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_INPUT);
        std::vector<TwiEvent>& log = s->run->m_twi;
        if (msg & TWI_COND_STOP) {
            log.push_back({s->Now(), TwiEvent::Stop, 0, false});
            // A message that is only a stop then leaves at the check for a selected device below.
            s->twiSelected = -1;
        }
        if (msg & TWI_COND_START) {
            // The seven address bits stand above the read/write bit: 0xA1 is a read from device
            // 0x50, which is what the shift compares. The search does not stop at a match, so of
            // two devices with one address the later added answers.
            const std::uint8_t addressByte = static_cast<std::uint8_t>(v.u.twi.addr);
            s->twiSelected = -1;
            for (size_t i = 0; i < s->twiDevices.size(); ++i)
                if (s->twiDevices[i].address == (addressByte >> 1)) s->twiSelected = static_cast<int>(i);
            log.push_back({s->Now(), TwiEvent::Start, addressByte, s->twiSelected >= 0});
            // No acknowledge is raised for an address without a device, so the program sees it
            // refused.
            if (s->twiSelected >= 0) avr_raise_irq(input, avr_twi_irq_msg(TWI_COND_ACK, addressByte, 1));
            return;
        }
        // Data without a selected device is neither answered nor logged.
        if (s->twiSelected < 0) return;
        TwiDevice& device = s->twiDevices[static_cast<size_t>(s->twiSelected)];
        if (msg & TWI_COND_WRITE) {
            const std::uint8_t data = static_cast<std::uint8_t>(v.u.twi.data);
            // A device without a write function refuses the byte; one without a read function
            // gives 0xFF below.
            const bool ack = device.write ? device.write(data) : false;
            log.push_back({s->Now(), TwiEvent::Write, data, ack});
            if (ack) avr_raise_irq(input, avr_twi_irq_msg(TWI_COND_ACK, static_cast<std::uint8_t>(v.u.twi.addr), 1));
        }
        if (msg & TWI_COND_READ) {
            const std::uint8_t data = device.read ? device.read() : 0xFF;
            // For a read the flag is the chip's own acknowledge, which tells the device whether
            // more bytes are wanted.
            log.push_back({s->Now(), TwiEvent::Read, data, (msg & TWI_COND_ACK) != 0});
            avr_raise_irq(input, avr_twi_irq_msg(TWI_COND_READ, static_cast<std::uint8_t>(v.u.twi.addr), data));
        }
    }
    static void OnConversionStart(avr_irq_t*, std::uint32_t, void* param) {
        auto* s = static_cast<State*>(param);
        if (s->onConversion) s->onConversion(*s->run);
    }
    void RaiseAnalogue(int channel, std::uint32_t millivolts) {
        // A chip without an ADC has no such line, and the voltage is then dropped.
        if (avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + channel))
            avr_raise_irq(irq, millivolts);
    }
};

ChipRun::ChipRun() : ChipRun(Options{}) {}

ChipRun::ChipRun(Options options) : m_options(std::move(options)), m_state(std::make_unique<State>()) {
    // State reports into this object through the pointer, so the object has to stay where it was
    // made.
    m_state->run = this;
}

// Defined here because State is a complete type only in this source, and unique_ptr needs that to
// delete it.
ChipRun::~ChipRun() = default;

void ChipRun::Declare(const std::string& c) {
    m_declarations += c + "\n";
}

// Shares m_code with AddCode, so the order of calls is the order in the program: what later code
// uses has to be added first.
void ChipRun::AddComponent(IQuorvaneComponentV5Ptr& c, const std::wstring& instance) {
    m_code += ComponentProgram(c, instance) + "\n";
}

void ChipRun::AddCode(const std::string& c) {
    m_code += c + "\n";
}

void ChipRun::Main(const std::string& body) {
    m_body += body + "\n";
}

// Takes the place of all other pieces. Run then does not ask whether the main body ended, since
// such a program need not have the qvt_ended flag.
void ChipRun::WholeProgram(const std::string& c) {
    m_whole = c;
}

// kEnd supplies the end of main and its closing brace, so the body must leave main open. A body
// that returns early never sets qvt_ended, and Run reports it as not ended.
std::string ChipRun::Program() const {
    if (!m_whole.empty()) return m_whole;
    return avrrun::IncludeLines(m_options.clock) +
           "#include <avr/interrupt.h>\n#include <avr/sleep.h>\n\nvolatile KT_UINT8 qvt_ended;\n\n" + m_declarations +
           "\n" + m_code + "\nint main(void)\n{\n" + m_body + kEnd;
}

// Works at once, unlike Drive and Release, which take a cycle.
void ChipRun::PullUp(char port, int bit) {
    State::Port& p = m_state->PortOf(port);
    p.pullUps = static_cast<std::uint8_t>(p.pullUps | (1u << bit));
    m_state->Update(p);
}

void ChipRun::Drive(char port, int bit, int level, std::uint64_t atCycle) {
    m_state->At(atCycle, [this, port, bit, level] {
        State::Port& p = m_state->PortOf(port);
        const std::uint8_t m = static_cast<std::uint8_t>(1u << bit);
        p.driveMask = static_cast<std::uint8_t>(p.driveMask | m);
        p.driveLevel = static_cast<std::uint8_t>(level ? (p.driveLevel | m) : (p.driveLevel & ~m));
        m_state->Update(p);
    });
}

// The pin goes back to its pull-up, or to 0 without one, unless the chip drives it.
void ChipRun::Release(char port, int bit, std::uint64_t atCycle) {
    m_state->At(atCycle, [this, port, bit] {
        State::Port& p = m_state->PortOf(port);
        p.driveMask = static_cast<std::uint8_t>(p.driveMask & ~(1u << bit));
        m_state->Update(p);
    });
}

void ChipRun::OnPinChange(std::function<void(ChipRun&, const PinChange&)> callback) {
    m_state->onPinChange = std::move(callback);
}

void ChipRun::UartSend(const std::string& bytes, std::uint64_t atCycle, std::uint32_t baud) {
    // A frame of a start bit, eight data bits and a stop bit.
    const std::uint64_t gap = static_cast<std::uint64_t>(m_options.clock) * 10 / (baud ? baud : 9600);
    m_state->UartBytes(bytes, atCycle, gap);
}

void ChipRun::SpiDevice(std::function<std::uint8_t(std::uint8_t)> answer) {
    m_state->spi = std::move(answer);
}

void ChipRun::AddTwiDevice(TwiDevice device) {
    m_state->twiDevices.push_back(std::move(device));
}

void ChipRun::SetAnalogue(int channel, std::uint32_t millivolts) {
    // Kept as well as raised, so a voltage set before the run reaches the chip when it starts.
    m_state->analogue[channel] = millivolts;
    if (m_state->avr) m_state->RaiseAnalogue(channel, millivolts);
}

void ChipRun::OnConversion(std::function<void(ChipRun&)> callback) {
    m_state->onConversion = std::move(callback);
}

void ChipRun::OnStart(std::function<void(ChipRun&, avr_t*)> attach) {
    m_state->onStart.push_back(std::move(attach));
}

void ChipRun::SetEeprom(const std::vector<std::uint8_t>& bytes, std::uint16_t offset) {
    m_state->eeprom.emplace_back(offset, bytes);
}

bool ChipRun::Compile(const std::string& folder) {
    m_log.clear();
    const std::string c = folder + "/chip.c", elf = folder + "/chip.elf";
    qvtest::WriteAll(c, Program());
    std::string output;
    // Warnings are errors, except for unused functions, since a test need not call all the code it
    // adds. The maths library stands after the source because the linker resolves names in that
    // order.
    if (qvtest::RunCommand("avr-gcc -mmcu=" + m_options.mcu + " -Os -std=gnu99 -Wall -Werror -Wno-unused-function " +
                               m_options.flags + " -o " + Quoted(elf) + " " + Quoted(c) + " -lm",
                           &output) != 0) {
        m_log = "avr-gcc failed:\n" + output;
        return false;
    }
    return true;
}

// Compiles without running, for tests that ask only whether the code builds; the reason for a
// failure is in the log.
bool ChipRun::Build() {
    qvtest::TempDir dir;
    return Compile(dir.path().string());
}

bool ChipRun::Run() {
    State& s = *m_state;
    qvtest::TempDir dir;
    if (!Compile(dir.path().string())) return false;
    const std::string elf = (dir / "chip.elf").string();
    s.symbols = avrrun::DataSymbols(elf, m_log);
    // Without symbols no result could be read, so the run ends here. A whole program therefore
    // needs at least one variable.
    if (s.symbols.empty()) return false;

    elf_firmware_t firmware{};
    if (elf_read_firmware(elf.c_str(), &firmware) != 0) {
        m_log = "simavr could not read the program";
        return false;
    }
    avr_t* avr = avr_make_mcu_by_name(m_options.mcu.c_str());
    if (!avr) {
        m_log = "simavr has no " + m_options.mcu;
        avrrun::FreeChip(nullptr, firmware);
        return false;
    }
    avr_init(avr);
    avr->log = LOG_ERROR;
    avr_load_firmware(avr, &firmware);
    // Set after avr_init and the load, because both can set the clock and the load can set the
    // voltages; the options must win.
    avr->frequency = m_options.clock;
    avr->vcc = avr->avcc = avr->aref = m_options.millivolts;
    // From here on At sets simulator timers and Update tells the chip, so the ports below can be
    // joined to it.
    s.avr = avr;

    for (const char* name = kPorts; *name; ++name) {
        avr_irq_t* port = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(*name), IOPORT_IRQ_REG_PORT);
        if (!port) continue;
        State::Port& p = s.PortOf(*name);
        p.exists = true;
        avr_irq_register_notify(port, &State::OnPortWrite, &p);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(*name), IOPORT_IRQ_DIRECTION_ALL),
                                &State::OnDirection, &p);
        s.Update(p, true);
    }
    // The compare table describes this chip alone.
    if (m_options.mcu == "atmega328p") {
        for (const CompareOutput& o : kCompareOutputs) {
            avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_TIMER_GETIRQ(o.timer), TIMER_IRQ_OUT_COMP + o.unit);
            if (!irq) continue;
            s.compares.push_back({&s, &o});
            avr_irq_register_notify(irq, &State::OnCompare, &s.compares.back());
            ++s.mcuCompares;
        }
    }
    if (avr_irq_t* out = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT)) {
        std::uint32_t flags = 0;
        avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
        // Otherwise simavr would echo the UART to the console and put the host to sleep while the
        // program polls the UART.
        flags &= ~(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
        avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
        avr_irq_register_notify(out, &State::OnUart, &s);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), &State::OnUartXon,
                                &s);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), &State::OnUartXoff,
                                &s);
    }
    if (avr_irq_t* spi = avr_io_getirq(avr, AVR_IOCTL_SPI_GETIRQ(0), SPI_IRQ_OUTPUT))
        avr_irq_register_notify(spi, &State::OnSpi, &s);
    if (avr_irq_t* twi = avr_io_getirq(avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_OUTPUT))
        avr_irq_register_notify(twi, &State::OnTwi, &s);
    if (avr_irq_t* adc = avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_OUT_TRIGGER))
        avr_irq_register_notify(adc, &State::OnConversionStart, &s);
    for (const auto& [channel, millivolts] : s.analogue) s.RaiseAnalogue(channel, millivolts);
    // Blocks are written in the order they were set, so where two overlap the later one stands.
    for (auto& [offset, bytes] : s.eeprom) {
        avr_eeprom_desc_t d{};
        d.ee = bytes.data();
        d.offset = offset;
        d.size = static_cast<std::uint32_t>(bytes.size());
        avr_ioctl(avr, AVR_IOCTL_EEPROM_SET, &d);
    }
    for (auto& attach : s.onStart) attach(*this, avr);
    auto pending = std::move(s.pending);
    s.pending.clear();
    for (auto& [cycle, act] : pending) {
        // Cycle 0 means before the first instruction. Through At it would come a cycle late, and
        // the program could start with the pin not yet driven.
        if (cycle == 0)
            act();
        else
            s.At(cycle, std::move(act));
    }

    // Without a limit of its own a run gets ten seconds of chip time, 160000000 cycles at 16 MHz,
    // so a program that hangs still comes to an end.
    const std::uint64_t limit = m_options.maxCycles ? m_options.maxCycles : std::uint64_t{10} * m_options.clock;
    int state = cpu_Running;
    while (avr->cycle < limit && state != cpu_Done && state != cpu_Crashed) state = avr_run(avr);
    s.endCycle = avr->cycle;
    // ramend is the last address, hence the 1. The copy has to be made before FreeChip, as the
    // chip owns this memory.
    s.memory.assign(avr->data, avr->data + avr->ramend + 1);
    // The whole EEPROM: asked with no buffer, the simulator gives its own (its answer's code
    // says nothing).
    {
        avr_eeprom_desc_t d{};
        avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &d);
        if (d.ee && avr->e2end) m_eeprom.assign(d.ee, d.ee + avr->e2end + 1);
    }
    // Cleared before the chip is freed, so that Now and SetAnalogue do not reach for it
    // afterwards.
    s.avr = nullptr;
    avrrun::FreeChip(avr, firmware);

    if (state == cpu_Crashed) {
        m_log = "the chip crashed at cycle " + std::to_string(s.endCycle);
        return false;
    }
    // Reaching the limit is not an error to simavr; the flag set by the epilogue shows whether the
    // body came to its end. A missing flag reads as all ones and fails too.
    if (m_whole.empty() && Unsigned("qvt_ended", 1) != 1) {
        m_log = "the main body did not end within " + std::to_string(limit) + " cycles";
        return false;
    }
    return true;
}

std::uint64_t ChipRun::Now() const {
    return m_state->avr ? m_state->avr->cycle : m_state->endCycle;
}

std::uint64_t ChipRun::Cycles(double microseconds) const {
    // The half rounds to the nearest cycle: 104.17 microseconds at 16 MHz are 1666.72 cycles and
    // give 1667.
    return static_cast<std::uint64_t>(microseconds * m_options.clock / 1e6 + 0.5);
}

double ChipRun::Microseconds(std::uint64_t cycles) const {
    return static_cast<double>(cycles) * 1e6 / m_options.clock;
}

int ChipRun::Level(char port, int bit) const {
    const auto it = m_state->ports.find(port);
    // A port nothing has touched yet reads as low.
    if (it == m_state->ports.end()) return 0;
    return m_state->LevelOf(it->second, bit);
}

bool ChipRun::Has(const std::string& symbol) const {
    return m_state->symbols.count(symbol) != 0;
}

// Gives the variable's bytes as they were when the chip stopped. An unknown name, or one that
// reaches past the copied memory, gives an empty result.
std::vector<std::uint8_t> ChipRun::Bytes(const std::string& symbol) const {
    const auto it = m_state->symbols.find(symbol);
    if (it == m_state->symbols.end()) return {};
    const std::uint32_t from = it->second.address, to = from + it->second.size;
    if (to > m_state->memory.size()) return {};
    return {m_state->memory.begin() + from, m_state->memory.begin() + to};
}

std::uint64_t ChipRun::Unsigned(const std::string& symbol, std::size_t size, std::size_t index) const {
    const std::vector<std::uint8_t> bytes = Bytes(symbol);
    std::uint64_t v = 0;
    const std::size_t at = index * size;
    // All ones mark a value that cannot be read; a variable that really holds eight 0xFF bytes
    // looks the same.
    if (size > 8 || at + size > bytes.size()) return ~std::uint64_t{0};
    // AVR stores the low byte first: for the bytes 01 02 34 12, size 2 and index 1 give 0x1234.
    for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return v;
}

std::int64_t ChipRun::Signed(const std::string& symbol, std::size_t size, std::size_t index) const {
    const std::uint64_t u = Unsigned(symbol, size, index);
    if (size >= 8) return static_cast<std::int64_t>(u);
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    // Extends the sign from the value's own width: one byte 0xFE becomes 0x7E by the exclusive or,
    // and less 0x80 it is -2.
    return static_cast<std::int64_t>((u ^ sign) - sign);
}

float ChipRun::Float(const std::string& symbol, std::size_t index) const {
    // Four bytes hold an AVR float. A value that cannot be read leaves all bits set, which is a
    // NaN and equals nothing in a comparison.
    const std::uint32_t bits = static_cast<std::uint32_t>(Unsigned(symbol, 4, index));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string ChipRun::Text(const std::string& symbol, std::size_t offset) const {
    const std::vector<std::uint8_t> bytes = Bytes(symbol);
    std::string text;
    // Stops at the zero byte or at the end of the variable, so an array without a terminator is
    // read no further than its size.
    for (std::size_t i = offset; i < bytes.size() && bytes[i]; ++i) text.push_back(static_cast<char>(bytes[i]));
    return text;
}

std::vector<PinChange> ChipRun::Changes(char port, int bit) const {
    std::vector<PinChange> out;
    for (const PinChange& c : m_changes)
        if (c.port == port && c.bit == bit) out.push_back(c);
    return out;
}

std::string ChipRun::UartText() const {
    std::string text;
    for (const UartByte& b : m_uart) text.push_back(static_cast<char>(b.value));
    return text;
}

}  // namespace controlcode

/*
 * Builds a C program for the ATmega328P with avr-gcc and runs it in simavr, recording what its
 * ports and global variables do. BuildProgram makes the elf that RunOnChip loads. RunOnChip hooks
 * the watched ports, and at each change of value the callback stores a snapshot of the watched
 * variables, read straight from the chip's data memory through the elf's symbols. The callback and
 * the run loop share one ChipRun, which has to outlive the hooks pointing at it.
 */
#include <simavr/avr_ioport.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "cgen/AvrRun.h"
#include "cgen/ExampleRun.h"
#include "common/TestSupport.h"
#include "model/Variable.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace examplechip {

namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The C global behind a flowchart variable: "flashes" becomes QVV_FLASHES.
std::string CSymbolOf(const std::wstring& variable) {
    return "QVV_" + plat::ToUtf8(plat::MakeUpper(variable));
}

struct ChipRun {
    avr_t* avr = nullptr;
    const std::vector<Watch>* watches = nullptr;
    std::map<std::string, avrrun::DataSymbol> symbols;
    // The last value seen on each port, so that rewriting the same value is not recorded as a
    // change.
    std::map<char, unsigned> last;
    Observation observation;

    std::string Read(const Watch& w) const {
        const auto it = symbols.find(CSymbolOf(w.name));
        if (it == symbols.end()) return "<no symbol " + CSymbolOf(w.name) + ">";
        const std::uint8_t* p = avr->data + it->second.address;
        std::uint32_t u = 0;
        const std::uint32_t width = std::min<std::uint32_t>(it->second.size, 4);
        // AVR data is little-endian, so bytes 0x33 0x01 give 0x0133 = 307. At most four bytes are
        // gathered; strings are read from p instead.
        for (std::uint32_t i = 0; i < width; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        switch (w.type) {
            case VAR_INT:
                // The cast restores the sign: 0xFFFF reads as -1, not 65535.
                return IntText(static_cast<std::int16_t>(u));
            case VAR_LONG:
                return IntText(static_cast<std::int32_t>(u));
            case VAR_FLOAT: {
                float f;
                std::memcpy(&f, &u, 4);
                return FloatText(f);
            }
            case VAR_STRING: {
                std::string s;
                // Stops at the terminator or at the array's end, so an unterminated string does
                // not run into the next variable.
                for (std::uint32_t i = 0; i < it->second.size && p[i]; ++i) s.push_back(static_cast<char>(p[i]));
                return StringText(s);
            }
            default:
                return IntText(u);
        }
    }
    Values ReadAll() const {
        Values values;
        for (const Watch& w : *watches) values[w.name] = Read(w);
        return values;
    }
};

struct PortHook {
    ChipRun* run;
    char port;
};

// Called by simavr during the program's store to the port, so the snapshot holds the variables as
// they are before the next statement. In Blink.c the second change still shows flashes as 0,
// because the count rises only after the delay.
void OnPortRegister(avr_irq_t*, std::uint32_t value, void* param) {
    auto* hook = static_cast<PortHook*>(param);
    ChipRun& run = *hook->run;
    const unsigned v = value & 0xFF;
    if (run.last[hook->port] == v) return;
    run.last[hook->port] = v;
    run.observation.changes.push_back({hook->port, v, run.ReadAll()});
}

}  // namespace

std::string IntText(std::int64_t v) {
    return std::to_string(v);
}

std::string FloatText(float f) {
    char text[32];
    // Nine significant digits tell any two floats apart, so equal texts mean equal values; 42.75
    // stays "42.75".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
    return text;
}

std::string StringText(const std::string& s) {
    return "\"" + s + "\"";
}

std::string Describe(const Observation& o) {
    // One line per change, such as "PORTB=32: flashes=0", then the end values if the program
    // ended, then the log.
    std::ostringstream out;
    auto values = [&](const Values& v) {
        for (const auto& [name, text] : v) out << " " << plat::ToUtf8(name) << "=" << text;
    };
    for (const PortChange& c : o.changes) {
        out << "PORT" << c.port << "=" << c.value << ":";
        values(c.values);
        out << "\n";
    }
    if (o.ended) {
        out << "end:";
        values(o.end);
        out << "\n";
    }
    if (!o.log.empty()) out << o.log << "\n";
    return out.str();
}

bool BuildProgram(const std::filesystem::path& c, const std::filesystem::path& elf, const std::filesystem::path& hex,
                  std::string& log) {
    const std::string includes = " -I" + Quoted(plat::ToUtf8(plat::ProgramPath(L"QVD"))) + " -I" +
                                 Quoted(plat::ToUtf8(plat::ProgramPath(L"CAL")));
    std::string output;
    if (qvtest::RunCommand("avr-gcc -mmcu=atmega328p -Os -std=gnu99 -Wall" + includes + " -o " + Quoted(elf) + " " +
                               Quoted(c) + " -lm",
                           &output) != 0) {
        log = "avr-gcc failed:\n" + output;
        return false;
    }
    if (qvtest::RunCommand("avr-objcopy -O ihex -R .eeprom -R .fuse " + Quoted(elf) + " " + Quoted(hex), &output) !=
        0) {
        log = "avr-objcopy failed:\n" + output;
        return false;
    }
    return true;
}

Observation RunOnChip(const std::filesystem::path& elf, const std::vector<Watch>& watches, const std::string& ports,
                      std::size_t maxChanges, std::uint64_t maxCycles) {
    ChipRun run;
    run.watches = &watches;
    run.symbols = avrrun::DataSymbols(elf.string(), run.observation.log);
    if (run.symbols.empty()) return run.observation;
    // Names all missing variables at once instead of stopping at the first.
    for (const Watch& w : watches)
        if (!run.symbols.count(CSymbolOf(w.name))) run.observation.log += "no symbol " + CSymbolOf(w.name) + "\n";
    if (!run.observation.log.empty()) return run.observation;

    elf_firmware_t firmware{};
    if (elf_read_firmware(elf.string().c_str(), &firmware) != 0) {
        run.observation.log = "simavr could not read " + elf.string();
        return run.observation;
    }
    run.avr = avr_make_mcu_by_name("atmega328p");
    if (!run.avr) {
        run.observation.log = "simavr has no atmega328p";
        return run.observation;
    }
    avr_init(run.avr);
    // The same 16 MHz as F_CPU in Common.h.
    run.avr->frequency = 16000000;
    run.avr->log = LOG_ERROR;
    avr_load_firmware(run.avr, &firmware);
    std::vector<PortHook> hooks;
    // simavr keeps the address of each hook, so the vector must not reallocate while it is being
    // filled.
    hooks.reserve(ports.size());
    for (char port : ports) {
        hooks.push_back({&run, port});
        // Ports count as 0 at the start, so a first write of 0 is not a change: Decisions.c writes
        // 0 to 7 and only 1 to 7 are recorded.
        run.last[port] = 0;
        avr_irq_t* irq = avr_io_getirq(run.avr, AVR_IOCTL_IOPORT_GETIRQ(port), IOPORT_IRQ_REG_PORT);
        avr_irq_register_notify(irq, &OnPortRegister, &hooks.back());
    }
    int state = cpu_Running;
    while (run.avr->cycle < maxCycles) {
        state = avr_run(run.avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
        if (maxChanges && run.observation.changes.size() >= maxChanges) break;
    }
    if (state == cpu_Done) {
        // The end values come from the chip's memory, so they must be read before FreeChip.
        run.observation.ended = true;
        run.observation.end = run.ReadAll();
    }
    if (maxChanges && run.observation.changes.size() > maxChanges) run.observation.changes.resize(maxChanges);
    // A program that loops forever is still a good run once it has made the changes asked for;
    // without a limit only reaching the end counts.
    run.observation.ok = state == cpu_Done || (maxChanges && run.observation.changes.size() == maxChanges);
    if (!run.observation.ok)
        run.observation.log = state == cpu_Crashed ? "the chip crashed" : "the program did not end in time";
    avrrun::FreeChip(run.avr, firmware);
    return run.observation;
}

}  // namespace examplechip

#pragma once
// Whole programs on the simulated ATmega328P and in the document's simulation, observed
// in the same terms: every change of a watched port (with the watched variables at that
// moment) and the variables where the program ends. Timing never enters: the chip's
// delays really wait, the simulation's delays run on a stepped clock, and only the order
// of port changes and the values are compared.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CBrevantoDoc;

namespace examplechip {

// A global variable of the program: its name in the flowchart and its type number.
struct Watch {
    std::wstring name;
    int type;
    int size = 0;  // strings: the array's length
};

// Values as text: integers in decimal, floats with nine digits, strings quoted.
using Values = std::map<std::wstring, std::string>;

struct PortChange {
    char port;  // 'B', 'C', 'D'
    unsigned value;
    Values values;
    bool operator==(const PortChange&) const = default;
};

struct Observation {
    bool ok = false;  // ran to its end, or to the number of port changes asked for
    std::string log;  // what went wrong
    std::vector<PortChange> changes;
    bool ended = false;
    Values end;                      // at the end of the program (empty when it did not end)
    std::uint64_t instructions = 0;  // the simulation's: engine instructions run
};

std::string Describe(const Observation& o);

// Text forms shared by both sides.
std::string IntText(std::int64_t v);
std::string FloatText(float f);
std::string StringText(const std::string& s);

// avr-gcc for the ATmega328P: the C file into elf, and the elf into an Intel HEX file.
// The program folder's QVD and CAL folders are on the include path.
bool BuildProgram(const std::filesystem::path& c, const std::filesystem::path& elf, const std::filesystem::path& hex,
                  std::string& log);

// Runs the elf in simavr until the program sleeps with interrupts off (its end), until
// maxChanges port changes were seen (0: no limit), or until maxCycles.
Observation RunOnChip(const std::filesystem::path& elf, const std::vector<Watch>& watches, const std::string& ports,
                      std::size_t maxChanges, std::uint64_t maxCycles);

// Runs the document's simulation one step per time slice, from its start to the main
// macro's end icon (a breakpoint there keeps the run's values readable), until maxChanges
// port changes were seen (0: no limit), or for at most maxSteps steps and maxInstructions
// engine instructions (0: no limit). Delays run on a clock that advances one millisecond
// each time it is read.
Observation RunInSimulation(CBrevantoDoc& document, const std::vector<Watch>& watches, const std::string& ports,
                            std::size_t maxChanges, std::size_t maxSteps, std::uint64_t maxInstructions = 0);

}  // namespace examplechip

#pragma once
// Runs C rows on a simulated ATmega328P: every row's value is computed by the program
// built with avr-gcc (with internals.c and CAL/includes.c included) and printed over the
// UART, which simavr shows. One build and one run per table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct avr_t;
struct elf_firmware_t;

namespace avrrun {

// What a row computes, and so how it is printed.
enum class Kind {
    Signed,    // KT_SINT32, printed in decimal
    Unsigned,  // KT_UINT32, printed in decimal
    Float,     // KT_FLOAT, printed as its 32-bit IEEE bits in hexadecimal
    Text,      // const KT_CHAR*, printed quoted up to its zero (\xHH for other than printable ASCII)
};

// code: an expression of the kind, or a block "{ ... }" that sets the variable out.
struct Row {
    Kind kind;
    std::string code;
};

struct Value {
    std::string raw;  // as printed
    std::int64_t Int() const;
    std::uint32_t Bits() const;
    float Float() const;
    std::string Text() const;  // unquoted, escapes undone
};

struct Outcome {
    bool ok = false;            // built, ran to the end and printed every row
    std::string log;            // compiler or simulator output when not
    std::vector<Value> values;  // one per row
};

// declarations: C text placed after the includes and before the rows (variables,
// helper functions). The chip has 2 KB of RAM for the declarations and string literals of
// a whole table; a table that does not fit fails with the linker's message in log.
// extraFlags: more compiler options ("-Wno-error" for generated tables).
Outcome RunRows(const std::string& declarations, const std::vector<Row>& rows, const std::string& extraFlags = "");

// Compiles a C file's text with -Os -std=gnu99 -Wall -Werror for the chip (an avr-gcc
// -mmcu name), without linking.
bool CompileOnly(const std::string& source, std::string& log, const std::string& mcu = "atmega328p");

// The lines that include the program folder's internals.c and CAL/includes.c (with the
// clock defined first, as a chip's directives do).
std::string IncludeLines(std::uint32_t clock = 16000000);

// A variable of a built program: its place in the chip's data space and its size.
struct DataSymbol {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};
// The data symbols of the elf by name (avr-nm -S); empty, with log, when it cannot be read.
std::map<std::string, DataSymbol> DataSymbols(const std::string& elf, std::string& log);

// Ends a chip of the simulator library and frees it with the firmware read for it (the library
// frees what the chip holds, not the chip itself nor the firmware's buffers).
void FreeChip(avr_t* avr, elf_firmware_t& firmware);

}  // namespace avrrun

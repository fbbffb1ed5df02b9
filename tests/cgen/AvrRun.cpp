/*
 * Builds a table of C rows into one AVR program, runs it in simavr and reads the printed values
 * back as text. Program wraps each row in a function that prints "R<index> <value> |" over the
 * UART, and RunRows matches those lines to the rows by index. The Value methods then decode the
 * text, and the caller must pick the one that fits the row's Kind. The printers in the C text and
 * the parsing here share one line format, so they have to change together. DataSymbols and
 * FreeChip serve tests that load a built program themselves.
 */
#include "cgen/AvrRun.h"

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
}

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace avrrun {

namespace {

// With -Werror a mere warning in a row fails the build. RunRows puts its extraFlags after these
// options, so "-Wno-error" there can undo it.
std::string Compiler(const std::string& mcu) {
    return "avr-gcc -mmcu=" + mcu + " -Os -std=gnu99 -Wall -Werror";
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

const char* TypeOf(Kind kind) {
    switch (kind) {
        case Kind::Signed:
            return "KT_SINT32";
        case Kind::Unsigned:
            return "KT_UINT32";
        case Kind::Float:
            return "KT_FLOAT";
        default:
            return "const KT_CHAR*";
    }
}

// Has to pair with TypeOf: the generated row declares out with that type and passes it to this
// printer.
const char* PrinterOf(Kind kind) {
    switch (kind) {
        case Kind::Signed:
            return "QVT_Signed";
        case Kind::Unsigned:
            return "QVT_Unsigned";
        case Kind::Float:
            return "QVT_Float";
        default:
            return "QVT_Text";
    }
}

// The UART printers; each row ends in " |" and a line feed.
const char* const kPrinters = R"(
#include <stdlib.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>

static inline void QVT_Put(char c)
{
	while (!(UCSR0A & (1 << UDRE0)))
		;
	UDR0 = c;
}

static inline void QVT_PutS(const char* s)
{
	while (*s)
		QVT_Put(*s++);
}

static inline void QVT_Hex(KT_UINT32 v, KT_UINT8 digits)
{
	while (digits--)
		QVT_Put("0123456789abcdef"[(v >> (4 * digits)) & 15]);
}

static inline void QVT_Signed(KT_SINT32 v)
{
	char t[12];
	QVT_PutS(ltoa(v, t, 10));
}

static inline void QVT_Unsigned(KT_UINT32 v)
{
	char t[12];
	QVT_PutS(ultoa(v, t, 10));
}

static inline void QVT_Float(KT_FLOAT f)
{
	KT_UINT32 u;
	memcpy(&u, &f, 4);
	QVT_Hex(u, 8);
}

static inline void QVT_Text(const KT_CHAR* s)
{
	KT_UINT16 n;
	QVT_Put('"');
	for (n = 0; s[n] && n < 300; n++)
	{
		KT_UINT8 c = (KT_UINT8)s[n];
		if (c == '"' || c == '\\')
		{
			QVT_Put('\\');
			QVT_Put((char)c);
		}
		else if (c >= 0x20 && c < 0x7F)
			QVT_Put((char)c);
		else
		{
			QVT_PutS("\\x");
			QVT_Hex(c, 2);
		}
	}
	QVT_Put('"');
}

static inline void QVT_Start(KT_UINT16 row)
{
	QVT_Put('R');
	QVT_Unsigned(row);
	QVT_Put(' ');
}

static inline void QVT_End(void)
{
	QVT_PutS(" |\n");
}
)";

// A Signed row "1 + 2" at index 0 becomes QVT_Row0 with "out = (KT_SINT32)(1 + 2);" and prints "R0
// 3 |". The rows run in table order in one program, so a row sees what earlier ones left in the
// declared variables.
std::string Program(const std::string& declarations, const std::vector<Row>& rows) {
    std::ostringstream c;
    c << IncludeLines() << kPrinters << "\n" << declarations << "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        c << "static void QVT_Row" << i << "(void)\n{\n\t" << TypeOf(row.kind) << " out;\n";
        // Only a brace as the very first character marks a block; with a space before it the code
        // would be cast as an expression.
        if (!row.code.empty() && row.code[0] == '{')
            c << "\t" << row.code << "\n";
        else
            c << "\tout = (" << TypeOf(row.kind) << ")(" << row.code << ");\n";
        c << "\tQVT_Start(" << i << ");\n\t" << PrinterOf(row.kind) << "(out);\n\tQVT_End();\n}\n\n";
    }
    // After the end marker main waits for TXC0, so that the last character has left the UART
    // before the chip sleeps.
    c << "int main(void)\n{\n\tUBRR0 = 8;\n\tUCSR0B = (1 << TXEN0);\n";
    for (std::size_t i = 0; i < rows.size(); ++i) c << "\tQVT_Row" << i << "();\n";
    // Asleep with interrupts off, which ends the simulation.
    c << "\tQVT_PutS(\"QVT-END |\\n\");\n\twhile (!(UCSR0A & (1 << TXC0)))\n\t\t;\n"
         "\tcli();\n\tsleep_enable();\n\tsleep_cpu();\n\tfor (;;)\n\t\t;\n}\n";
    return c.str();
}

// The simulator's lines without its colour codes.
std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < output.size(); ++i) {
        // The inner loop stops on the closing 'm' and the outer ++i steps past it: "\x1b[32mR0 3"
        // leaves "R0 3".
        if (output[i] == '\x1b') {
            while (i < output.size() && output[i] != 'm') ++i;
            continue;
        }
        if (output[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(output[i]);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::string IncludeLines(std::uint32_t clock) {
    return "#define F_CPU " + std::to_string(clock) + "UL\n#include \"" +
           plat::ToUtf8(plat::ProgramPath(L"QVD/internals.c")) + "\"\n#include \"" +
           plat::ToUtf8(plat::ProgramPath(L"CAL/includes.c")) + "\"\n";
}

bool CompileOnly(const std::string& source, std::string& log, const std::string& mcu) {
    qvtest::TempDir dir;
    const std::string c = (dir / "only.c").string();
    qvtest::WriteAll(c, source);
    return qvtest::RunCommand(Compiler(mcu) + " -c -o " + Quoted((dir / "only.o").string()) + " " + Quoted(c), &log) ==
           0;
}

// ok and values are set only after all checks have passed; on an early return values stays empty
// and log tells which stage failed.
Outcome RunRows(const std::string& declarations, const std::vector<Row>& rows, const std::string& extraFlags) {
    Outcome out;
    qvtest::TempDir dir;
    const std::string c = (dir / "rows.c").string(), elf = (dir / "rows.elf").string();
    qvtest::WriteAll(c, Program(declarations, rows));
    if (qvtest::RunCommand(Compiler("atmega328p") + " " + extraFlags + " -o " + Quoted(elf) + " " + Quoted(c),
                           &out.log) != 0) {
        out.log = "avr-gcc failed:\n" + out.log;
        return out;
    }
    std::string output;
    // The frequency equals the default F_CPU of IncludeLines. A program that never sleeps is ended
    // by timeout, whose non-zero exit status lands in this branch.
    if (qvtest::RunCommand("timeout 120 simavr -m atmega328p -f 16000000 " + Quoted(elf), &output) != 0) {
        out.log = "simavr failed:\n" + output;
        return out;
    }
    std::vector<Value> values(rows.size());
    std::vector<bool> seen(rows.size(), false);
    bool ended = false;
    for (const std::string& line : Lines(output)) {
        // The last " |" is searched for, since a Text value may hold one itself. In "R0 3 |" end
        // is 4 and space is 2, so raw is the one character at 3.
        const std::size_t end = line.rfind(" |");
        if (end == std::string::npos) continue;
        if (line.compare(0, end, "QVT-END") == 0) {
            ended = true;
            continue;
        }
        if (line.empty() || line[0] != 'R') continue;
        const std::size_t space = line.find(' ');
        std::size_t row = 0;
        // Other simulator output may also start with 'R'; where no number follows, stoul throws
        // and the line is skipped.
        try {
            row = std::stoul(line.substr(1, space - 1));
        } catch (...) {
            continue;
        }
        // Also drops lines without a value: in "R0 |" the first space is the one of the end mark,
        // and with no space at all find gives npos.
        if (row >= rows.size() || space >= end) continue;
        values[row].raw = line.substr(space + 1, end - space - 1);
        seen[row] = true;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!seen[i]) {
            out.log = "row " + std::to_string(i) + " not printed:\n" + output;
            return out;
        }
    // Rows can all be printed and the program still hang or reset after the last one, so the end
    // marker is checked as well.
    if (!ended) {
        out.log = "the program did not reach its end:\n" + output;
        return out;
    }
    out.ok = true;
    out.values = std::move(values);
    return out;
}

// 64 bits hold the full range of both Signed and Unsigned rows. A quoted Text value makes stoll
// throw.
std::int64_t Value::Int() const {
    return std::stoll(raw);
}

// Reads hexadecimal, as Float rows are printed: 1.0 comes as "3f800000". The decimal "10" of an
// Unsigned row would give 16.
std::uint32_t Value::Bits() const {
    return static_cast<std::uint32_t>(std::stoul(raw, nullptr, 16));
}

float Value::Float() const {
    const std::uint32_t bits = Bits();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Undoes the escapes of QVT_Text. In "a\xe9" with its quotes, the backslash is at 2, the digits at
// 4 and 5, and i += 3 lands on the last digit. A value without both quotes is returned as it is.
std::string Value::Text() const {
    std::string text;
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return raw;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 2 >= raw.size()) {
            text.push_back(raw[i]);
        } else if (raw[i + 1] == 'x' && i + 3 < raw.size()) {
            text.push_back(static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            text.push_back(raw[i + 1]);
            ++i;
        }
    }
    return text;
}

std::map<std::string, DataSymbol> DataSymbols(const std::string& elf, std::string& log) {
    std::map<std::string, DataSymbol> symbols;
    std::string output;
    if (qvtest::RunCommand("avr-nm -S --defined-only " + Quoted(elf), &output) != 0) {
        log += "avr-nm failed:\n" + output;
        return symbols;
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, size, kind, name;
        // Symbols without a size have only three fields and are skipped here. "00800100 00000002 B
        // count" gives address 0x100 and size 2.
        if (!(fields >> address >> size >> kind >> name)) continue;
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        if (a < 0x800000 || a >= 0x810000) continue;  // data space only
        symbols[name] = {a - 0x800000, static_cast<std::uint32_t>(std::stoul(size, nullptr, 16))};
    }
    return symbols;
}

// avr may be null, and then only the firmware's buffers are freed. The chip is terminated before
// its memory goes, and the symbols before the array that holds them. The caller's avr pointer is
// left unchanged and must not be used again.
void FreeChip(avr_t* avr, elf_firmware_t& firmware) {
    if (avr) {
        avr_terminate(avr);
        std::free(avr);
    }
    std::free(firmware.flash);
    std::free(firmware.eeprom);
    std::free(firmware.fuse);
    std::free(firmware.lockbits);
    for (std::uint32_t i = 0; i < firmware.symbolcount; ++i) std::free(firmware.symbol[i]);
    std::free(firmware.symbol);
    // Cleared so that a second call with the same firmware frees nothing twice.
    firmware.flash = firmware.eeprom = firmware.fuse = firmware.lockbits = nullptr;
    firmware.symbol = nullptr;
    firmware.symbolcount = 0;
}

}  // namespace avrrun

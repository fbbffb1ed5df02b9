// The chip definition files that ship in the program folder: they load, agree with the
// chips' data sheets, and the C the chip services expand from them builds with avr-gcc
// and runs in simavr.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/TestSupport.h"
#include "model/BVPICDeviceCalcCode.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipFixture.h"

namespace {

using chiptest::FakeCalculation;
namespace fs = std::filesystem;

// The expected figures for one chip, written by hand so that they do not depend on the definition
// file under test.
struct ChipFacts {
    int pins;
    // The count runs up to the highest port letter and includes letters the chip has no pins for:
    // ATMEGA328P has 4 although its port A mask is 0.
    int ports;
    // Need not list every port. Those left out are still compared with the pin labels.
    std::map<int, WORD> masks;  // port number -> mask
    int adcInputs;
    int interrupts;
};

const std::map<std::wstring, ChipFacts>& Facts() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // The values follow the order of the struct's members.
    static const std::map<std::wstring, ChipFacts> facts = {
        {L"ATMEGA328P", {28, 4, {{0, 0x00}, {1, 0xFF}, {2, 0x7F}, {3, 0xFF}}, 6, 8}},
        {L"ATMEGA32", {40, 4, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}}, 8, 6}},
        {L"ATMEGA16", {40, 4, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}}, 8, 6}},
        {L"ATMEGA324P", {40, 4, {{0, 0xFF}, {3, 0xFF}}, 8, 10}},
        {L"ATMEGA2560", {100, 12, {{6, 0x3F}, {8, 0x00}, {11, 0xFF}}, 16, 17}},
        {L"ATTINY2313", {20, 4, {{0, 0x07}, {1, 0xFF}, {2, 0x00}, {3, 0x7F}}, 0, 5}},
        {L"ATTINY85", {8, 2, {{0, 0x00}, {1, 0x3F}}, 4, 4}},
    };
    return facts;
}

// The chips the program ships: the definition files of the source tree, each copied into the
// program's chip folder (where another test may add one of its own for a while).
std::vector<std::wstring> ShippedChipNames() {
    std::vector<std::wstring> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(qvtest::SourceDir() / "resources" / "QVD", ec)) {
        if (entry.path().extension() == ".qvd") names.push_back(plat::FromPath(entry.path().stem()));
    }
    // Directory order is unspecified; sorting makes runs and their messages repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShippedChipsTest, EveryChipLoadsAndMatchesItsDataSheet) {
    const std::vector<std::wstring> names = ShippedChipNames();
    std::set<std::wstring> expected;
    for (const auto& [name, facts] : Facts()) expected.insert(name);
    // Comparing the sets catches a definition without facts as well as facts without a definition.
    // A new chip needs its entry in Facts() too, because at() below throws for an unknown name.
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()), expected);

    for (const std::wstring& name : names) {
        SCOPED_TRACE(plat::ToUtf8(name));
        BVPICDevice chip;
        ASSERT_EQ(chip.Load(name), 0);
        EXPECT_EQ(chip.GetChipName(), name);
        EXPECT_EQ(chip.GetQuorvaneProduct(), L"AVR");
        EXPECT_TRUE(chip.HasProgrammerOverride());
        EXPECT_TRUE(fs::exists(plat::ToPath(plat::ProgramPath(chip.GetProgrammerOverride()))));
        const ChipFacts& facts = Facts().at(name);
        EXPECT_EQ(chip.GetPinCount(), facts.pins);
        EXPECT_EQ(chip.GetPortCount(), facts.ports);
        EXPECT_EQ(chip.GetADCCount(), facts.adcInputs);
        EXPECT_EQ(chip.GetInterruptCount(), facts.interrupts);
        for (const auto& [port, mask] : facts.masks) {
            PortRef ref;
            ref.SetPort(port, false);
            EXPECT_EQ(chip.GetPortMask(ref), mask) << port;
        }

        // Every label "P<port><bit>" is that port bit, and every port bit has one pin.
        std::map<int, WORD> bitsSeen;
        for (int pin = 1; pin <= chip.GetPinCount(); ++pin) {
            const std::wstring label = chip.GetPinLabel(pin);
            int bit = -1;
            const PortRef ref = chip.GetPinPortRef(pin, &bit);
            // "PB5" counts as a port pin: letter B, bit 5. Labels of another shape, such as those
            // of supply pins, must give the "no port" index 0xFFF.
            const bool portPin = label.size() >= 3 && label[0] == L'P' && plat::IsDigit(label[2]);
            if (!portPin) {
                EXPECT_EQ(ref.GetIndex(), 0xFFF) << plat::ToUtf8(label);
                continue;
            }
            EXPECT_EQ(ref.GetPortLetter(), label[1]) << plat::ToUtf8(label);
            EXPECT_EQ(bit, label[2] - L'0') << plat::ToUtf8(label);
            // A bit already collected means that two pins claim the same port bit.
            EXPECT_FALSE(bitsSeen[ref.GetIndex()] & (1 << bit)) << plat::ToUtf8(label);
            bitsSeen[ref.GetIndex()] |= static_cast<WORD>(1 << bit);
        }
        for (int port = 0; port < chip.GetPortCount(); ++port) {
            PortRef ref;
            ref.SetPort(port, false);
            // The opposite check: a mask bit without a pin leaves a gap here. A port no label
            // mentions reads as 0 from the map, so its mask must be 0 as well.
            EXPECT_EQ(bitsSeen[port], chip.GetPortMask(ref)) << port;
        }
        // Analogue inputs sit on port pins.
        for (int input = 0; input < chip.GetADCCount(); ++input) {
            const int pin = chip.GetADCPin(input);
            EXPECT_NE(chip.GetPinPortRef(pin).GetIndex(), 0xFFF) << input;
            // Input to pin and back to input must agree, which also rules out two inputs on one
            // pin.
            EXPECT_EQ(chip.GetADCChannelOfPin(pin), input);
        }
    }
}

// --- Building what the services write -------------------------------------------------------

std::wstring Indent(const std::wstring& text) {
    std::wstring out;
    bool lineStart = true;
    for (wchar_t c : text) {
        if (lineStart && c != L'\n') out += L'\t';
        out += c;
        lineStart = c == L'\n';
    }
    return out;
}

// The parts of a test program that differ between tests. Assemble adds the chip's own texts around
// them.
struct Program {
    std::wstring head;  // defines, directives, configuration, internals, declarations
    std::wstring body;  // inside main
    std::wstring handlers;
};

// The program text in the code generator's order: head, main routine, interrupt routines.
std::wstring Assemble(const BVPICDevice& chip, const Program& p) {
    std::wstring text = p.head;
    text += chip.GetMainStart();
    std::wstring piece;
    // The Write calls must replace what piece held, since the whole of it is added after each
    // call.
    chip.WriteInitialise(piece);
    text += piece;
    chip.WriteInterruptInit(piece);
    text += piece;
    // The body follows the chip's start-up and interrupt set-up, so its snippets can rely on both.
    text += p.body;
    text += chip.GetMainEnd();
    text += chip.GetIntStart() + Indent(p.handlers) + chip.GetIntEnd() + L"\n\n";
    return text;
}

std::wstring Head(const BVPICDevice& chip, DWORD clock, bool withConfig) {
    std::wstring text, piece;
    chip.WriteDefines(piece);
    text += piece;
    chip.WriteDirectives(piece, clock);
    text += piece;
    // Fetched in either case but added on request only; the simulated program goes without it.
    chip.WriteConfigCode(piece);
    if (withConfig) text += piece;
    // The include names the file by its path in the program folder, because the source is compiled
    // from a temporary folder.
    text += L"#include \"" + plat::ProgramPath(L"QVD/internals.c") + L"\"\n\n";
    return text;
}

int Shell(const std::string& command, std::string& output) {
    return qvtest::RunCommand(command, &output);
}

// avr-gcc expects part names in lower case, so ATMEGA328P becomes atmega328p.
std::string Mcu(const BVPICDevice& chip) {
    return plat::ToUtf8(plat::MakeLower(chip.GetChipName()));
}

// Every port read and write, every delay form and every interrupt option of the chip.
Program EverySnippet(BVPICDevice& chip) {
    Program p;
    std::array<std::int32_t, BVPICDevice::kMaxConfigWords> values;
    std::array<std::wstring, BVPICDevice::kMaxConfigWords> names;
    values.fill(-1);
    values[0] = 0xE2;  // the other words stay unset and are written erased
    chip.SetConfigWords(values, names);
    // Has to come after SetConfigWords, since the head contains the configuration code written
    // from those words.
    p.head = Head(chip, 8000000, true);
    // Being volatile, the variables keep their reads and writes under -Os. The handler functions
    // carry the prefix "QVM_", while the settings below name the macro without it.
    p.head +=
        L"volatile KT_UINT8 FCV_B;\nvolatile KT_UINT16 FCV_W;\nvolatile KT_BOOL FCV_BIT;\n"
        L"void QVM_Handler(void);\nvoid QVM_Handler(void)\n{\n\tFCV_B++;\n}\n\n";

    std::wstring& body = p.body;
    const FakeCalculation b = FakeCalculation::OfType(L"FCV_B", 0x408);
    const FakeCalculation bit = FakeCalculation::OfType(L"FCV_BIT", 0x401);
    for (int port = 0; port < chip.GetPortCount(); ++port) {
        PortRef whole;
        whole.SetPort(port, false);
        const DWORD mask = chip.GetPortMask(whole);
        // A port without pins has nothing to read or write, and __builtin_ctz is undefined for 0.
        if (mask == 0) continue;
        const int low = __builtin_ctz(mask);
        const PortRef single(PortRef::MakeRaw(static_cast<DWORD>(port), 1, static_cast<DWORD>(low)));
        // Three forms, for input and then for output: the whole port, its lowest existing bit
        // alone, and the port through its mask.
        GenerateInputCode(chip, body, false, false, 0, whole, nullptr, b, 1);
        GenerateInputCode(chip, body, true, false, 1, single, nullptr, bit, 1);
        GenerateInputCode(chip, body, false, true, mask, whole, nullptr, b, 1);
        GenerateOutputCode(chip, body, false, false, 0, whole, nullptr, b, 1);
        GenerateOutputCode(chip, body, true, false, 1, single, nullptr, bit, 1);
        GenerateOutputCode(chip, body, false, true, mask, whole, nullptr, b, 1);
    }
    // The constants cover different sizes: 10 fits a byte, 600 needs 16 bits and 100000 needs more
    // than 16. With two variables, three units and the watchdog on and off, that makes 5 * 3 * 2 =
    // 30 delays per chip.
    const FakeCalculation delays[] = {
        FakeCalculation::Constant(10),
        FakeCalculation::Constant(600),
        FakeCalculation::Constant(100000),
        FakeCalculation::OfType(L"FCV_B", 0x408),
        FakeCalculation::OfType(L"FCV_W", 0x410),
    };
    for (int unit : {BVPICDevice::kMicroseconds, BVPICDevice::kMilliseconds, BVPICDevice::kSeconds}) {
        for (bool watchdog : {false, true}) {
            for (const FakeCalculation& delay : delays) {
                std::wstring piece;
                GenerateDelayCode(chip, piece, unit, nullptr, delay, 1, watchdog);
                body += piece;
            }
        }
    }
    for (int i = 0; i < chip.GetInterruptCount(); ++i) {
        const InterruptDef def = chip.GetInterrupt(i);
        // New for each source, so the pins cleared at the end of one round are all selected again
        // in the next.
        InterruptSettings settings;
        settings.sourceName = def.section;
        settings.handlerMacro = L"Handler";
        // Each option group through every entry, the others at their first.
        for (int g = 0; g < std::max(def.OptCnt, 1); ++g) {
            const int entries = def.OptCnt ? def.options[static_cast<size_t>(g)].count : 1;
            for (int e = 0; e < entries; ++e) {
                // Going back to the first entries varies one group at a time. Groups of 3 and 4
                // entries give 3 + 4 = 7 icons instead of 12 combinations.
                settings.optionValues = {};
                settings.optionValues[static_cast<size_t>(g)] = e;
                body += Indent(chiptest::InterruptIconCode(chip, def, settings, true));
            }
        }
        // A pin-change source with no pin chosen.
        settings.risingPins.fill(0);
        settings.fallingPins.fill(0);
        body += Indent(chiptest::InterruptIconCode(chip, def, settings, true));
        // The last argument is false here: the code that switches the source off.
        body += Indent(chiptest::InterruptIconCode(chip, def, settings, false));
        p.handlers += chiptest::InterruptHandlerText(def, L"Handler");
    }
    // A second icon enabling the first source adds its handler again.
    if (chip.GetInterruptCount() > 0) p.handlers += chiptest::InterruptHandlerText(chip.GetInterrupt(0), L"Handler");
    return p;
}

TEST(ShippedChipsTest, ExpandedSnippetsBuildForEachChip) {
    qvtest::TempDir dir;
    for (const std::wstring& name : ShippedChipNames()) {
        SCOPED_TRACE(plat::ToUtf8(name));
        BVPICDevice chip;
        ASSERT_EQ(chip.Load(name), 0);
        const std::wstring source = Assemble(chip, EverySnippet(chip));
        const fs::path c = dir / (plat::ToUtf8(name) + ".c");
        qvtest::WriteAll(c, plat::ToUtf8(source));
        const fs::path elf = dir / (plat::ToUtf8(name) + ".elf");
        std::string output;
        // With -Wall and -Werror a mere warning in the generated C fails the build, and its text
        // appears in the message.
        const int rc = Shell("avr-gcc -mmcu=" + Mcu(chip) + " -Os -std=gnu99 -Wall -Werror -o '" + elf.string() +
                                 "' '" + c.string() + "'",
                             output);
        EXPECT_EQ(rc, 0) << output;
        // The configuration word landed in the fuse section.
        ASSERT_EQ(Shell("avr-objdump -s -j .fuse '" + elf.string() + "'", output), 0) << output;
        // avr-gcc places fuses at address 0x820000, and the dump prints the address before the
        // bytes. The first must be the 0xE2 that EverySnippet stored in word 0; the others are not
        // compared.
        EXPECT_NE(output.find("820000 e2"), std::string::npos) << output;
    }
}

// --- A program that takes its interrupts in simavr ---------------------------------------------

TEST(ShippedChipsTest, TimerAndPinChangeInterruptsRunInSimavr) {
    BVPICDevice chip;
    ASSERT_EQ(chip.Load(L"ATMEGA328P"), 0);
    const int timer = chip.FindInterrupt(L"TMR0");
    const int change = chip.FindInterrupt(L"PORTB");
    // A missing source gives -1, which must not be used as an index further down.
    ASSERT_GE(timer, 0);
    ASSERT_GE(change, 0);

    Program p;
    // The clock must match the -f value given to simavr, because the delays are worked out from
    // it.
    p.head = Head(chip, 16000000, false);
    // The counters are volatile because interrupts change them; without that the wait loop on
    // FCV_TICKS could spin on an old value. Ticks stop at 255 so that they cannot wrap to 0.
    // QV_Print waits for TXC0 at the end, so the last character is out before the program goes to
    // sleep.
    p.head +=
        L"volatile KT_UINT8 FCV_TICKS;\nvolatile KT_UINT8 FCV_CHANGES;\nKT_UINT8 FCV_LEVEL;\n"
        L"void QVM_OnTick(void)\n{\n\tif (FCV_TICKS < 255)\n\t\tFCV_TICKS++;\n}\n"
        L"void QVM_OnChange(void)\n{\n\tFCV_CHANGES++;\n}\n"
        L"static void QV_Print(const char* s)\n{\n\twhile (*s)\n\t{\n"
        L"\t\twhile (!(UCSR0A & (1 << UDRE0)))\n\t\t\t;\n\t\tUDR0 = *s++;\n\t}\n"
        L"\twhile (!(UCSR0A & (1 << TXC0)))\n\t\t;\n}\n"
        L"static void QV_PrintHex(KT_UINT8 v)\n{\n\tchar t[4] = {' ', \"0123456789ABCDEF\"[v >> 4], "
        L"\"0123456789ABCDEF\"[v & 15], 0};\n\tQV_Print(t);\n}\n\n";

    std::wstring& body = p.body;
    // Enables the transmitter only. At 16 MHz a divisor of 8 gives 16000000 / (16 * 9), about
    // 111111 baud.
    body += L"\tUBRR0 = 8;\n\tUCSR0B = (1 << TXEN0);\n";

    // Timer 0 overflow with prescaler 1:8.
    const InterruptDef tick = chip.GetInterrupt(timer);
    InterruptSettings tickSettings;
    // Entry 1 is the second choice. The next line makes sure that it is still "1:8", as the index
    // alone would silently follow a reordered file.
    tickSettings.optionValues[0] = 1;
    ASSERT_EQ(tick.options[0].labels[1], L"1:8");
    body += Indent(chiptest::InterruptIconCode(chip, tick, tickSettings, true));
    // An overflow comes every 8 * 256 = 2048 clocks, or 128 microseconds. If the interrupt never
    // fires, this loop does not end and the time limit on simavr stops the run.
    body += L"\twhile (FCV_TICKS < 3)\n\t\t;\n";

    // Pin change on PB0 only; the program drives PB0 and PB1 low, then toggles both.
    const PortRef pb0(PortRef::MakeRaw(1, 1, 0)), pb1(PortRef::MakeRaw(1, 1, 1));
    const FakeCalculation one = FakeCalculation::Constant(1), zero = FakeCalculation::Constant(0);
    // Done before the pin interrupt is enabled, so that this first write is not counted as a
    // change.
    GenerateOutputCode(chip, body, false, true, 0x03, PortRef(PortRef::MakeRaw(1, 8, 0)), nullptr, zero, 1);
    const InterruptDef pins = chip.GetInterrupt(change);
    InterruptSettings pinSettings;
    pinSettings.risingPins.fill(0);
    pinSettings.fallingPins.fill(0);
    // Index 1 is port B and 0x01 its bit 0. Both edges are chosen, so each level change of PB0
    // counts once.
    pinSettings.risingPins[1] = 0x01;
    pinSettings.fallingPins[1] = 0x01;
    body += Indent(chiptest::InterruptIconCode(chip, pins, pinSettings, true));
    // Four level changes on PB0 should give four interrupts. PB1 makes the same moves without
    // being chosen; if it triggered too, the count would exceed 4.
    for (const auto* level : {&one, &zero, &one, &zero}) {
        GenerateOutputCode(chip, body, true, false, 1, pb0, nullptr, *level, 1);
        GenerateOutputCode(chip, body, true, false, 1, pb1, nullptr, *level, 1);
        std::wstring pause;
        // At 16 MHz, 20 microseconds are 320 clocks, time for the handler to finish before the
        // next edge. Edges that come too close share one pending flag and would be counted once.
        GenerateDelayCode(chip, pause, BVPICDevice::kMicroseconds, nullptr, FakeCalculation::Constant(20), 1, false);
        body += pause;
    }
    // Both sources go off before the result is judged, so the counters no longer move.
    body += Indent(chiptest::InterruptIconCode(chip, tick, tickSettings, false));
    body += Indent(chiptest::InterruptIconCode(chip, pins, pinSettings, false));
    GenerateInputCode(chip, body, false, false, 0, PortRef(PortRef::MakeRaw(1, 8, 0)), nullptr,
                      FakeCalculation::OfType(L"FCV_LEVEL", 0x408), 1);
    // The last level written was 0, so the whole of port B must read 0. On failure the count and
    // the level are printed in hex.
    body +=
        L"\tif (FCV_CHANGES == 4 && FCV_LEVEL == 0)\n\t\tQV_Print(\"QV-IRQ-OK\\n\");\n"
        L"\telse\n\t{\n\t\tQV_Print(\"QV-IRQ-BAD\");\n\t\tQV_PrintHex(FCV_CHANGES);\n"
        L"\t\tQV_PrintHex(FCV_LEVEL);\n\t\tQV_Print(\"\\n\");\n\t}\n";
    p.handlers = chiptest::InterruptHandlerText(tick, L"OnTick") + chiptest::InterruptHandlerText(pins, L"OnChange");

    qvtest::TempDir dir;
    const fs::path c = dir / "irq.c", elf = dir / "irq.elf";
    qvtest::WriteAll(c, plat::ToUtf8(Assemble(chip, p)));
    std::string output;
    ASSERT_EQ(
        Shell("avr-gcc -mmcu=atmega328p -Os -std=gnu99 -Wall -Werror -o '" + elf.string() + "' '" + c.string() + "'",
              output),
        0)
        << output;
    // The program ends asleep with interrupts off, which ends the simulation.
    const int rc = Shell("timeout 60 simavr -m atmega328p -f 16000000 '" + elf.string() + "'", output);
    EXPECT_EQ(rc, 0) << output;
    // Needed besides the exit code, since a program that prints the bad verdict ends normally too.
    EXPECT_NE(output.find("QV-IRQ-OK"), std::string::npos) << output;
}

}  // namespace

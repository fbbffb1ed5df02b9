/*
 * Builds a set of example projects in memory and saves them as project files. A table pairs each
 * file name and title with a builder; WriteExample sets up a new document, runs the builder on it
 * and saves the result. A builder declares globals, places controls where it needs them and adds
 * commands to flowlines, so its calls on one flowline follow the order of the program's steps.
 * Expressions are handed over as text for the project and are not worked out here.
 * RegisterExampleControls registers the controls that some builders place.
 */
#include "tools/ExampleProjects.h"

#include <array>
#include <stdexcept>

#include "components/host/BVComponent.h"
#include "components/host/CPanelHost.h"
#include "components/host/ImageControlRegistration.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVSwitchCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "tools/ProjectBuilder.h"

namespace qvexamples {

namespace {

// --- The examples -------------------------------------------------------------------------------

void BuildBlink(CBrevantoDoc& doc) {
    Global(doc, L"flashes", VAR_BYTE, L"How often the LED has been on");
    BVFlowline* main = &Main(doc, L"Flashes the LED on PB5 (pin 13 of an Arduino Uno) twice a second.");
    Comment(main, L"The LED is on PB5: on for 250 ms, off for 250 ms, for ever.");
    // Set once, before the endless loop; 1 << 5 is the same bit as the mask 0x20 of the outputs
    // below.
    CCode(main, L"/* The LED pin is an output from the start. */\nDDRB = DDRB | (1 << 5);", L"LED pin as output");
    BVLoopCmd* forever = WhileLoop(main, L"1");
    BVFlowline* body = forever->GetBody();
    // With this mask the value 1 or 0 is meant for bit 5 alone, not for the whole port.
    Output(body, kPortB, L"1", 0x20)->SetDescription(L"LED on");
    Delay(body, L"250", BVDelayCmd::kMilliseconds);
    Output(body, kPortB, L"0", 0x20)->SetDescription(L"LED off");
    Delay(body, L"250", BVDelayCmd::kMilliseconds);
    Calc(body, {L"flashes = flashes + 1"}, L"Count the flash");
}

// n steps at the end of each turn, so all tests in a turn see the same number. After the loop
// evens is 4, oddsum is 1 + 3 + 5 + 7 = 16, middle is 3 (for 3, 4 and 5), a is 10 + 30 = 40, b is
// 6 * 2 = 12 and others is 5 (for 0, 2, 4, 5 and 7).
void BuildDecisions(CBrevantoDoc& doc) {
    for (const wchar_t* name : {L"n", L"evens", L"b", L"others", L"middle"}) Global(doc, name, VAR_BYTE);
    Global(doc, L"oddsum", VAR_INT);
    Global(doc, L"a", VAR_INT);
    BVFlowline* main = &Main(doc, L"Sorts the numbers 0 to 7 with decisions and a switch; PORTB shows each number.");
    BVFlowline* body = CountLoop(main, 8)->GetBody();
    BVDecisionCmd* even = Decision(body, L"n MOD 2 = 0");
    Calc(even->GetTrueBranch(), {L"evens = evens + 1"});
    Calc(even->GetFalseBranch(), {L"oddsum = oddsum + n"});
    BVDecisionCmd* middle = Decision(body, L"(n > 2) AND (n < 6)");
    Calc(middle->GetTrueBranch(), {L"middle = middle + 1"});
    // Branches 1 to 3 follow the order of this list, so branch 3 belongs to the value 6; branch 0
    // takes the values not listed.
    BVSwitchCmd* cases = Switch(body, L"n", {L"1", L"3", L"6"});
    Calc(cases->GetBranch(1), {L"a = a + 10"});
    Calc(cases->GetBranch(2), {L"a = a + 30"});
    Calc(cases->GetBranch(3), {L"b = n * 2"});
    Calc(cases->GetBranch(0), {L"others = others + 1"});
    Output(body, kPortB, L"n");
    Calc(body, {L"n = n + 1"});
}

// Main and the macro Tick share ticks. The third run of Tick turns its own interrupt off, so ticks
// rests at 3 when main leaves its wait, and result is 3 * 100 + 7 = 307.
void BuildInterrupt(CBrevantoDoc& doc) {
    Global(doc, L"ticks", VAR_BYTE, L"Timer 0 overflows so far");
    Global(doc, L"result", VAR_INT);
    BVFlowline* main = &Main(doc, L"Counts three overflows of timer 0 in its interrupt, then goes on.");
    BVFlowline& tick =
        NewMacro(doc, L"Tick", L"Timer 0 overflow: counts, shows the count on PORTC, stops after three.");
    TimerInterrupt(main, true, L"Tick");
    // The loop gets no body: it tests ticks again and again until the interrupt has raised it to
    // 3.
    WhileLoop(main, L"ticks < 3")->SetDescription(L"Wait for three overflows");
    Calc(main, {L"result = ticks * 100 + 7"});

    Calc(&tick, {L"ticks = ticks + 1"});
    Output(&tick, kPortC, L"ticks");
    BVDecisionCmd* enough = Decision(&tick, L"ticks >= 3");
    TimerInterrupt(enough->GetTrueBranch(), false, L"Tick");
}

// After the outer turns total is 0, 2, 11, 35 and 85, and product is 2, 4, 9, 23 and 64. The
// average is then 85 * 0.5 + 0.25 = 42.75, which needs the float.
void BuildLoops(CBrevantoDoc& doc) {
    Global(doc, L"i", VAR_BYTE);
    Global(doc, L"j", VAR_BYTE);
    Global(doc, L"total", VAR_LONG);
    Global(doc, L"product", VAR_INT);
    Global(doc, L"average", VAR_FLOAT);
    BVFlowline* main = &Main(doc, L"Nested loops: sums i * j for j below i, i from 1 to 5; PORTD shows the sum.");
    Calc(main, {L"total = 0", L"product = 1"});
    BVFlowline* outer = CountLoop(main, 5)->GetBody();
    // j must go back to 0 here: otherwise the inner loop would go on from the last turn's j and
    // add just one product.
    Calc(outer, {L"i = i + 1", L"j = 0"});
    BVFlowline* inner = WhileLoop(outer, L"j < i")->GetBody();
    Calc(inner, {L"total = total + i * j", L"j = j + 1"});
    Calc(outer, {L"product = product * 3 - i"});
    Output(outer, kPortD, L"total");
    Calc(main, {L"average = total * 0.5 + 0.25"});
}

// Scale(3, 4) gives r1 = 13 and Scale(13, 2) gives r2 = 27. Accumulate(13) adds 26 + 27 + 28 = 81
// to sum and Accumulate(2) adds 4 + 5 + 6 = 15, so sum is 96, still within a byte, and total is 13
// + 27 + 96 = 136.
void BuildMacros(CBrevantoDoc& doc) {
    for (const wchar_t* name : {L"r1", L"r2", L"total"}) Global(doc, name, VAR_INT);
    Global(doc, L"sum", VAR_BYTE);
    BVFlowline* main = &Main(doc, L"Calls macros with parameters, locals and a return value.");

    BVFlowline& scale = NewMacro(doc, L"Scale", L"value times factor, plus one");
    AddParam(scale, L"value", VAR_BYTE);
    AddParam(scale, L"factor", VAR_BYTE);
    AddLocal(scale, L"product", VAR_INT);
    scale.GetReturnValue()->SetType(VAR_INT);
    // A leading dot marks the macro's own parameters, locals and return value; a name without it,
    // such as sum below, is a global.
    Calc(&scale, {L".product = .value * .factor"});
    Calc(&scale, {L".Return = .product + 1"});

    BVFlowline& accumulate = NewMacro(doc, L"Accumulate", L"adds amount * 2 and the two numbers after it to sum");
    AddParam(accumulate, L"amount", VAR_BYTE);
    AddLocal(accumulate, L"k", VAR_BYTE);
    Calc(&accumulate, {L".k = .amount * 2"});
    Calc(CountLoop(&accumulate, 3)->GetBody(), {L"sum = sum + .k", L".k = .k + 1"});
    Output(&accumulate, kPortB, L"sum");

    Call(main, L"Scale", {L"3", L"4"}, L"r1");
    Call(main, L"Scale", {L"r1", L"2"}, L"r2");
    Call(main, L"Accumulate", {L"r1"});
    Call(main, L"Accumulate", {L"2"});
    Calc(main, {L"total = r1 + r2 + sum"});
}

// The text becomes "Hello, World", 12 characters, which fits the 20 declared. So length and PORTB
// are 12, tail is "World" and number is "1200".
void BuildStrings(CBrevantoDoc& doc) {
    for (const wchar_t* name :
         {L"greeting[20]", L"text[20]", L"upper[20]", L"tail[20]", L"part[20]", L"first[20]", L"number[10]"})
        Global(doc, name, VAR_STRING);
    Global(doc, L"length", VAR_BYTE);
    Global(doc, L"same", VAR_INT);
    Global(doc, L"order", VAR_INT);
    BVFlowline* main = &Main(doc, L"String functions: joins, cuts, compares and converts texts; PORTB shows a length.");
    Calc(main, {L"greeting = \"Hello\"", L"text = greeting + \", World\""});
    Calc(main, {L"upper = ToUpper$(text)", L"tail = Right$(text, 5)", L"part = Mid$(text, 2, 3)"});
    Calc(main, {L"length = Length$(text)"});
    // A string argument is a variable: a function's text result is stored first.
    Calc(main, {L"first = Left$(upper, 5)"});
    // The two texts, "Hello" and "HELLO", differ only in case, and the two calls only in their
    // last argument, so the pair shows what that argument changes.
    Calc(main, {L"same = Compare$(greeting, first, 1)", L"order = Compare$(greeting, first, 0)"});
    Calc(main, {L"number = ToString$(length * 100)"});
    Output(main, kPortB, L"length");
}

// --- The examples with component controls --------------------------------------------------------

void BuildLcdCounter(CBrevantoDoc& doc) {
    Global(doc, L"count", VAR_BYTE, L"The number on the display");
    BVFlowline* main = &Main(doc, L"Counts from 0 to 12 on a 16 x 2 character LCD, one count every 100 ms.");
    Comment(main, L"The LCD's data lines D4 to D7 are on PB0 to PB3, RS on PB4 and E on PB5.");
    // No wires are passed here, unlike for the LED bar and the seven-segment display, so the pins
    // named in the comment above are not set by this builder.
    BVComponent* lcd = PlaceControl(doc, kLcdClass, POINT{16, 16});
    ComponentCall(main, lcd, L"START")->SetDescription(L"Set the display up and clear it");
    // Arguments are expressions, so a literal text carries its own quotes inside the string.
    ComponentCall(main, lcd, L"PRINT_STR", {L"\"Count:\""})->SetDescription(L"The label on line 0");
    BVLoopCmd* counting = WhileLoop(main, L"count < 13");
    counting->SetDescription(L"0 to 12");
    BVFlowline* body = counting->GetBody();
    // The label fills columns 0 to 5 and column 6 stays blank. The count only grows, from one
    // digit to two, so each number covers the last one without clearing.
    ComponentCall(body, lcd, L"CURSOR", {L"7", L"0"})->SetDescription(L"After the label");
    ComponentCall(body, lcd, L"PRINT_NUM", {L"count"})->SetDescription(L"The count over the last one");
    Delay(body, L"100", BVDelayCmd::kMilliseconds);
    Calc(body, {L"count = count + 1"});
    ComponentCall(main, lcd, L"CURSOR", {L"0", L"1"})->SetDescription(L"Line 1");
    ComponentCall(main, lcd, L"PRINT_STR", {L"\"Done\""});
}

void BuildLevelMeter(CBrevantoDoc& doc) {
    Global(doc, L"level", VAR_BYTE, L"The reading of the knob, 0 to 255");
    Global(doc, L"lit", VAR_BYTE, L"How many LEDs the reading lights, 0 to 8");
    Global(doc, L"i", VAR_BYTE, L"The LED set next");
    BVFlowline* main =
        &Main(doc, L"A bar graph: the knob's voltage on AN0 lights as many of the eight LEDs as it reaches.");
    Comment(main, L"The knob is on AN0 (PC0), the LEDs on PD0 to PD7. Turn the knob while the program runs.");
    BVComponent* knob = PlaceControl(doc, kAdcClass, POINT{16, 16});
    std::vector<PinWire> leds;
    // Pin i of the bar goes to bit i of port D, so the LED number used in the calls below is also
    // the bit number.
    for (LONG i = 0; i < 8; ++i) leds.push_back({i, kPortD, static_cast<int>(i)});
    BVComponent* bar = PlaceControl(doc, kLedArrayClass, POINT{120, 16}, leds);
    BVLoopCmd* forever = WhileLoop(main, L"1");
    forever->SetDescription(L"Read and show, for ever");
    BVFlowline* body = forever->GetBody();
    ComponentCall(body, knob, L"ReadAsByte", {}, L"level")->SetDescription(L"Convert the input: its top eight bits");
    // Adding 16, half of 32, rounds to the nearest step: 15 gives 0, 16 gives 1, 128 gives 144 /
    // 32 = 4, and 240 to 255 give 8. i is reset here because the inner loop leaves it at 8.
    Calc(body, {L"lit = (level + 16) / 32", L"i = 0"}, L"A LED for each 32 of the reading, rounded");
    BVLoopCmd* each = WhileLoop(body, L"i < 8");
    each->SetDescription(L"Each LED in turn");
    BVFlowline* led = each->GetBody();
    // Every LED is set on or off in each pass, so the bar also shrinks when the reading falls.
    BVDecisionCmd* below = Decision(led, L"i < lit");
    ComponentCall(below->GetTrueBranch(), bar, L"LED_ON", {L"i"})->SetDescription(L"In the bar: on");
    ComponentCall(below->GetFalseBranch(), bar, L"LED_OFF", {L"i"})->SetDescription(L"Above it: off");
    Calc(led, {L"i = i + 1"});
}

void BuildRS232Echo(CBrevantoDoc& doc) {
    Global(doc, L"ch", VAR_INT, L"The character received, 255 when none came");
    Global(doc, L"echoed", VAR_BYTE, L"How many characters went back");
    BVFlowline* main = &Main(doc, L"Sends each character the UART receives straight back (9600 baud, 8 data bits).");
    Comment(main,
            L"The chip's own UART: RXD on PD0, TXD on PD1. In the simulation, queue characters on the "
            L"console to receive them.");
    BVComponent* uart = PlaceControl(doc, kRS232Class, POINT{16, 16});
    ComponentCall(main, uart, L"SendRS232String", {L"\"Echo ready\""})->SetDescription(L"A greeting");
    ComponentCall(main, uart, L"SendRS232Char", {L"13"})->SetDescription(L"Carriage return");
    ComponentCall(main, uart, L"SendRS232Char", {L"10"})->SetDescription(L"Line feed");
    BVLoopCmd* forever = WhileLoop(main, L"1");
    forever->SetDescription(L"Echo for ever");
    BVFlowline* body = forever->GetBody();
    // 255 has two parts to play: as the argument it means no time limit, and as the result it
    // means that nothing came, which the decision below tests.
    ComponentCall(body, uart, L"ReceiveRS232Char", {L"255"}, L"ch")
        ->SetDescription(L"Wait for a character (time-out 255: for ever)");
    BVDecisionCmd* got = Decision(body, L"ch <> 255");
    got->SetDescription(L"255: nothing came");
    ComponentCall(got->GetTrueBranch(), uart, L"SendRS232Char", {L"ch"})->SetDescription(L"Send it back");
    Calc(got->GetTrueBranch(), {L"echoed = echoed + 1"});
}

void BuildSevenSegmentClock(CBrevantoDoc& doc) {
    Global(doc, L"minutes", VAR_BYTE, L"Minutes, 0 to 99");
    Global(doc, L"seconds", VAR_BYTE, L"Seconds, 0 to 59");
    BVFlowline* main = &Main(doc, L"A minutes and seconds clock on a quad seven-segment display.");
    Comment(main,
            L"Anodes 0 to 3 on PC0 to PC3, segments A to G and the point on PD0 to PD7. Digit 3 is the "
            L"leftmost, digit 0 the rightmost.");
    std::vector<PinWire> wires;
    // The first four pins run backwards, pin 0 to PC3 and pin 3 to PC0; the next eight, 4 to 11,
    // run forwards over PD0 to PD7.
    for (LONG i = 0; i < 4; ++i) wires.push_back({i, kPortC, 3 - static_cast<int>(i)});
    for (LONG j = 0; j < 8; ++j) wires.push_back({4 + j, kPortD, static_cast<int>(j)});
    BVComponent* display = PlaceControl(doc, kQuadSegmentClass, POINT{16, 16}, wires);

    // One digit is lit at a time: shown in turn for 5 ms each they look lit together.
    BVFlowline& show = NewMacro(doc, L"ShowTime", L"Shows mm.ss once: each digit in turn for 5 ms, 20 ms in all.");
    // Division gives the tens and MOD the units: 7 minutes and 42 seconds show as 07.42. The delay
    // after each digit, the last one included, gives all four the same time lit.
    ComponentCall(&show, display, L"SHOW_DIGIT", {L"3", L"minutes / 10", L"0"})->SetDescription(L"Tens of minutes");
    Delay(&show, L"5", BVDelayCmd::kMilliseconds);
    ComponentCall(&show, display, L"SHOW_DIGIT", {L"2", L"minutes MOD 10", L"1"})
        ->SetDescription(L"Minutes, the point between minutes and seconds");
    Delay(&show, L"5", BVDelayCmd::kMilliseconds);
    ComponentCall(&show, display, L"SHOW_DIGIT", {L"1", L"seconds / 10", L"0"})->SetDescription(L"Tens of seconds");
    Delay(&show, L"5", BVDelayCmd::kMilliseconds);
    ComponentCall(&show, display, L"SHOW_DIGIT", {L"0", L"seconds MOD 10", L"0"})->SetDescription(L"Seconds");
    Delay(&show, L"5", BVDelayCmd::kMilliseconds);

    BVLoopCmd* forever = WhileLoop(main, L"1");
    forever->SetDescription(L"A second a turn, for ever");
    BVFlowline* body = forever->GetBody();
    // The second is made of display turns, 50 * 4 * 5 ms = 1000 ms, because the digits have to be
    // shown again and again for the whole of it.
    BVLoopCmd* second = CountLoop(body, 50);
    second->SetDescription(L"50 times 20 ms: a second");
    Call(second->GetBody(), L"ShowTime", {});
    Calc(body, {L"seconds = seconds + 1"});
    // Both tests come after the count and before the next display, so neither 60 seconds nor 100
    // minutes is ever shown: 99.59 goes straight to 00.00.
    BVDecisionCmd* minute = Decision(body, L"seconds = 60");
    minute->SetDescription(L"A minute is full");
    Calc(minute->GetTrueBranch(), {L"seconds = 0", L"minutes = minutes + 1"});
    BVDecisionCmd* wrap = Decision(body, L"minutes = 100");
    wrap->SetDescription(L"Past 99 minutes");
    Calc(wrap->GetTrueBranch(), {L"minutes = 0"});
}

}  // namespace

// Stops at the first control that fails and names it in `error`; those registered before it stay
// registered. Any result other than S_OK counts as a failure.
bool RegisterExampleControls(std::wstring& error) {
    // The language the controls take their texts in, as the program writes it at its start.
    plat::RegKey info;
    std::wstring language;
    // The default is written only if no language can be read, so a user's choice stays. If the key
    // cannot be opened or created, registration goes on without it.
    if (info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorVaneV5_AVR\\Info") == ERROR_SUCCESS &&
        info.QueryStringValue(L"CurrentLanguage", language) != ERROR_SUCCESS)
        info.SetStringValue(L"CurrentLanguage", L"engb");
    RegisterImageControl(plat::ProgramFolder() + L"/");
    for (const wchar_t* file : {kLcdControl, kQuadSegmentControl, kRS232Control, kAdcControl, kLedArrayControl}) {
        if (plat::RegisterServer(plat::ProgramPath(file)) != S_OK) {
            error = L"the control " + std::wstring(file) + L" does not register";
            return false;
        }
    }
    return true;
}

// Built on the first call and kept until the program ends, so the pointers FindExample returns
// stay valid. The first eight characters of a file name become the program id in WriteExample, so
// a new entry should differ from the others within them.
const std::vector<Example>& Examples() {
    static const std::vector<Example> examples = {
        {L"Blink.qvf", L"Blink", &BuildBlink},
        {L"Decisions.qvf", L"Decisions and a switch", &BuildDecisions},
        {L"Interrupt.qvf", L"Timer interrupt", &BuildInterrupt},
        {L"LCDCounter.qvf", L"LCD counter", &BuildLcdCounter},
        {L"LevelMeter.qvf", L"ADC to LED bar", &BuildLevelMeter},
        {L"Loops.qvf", L"Nested loops", &BuildLoops},
        {L"Macros.qvf", L"Macros with parameters", &BuildMacros},
        {L"RS232Echo.qvf", L"RS232 echo", &BuildRS232Echo},
        {L"SevenSegmentClock.qvf", L"Quad seven-segment clock", &BuildSevenSegmentClock},
        {L"Strings.qvf", L"String functions", &BuildStrings},
    };
    return examples;
}

// The name must match exactly, extension and case included; null means there is no such example.
const Example* FindExample(const std::wstring& file) {
    for (const Example& e : Examples())
        if (e.file == file) return &e;
    return nullptr;
}

// Answers the project options without asking anyone: it sets the chip, leaves the other data as it
// came and returns true to accept.
bool ExampleFrame::RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) {
    data.chipName = kChip;
    return true;
}

// The program's own texts, as a user's program has them (the new panel's caption among
// them), where none are installed yet.
void UseProgramTexts() {
    // Texts already installed are kept, so writing several examples loads the library once. If it
    // does not load, nothing is installed and the next call tries again.
    if (HasNumberedTextLoader()) return;
    std::shared_ptr<const LanguageLibrary> library =
        LanguageLibrary::Load(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
    if (!library) return;
    SetResourceLibrary(library);
    SetNumberedTextLoader(&LanguageText);
}

bool WriteExample(const Example& example, const std::wstring& path, std::wstring& error) {
    UseProgramTexts();
    // The frame and the panel are declared before the document, which is given pointers into them,
    // so they are destroyed after it.
    ExampleFrame frame;
    CPanelHost panel;
    CBrevantoDoc document;
    document.SetRoles(frame.Roles());
    document.SetPanelHost(&panel);
    if (!document.OnNewDocument()) {
        error = L"no new project for the chip " + std::wstring(kChip);
        return false;
    }
    document.SetClock(kClockHz);
    document.SetProjectTitle(example.title);
    // A builder reports failure by throwing std::runtime_error, whose text becomes the error;
    // nothing has been saved at that point. Exceptions of other types pass on to the caller.
    try {
        example.build(document);
    } catch (const std::runtime_error& e) {
        error = plat::FromUtf8(e.what());
        return false;
    }
    // A fixed program id keeps the file the same from one run of the tool to the next.
    std::array<BYTE, 8> id{};
    // Takes the low byte of each of the first eight characters, so Blink.qvf gives the codes of
    // "Blink.qv"; a shorter name would leave the rest zero.
    for (size_t i = 0; i < example.file.size() && i < id.size(); ++i) id[i] = static_cast<BYTE>(example.file[i]);
    document.SetProgramId(id);
    if (!document.OnSaveDocument(path)) {
        error = document.GetFileIO().GetLastError();
        return false;
    }
    return true;
}

}  // namespace qvexamples

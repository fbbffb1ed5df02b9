#include "tools/ExampleProjects.h"

#include <array>

#include "components/host/CPanelHost.h"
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
#include "platform/sys/Sys.h"
#include "support/LanguageText.h"
#include "tools/ProjectBuilder.h"

namespace qvexamples {

namespace {

// --- The examples -------------------------------------------------------------------------------

void BuildBlink(CBrevantoDoc& doc) {
    Global(doc, L"flashes", VAR_BYTE, L"How often the LED has been on");
    BVFlowline* main = &Main(doc, L"Flashes the LED on PB5 (pin 13 of an Arduino Uno) twice a second.");
    Comment(main, L"The LED is on PB5: on for 250 ms, off for 250 ms, for ever.");
    CCode(main, L"/* The LED pin is an output from the start. */\nDDRB = DDRB | (1 << 5);", L"LED pin as output");
    BVLoopCmd* forever = WhileLoop(main, L"1");
    BVFlowline* body = forever->GetBody();
    Output(body, kPortB, L"1", 0x20)->SetDescription(L"LED on");
    Delay(body, L"250", BVDelayCmd::kMilliseconds);
    Output(body, kPortB, L"0", 0x20)->SetDescription(L"LED off");
    Delay(body, L"250", BVDelayCmd::kMilliseconds);
    Calc(body, {L"flashes = flashes + 1"}, L"Count the flash");
}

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
    BVSwitchCmd* cases = Switch(body, L"n", {L"1", L"3", L"6"});
    Calc(cases->GetBranch(1), {L"a = a + 10"});
    Calc(cases->GetBranch(2), {L"a = a + 30"});
    Calc(cases->GetBranch(3), {L"b = n * 2"});
    Calc(cases->GetBranch(0), {L"others = others + 1"});
    Output(body, kPortB, L"n");
    Calc(body, {L"n = n + 1"});
}

void BuildInterrupt(CBrevantoDoc& doc) {
    Global(doc, L"ticks", VAR_BYTE, L"Timer 0 overflows so far");
    Global(doc, L"result", VAR_INT);
    BVFlowline* main = &Main(doc, L"Counts three overflows of timer 0 in its interrupt, then goes on.");
    BVFlowline& tick =
        NewMacro(doc, L"Tick", L"Timer 0 overflow: counts, shows the count on PORTC, stops after three.");
    TimerInterrupt(main, true, L"Tick");
    WhileLoop(main, L"ticks < 3")->SetDescription(L"Wait for three overflows");
    Calc(main, {L"result = ticks * 100 + 7"});

    Calc(&tick, {L"ticks = ticks + 1"});
    Output(&tick, kPortC, L"ticks");
    BVDecisionCmd* enough = Decision(&tick, L"ticks >= 3");
    TimerInterrupt(enough->GetTrueBranch(), false, L"Tick");
}

void BuildLoops(CBrevantoDoc& doc) {
    Global(doc, L"i", VAR_BYTE);
    Global(doc, L"j", VAR_BYTE);
    Global(doc, L"total", VAR_LONG);
    Global(doc, L"product", VAR_INT);
    Global(doc, L"average", VAR_FLOAT);
    BVFlowline* main = &Main(doc, L"Nested loops: sums i * j for j below i, i from 1 to 5; PORTD shows the sum.");
    Calc(main, {L"total = 0", L"product = 1"});
    BVFlowline* outer = CountLoop(main, 5)->GetBody();
    Calc(outer, {L"i = i + 1", L"j = 0"});
    BVFlowline* inner = WhileLoop(outer, L"j < i")->GetBody();
    Calc(inner, {L"total = total + i * j", L"j = j + 1"});
    Calc(outer, {L"product = product * 3 - i"});
    Output(outer, kPortD, L"total");
    Calc(main, {L"average = total * 0.5 + 0.25"});
}

void BuildMacros(CBrevantoDoc& doc) {
    for (const wchar_t* name : {L"r1", L"r2", L"total"}) Global(doc, name, VAR_INT);
    Global(doc, L"sum", VAR_BYTE);
    BVFlowline* main = &Main(doc, L"Calls macros with parameters, locals and a return value.");

    BVFlowline& scale = NewMacro(doc, L"Scale", L"value times factor, plus one");
    AddParam(scale, L"value", VAR_BYTE);
    AddParam(scale, L"factor", VAR_BYTE);
    AddLocal(scale, L"product", VAR_INT);
    scale.GetReturnValue()->SetType(VAR_INT);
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
    Calc(main, {L"same = Compare$(greeting, first, 1)", L"order = Compare$(greeting, first, 0)"});
    Calc(main, {L"number = ToString$(length * 100)"});
    Output(main, kPortB, L"length");
}

}  // namespace

const std::vector<Example>& Examples() {
    static const std::vector<Example> examples = {
        {L"Blink.qvf", L"Blink", &BuildBlink},
        {L"Decisions.qvf", L"Decisions and a switch", &BuildDecisions},
        {L"Interrupt.qvf", L"Timer interrupt", &BuildInterrupt},
        {L"Loops.qvf", L"Nested loops", &BuildLoops},
        {L"Macros.qvf", L"Macros with parameters", &BuildMacros},
        {L"Strings.qvf", L"String functions", &BuildStrings},
    };
    return examples;
}

const Example* FindExample(const std::wstring& file) {
    for (const Example& e : Examples())
        if (e.file == file) return &e;
    return nullptr;
}

bool ExampleFrame::RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) {
    data.chipName = kChip;
    return true;
}

// The program's own texts, as a user's program has them (the new panel's caption among
// them), where none are installed yet.
void UseProgramTexts() {
    if (HasNumberedTextLoader()) return;
    std::shared_ptr<const LanguageLibrary> library =
        LanguageLibrary::Load(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
    if (!library) return;
    SetResourceLibrary(library);
    SetNumberedTextLoader(&LanguageText);
}

bool WriteExample(const Example& example, const std::wstring& path, std::wstring& error) {
    UseProgramTexts();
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
    example.build(document);
    // A fixed program id keeps the file the same from one run of the tool to the next.
    std::array<BYTE, 8> id{};
    for (size_t i = 0; i < example.file.size() && i < id.size(); ++i) id[i] = static_cast<BYTE>(example.file[i]);
    document.SetProgramId(id);
    if (!document.OnSaveDocument(path)) {
        error = document.GetFileIO().GetLastError();
        return false;
    }
    return true;
}

}  // namespace qvexamples

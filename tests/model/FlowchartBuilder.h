/*
 * Each icon factory makes one icon with new, fills it in and hands it back unattached; Add then
 * links it into a macro or a branch. The factories for icons that own branches take the macro just
 * to pass its name on. ProgramText reads a finished TestDoc and joins the text of its globals,
 * loop counters, prototypes, functions and interrupt handlers in that order, so the icons have to
 * be in place before it runs.
 */
#pragma once
// Builds small flowcharts of every icon kind for the model and generated-C tests: icons
// appended to a macro or a branch, and the whole program's C (globals, loop counters,
// prototypes, functions, interrupt handlers) as the code generator lays it out.
#include <string>
#include <vector>

#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVConPtCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVSwitchCmd.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/IconFixture.h"
#include "model/VarManager.h"
#include "platform/sys/Sys.h"
#include "targets/BVPICDevice.h"

namespace flowtest {

// Appends the icon before the flowline's last icon (its end icon); returns it.
template <class T>
T* Add(BVFlowline* flowline, T* icon) {
    BVCommand* end = flowline->GetLastCommand();
    // The new icon goes in after the one that precedes the end: with start, A, end it follows A. A
    // flowline without icons has no end to look behind, so the position passed is null.
    flowline->InsertCommand(icon, end ? dynamic_cast<BVCommand*>(end->link.prev->owner) : nullptr);
    return icon;
}

inline BVCalculationCmd* Calc(std::initializer_list<const wchar_t*> lines) {
    auto* icon = new BVCalculationCmd();
    for (const wchar_t* l : lines) icon->AddCalculation(l);
    return icon;
}

inline BVLoopCmd* CountLoop(BVFlowline* macro, int count) {
    auto* loop = new BVLoopCmd(macro->GetName());
    loop->SetLoopKind(BVLoopCmd::kCount);
    loop->SetCount(count);
    return loop;
}

inline BVLoopCmd* CondLoop(BVFlowline* macro, int kind, bool atStart, const wchar_t* condition) {
    auto* loop = new BVLoopCmd(macro->GetName());
    loop->SetLoopKind(kind);
    loop->SetTestAtStart(atStart);
    loop->GetCondition().SetText(condition, L"@exp");
    return loop;
}

inline BVDecisionCmd* Decision(BVFlowline* macro, const wchar_t* condition, bool swapped = false) {
    auto* d = new BVDecisionCmd(macro->GetName());
    d->GetCondition().SetText(condition, L"@exp");
    d->SetSwapped(swapped);
    return d;
}

// Case i takes slot i: {"1", "5"} fills slots 0 and 1 and leaves the others unused with empty
// text. The list may hold at most kMaxCases entries, the size of both arrays.
inline BVSwitchCmd* Switch(BVFlowline* macro, const wchar_t* expression, const std::vector<std::wstring>& cases) {
    auto* s = new BVSwitchCmd(macro->GetName());
    s->GetExpression().SetText(expression, L"@exp");
    std::array<bool, BVSwitchCmd::kMaxCases> used{};
    std::array<std::wstring, BVSwitchCmd::kMaxCases> values{};
    for (size_t i = 0; i < cases.size(); ++i) {
        used[i] = true;
        values[i] = cases[i];
    }
    s->SetCases(used, values);
    return s;
}

inline BVMacroCallCmd* Call(const std::wstring& macro, const std::vector<std::wstring>& args,
                            const std::wstring& target = {}) {
    auto* c = new BVMacroCallCmd(false);
    c->SetCall(macro, args, target);
    return c;
}

inline BVOutputCmd* Output(int port, const wchar_t* value, bool single = false, bool masked = false, DWORD mask = 0) {
    auto* o = new BVOutputCmd();
    o->GetSelection().port.SetPort(port, false);
    o->GetSelection().singleBit = single;
    o->GetSelection().masked = masked;
    o->GetSelection().mask = mask;
    o->GetValue().SetText(value, L"@exp");
    return o;
}

inline BVInputCmd* Input(int port, const wchar_t* variable, bool single = false, bool masked = false, DWORD mask = 0) {
    auto* in = new BVInputCmd();
    in->GetSelection().port.SetPort(port, false);
    in->GetSelection().singleBit = single;
    in->GetSelection().masked = masked;
    in->GetSelection().mask = mask;
    // An input stores into this text, so it is tagged @lval where the other factories pass @exp.
    in->GetVariable().SetText(variable, L"@lval");
    return in;
}

inline BVDelayCmd* Delay(const wchar_t* length, int unit) {
    auto* d = new BVDelayCmd();
    d->GetLength().SetText(length, L"@exp");
    d->SetUnit(unit);
    return d;
}

// The program folder's ATmega328P.
inline std::unique_ptr<BVPICDevice> LoadAtmega328() {
    auto chip = std::make_unique<BVPICDevice>();
    // A result of 0 means loaded; on anything else the chip is dropped and the caller gets null,
    // which it has to test for.
    if (chip->LoadFromFolder(plat::ProgramPath(L"QVD"), L"ATMEGA328P") != 0) return nullptr;
    return chip;
}

// The C of the whole program without its main routine.
inline std::string ProgramText(qvfix::TestDoc& doc, BVPICDevice* chip, int* errors = nullptr) {
    std::wstring text;
    for (size_t n = 0; n < doc.globals.GetCount(); ++n) {
        const Variable* v = doc.globals.GetAt(n);
        text += v->GetSizeDefine() + v->GetCDeclaration();
    }
    int counter = 0;
    // One counter is handed through the macros in turn, and numbering is finished for the whole
    // program before the first declaration is written.
    for (BVFlowline* m : doc.macros) m->NumberLoopCounters(counter);
    for (BVFlowline* m : doc.macros) m->DeclareLoopCounters(text);
    for (BVFlowline* m : doc.macros) {
        BVMacroScope scope(&doc.globals, m);
        std::wstring prototype;
        m->GetPrototype(prototype);
        // Every prototype is out before the first function body, so a macro may call one that is
        // defined further down in the C text.
        text += prototype + L";\n";
    }
    int count = 0;
    for (BVFlowline* m : doc.macros) {
        BVMacroScope scope(&doc.globals, m);
        CodeBuffer buffer;
        // The buffer is bound to the code scope while this one macro writes itself; its error
        // count and text are read after EndParseScope.
        BeginCodeScope(&doc, &buffer);
        m->WriteFunction(&doc, chip, buffer);
        EndParseScope();
        count += buffer.GetErrorCount();
        text += buffer.GetText();
    }
    for (BVFlowline* m : doc.macros) m->WriteInterruptHandlers(text);
    if (errors) *errors = count;
    std::string out;
    // Characters above 255 do not fit one byte: U+00E9 stays as byte E9, U+20AC becomes '?'.
    for (wchar_t c : text) out += static_cast<char>(c < 256 ? c : '?');
    return out;
}

}  // namespace flowtest

/*
 * Turns short calls into flowchart icons and project parts. An icon builder creates its icon,
 * fills in its texts and settings, and hands it to Add, which links it before the flowline's end
 * icon, so icons run in the order of the calls. The returned pointer refers to the icon now in the
 * flowline, for further changes or for filling its branches. The other functions work on the
 * document: NewMacro and Main give the flowlines to build on, Global, AddParam and AddLocal
 * declare variables, and PlaceControl must run before a ComponentCall that names its control.
 */
#include "tools/ProjectBuilder.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelHost.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVSwitchCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/KTUUID.h"

namespace qvexamples {

// Each string becomes one calculation of the same icon, in the order given. With a null
// description the icon keeps the one it was constructed with.
BVCalculationCmd* Calc(BVFlowline* flowline, const std::vector<std::wstring>& lines, const wchar_t* description) {
    auto* icon = new BVCalculationCmd();
    for (const std::wstring& line : lines) icon->AddCalculation(line);
    if (description) icon->SetDescription(description);
    return Add(flowline, icon);
}

BVLoopCmd* CountLoop(BVFlowline* flowline, int count) {
    auto* loop = new BVLoopCmd(flowline->GetName());
    loop->SetLoopKind(BVLoopCmd::kCount);
    loop->SetCount(count);
    return Add(flowline, loop);
}

// Both tests go through here: WhileLoop passes kWhile with the test at the start. The kind goes to
// the loop unchanged, so kCount does not belong here; CountLoop sets the count that kind needs.
BVLoopCmd* ConditionLoop(BVFlowline* flowline, int kind, const std::wstring& condition, bool testAtStart) {
    auto* loop = new BVLoopCmd(flowline->GetName());
    loop->SetLoopKind(kind);
    loop->SetTestAtStart(testAtStart);
    loop->GetCondition().SetText(condition, L"@exp");
    return Add(flowline, loop);
}

BVLoopCmd* WhileLoop(BVFlowline* flowline, const wchar_t* condition) {
    return ConditionLoop(flowline, BVLoopCmd::kWhile, condition, true);
}

BVDecisionCmd* Decision(BVFlowline* flowline, const std::wstring& condition) {
    auto* decision = new BVDecisionCmd(flowline->GetName());
    decision->GetCondition().SetText(condition, L"@exp");
    return Add(flowline, decision);
}

// Cases fill the slots from 0 upward: {"1", "5"} marks slots 0 and 1 as used with those texts and
// leaves the rest unused and empty. The list may hold at most kMaxCases entries, the size of both
// arrays.
BVSwitchCmd* Switch(BVFlowline* flowline, const std::wstring& expression, const std::vector<std::wstring>& cases) {
    auto* icon = new BVSwitchCmd(flowline->GetName());
    icon->GetExpression().SetText(expression, L"@exp");
    std::array<bool, BVSwitchCmd::kMaxCases> used{};
    std::array<std::wstring, BVSwitchCmd::kMaxCases> values{};
    for (size_t i = 0; i < cases.size(); ++i) {
        used[i] = true;
        values[i] = cases[i];
    }
    icon->SetCases(used, values);
    return Add(flowline, icon);
}

// The pin is stored as a mask, not as a bit number like the one in PinWire. 0 therefore cannot
// mean the port's first bit: it clears singleBit and selects the whole port.
BVOutputCmd* Output(BVFlowline* flowline, int port, const wchar_t* value, DWORD pin) {
    auto* icon = new BVOutputCmd();
    icon->GetSelection().port.SetPort(port, false);
    icon->GetSelection().singleBit = pin != 0;
    icon->GetSelection().mask = pin;
    icon->GetValue().SetText(value, L"@exp");
    return Add(flowline, icon);
}

BVDelayCmd* Delay(BVFlowline* flowline, const wchar_t* length, int unit) {
    auto* icon = new BVDelayCmd();
    icon->GetLength().SetText(length, L"@exp");
    icon->SetUnit(unit);
    return Add(flowline, icon);
}

BVMacroCallCmd* Call(BVFlowline* flowline, const std::wstring& macro, const std::vector<std::wstring>& arguments,
                     const std::wstring& target) {
    auto* icon = new BVMacroCallCmd(false);
    icon->SetCall(macro, arguments, target);
    return Add(flowline, icon);
}

// The icon is given the control's name, not the pointer, so the control must already exist with
// its final instance number when the call is built.
BVMacroCallCmd* ComponentCall(BVFlowline* flowline, const BVComponent* component, const std::wstring& macro,
                              const std::vector<std::wstring>& arguments, const std::wstring& target) {
    auto* icon = new BVMacroCallCmd(true);
    icon->SetComponentName(component->FormatName(1));
    icon->SetCall(macro, arguments, target);
    return Add(flowline, icon);
}

BVCCodeCmd* CCode(BVFlowline* flowline, const std::wstring& code, const wchar_t* description) {
    auto* icon = new BVCCodeCmd();
    icon->SetCustomCodeText(code);
    icon->SetDescription(description);
    return Add(flowline, icon);
}

BVCommentCmd* Comment(BVFlowline* flowline, const std::wstring& text) {
    auto* icon = new BVCommentCmd();
    icon->SetComment(text);
    return Add(flowline, icon);
}

// The settings are filled in the same way for enabling and disabling, so both icons refer to the
// same timer source and differ only in the flag.
BVInterruptCmd* TimerInterrupt(BVFlowline* flowline, bool enable, const std::wstring& handler) {
    auto* icon = new BVInterruptCmd();
    icon->SetEnabling(enable);
    InterruptSettings& s = icon->GetSettings();
    s.sourceName = L"TMR0";
    s.handlerMacro = handler;
    s.isTimer = true;
    s.optionValues = {0, 0, 0, 0};
    s.prescale = 1;
    return Add(flowline, icon);
}

BVComponent* PlaceControl(CBrevantoDoc& document, const wchar_t* clsid, POINT at, const std::vector<PinWire>& wires) {
    GUID id{};
    // A malformed class id stops here, before anything is made or added to the document.
    if (GuidFromString(clsid, &id) != RPC_S_OK) throw std::runtime_error("no class id " + plat::ToUtf8(clsid));
    // The panel is optional: with no host, or one of another class, pane stays null and the
    // control is made without a place on a panel.
    auto* host = dynamic_cast<CPanelHost*>(document.GetPanelHost());
    CPanelCreatorPane* pane = host ? host->GetPanelPane() : nullptr;
    auto component = std::make_unique<BVComponent>(id, pane, &document, document.NextInstanceNumber(id));
    // Throwing here destroys the component through its unique_ptr; neither the pane nor the
    // document has been given it yet.
    if (!component->HasComponentInterface())
        throw std::runtime_error("the control " + plat::ToUtf8(clsid) + " is not made: is it registered?");
    // The plain pointer is taken before the move below empties the unique_ptr; the document keeps
    // the component from then on.
    BVComponent* placed = component.get();
    if (pane) {
        if (CPanelComponent* item = pane->AddComponent(placed)) item->SetPosition(at);
    }
    document.AddComponent(std::move(component));
    // An empty list means the default wiring, not a control without connections. A given list sets
    // only the pins it names: {0, kPortB, 3} puts pin 0 on port 1, bit 3.
    if (wires.empty()) {
        document.AutoConnectPins(placed);
    } else {
        IQuorvaneComponentV5Ptr control = placed->GetInterface();
        for (const PinWire& w : wires) {
            control.PutPort(w.pin, w.port);
            control.PutBit(w.pin, w.bit);
        }
    }
    // Comes last so that it sees the new component in the document with its pins already wired.
    document.SetupComponentsForTarget();
    return placed;
}

// When AddVariable returns null, the description is skipped and no error is reported to the
// caller.
void Global(CBrevantoDoc& document, const std::wstring& name, int type, const wchar_t* description) {
    Variable* v = document.GetVarManager().AddVariable(name, type, L"");
    if (v && description) v->SetDescription(description);
}

namespace {

// The stored name is qualified with the macro's name, so the macro must have its final name before
// parameters or locals are added.
void Slot(BVFlowline& macro, Variable& slot, const std::wstring& name, int type) {
    slot.SetName(QualifyVarName(name, macro.GetName()));
    slot.SetType(type);
}

}  // namespace

// The current count is the index of the first free slot: with two parameters, slot 2 is filled and
// the count becomes 3. Raising the count first would make the index skip a slot.
void AddParam(BVFlowline& macro, const std::wstring& name, int type) {
    Slot(macro, *macro.GetParam(macro.GetParamCount()), name, type);
    macro.SetParamCount(macro.GetParamCount() + 1);
}

void AddLocal(BVFlowline& macro, const std::wstring& name, int type) {
    Slot(macro, *macro.GetLocal(macro.GetLocalCount()), name, type);
    macro.SetLocalCount(macro.GetLocalCount() + 1);
}

// The name is set before the macro joins the document. The reference returned is to the document's
// macro, so it is valid only while the document keeps it.
BVFlowline& NewMacro(CBrevantoDoc& document, const std::wstring& name, const wchar_t* description) {
    auto macro = std::make_unique<BVFlowline>();
    macro->InitEmpty(name);
    macro->SetDescription(description);
    return *document.AppendMacro(std::move(macro));
}

// Creates nothing: the document must already have its first macro, as a new project does.
BVFlowline& Main(CBrevantoDoc& document, const wchar_t* description) {
    BVFlowline& main = *document.GetFirstMacro();
    main.SetDescription(description);
    return main;
}

}  // namespace qvexamples

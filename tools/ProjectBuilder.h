#pragma once
// Small builders of flowcharts through the model: each appends one icon before a flowline's
// end icon. The example projects and the tests' generated projects are made with them.
#include <string>
#include <vector>

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/types.h"

class BVCalculationCmd;
class BVComponent;
class BVCCodeCmd;
class BVCommentCmd;
class BVDecisionCmd;
class BVDelayCmd;
class BVInterruptCmd;
class BVLoopCmd;
class BVMacroCallCmd;
class BVOutputCmd;
class BVSwitchCmd;
class CBrevantoDoc;

namespace qvexamples {

// Ports of the chip by number (A is 0).
constexpr int kPortB = 1, kPortC = 2, kPortD = 3;

// Appends the icon before the flowline's end icon.
template <class T>
T* Add(BVFlowline* flowline, T* icon) {
    BVCommand* end = flowline->GetLastCommand();
    flowline->InsertCommand(icon, end ? dynamic_cast<BVCommand*>(end->link.prev->owner) : nullptr);
    return icon;
}

BVCalculationCmd* Calc(BVFlowline* flowline, const std::vector<std::wstring>& lines,
                       const wchar_t* description = nullptr);
BVLoopCmd* CountLoop(BVFlowline* flowline, int count);
BVLoopCmd* WhileLoop(BVFlowline* flowline, const wchar_t* condition);
// kind: BVLoopCmd::kWhile or kUntil; the condition tested at the head or at the foot.
BVLoopCmd* ConditionLoop(BVFlowline* flowline, int kind, const std::wstring& condition, bool testAtStart);
BVDecisionCmd* Decision(BVFlowline* flowline, const std::wstring& condition);
BVSwitchCmd* Switch(BVFlowline* flowline, const std::wstring& expression, const std::vector<std::wstring>& cases);
// A whole port (mask 0: every pin), or one pin of it.
BVOutputCmd* Output(BVFlowline* flowline, int port, const wchar_t* value, DWORD pin = 0);
BVDelayCmd* Delay(BVFlowline* flowline, const wchar_t* length, int unit);
BVMacroCallCmd* Call(BVFlowline* flowline, const std::wstring& macro, const std::vector<std::wstring>& arguments,
                     const std::wstring& target = {});
// A component macro of a placed control (its name as FormatName(1) gives it, "LCD(0)").
BVMacroCallCmd* ComponentCall(BVFlowline* flowline, const BVComponent* component, const std::wstring& macro,
                              const std::vector<std::wstring>& arguments = {}, const std::wstring& target = {});
BVCCodeCmd* CCode(BVFlowline* flowline, const std::wstring& code, const wchar_t* description);
BVCommentCmd* Comment(BVFlowline* flowline, const std::wstring& text);
// Timer 0's overflow with the prescaler at 1:1, handled by the macro.
BVInterruptCmd* TimerInterrupt(BVFlowline* flowline, bool enable, const std::wstring& handler);

// A control's pin on a bit of a port of the chip.
struct PinWire {
    LONG pin;
    int port;
    int bit;
};
// The control of that class placed on the project's panel at the point, as the components
// toolbar places one, with its pins connected as given (as the control wants them when none
// are given). Throws std::runtime_error when the control cannot be made.
BVComponent* PlaceControl(CBrevantoDoc& document, const wchar_t* clsid, POINT at,
                          const std::vector<PinWire>& wires = {});

void Global(CBrevantoDoc& document, const std::wstring& name, int type, const wchar_t* description = nullptr);
void AddParam(BVFlowline& macro, const std::wstring& name, int type);
void AddLocal(BVFlowline& macro, const std::wstring& name, int type);
BVFlowline& NewMacro(CBrevantoDoc& document, const std::wstring& name, const wchar_t* description);
BVFlowline& Main(CBrevantoDoc& document, const wchar_t* description);

}  // namespace qvexamples

#pragma once
// The generated project of the project benches: ten icons a round in the main macro (seven
// calculations, a decision with a calculation in each branch, a count loop around one),
// with a few globals.
#include <string>

#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/VarManager.h"

namespace bench {

inline BVCalculationCmd* Calc(const std::wstring& line) {
    auto* icon = new BVCalculationCmd();
    icon->AddCalculation(line);
    return icon;
}

// Appends before the flowline's end icon.
inline void Append(BVFlowline* flowline, BVCommand* icon) {
    BVCommand* end = flowline->GetLastCommand();
    flowline->InsertCommand(icon, dynamic_cast<BVCommand*>(end->link.prev->owner));
}

inline void BuildProject(CBrevantoDoc& doc, int icons) {
    VarManager& globals = doc.GetVarManager();
    globals.AddVariable(L"count", VAR_INT, L"");
    globals.AddVariable(L"x", VAR_BYTE, L"");
    globals.AddVariable(L"ratio", VAR_FLOAT, L"");
    BVFlowline* main = doc.GetFirstMacro();
    for (int made = 0; made < icons; made += 10) {
        for (int i = 0; i < 7; ++i) Append(main, Calc(L"count = count + " + std::to_wstring(made + i)));
        auto* decision = new BVDecisionCmd(main->GetName());
        decision->GetCondition().SetText(L"count > 10", L"@exp");
        Append(main, decision);
        Append(decision->GetBranch(0), Calc(L"x = 0"));
        Append(decision->GetBranch(1), Calc(L"x = 1"));
        auto* loop = new BVLoopCmd(main->GetName());
        loop->SetLoopKind(BVLoopCmd::kCount);
        loop->SetCount(3);
        Append(main, loop);
        Append(loop->GetBranch(0), Calc(L"ratio = ratio * 1.5"));
    }
}

}  // namespace bench

#pragma once
// The rules of the switch icon's dialog: which case boxes start ticked and which can be
// unticked, the ticks after a click (there is always one case), and the checks of the switch
// expression and of the case values.
#include <array>

#include "model/ValidatorData.h"

namespace icondlg {

constexpr int kSwitchCases = 10;
using CaseFlags = std::array<bool, kSwitchCases>;

// Cases 0 to count - 1 start ticked.
CaseFlags InitialCaseTicks(int caseCount);
// A case that exists and whose branch holds icons cannot be unticked here.
CaseFlags CaseBoxesEnabled(int caseCount, const CaseFlags& hasIcons);
// With no case ticked, case 0 is ticked again; the value editors follow the ticks.
CaseFlags UpdateCaseTicks(const CaseFlags& ticked);

ValidatorData SwitchExpressionValidator();
ValidatorData SwitchCaseValidator();
// A record that passes without being tested (an unticked case).
void SwitchOffRecord(ValidatorData& record);

}  // namespace icondlg

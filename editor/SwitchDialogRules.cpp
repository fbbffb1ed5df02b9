/*
 * Holds the rules of the switch icon's dialog as plain functions: values go in, and flags or check
 * records come out, with no state kept between calls.
 */
#include "editor/SwitchDialogRules.h"

namespace icondlg {

CaseFlags InitialCaseTicks(int caseCount) {
    CaseFlags ticked{};
    for (int i = 0; i < kSwitchCases; ++i) ticked[static_cast<size_t>(i)] = i < caseCount;
    return ticked;
}

CaseFlags CaseBoxesEnabled(int caseCount, const CaseFlags& hasIcons) {
    CaseFlags enabled{};
    // With two cases and icons under cases 0 and 5, only box 0 is disabled: case 5 does not exist
    // yet.
    for (int i = 0; i < kSwitchCases; ++i)
        enabled[static_cast<size_t>(i)] = !(i < caseCount && hasIcons[static_cast<size_t>(i)]);
    return enabled;
}

CaseFlags UpdateCaseTicks(const CaseFlags& ticked) {
    CaseFlags out = ticked;
    bool any = false;
    for (bool t : out) any = any || t;
    if (!any) out[0] = true;
    return out;
}

ValidatorData SwitchExpressionValidator() {
    ValidatorData record;
    record.Reset();
    record.checks = record.settings = kValNonEmpty;
    record.exactType = 7;
    record.exactSize = 0;
    return record;
}

ValidatorData SwitchCaseValidator() {
    ValidatorData record;
    record.Reset();
    record.checks = record.settings = kValNonEmpty | kValConstant | kValDistinct;
    record.exactType = 7;
    record.exactSize = 0;
    record.checkRequested = true;
    return record;
}

void SwitchOffRecord(ValidatorData& record) {
    // The flag is added to the others, so the record keeps its own checks.
    record.checks |= kValSkip;
    record.settings |= kValSkip;
}

}  // namespace icondlg

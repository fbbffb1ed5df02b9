// A macro with every kind of part the painter draws (plain icons, a decision with an icon
// in each branch, a loop, annotations, marks, selection, a disabled icon, the shadow)
// painted by the Cairo back end and compared with its stored picture.
#include "editor/PainterFixture.h"
#include "editor/PainterGolden.h"

namespace {

using namespace paintertest;

std::unique_ptr<BVFlowline> EveryPartMacro() {
    auto* calc = new TestIcon(L"BVCalculationCmd", L"count = count + 1");
    auto* decision = new TestBranchIcon(2);
    auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
    auto* delay = new TestIcon(L"BVDelayCmd", L"Delay 100 ms", kKindDelay);
    auto* output = new TestIcon(L"BVOutputCmd", L"PORTB = count", kKindOutput);
    auto* comment = new TestIcon(L"BVCommentCmd", L"A comment\non two lines", kKindComment);
    auto macro = MakeMacro({calc, decision, loop, delay, output, comment});
    auto* yes = new TestIcon(L"BVInputCmd", L"x = PINA", kKindInput);
    auto* no = new TestIcon(L"BVMacroCmd", L"Call Blink", kKindMacroCall);
    AddToBranch(decision->GetBranch(0), {yes});
    AddToBranch(decision->GetBranch(1), {no});
    auto* inner = new TestIcon(L"BVCalculationCmd", L"i = i + 1");
    AddToBranch(loop->GetBranch(0), {inner});
    calc->SetFlag(kFlagBreakpoint, true, 0);
    calc->SetFlag(kFlagBookmark, true, 0);
    yes->SetFlag(kFlagSelected, true, 0);
    no->SetFlag(kFlagDisabled, true, 0);
    inner->SetFlag(kFlagHighlighted, true, 0);
    for (BVCommand* c : std::vector<BVCommand*>{calc, decision, loop, delay, output, comment, yes, no, inner})
        c->SetFlag(kFlagModified, false, 0);
    return macro;
}

TEST(FlowGolden, AMacroOfEveryPartPaintsAsStored) {
    ApplicationOptions options;
    options.SetTextInsideIcons(1);
    options.SetDescriptionIcons(0);
    FlowPainter painter(&options);
    auto macro = EveryPartMacro();
    ExpectMacroLooksAsStored(painter, *macro, "painter_every_part.png");
}

}  // namespace

// The start's work done ahead at idle time: after a project opens, the idle passes compile its
// expressions and make its icon runs, which the start then keeps; an icon in error is still
// reported by the start; a change of the program has the work done again.
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/BVIconRuns.h"
#include "model/Calculation.h"
#include "model/VarManager.h"

namespace qvdoc {
namespace {

// Idle passes until the document asks for no more; the passes given.
int IdleUntilQuiet(CBrevantoDoc& d) {
    int passes = 0;
    while (d.WantsMoreIdle() && passes < 10000) {
        d.OnIdle();
        ++passes;
    }
    return passes;
}

TEST_F(ProjectTest, TheIdlePassesAfterAnOpenDoTheStartsWorkAhead) {
    doc->GetVarManager().AddVariable(L"a", VAR_LONG, L"");
    BVFlowline& main = *doc->GetMacro(0);
    AddCalculation(main, {L"a = a + 1", L"a = a * 3"});
    AddCalculation(main, {L"a = a - 2"});
    AddCalculation(main, {L"a = nosuch + 1"});
    const auto file = dir.path() / "ahead.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    std::unique_ptr<CBrevantoDoc> opened = Reload(file);
    BVFlowline& macro = *opened->GetMacro(0);
    std::vector<BVCalculationCmd*> icons;
    for (BVCommand* c : macro.Commands())
        if (auto* calc = dynamic_cast<BVCalculationCmd*>(c)) icons.push_back(calc);
    ASSERT_EQ(icons.size(), 3u);
    Calculation& first = *icons[0]->GetCalculations()[0];
    EXPECT_FALSE(first.IsCompiled());

    EXPECT_GT(IdleUntilQuiet(*opened), 0);
    EXPECT_FALSE(opened->WantsMoreIdle());
    EXPECT_TRUE(first.IsCompiled());
    EXPECT_TRUE(icons[1]->GetCalculations()[0]->IsCompiled());
    EXPECT_FALSE(icons[2]->GetCalculations()[0]->GetErrorText().empty());
    EXPECT_NE(macro.GetKeptIconRuns(), nullptr);
    const std::uint64_t version = first.GetProgramVersion();

    // The start still reports the icon in error.
    EXPECT_FALSE(opened->StartSimulation(true));
    EXPECT_TRUE(messages.Saw(404));

    // A change of the program: the work is done again, the unchanged expressions kept; the
    // start then compiles nothing again.
    icons[2]->GetCalculations()[0]->SetText(L"a = a - 5", L"@set");
    opened->SetProgramModified(false, false);
    EXPECT_TRUE(opened->WantsMoreIdle());
    EXPECT_GT(IdleUntilQuiet(*opened), 0);
    Calculation& mended = *icons[2]->GetCalculations()[0];
    EXPECT_TRUE(mended.IsCompiled());
    EXPECT_EQ(first.GetProgramVersion(), version);
    const std::uint64_t mendedVersion = mended.GetProgramVersion();
    ASSERT_TRUE(opened->StartSimulation(true));
    EXPECT_EQ(first.GetProgramVersion(), version) << "the start compiled the expression again";
    EXPECT_EQ(mended.GetProgramVersion(), mendedVersion);
    opened->StopSimulation();
}

}  // namespace
}  // namespace qvdoc

// Stepping a run in the running program: Step Over on a macro-call icon runs the macro and
// the call as one step and pauses at the caller's next icon, at full speed and at a chosen
// speed; the Step Over that ends the program stops the run and starts none. Every wait is
// bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/AppFrame.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "tools/ExampleProjects.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Choose;
using apptest::PumpUntil;
using apptest::Template;

constexpr unsigned kCmdStepOver = 32939;

// Main: x = 1, a call of Inner (x = 5, x = x + 1), x = x * 10, x = x + 2.
void BuildCallProgram(CBrevantoDoc& d) {
    qvexamples::Global(d, L"x", VAR_BYTE);
    BVFlowline& inner = qvexamples::NewMacro(d, L"Inner", L"");
    qvexamples::Calc(&inner, {L"x = 5"});
    qvexamples::Calc(&inner, {L"x = x + 1"});
    BVFlowline* main = d.GetFirstMacro();
    qvexamples::Calc(main, {L"x = 1"}, L"first");
    qvexamples::Call(main, L"Inner", {});
    qvexamples::Calc(main, {L"x = x * 10"}, L"after");
    qvexamples::Calc(main, {L"x = x + 2"}, L"last");
}

class SteppingProgramTest : public apptest::ProgramProjectTest {
protected:
    CBrevantoDoc* OpenCallProgram() {
        const std::filesystem::path file = dir / "stepping.qvf";
        std::wstring error;
        if (!qvexamples::WriteExample({L"stepping.qvf", L"Stepping", &BuildCallProgram}, plat::FromUtf8(file.string()),
                                      error)) {
            ADD_FAILURE() << plat::ToUtf8(error);
            return nullptr;
        }
        CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
        apptest::PumpOnce();
        return doc;
    }
    // The icon the run shows as the next one, once the run has come to rest (paused or
    // stopped); null when it is stopped or did not rest within the bound.
    static BVCommand* RestingAt(CBrevantoDoc& doc) {
        if (!PumpUntil([&] { return !doc.IsSimulationRunning() || doc.IsSimulationPaused(); }, qvtest::kHangMs))
            return nullptr;
        BVExecContext* run = doc.IsSimulationRunning() ? doc.GetExecContext() : nullptr;
        return run ? run->GetHighlighted() : nullptr;
    }
    static std::wstring Description(BVCommand* icon) { return icon ? icon->GetDescription() : L"(none)"; }
    static LONG X(CBrevantoDoc& doc) { return doc.GetVarManager().GetIntValue(L"x"); }
};

TEST_F(SteppingProgramTest, StepOverAMacroCallPausesAtTheCallersNextIcon) {
    for (const int speed : {0, 5}) {  // full speed, and "50" steps a second
        SCOPED_TRACE(speed);
        CBrevantoDoc* doc = OpenCallProgram();
        ASSERT_NE(doc, nullptr);
        doc->SetSimulationSpeed(speed);
        // The run starts paused at the start icon; two steps on, the call is next.
        Choose(apptest::kCmdStepInto);
        Choose(apptest::kCmdStepInto);
        EXPECT_EQ(Description(RestingAt(*doc)), L"first");
        Choose(kCmdStepOver);
        BVCommand* call = RestingAt(*doc);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->GetKind(), kKindMacroCall) << plat::ToUtf8(Description(call));
        // The macro runs whole; the run rests at the icon after the call, in Main.
        Choose(kCmdStepOver);
        EXPECT_EQ(Description(RestingAt(*doc)), L"after");
        ASSERT_TRUE(doc->IsSimulationRunning());
        EXPECT_EQ(doc->GetExecContext()->GetCore().GetCallCount(), 1u);
        EXPECT_EQ(doc->GetExecContext()->GetCore().GetCallMacro(0), doc->GetFirstMacro());
        EXPECT_EQ(X(*doc), 6);
        // A plain icon is one step as with Step Into.
        Choose(kCmdStepOver);
        EXPECT_EQ(Description(RestingAt(*doc)), L"last");
        EXPECT_EQ(X(*doc), 60);
        Choose(kCmdStepOver);
        EXPECT_EQ(X(*doc), 62);
        Template().CloseDocument();
    }
}

TEST_F(SteppingProgramTest, TheStepOverThatEndsTheProgramStartsNoNewRun) {
    CBrevantoDoc* doc = OpenCallProgram();
    ASSERT_NE(doc, nullptr);
    Choose(apptest::kCmdStepInto);
    int steps = 0;
    while (doc->IsSimulationRunning() && steps < 20) {
        Choose(kCmdStepOver);
        RestingAt(*doc);
        ++steps;
    }
    EXPECT_FALSE(doc->IsSimulationRunning()) << "after " << steps << " steps";
    EXPECT_LE(steps, 8);  // the start, first, the call, after, last and the end
    // Nothing starts again by itself.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(doc->IsSimulationRunning());
    EXPECT_EQ(doc->GetExecContext(), nullptr);
}

}  // namespace

// The two kinds of run on their own, each over a run state and a board session of its own:
// the board's run starts only where a board runs this program and closes its link at the
// end; the simulated run takes its steps on the PC and closes only a link left open.
#include <gtest/gtest.h>

#include "IcdSimTarget.h"
#include "ProjectFixture.h"
#include "document/IcdSession.h"
#include "document/ProjectRun.h"
#include "document/SimulationRun.h"

namespace qvdoc {
namespace {

class ProjectRunTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc->SetProgramId({9, 8, 7, 6, 5, 4, 3, 2});
        target.programId = doc->GetProgramId();
    }
    IcdSimTarget target;
    SimulationRun state;
    IcdSession board{*doc};
    std::function<DWORD()> clock = [this] { return now; };
};

TEST_F(ProjectRunTest, TheBoardsRunStartsOnlyOnABoardThatRunsThisProgramAndClosesItsLink) {
    InCircuitRun run(*doc, state, board);
    EXPECT_TRUE(run.OnTarget());
    messages.answers = {IDNO};
    EXPECT_FALSE(run.Start());  // no board attached
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0], L"[33425]");
    EXPECT_EQ(state.GetTickInterval(), 0u);
    EXPECT_FALSE(board.IsOpen());

    target.Attach(2);
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(board.IsOpen());
    EXPECT_EQ(state.GetTickInterval(), 100u);  // the board is polled every 100 ms
    EXPECT_FALSE(run.IsPaused());              // the run state does not run yet
    run.End();
    EXPECT_FALSE(board.IsOpen());
    EXPECT_EQ(target.closes, 1);
}

TEST_F(ProjectRunTest, TheSimulatedRunStepsOnThePcAndClosesOnlyALinkLeftOpen) {
    SimulatedRun run(*doc, state, board, clock);
    EXPECT_FALSE(run.OnTarget());
    EXPECT_TRUE(run.Start());
    run.End();
    EXPECT_EQ(target.closes, 0);  // no link was made

    target.Attach(2);
    InCircuitRun onBoard(*doc, state, board);
    ASSERT_TRUE(onBoard.Start());
    run.End();
    EXPECT_FALSE(board.IsOpen());
    EXPECT_EQ(target.closes, 1);
    run.End();
    EXPECT_EQ(target.closes, 1);
}

}  // namespace
}  // namespace qvdoc

// The session's own rules: the link made once and kept, the halted state, the program id
// read with its retries, and how much of a reported call stack is used.
#include <gtest/gtest.h>

#include "IcdSimTarget.h"
#include "document/CBrevantoDoc.h"
#include "document/CICD.h"
#include "document/IcdSession.h"

namespace qvdoc {
namespace {

TEST(IcdSessionRules, TheLinkIsMadeOnceAndCountsAsOpenOnlyWhileConnected) {
    CBrevantoDoc doc;
    IcdSimTarget target;
    IcdSession session(doc);
    EXPECT_FALSE(session.IsOpen());  // no link made yet: nothing is created by asking
    EXPECT_FALSE(session.IsHalted());
    session.SetBreakpointWhileOpen(3, true);
    EXPECT_TRUE(target.requests.empty());

    CICD& link = session.Link();
    EXPECT_EQ(&session.Link(), &link);
    target.Attach(1);
    ASSERT_TRUE(link.Connect());
    EXPECT_TRUE(session.IsOpen());
    session.SetBreakpointWhileOpen(3, true);
    EXPECT_TRUE(target.breakpointsOn);
    EXPECT_EQ(target.breakpoints.count(3), 1u);
    session.SetBreakpointWhileOpen(-1, true);  // an icon without a marker sends nothing
    EXPECT_EQ(target.breakpoints.size(), 1u);

    target.programId = {1, 2, 3, 4, 5, 6, 7, 0xAB};
    std::array<BYTE, 8> id{};
    ASSERT_TRUE(session.ReadProgramId(id));
    EXPECT_EQ(id, target.programId);
    EXPECT_EQ(IcdSession::IdText(id), L"0x01 0x02 0x03 0x04 0x05 0x06 0x07 0xab ");

    link.Close();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(session.IsHalted());
}

TEST(IcdSessionRules, ASilentBoardGivesNoProgramIdAfterItsRetries) {
    CBrevantoDoc doc;
    IcdSimTarget target;
    target.Attach(1);
    IcdSession session(doc);
    ASSERT_TRUE(session.Link().Connect());
    target.silent = true;
    target.TakeRequests();
    std::array<BYTE, 8> id{};
    EXPECT_FALSE(session.ReadProgramId(id));
    EXPECT_EQ(target.Count('Q'), 10);
}

TEST(IcdSessionRules, OnlyTheStackEntriesTheBoardSentAndTheSettingsAllowAreUsed) {
    struct Case {
        LONG stackSize;
        std::int32_t depth;
        int used;
    };
    const Case cases[] = {
        {8, 3, 3},                  // as deep as reported
        {8, 12, 8},                 // no deeper than the configured stack
        {64, 40, 32},               // nor than the entries a reply holds
        {8, 0, 0},    {8, -2, -2},  // a negative depth stays below 1: no macro is looked up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        IcdCallStack stack;
        stack.depth = c.depth;
        EXPECT_EQ(IcdSession::UsableStackDepth(c.stackSize, stack), c.used);
    }
}

}  // namespace
}  // namespace qvdoc

// The debug link against a simulated board: the request bytes of every operation, the
// connect and close sequences per board kind, retries, reply checks and memory values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CoffFixture.h"
#include "IcdSimTarget.h"
#include "ProjectFixture.h"
#include "document/CICD.h"
#include "model/VarManager.h"

namespace qvdoc {
namespace {

using Bytes = std::vector<BYTE>;
using Requests = std::vector<Bytes>;

// Joins a temporary project document, a simulated board and one link per test. The link is never
// handed the board: a test attaches a kind to `target`, connects, calls the link, then compares
// what the board recorded or changes how it answers.
class IcdLinkTest : public ProjectTest {
protected:
    // The base set-up has to run first, because the link is built on the document pointer taken
    // here.
    void SetUp() override {
        ProjectTest::SetUp();
        icd = std::make_unique<CICD>(doc.get());
    }
    void Open(int kind) {
        target.Attach(kind);
        ASSERT_TRUE(icd->Connect());
        ASSERT_EQ(icd->GetKind(), kind);
        // Drops whatever connecting sent, so a test that calls Open sees just the requests it
        // causes itself.
        target.TakeRequests();
    }
    // Gives the globals the addresses of a COFF file.
    void LoadSymbols(const std::vector<CoffSymbol>& symbols) {
        // Writes the symbols to a real file in the test directory and reads it back through the
        // link's own COFF reader, so the addresses take the same path as in use.
        CoffBuilder coff;
        coff.symbols = symbols;
        CoffBuilder::Write(dir.path() / "p.cof", coff.Build());
        ASSERT_TRUE(icd->ReadCoffFile(W(dir.path() / "p.cof"), doc->GetVarManager()));
    }

    // Declared before the link: members are destroyed in reverse order, so the link goes away
    // while the board still exists.
    IcdSimTarget target;
    std::unique_ptr<CICD> icd;
};

TEST_F(IcdLinkTest, EveryRequestHasTheBoardsBytes) {
    // One operation with the complete list of requests it must cause. An empty list means the call
    // has to be refused before anything is sent; `result` is the call's own return value.
    struct Case {
        const char* what;
        std::function<bool(CICD&)> call;
        Requests expected;
        bool result;
    };
    // These only receive replies for the lambdas that capture them; their contents are checked in
    // other tests.
    std::array<BYTE, 8> id{};
    IcdCallStack stack;
    BYTE byte = 0;
    // The cases run in order on one open link. A request is a letter, its arguments low byte
    // first, then a closing 0: marker 0x1234 goes out as 0x34, 0x12, and delay 300 (0x012C) as
    // 0x2C, 0x01. Poll expects false although its request is sent, because true is kept for a
    // target that has stopped.
    const Case cases[] = {
        {"status", [](CICD& c) { return c.QueryStatus(); }, {{'@', 0}}, true},
        {"go", [](CICD& c) { return c.Go(); }, {{'A', 0}}, true},
        {"poll", [](CICD& c) { return c.Poll(); }, {{'B', 0}}, false},
        {"set breakpoint", [](CICD& c) { return c.SetBreakpoint(0x1234, true); }, {{'C', 0x34, 0x12, 0}}, true},
        {"clear breakpoint", [](CICD& c) { return c.SetBreakpoint(17, false); }, {{'D', 17, 0, 0}}, true},
        {"breakpoints on", [](CICD& c) { return c.EnableBreakpoints(true); }, {{'E', 0}}, true},
        {"breakpoints off", [](CICD& c) { return c.EnableBreakpoints(false); }, {{'F', 0}}, true},
        {"step mode on", [](CICD& c) { return c.SetStepMode(true); }, {{'G', 0}}, true},
        {"step mode off", [](CICD& c) { return c.SetStepMode(false); }, {{'H', 0}}, true},
        {"read byte", [&](CICD& c) { return c.ReadByte(0x0160, byte); }, {{'I', 0x60, 0x01, 0}}, true},
        {"write byte", [](CICD& c) { return c.WriteByte(0x0160, 0xAB); }, {{'J', 0x60, 0x01, 0xAB, 0}}, true},
        {"delay", [](CICD& c) { return c.SetDelay(300); }, {{'M', 0x2C, 0x01, 0}}, true},
        {"long delay held at 16 bits", [](CICD& c) { return c.SetDelay(70000); }, {{'M', 0xFF, 0xFF, 0}}, true},
        {"program id", [&](CICD& c) { return c.ReadProgramId(id); }, {{'Q', 0}}, true},
        {"call stack", [&](CICD& c) { return c.ReadCallStack(stack); }, {{'R', 0}}, true},
        {"temporary breakpoint", [](CICD& c) { return c.SetTemporaryBreakpoint(9); }, {{'C', 9, 0, 0}}, true},
        {"reset, kind 2",
         [](CICD& c) {
             // The result of a reset is not looked at, so the lambda supplies true to fit the
             // table.
             c.ResetTarget();
             return true;
         },
         {{'S', 0}, {'T', 0}},
         true},
        // Refused without a request.
        {"negative breakpoint", [](CICD& c) { return c.SetBreakpoint(-1, true); }, {}, false},
        {"negative temporary breakpoint", [](CICD& c) { return c.SetTemporaryBreakpoint(-2); }, {}, false},
        {"negative read", [&](CICD& c) { return c.ReadByte(-1, byte); }, {}, false},
        {"negative write", [](CICD& c) { return c.WriteByte(-5, 1); }, {}, false},
        {"delay below 1", [](CICD& c) { return c.SetDelay(0); }, {}, false},
    };
    Open(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(*icd), c.result);
        // Taking the requests also empties the list, so the next case starts from nothing.
        EXPECT_EQ(target.TakeRequests(), c.expected);
    }
}

TEST_F(IcdLinkTest, ConnectPrefersKindTwoThenThreeThenOne) {
    // `attached` lists the boards present, `refused` those whose opening fails, and kind 0 stands
    // for no connection.
    struct Case {
        std::vector<int> attached;
        std::vector<int> refused;
        int kind;
    };
    // The order of attaching must not matter: {1, 2} gives 2 and {3, 1} gives 3. A refused board
    // is passed over for the next choice, so {2, 3} with 2 refused gives 3, and a lone refused 2
    // gives 0.
    const Case cases[] = {
        {{1, 2}, {}, 2}, {{1, 2, 3}, {}, 2}, {{3, 1}, {}, 3}, {{2, 3}, {2}, 3},
        {{1}, {}, 1},    {{}, {}, 0},        {{2}, {2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh board per case keeps attached and refused kinds from leaking into the next one.
        IcdSimTarget board;
        for (int k : c.attached) board.Attach(k);
        for (int k : c.refused) board.refuseOpen.insert(CICD::DeviceIdText(k));
        CICD link(doc.get());
        EXPECT_EQ(link.Connect(), c.kind != 0);
        EXPECT_EQ(link.GetKind(), c.kind);
        EXPECT_EQ(link.IsOpen(), c.kind != 0);
        if (c.kind != 0) EXPECT_EQ(board.openId, CICD::DeviceIdText(c.kind));
        link.Close();
    }
    // Pins the exact text, since the other checks compare DeviceIdText with itself and would miss
    // a change in its format.
    EXPECT_EQ(CICD::DeviceIdText(1), "vid_1209&pid_5101");
}

TEST_F(IcdLinkTest, AnsweringKindOneBoardIsClosedFullyAndOpenedAgain) {
    target.Attach(1);
    ASSERT_TRUE(icd->Connect());
    EXPECT_EQ(icd->GetKind(), 1);
    EXPECT_TRUE(icd->IsOpen());
    // Both openings name the same board: the first is for the test poll, the second is the
    // connection that stays open.
    EXPECT_EQ(target.opened, (std::vector<std::string>{CICD::DeviceIdText(1), CICD::DeviceIdText(1)}));
    EXPECT_EQ(target.closes, 1);
    // The first poll, then the whole closing sequence of a kind-1 board.
    EXPECT_EQ(IcdSimTarget::Letters(target.TakeRequests()), std::string("B@FHAPS\x14\x15"));
}

TEST_F(IcdLinkTest, SilentKindOneBoardFailsAndTheLinkIsClosed) {
    target.Attach(1);
    target.silent = true;
    EXPECT_FALSE(icd->Connect());
    EXPECT_FALSE(icd->IsOpen());
    EXPECT_EQ(icd->GetKind(), 0);
    // The unanswered poll still leads to a close, so the failed attempt leaves no device open.
    EXPECT_EQ(target.closes, 1);
    EXPECT_TRUE(target.openId.empty());
    // A later connect finds the board closed and opens it afresh.
    target.silent = false;
    EXPECT_TRUE(icd->Connect());
    // One opening from the failed attempt plus two from the successful one, which opens, closes
    // and opens again.
    EXPECT_EQ(target.opened.size(), 3u);
}

TEST_F(IcdLinkTest, CloseRunsTheSequenceOfItsKind) {
    // All kinds begin with status, breakpoints off and step mode off. Kinds 1 and 3 are then set
    // going with 'A', while kind 2 goes through its reset pair 'S', 'T' instead.
    const std::pair<int, std::string> cases[] = {
        {1, std::string("@FHAPS\x14\x15")},
        {2, "@FHSTP"},
        {3, "@FHAP"},
    };
    for (const auto& [kind, letters] : cases) {
        SCOPED_TRACE(kind);
        IcdSimTarget board;
        board.Attach(kind);
        CICD link(doc.get());
        ASSERT_TRUE(link.Connect());
        // Needed above all for kind 1, whose connect already contains a whole closing sequence
        // that would be counted twice.
        board.TakeRequests();
        // Close returns false even when it has closed an open link, so its result does not signal
        // success.
        EXPECT_FALSE(link.Close());
        EXPECT_EQ(IcdSimTarget::Letters(board.TakeRequests()), letters);
        // Kind 1 has one close from connecting and one from this call.
        EXPECT_EQ(board.closes, kind == 1 ? 2 : 1);
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(link.GetKind(), 0);
        // Closing a closed link sends nothing.
        EXPECT_FALSE(link.Close());
        EXPECT_TRUE(board.TakeRequests().empty());
    }
}

TEST_F(IcdLinkTest, OnlyStatusBreakpointSwitchAndStepModeAreRepeated) {
    Open(2);
    target.silent = true;
    // The number is the total of requests sent, the first attempt included; 1 therefore means no
    // repeat.
    const std::pair<std::function<bool()>, std::pair<BYTE, int>> cases[] = {
        {[&] { return icd->QueryStatus(); }, {'@', 100}},
        {[&] { return icd->EnableBreakpoints(true); }, {'E', 50}},
        {[&] { return icd->SetStepMode(false); }, {'H', 10}},
        {[&] { return icd->Go(); }, {'A', 1}},
        {[&] { return icd->SetBreakpoint(3, true); }, {'C', 1}},
        {[&] { return icd->Poll(); }, {'B', 1}},
    };
    for (const auto& [call, expected] : cases) {
        SCOPED_TRACE(expected.first);
        EXPECT_FALSE(call());
        EXPECT_EQ(target.Count(expected.first), expected.second);
        // The total equals the count of the one letter, so no other request was slipped in between
        // the repeats.
        EXPECT_EQ(target.requests.size(), static_cast<size_t>(expected.second));
        target.TakeRequests();
    }
    // Missing replies are not taken as a halt.
    EXPECT_TRUE(icd->IsRunning());
}

TEST_F(IcdLinkTest, RepliesOfTheWrongLengthFail) {
    Open(3);
    std::array<BYTE, 8> id{};
    target.programId = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(icd->ReadProgramId(id));
    EXPECT_EQ(id, target.programId);
    // One byte short of the eight expected.
    target.programIdLength = 7;
    EXPECT_FALSE(icd->ReadProgramId(id));

    // The call stack reply is the document's stack size plus one byte.
    IcdCallStack stack;
    // The script entry holds marker 5 and the stack 0, 2, 1, and position 0 places the board on
    // it. The depth read is then 3, with macro 1 in the last used slot.
    target.script = {{5, {0, 2, 1}}};
    target.position = 0;
    ASSERT_TRUE(icd->ReadCallStack(stack));
    EXPECT_EQ(stack.depth, 3);
    EXPECT_EQ(stack.macros[2], 1);
    // Only the board's stack size changes, so its reply no longer has the length the document's
    // setting calls for.
    target.stackSize = 9;
    EXPECT_FALSE(icd->ReadCallStack(stack));
}

TEST_F(IcdLinkTest, ValuesAreReadLowByteFirstWithTheirSign) {
    Open(2);
    // For example, 0xFF then 0x80 is 0x80FF, or 33023; with the sign it is 33023 - 65536 = -32513.
    // The pair 0x80, 0x01 stays 0x0180, because the top bit of the low byte is no sign.
    struct Row {
        BYTE low, high;
        int size, index;
        bool signExtend;
        LONG value;
    };
    // The sign is the top bit of the most significant byte read.
    const Row rows[] = {
        {0xFF, 0x80, 2, 0, true, -32513},
        {0xFF, 0x80, 2, 0, false, 33023},
        {0x80, 0x01, 2, 0, true, 0x0180},
        {0x01, 0x80, 2, 0, true, -32767},
        {0x7F, 0x80, 1, 1, true, -128},  // element 1 of 1-byte elements is the second
                                         // byte
        {0x7F, 0x80, 1, 0, true, 0x7F},
        {0x7F, 0x80, 1, 1, false, 0x80},
    };
    for (const Row& r : rows) {
        target.memory[0x200] = r.low;
        target.memory[0x201] = r.high;
        // A pattern that is no expected result, so upper bytes left unwritten by a short read
        // would show up in the comparison.
        LONG value = 0x55555555;
        EXPECT_TRUE(icd->ReadValue(0x200, reinterpret_cast<BYTE*>(&value), r.size, r.index, r.signExtend, 4));
        EXPECT_EQ(value, r.value) << std::hex << int(r.low) << " " << int(r.high) << " " << r.size << r.signExtend;
    }
    LONG value = 0;
    auto* bytes = reinterpret_cast<BYTE*>(&value);
    // A failed read stops and reports false.
    target.TakeRequests();
    target.silent = true;
    EXPECT_FALSE(icd->ReadValue(0x200, bytes, 2, 0, true, 4));
    // Two bytes were asked for, but a single request goes out: the first failure is neither
    // repeated nor followed by the second byte.
    EXPECT_EQ(target.Count('I'), 1);
}

TEST_F(IcdLinkTest, WritesGoToTheVariablesTargetAddress) {
    VarManager& g = doc->GetVarManager();
    // The pointers are used after further variables are added and the symbols are loaded, so the
    // manager must keep its variables in place.
    Variable* table = g.AddVariable(L"table[4]", VAR_UINT16, L"");
    Variable* level = g.AddVariable(L"level", VAR_FLOAT, L"");
    Variable* total = g.AddVariable(L"total", VAR_LONG, L"");
    Variable* unplaced = g.AddVariable(L"unplaced", VAR_BYTE, L"");
    // Symbols match the upper-case name behind QVV_. The address 0x800130 ends up as 0x130 on the
    // board, and `unplaced` gets no symbol on purpose.
    LoadSymbols({{"QVV_TABLE", 0x100}, {"QVV_LEVEL", 0x120}, {"QVV_TOTAL", 0x800130}});
    Open(2);

    EXPECT_TRUE(icd->WriteValue(*table, 0x1234, 2));
    // Element 2 of a 2-byte type lies at 0x100 + 2 * 2 = 0x104; each byte is a request of its own,
    // low byte first.
    EXPECT_EQ(target.TakeRequests(), (Requests{{'J', 0x04, 0x01, 0x34, 0}, {'J', 0x05, 0x01, 0x12, 0}}));
    EXPECT_TRUE(icd->WriteValue(*total, -2, 0));
    EXPECT_EQ(target.memory[0x130], 0xFE);
    EXPECT_EQ(target.memory[0x133], 0xFF);
    // Index 1 moves the address by four bytes, 0x120 to 0x124, and 1.0 is stored as 0x3F800000,
    // low byte first.
    EXPECT_TRUE(icd->WriteFloat(*level, 1.0, 1));
    EXPECT_EQ(std::vector<BYTE>(target.memory.begin() + 0x124, target.memory.begin() + 0x128),
              (Bytes{0x00, 0x00, 0x80, 0x3F}));
    target.TakeRequests();
    // No address, or a type that is not written this way: nothing is sent.
    EXPECT_FALSE(icd->WriteValue(*unplaced, 1, 0));
    EXPECT_FALSE(icd->WriteValue(*level, 1, 0));
    EXPECT_FALSE(icd->WriteFloat(*total, 1.0, 0));
    EXPECT_TRUE(target.TakeRequests().empty());
}

TEST_F(IcdLinkTest, TemporaryBreakpointIsClearedOnlyWhereTheTargetHalts) {
    Open(2);
    target.script = {{9}, {17}, {21}};
    // With 0 the first poll after a go already finds the target halted.
    target.pollsWhileRunning = 0;
    EXPECT_TRUE(icd->EnableBreakpoints(true));
    EXPECT_TRUE(icd->SetBreakpoint(9, true));
    EXPECT_TRUE(icd->SetTemporaryBreakpoint(17));
    target.TakeRequests();

    // Halting at another breakpoint leaves it set.
    EXPECT_TRUE(icd->Go());
    EXPECT_TRUE(icd->Poll());
    EXPECT_EQ(icd->GetMarker(), 9);
    EXPECT_EQ(icd->GetStatusByte(), target.statusByte);
    EXPECT_EQ(icd->GetTemporaryBreakpoint(), 17);
    EXPECT_EQ(IcdSimTarget::Letters(target.TakeRequests()), "AB");

    EXPECT_TRUE(icd->Go());
    EXPECT_TRUE(icd->Poll());
    EXPECT_EQ(icd->GetMarker(), 17);
    EXPECT_EQ(icd->GetTemporaryBreakpoint(), -1);
    // The clearing request follows the poll reply that reports marker 17, within the same Poll
    // call.
    EXPECT_EQ(target.TakeRequests(), (Requests{{'A', 0}, {'B', 0}, {'D', 17, 0, 0}}));
    EXPECT_EQ(target.breakpoints, (std::set<int>{9}));
}

TEST_F(IcdLinkTest, StatusAndPollGiveTheMarkerLowByteFirst) {
    Open(2);
    // Both markers have two different bytes, so a swapped order would be seen: 0x0123 would come
    // out as 0x2301.
    target.script = {{0x0123}, {0x0201}};
    target.pollsWhileRunning = 0;
    // Step mode makes the target halt at the next script entry without any breakpoint set.
    ASSERT_TRUE(icd->SetStepMode(true));
    ASSERT_TRUE(icd->Go());
    EXPECT_TRUE(icd->Poll());
    EXPECT_EQ(icd->GetMarker(), 0x0123);
    ASSERT_TRUE(icd->Go());
    // A status query updates the marker just as a poll does.
    EXPECT_TRUE(icd->QueryStatus());
    EXPECT_EQ(icd->GetMarker(), 0x0201);
    EXPECT_EQ(icd->GetStatusByte(), target.statusByte);
}

TEST_F(IcdLinkTest, PollReportsRunningPositionsAndTheEnd) {
    Open(2);
    target.script = {{4}};
    target.pollsWhileRunning = 1;
    ASSERT_TRUE(icd->SetStepMode(true));
    ASSERT_TRUE(icd->Go());
    // Cleared after the go, so the change seen next comes from the poll itself.
    icd->ClearChanged();
    EXPECT_FALSE(icd->Poll());
    EXPECT_TRUE(icd->IsRunning());
    EXPECT_TRUE(icd->HasChanged());
    icd->ClearChanged();
    EXPECT_TRUE(icd->Poll());
    EXPECT_FALSE(icd->IsRunning());
    EXPECT_EQ(icd->GetMarker(), 4);
    EXPECT_TRUE(icd->HasChanged());
    // The same position again is no change.
    icd->ClearChanged();
    EXPECT_TRUE(icd->Poll());
    EXPECT_FALSE(icd->HasChanged());
    // Past the last marker the target reports the end; the link stays open for the
    // document to stop the run.
    ASSERT_TRUE(icd->Go());
    // The move past the last entry also takes one poll of running before the end is reported, and
    // Poll returns true for the end as it does for a halt.
    EXPECT_FALSE(icd->Poll());
    EXPECT_TRUE(icd->Poll());
    EXPECT_EQ(icd->GetMarker(), CICD::kEndMarker);
    EXPECT_TRUE(icd->IsOpen());
}

}  // namespace
}  // namespace qvdoc

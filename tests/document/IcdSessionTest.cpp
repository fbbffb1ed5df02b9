// In-circuit debugging of a real project against a simulated board running a scripted
// target program: connect, breakpoints from the icons' markers, run to a breakpoint, read
// and write variables by their COFF addresses, step into and over, the target's call
// stack, and the end marker stopping the run once.
#include <gtest/gtest.h>

#include <algorithm>

#include "CoffFixture.h"
#include "IcdSimTarget.h"
#include "ProjectFixture.h"
#include "document/CICD.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/HeadlessSimulationViews.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace qvdoc {
namespace {

// Each override only counts the call or keeps the last flag, so a test can tell whether the
// session refreshed the variable view and which views it switched on.
class IcdViews : public HeadlessSimulationViews {
public:
    void UpdateVariableView(VarManager&) override { ++variableUpdates; }
    void SetCallStackViewActive(bool active) override { callStackActive = active; }
    void SetVariableViewActive(bool active) override { variableActive = active; }
    void RefreshActiveFlowView() override { ++flowRefreshes; }
    int variableUpdates = 0, flowRefreshes = 0;
    bool callStackActive = false, variableActive = false;
};

// Stands in for the main frame and keeps what the session hands it in arrival order, so back() is
// the latest halt's call stack or selected icon.
class IcdFrame : public TestFrame {
public:
    BVSimulationViews* GetSimulationViews() override { return &views; }
    void ShowTargetCallStack(const IcdCallStack& stack) override { stacks.push_back(stack); }
    void ApplySettings(bool) override { ++applied; }
    // Returning true tells the caller that the icon was shown; the icon is kept so that a test can
    // compare it with the highlighted one.
    bool SelectCommandInView(BVFlowline*, BVCommand* icon, int, bool) override {
        selected.push_back(icon);
        return true;
    }
    IcdViews views;
    std::vector<IcdCallStack> stacks;
    std::vector<BVCommand*> selected;
    int applied = 0;
};

// The new icon is anchored on the second-to-last icon, so calls made one after another build the
// macro in program order with its last icon kept last. The macro needs at least two icons already,
// since size() - 2 would wrap around on a shorter list.
BVMacroCallCmd* AddCall(BVFlowline& macro, const std::wstring& callee) {
    auto* icon = new BVMacroCallCmd(false);
    icon->SetCall(callee, {}, L"");
    const auto icons = macro.GetCommands();
    macro.InsertCommand(icon, icons[icons.size() - 2]);
    return icon;
}

class IcdSessionTest : public ProjectTest {
protected:
    // The order matters: macros and icons must exist before RenumberMacros, and markers must be
    // numbered before the script reads them through GetMarker. The symbols file is written before
    // it is read, and the document's program id is set before it is copied to the target.
    void SetUp() override {
        ProjectTest::SetUp();
        doc->SetRoles(icdFrame.Roles());
        doc->SetPathName(W(dir.path() / "prog.qvf"));
        doc->SetIcdMode(true);
        VarManager& g = doc->GetVarManager();
        const std::pair<const wchar_t*, int> globals[] = {
            {L"count", VAR_BYTE}, {L"speed", VAR_INT}, {L"level", VAR_FLOAT}};
        for (const auto& [name, type] : globals) g.AddVariable(name, type, L"")->SetWatched(true);

        BVFlowline& main = *doc->GetFirstMacro();
        auto sub = std::make_unique<BVFlowline>();
        sub->InitEmpty(L"Sub");
        BVFlowline& subMacro = *doc->AppendMacro(std::move(sub));
        calc1 = AddCalculation(main, {L"count = 1"});
        call1 = AddCall(main, L"Sub");
        calc2 = AddCalculation(main, {L"count = 2"});
        call2 = AddCall(main, L"Sub");
        calc3 = AddCalculation(main, {L"count = 3"});
        calc4 = AddCalculation(subMacro, {L"speed = 4"});
        // The script below is built from marker numbers taken after this call; an icon added later
        // needs another renumbering and a new script, as the loop test does.
        doc->RenumberMacros();
        call1->SetBreakpoint(true, 0);

        CoffBuilder coff;
        // The symbols carry an offset of 0x800000 over the simulator's memory index, so QVV_COUNT
        // at 0x800100 is memory[0x100]. The int at 0x101 takes two bytes, which puts the float at
        // 0x103.
        coff.symbols = {{"QVV_COUNT", 0x800100}, {"QVV_SPEED", 0x800101}, {"QVV_LEVEL", 0x800103}};
        CoffBuilder::Write(dir.path() / "prog.cof", coff.Build());
        ASSERT_TRUE(doc->ReadCoffSymbols());

        doc->SetProgramId({9, 8, 7, 6, 5, 4, 3, 2});
        // The ids must match or the start is refused, which the last test checks with a different
        // id.
        target.programId = doc->GetProgramId();
        target.Attach(2);
        const auto m = [](BVCommand* icon) { return icon->GetMarker(0); };
        // The seven steps are the path through Main with Sub entered twice, so calc4 appears
        // twice, with stack {0, 1}. The written bytes differ on purpose from the icons' own text:
        // calc1 says count = 1 but the target stores 7, so a 7 can only have been read from the
        // target.
        target.script = {
            {m(calc1), {0}, {{0x100, 7}}},
            {m(call1), {0}},
            {m(calc4), {0, 1}, {{0x101, 0xFF}, {0x102, 0x80}}},
            {m(calc2), {0}},
            {m(call2), {0}},
            {m(calc4), {0, 1}},
            {m(calc3), {0}, {{0x103, 0x00}, {0x104, 0x00}, {0x105, 0x80}, {0x106, 0x3F}}},
        };
    }
    // Idle passes until the target halts or the run ends; false when neither happens.
    bool RunUntilHalted() {
        // The limit of 50 passes turns a target that never halts into a failed assertion instead
        // of an endless loop. The clock moves on by 100 before each pass.
        for (int i = 0; i < 50; ++i) {
            now += 100;
            doc->OnIdle();
            // Both outcomes give true, so a caller that needs a halt rather than the end of the
            // run must check IsSimulationPaused or the highlighted icon as well.
            if (doc->IsSimulationPaused() || !doc->IsSimulationRunning()) return true;
        }
        return false;
    }
    BVCommand* Highlighted() { return doc->GetIcd().GetHighlightedCommand(); }
    int Count634() {
        return static_cast<int>(std::count_if(messages.texts.begin(), messages.texts.end(),
                                              [](const std::wstring& t) { return t.find(L"[634]") != t.npos; }));
    }

    IcdFrame icdFrame;
    IcdSimTarget target;
    BVCommand *calc1 = nullptr, *calc2 = nullptr, *calc3 = nullptr, *calc4 = nullptr;
    BVCommand *call1 = nullptr, *call2 = nullptr;
};

TEST_F(IcdSessionTest, ScriptedProgramRunsToItsEndUnderTheDebugger) {
    VarManager& g = doc->GetVarManager();
    const int mCall1 = call1->GetMarker(0), mCalc3 = calc3->GetMarker(0);
    ASSERT_GE(mCall1, 0);
    ASSERT_NE(mCall1, calc1->GetMarker(0));

    // Start: reset, breakpoints, delay and the program id check, then run freely.
    doc->OnSimRun();
    ASSERT_TRUE(doc->IsSimulationRunning());
    const auto start = target.TakeRequests();
    // In the simulator S resets, @ asks for the position, E enables breakpoints, C sets one, M
    // sets the delay, Q asks for the program id, H leaves step mode and A starts the run. T has no
    // case of its own there and gets the default reply.
    EXPECT_EQ(IcdSimTarget::Letters(start), "ST@ECMQ@HA");
    // The marker travels low byte first with a closing zero byte: marker 300 would be sent as C,
    // 0x2C, 0x01, 0. Index 4 is the C request in the letter string above.
    EXPECT_EQ(start[4], (std::vector<BYTE>{'C', static_cast<BYTE>(mCall1), static_cast<BYTE>(mCall1 >> 8), 0}));
    const LONG delay = doc->GetIcdSettings().delay;
    EXPECT_EQ(start[5], (std::vector<BYTE>{'M', static_cast<BYTE>(delay), static_cast<BYTE>(delay >> 8), 0}));
    EXPECT_EQ(doc->GetIcd().GetKind(), 2);
    EXPECT_FALSE(icdFrame.views.variableActive);
    EXPECT_EQ(icdFrame.applied, 1);

    // Run to the breakpoint at the first call: variables read by their COFF addresses.
    ASSERT_TRUE(RunUntilHalted());
    ASSERT_TRUE(doc->IsSimulationPaused());
    EXPECT_EQ(Highlighted(), call1);
    EXPECT_TRUE(call1->GetFlag(kFlagHighlighted, 0));
    EXPECT_EQ(icdFrame.selected.back(), call1);
    // The target passes calc1 without stopping, since it has no breakpoint, but its write of 7 to
    // 0x100 is applied on the way to call1.
    EXPECT_EQ(g.GetIntValue(L"count"), 7);
    EXPECT_GT(icdFrame.views.variableUpdates, 0);
    EXPECT_TRUE(icdFrame.views.variableActive && icdFrame.views.callStackActive);
    ASSERT_FALSE(icdFrame.stacks.empty());
    EXPECT_EQ(icdFrame.stacks.back().depth, 1);

    // A write goes to the variable's target address.
    EXPECT_TRUE(doc->GetIcd().WriteValue(*g.FindVariable(L"count"), 42, 0));
    EXPECT_EQ(target.memory[0x100], 42);

    // Step into the called macro: the target's call stack is two deep.
    target.TakeRequests();
    doc->OnSimStepInto();
    // G turns on step mode before A starts the target, so the target halts at the very next
    // marker, which is calc4 inside Sub.
    EXPECT_EQ(IcdSimTarget::Letters(target.TakeRequests()), "@GA");
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), calc4);
    EXPECT_FALSE(call1->GetFlag(kFlagHighlighted, 0));
    EXPECT_EQ(icdFrame.stacks.back().depth, 2);
    EXPECT_EQ(icdFrame.stacks.back().macros[1], 1);
    // The bytes 0xFF and 0x80 at 0x101 and 0x102 form 0x80FF, which is 33023 unsigned and 33023 -
    // 65536 = -32513 as a signed 16-bit value.
    EXPECT_EQ(g.GetIntValue(L"speed"), -32513);

    doc->OnSimStepInto();
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), calc2);
    doc->OnSimStepInto();
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), call2);

    // Step over the second call: a one-shot breakpoint at the icon after it, cleared when
    // the target halts there.
    target.TakeRequests();
    doc->OnSimStepOver();
    const auto over = target.TakeRequests();
    // H switches step mode off again, so the target runs through calc4 in Sub, which has no
    // breakpoint, and stops only at the one set by C.
    EXPECT_EQ(IcdSimTarget::Letters(over), "@ECHA");
    EXPECT_EQ(over[2], (std::vector<BYTE>{'C', static_cast<BYTE>(mCalc3), static_cast<BYTE>(mCalc3 >> 8), 0}));
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), calc3);
    EXPECT_EQ(doc->GetIcd().GetTemporaryBreakpoint(), -1);
    // Only the breakpoint that the user set on call1 may remain on the target; a leftover at calc3
    // would halt later runs there.
    EXPECT_EQ(target.breakpoints, (std::set<int>{mCall1}));
    // The four bytes 00 00 80 3F from 0x103 on form 0x3F800000, which is 1.0 as a 32-bit float.
    EXPECT_DOUBLE_EQ(g.GetFloatValue(L"level"), 1.0);

    // Run on to the end marker: one stop, one report, one message, the link closed.
    messages.texts.clear();
    // calc3 is the last script step, so this run moves the simulator past the script and it
    // reports kEndMarker. RunUntilHalted then returns through its not-running branch.
    doc->OnSimRun();
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_FALSE(doc->IsSimulationRunning());
    EXPECT_EQ(Count634(), 1);
    EXPECT_EQ(icdFrame.alerts.size(), 1u);
    EXPECT_FALSE(doc->GetIcd().IsOpen());
    EXPECT_TRUE(target.sessionEnded);
    EXPECT_EQ(target.closes, 1);
    target.TakeRequests();
    // Further idle passes and an explicit stop after the end must send nothing to the target and
    // repeat neither the alert nor the message.
    for (int i = 0; i < 5; ++i) doc->OnIdle();
    doc->OnSimStop();
    EXPECT_TRUE(target.TakeRequests().empty());
    EXPECT_EQ(icdFrame.alerts.size(), 1u);
    EXPECT_EQ(Count634(), 1);
}

TEST_F(IcdSessionTest, ArrayElementsLoopPartsAndADeepTargetStack) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"table[4]", VAR_UINT16, L"")->SetElementWatched(true, 2);
    g.AddVariable(L"temps[3]", VAR_FLOAT, L"")->SetElementWatched(true, 1);
    auto* loop = new BVLoopCmd(L"Main");
    doc->GetFirstMacro()->InsertCommand(loop, calc3);
    doc->RenumberMacros();
    // The loop icon has two markers, one for each of its parts, and the script needs them distinct
    // to halt at the same icon twice.
    ASSERT_NE(loop->GetMarker(0), loop->GetMarker(1));
    CoffBuilder coff;
    coff.symbols = {{"QVV_TABLE", 0x800110}, {"QVV_TEMPS", 0x800120}};
    // This replaces the symbols file from SetUp, so it must be read again before the run for the
    // array addresses to be known.
    CoffBuilder::Write(dir.path() / "prog.cof", coff.Build());
    ASSERT_TRUE(doc->ReadCoffSymbols());
    // The second position reports a call stack deeper than any reply can hold.
    target.script = {
        {loop->GetMarker(1), {0}, {{0x114, 0x34}, {0x115, 0x12}, {0x126, 0x20}, {0x127, 0x40}}},
        {loop->GetMarker(0), std::vector<BYTE>(200, 1)},
    };

    doc->OnSimStepInto();
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), loop);
    // The indexes cross over: a halt at marker 1 sets the highlight flag of part 0, and the later
    // halt at marker 0 sets that of part 1.
    EXPECT_TRUE(loop->GetFlag(kFlagHighlighted, 0));
    // Element 2 of a 16-bit array at 0x110 lies at 0x110 + 2 * 2 = 0x114, where 0x34 and 0x12 form
    // 0x1234.
    EXPECT_EQ(g.GetIntElement(L"table", 2), 0x1234);
    EXPECT_EQ(g.GetIntElement(L"table", 1), 0);
    // Element 1 of the float array at 0x120 starts at 0x124. Its two low bytes stay zero and the
    // scripted 0x20 and 0x40 complete 0x40200000, which is 2.5.
    EXPECT_DOUBLE_EQ(g.GetFloatElement(L"temps", 1), 2.5);

    doc->OnSimStepInto();
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), loop);
    EXPECT_TRUE(loop->GetFlag(kFlagHighlighted, 1));
    // The depth comes from the reply's first byte, so it is 200 although the simulator's default
    // reply has room for only eight macro numbers.
    EXPECT_EQ(icdFrame.stacks.back().depth, 200);
    EXPECT_TRUE(doc->IsSimulationPaused());
    doc->OnSimStop();
    EXPECT_FALSE(doc->GetIcd().IsOpen());
}

TEST_F(IcdSessionTest, EveryValueKindIsReadWithItsSizeAndSign) {
    struct Row {
        const wchar_t* name;
        int type;
        std::vector<BYTE> bytes;  // on the target, low byte first
        std::int64_t value;
    };
    // The pairs differ in where the top bit sits. For VAR_INT, 0x9234 is 37428 - 65536 = -28108,
    // while 0x3492 must stay positive even though its low byte 0x92 has the top bit set.
    const Row rows[] = {
        {L"ub", VAR_BYTE, {0xF0}, 240},
        {L"flag", VAR_BOOL, {0x01}, 1},
        {L"ch[1]", VAR_STRING, {0xE9}, 0xE9},
        {L"neg", VAR_INT, {0x34, 0x92}, -28108},
        {L"pos", VAR_INT, {0x92, 0x34}, 0x3492},  // a top bit in the low byte only
        {L"uw", VAR_UINT16, {0x34, 0x92}, 0x9234},
        {L"sl", VAR_LONG, {0x78, 0x56, 0x34, 0x92}, -1842063752},
        {L"pl", VAR_LONG, {0x92, 0x56, 0x34, 0x12}, 0x12345692},
        {L"ul", VAR_UINT32, {0x78, 0x56, 0x34, 0x92}, 0x92345678},
    };
    VarManager& g = doc->GetVarManager();
    CoffBuilder coff;
    std::vector<std::pair<int, BYTE>> writes;
    // Each variable starts four bytes after the end of the one before: ub takes 0x140, so flag is
    // placed at 0x145.
    int address = 0x140;
    for (const Row& r : rows) {
        Variable* v = g.AddVariable(r.name, r.type, L"");
        // An array is watched by element, so ch[1] marks its element 0, while a plain variable is
        // watched as a whole.
        if (v->GetArraySize() > 0)
            v->SetElementWatched(true, 0);
        else
            v->SetWatched(true);
        coff.symbols.push_back(
            {"QVV_" + plat::ToUtf8(plat::MakeUpper(v->GetName())), static_cast<std::uint32_t>(0x800000 + address)});
        for (BYTE b : r.bytes) writes.push_back({address++, b});
        address += 4;
    }
    CoffBuilder::Write(dir.path() / "prog.cof", coff.Build());
    ASSERT_TRUE(doc->ReadCoffSymbols());
    // These writes belong to the first step, so all of them are in memory before the target halts
    // at call1, the second step.
    target.script[0].writes = writes;

    doc->OnSimRun();
    ASSERT_TRUE(RunUntilHalted());
    ASSERT_EQ(Highlighted(), call1);
    KTE_Core& core = doc->GetExecContext()->GetCore();
    for (const Row& r : rows) {
        const KTE_Var* v = core.GetGlobals().Find(StripArrayIndex(r.name));
        ASSERT_NE(v, nullptr) << plat::ToUtf8(r.name);
        EXPECT_EQ(v->GetInt64(0), r.value) << plat::ToUtf8(r.name);
    }
    doc->OnSimStop();
}

TEST_F(IcdSessionTest, PauseHaltsTheRunningTarget) {
    call1->SetBreakpoint(false, 0);
    // The simulator reports a running target for 1000 polls, far more than the 50 passes of
    // RunUntilHalted, so only the pause can bring the halt.
    target.pollsWhileRunning = 1000;
    doc->OnSimRun();
    doc->OnIdle();
    ASSERT_TRUE(doc->IsSimulationRunning());
    EXPECT_FALSE(doc->IsSimulationPaused());
    doc->PauseSimulation();
    EXPECT_TRUE(doc->IsSimulationPaused());
    // The session already counts as paused, so this makes a single idle pass. The icon is calc1
    // because a running simulator stops at its next marker when asked for its position.
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), calc1);
    doc->OnSimStop();
    EXPECT_FALSE(doc->GetIcd().IsOpen());
    EXPECT_EQ(icdFrame.alerts.size(), 1u);
}

TEST_F(IcdSessionTest, StepIntoStartsTheRunAtTheFirstMarker) {
    doc->OnSimStepInto();
    ASSERT_TRUE(doc->IsSimulationRunning());
    // Step into without a session starts one and leaves one step pending, and that step halts at
    // calc1 although no breakpoint is set there.
    EXPECT_EQ(doc->GetPendingTicks(), 1u);
    ASSERT_TRUE(RunUntilHalted());
    EXPECT_EQ(Highlighted(), calc1);
    doc->OnSimStop();
}

TEST_F(IcdSessionTest, StartIsRefusedWithoutBoardOrWithAnotherProgram) {
    struct Case {
        const char* what;
        int kind;
        std::array<BYTE, 8> id;
        int idLength;
        std::wstring text;
    };
    const Case cases[] = {
        {"no board", 0, {}, 8, L"[33425]"},
        {"another program", 2, {1, 2, 3, 4, 5, 6, 7, 8}, 8, L"[633]\n\n[33429]"},
        {"no id from a kind-2 board", 2, {}, 0, L"[33426]\n\n[33426]\n\n[33429]"},
        {"no id from a kind-3 board", 3, {}, 0, L"[33426]\n\n[33428]\n\n[33429]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Constructing a board installs it as the link's target in place of the fixture's, and its
        // destructor uninstalls it, so each case begins with a fresh request record.
        IcdSimTarget board;
        if (c.kind) board.Attach(c.kind);
        board.programId = c.id;
        board.programIdLength = c.idLength;
        messages.texts.clear();
        messages.answers = {IDYES};
        doc->OnSimRun();
        EXPECT_FALSE(doc->IsSimulationRunning());
        EXPECT_FALSE(doc->GetIcd().IsOpen());
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_EQ(messages.texts[0], c.text);
        if (c.kind == 0) continue;
        // A complete id is asked for once; an empty reply makes the session ask ten times before
        // it gives up.
        EXPECT_EQ(board.Count('Q'), c.idLength == 8 ? 1 : 10);
        EXPECT_EQ(board.closes, 1);
        ASSERT_EQ(messages.texts.size(), 2u);
        // The document's id comes first and the board's second; an id that was never received is
        // shown as eight zero bytes.
        const std::wstring ids = c.idLength == 8 ? L"0x09 0x08 0x07 0x06 0x05 0x04 0x03 0x02 \n0x01 0x02 0x03 0x04 "
                                                   L"0x05 0x06 0x07 0x08 "
                                                 : L"0x09 0x08 0x07 0x06 0x05 0x04 0x03 0x02 \n0x00 0x00 0x00 0x00 "
                                                   L"0x00 0x00 0x00 0x00 ";
        EXPECT_EQ(messages.texts[1], L"[33430]\n\n" + ids + L"\n\n[33431]");
    }
}

}  // namespace
}  // namespace qvdoc

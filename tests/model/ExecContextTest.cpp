// Simulation runs of real macros in the execution context: calculation chains, macro
// calls through the real flowlines, gotos, compile failures, run-time errors, interrupt
// records and the step walk.
#include <gtest/gtest.h>

#include "engine/KTE_Instr.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVExecContext.h"
#include "model/BVPanelCmd.h"
#include "model/BVPanelCommands.h"
#include "model/BVStartStopCmd.h"
#include "model/Calculation.h"
#include "model/CommandRefList.h"
#include "model/HeadlessSimulationViews.h"
#include "model/IconFixture.h"
#include "targets/PortState.h"

using namespace icontest;

namespace {

// Makes one calculation per line. An empty line keeps its place, so the indexes of GetCalculations
// match the list given here.
BVCalculationCmd* Calc(std::initializer_list<const wchar_t*> lines) {
    auto* icon = new BVCalculationCmd();
    for (const wchar_t* l : lines) icon->AddCalculation(l);
    return icon;
}

// Appends icons before the macro's end icon.
void Append(BVFlowline& macro, std::initializer_list<BVCommand*> icons) {
    for (BVCommand* icon : icons) {
        // The end icon's predecessor is looked up again for each icon. InsertCommand puts the new
        // icon behind it, which keeps the given order and leaves the end icon last.
        BVCommand* end = macro.GetLastCommand();
        BVCommand* before = end->link.prev ? dynamic_cast<BVCommand*>(end->link.prev->owner) : nullptr;
        macro.InsertCommand(icon, before);
    }
}

// Steps until the program ends; the number of steps taken (bounded).
int RunToEnd(BVExecContext& run, int limit = 1000) {
    // Starts at 1 because the final Step, which returns false, has run an icon too: five true
    // results and one false make 6.
    int steps = 1;
    while (run.Step() && steps < limit) ++steps;
    return steps;
}

// Reads the run's own copy of the variable, not the project's. A missing name fails the test and
// gives -999, so the test can carry on without a null access.
std::int64_t Global(BVExecContext& run, const std::wstring& name) {
    KTE_Var* v = run.GetCore().GetGlobals().Find(name);
    EXPECT_TRUE(v) << plat::ToUtf8(name);
    return v ? v->GetInt64(0) : -999;
}

class Records : public HeadlessSimulationViews, public BVPanelCommands {
public:
    void ShowExplorerList(int pane, int page, int, int) override { ++listShown; }
    // One object plays both the views and the panel, so panel commands end up in the same record.
    BVPanelCommands* GetPanelPane() override { return this; }
    bool ExecuteObjectCommand(BVExecContext&, BVCommand*, const std::wstring& object, int command, bool, int count,
                              const std::wstring* parameters) override {
        // Builds one line per command, such as "Lamp:6:10:20": the object, the command number,
        // then the parameters.
        std::wstring line = object + L":" + std::to_wstring(command);
        for (int i = 0; i < count; ++i) line += L":" + parameters[i];
        panel.push_back(line);
        return true;
    }
    int listShown = 0;
    std::vector<std::wstring> panel;
};

class ExecContextTest : public ::testing::Test {
protected:
    ExecContextTest() {
        // The start value 3 is what the results expected in the tests are worked out from.
        project.Global(L"a", VAR_BYTE, 3);
        project.Global(L"b", VAR_INT, 0);
        project.Global(L"x", VAR_LONG, 0);
        project.Global(L"n", VAR_BYTE, 0);
        project.Global(L"s", VAR_STRING);
        foo.AddParam(L"p", VAR_BYTE);
        foo.AddLocal(L"t", VAR_INT);
        foo.SetReturnType(VAR_INT);
        project.Add(foo);
    }
    Texts texts;
    Project project;
    qvfix::TestMacro foo{L"Foo"};
    Records views;
};

}  // namespace

TEST_F(ExecContextTest, CalculationChainRunsStepByStep) {
    // With a = 3 this gives b = 30 and x = 31; the second calculation makes a = 4 and x = 31 * 4 =
    // 124. The empty line adds nothing.
    Append(project.main, {Calc({L"b = a * 10", L"x = b + 1"}), new BVCommentCmd(), new BVCCodeCmd(),
                          Calc({L"", L"a = a + 1", L"x = x * a"})});
    BVExecContext run(&project.doc, false, &views);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    // start, calculation, comment, C code, calculation, end: each one step.
    EXPECT_EQ(RunToEnd(run), 6);
    EXPECT_EQ(Global(run, L"b"), 30);
    EXPECT_EQ(Global(run, L"a"), 4);
    EXPECT_EQ(Global(run, L"x"), 124);
    EXPECT_EQ(run.GetCore().GetCallCount(), 0u);
    EXPECT_EQ(run.GetStepCount(), 6u);
    // The project's variables keep their initial values.
    EXPECT_EQ(project.doc.globals.FindVariable(L"a")->GetInitialValue().integer, 3);
}

TEST_F(ExecContextTest, TwoExpressionsCompileWithOnePopBetween) {
    auto* two = Calc({L"a = 1", L"", L"b = 2"});
    Append(project.main, {two});
    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    KTE_Code first, second;
    // Compiled singly to learn the size of each part, which the combined program is then measured
    // against.
    two->GetCalculations()[0]->Compile(&project.main);
    two->GetCalculations()[2]->Compile(&project.main);
    const KTE_Code* c0 = two->GetCalculations()[0]->GetProgram(two);
    const KTE_Code* c2 = two->GetCalculations()[2]->GetProgram(two);
    // The empty line in the middle adds neither code nor a second pop. The one extra instruction
    // sits right behind the first part and drops its value before the second part runs.
    EXPECT_EQ(two->GetProgram().GetSize(), c0->GetSize() + 1 + c2->GetSize());
    EXPECT_NE(dynamic_cast<KTE_Instr_Pop*>(two->GetProgram().At(c0->GetSize())), nullptr);
}

TEST_F(ExecContextTest, MacroCallThroughTheRealFlowlines) {
    Append(foo, {Calc({L".t = .p * 2", L".Return = .t + 1"})});
    Append(project.main, {Calc({L"x = Foo(a) + Foo(2)"}), Calc({L"n = n + 1"})});
    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    run.Step();  // Main's start
    run.Step();  // the call of Foo(a) suspends the icon
    // Main and Foo each have an entry. Entry 0 is the innermost call, and Foo's start icon is next
    // in line.
    EXPECT_EQ(run.GetCore().GetCallCount(), 2u);
    EXPECT_EQ(run.GetCore().GetCallMacro(0), &foo);
    EXPECT_EQ(run.GetCore().PeekNextCommand(), foo.GetFirstCommand());
    RunToEnd(run);
    // Foo(3) gives 3 * 2 + 1 = 7 and Foo(2) gives 5. The icon is suspended for both calls and
    // still adds them up correctly.
    EXPECT_EQ(Global(run, L"x"), 7 + 5);
    EXPECT_EQ(Global(run, L"n"), 1);
    EXPECT_EQ(run.GetCore().GetCallCount(), 0u);
}

TEST_F(ExecContextTest, GotoJumpsToItsLabel) {
    // n = n + 1; label A; n = n + 10; goto A while n < 40 is not expressible without a
    // decision, so: goto B over an icon, label B.
    auto* skipped = Calc({L"n = 99"});
    // The false flag makes a jump and the true flag the point it leads to; the shared number 1
    // ties them together. The icon setting 99 is passed over, so n goes from 1 to 2.
    Append(project.main, {Calc({L"n = 1"}), new BVConPtCmd(false, 1, nullptr), skipped,
                          new BVConPtCmd(true, 1, nullptr), Calc({L"n = n + 1"})});
    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    const std::uint32_t before = run.GetCore().GetStepCount();
    RunToEnd(run);
    EXPECT_EQ(Global(run, L"n"), 2);
    EXPECT_GE(run.GetCore().GetStepCount(), before + 2);
}

TEST_F(ExecContextTest, CompileFailuresAreListedAndTheRunDoesNotStart) {
    auto* bad = Calc({L"a = nosuchvar + 1"});
    // A jump to number 4, for which this macro has no connection point.
    auto* orphan = new BVConPtCmd(false, 4, nullptr);
    auto* disabled = Calc({L"a = alsomissing"});
    // A disabled icon is not compiled, so its unknown name adds no entry and the list holds two
    // errors, not three.
    disabled->SetFlag(kFlagDisabled, true, 0);
    Append(project.main, {bad, orphan, disabled});
    BVExecContext run(&project.doc, false);
    EXPECT_EQ(run.GetFirstFailed(), bad);
    // After a compile failure no call is set up, which is why Step has nothing to run and returns
    // false.
    EXPECT_EQ(run.GetCore().GetCallCount(), 0u);
    // List 0 of the document receives the compile errors; run-time errors go to the same list.
    CommandRefList& errors = project.doc.lists[0];
    ASSERT_EQ(errors.GetCount(), 2);
    BVCommandRef orphanRef;
    orphanRef.Set(orphan);
    EXPECT_EQ(errors.GetText(errors.Find(orphanRef)), L"The connection point of this jump does not exist.");
    EXPECT_FALSE(errors.GetText(0).empty());
    EXPECT_FALSE(run.Step());
}

TEST_F(ExecContextTest, RuntimeErrorsAreEnteredOncePerIconAndTheRunGoesOn) {
    // a starts at 3, so the divisor is 0. The second line must still run and set n to 5.
    auto* divide = Calc({L"b = 10 / (a - 3)", L"n = 5"});
    Append(project.main, {divide});
    BVExecContext run(&project.doc, false, &views);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    RunToEnd(run);
    CommandRefList& errors = project.doc.lists[0];
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(errors.GetText(0), L"Division by zero");
    EXPECT_EQ(views.listShown, 1);
    EXPECT_EQ(Global(run, L"n"), 5);
}

TEST_F(ExecContextTest, PanelCommandGoesToThePanelPane) {
    auto* panel = new BVPanelCmd();
    ASSERT_TRUE(panel->ParseCommandText(L"Lamp:SetPos:10:20"));
    Append(project.main, {panel});
    BVExecContext run(&project.doc, false, &views);
    RunToEnd(run);
    // The name SetPos has become command number 6, and the parameters arrive as text.
    EXPECT_EQ(views.panel, (std::vector<std::wstring>{L"Lamp:6:10:20"}));
}

TEST_F(ExecContextTest, EndOfRunFlagAndBreakpointPause) {
    auto* second = Calc({L"n = 2"});
    // The breakpoint acts before its icon runs: the step that finishes the first calculation sets
    // the paused flag, while n is still 1.
    second->SetBreakpoint(true, 0);
    Append(project.main, {Calc({L"n = 1"}), second});
    BVExecContext run(&project.doc, false);
    EXPECT_TRUE(run.Step());
    EXPECT_TRUE(run.Step());  // next is the breakpoint: the run pauses
    EXPECT_TRUE(run.GetCore().GetCallFlags() & kCallFlagPaused);
    run.ResumeAll();
    EXPECT_FALSE(run.GetCore().GetCallFlags() & kCallFlagPaused);
    project.doc.running = false;
    // The step still runs its icon, as n = 2 shows below, and reports the end of the run only
    // through its return value.
    EXPECT_FALSE(run.Step());
    EXPECT_EQ(Global(run, L"n"), 2);
}

TEST(FindNextCommandToRun, SkipsInactiveIconsAndClimbsToTheOwner) {
    qvfix::TestMacro m(L"M");
    auto* owner = new BVCalculationCmd();
    m.InsertCommand(owner, m.GetFirstCommand());
    auto* body = new BVFlowline();
    // Placing the body's link behind the owner's makes the body the owner's branch, which is the
    // way back up that the search takes.
    body->link.InsertAfter(&owner->link, nullptr);
    body->InitBranch(L"M");
    auto* inside = new BVCalculationCmd();
    body->InsertCommand(inside, body->GetFirstCommand());
    auto* off = new BVCalculationCmd();
    off->SetFlag(kFlagDisabled, true, 0);
    m.InsertCommand(off, owner);

    // Passed by reference and changed by the search, so it is set to 0 again before the later
    // calls.
    int part = 0;
    EXPECT_EQ(FindNextCommandToRun(body, body->GetFirstCommand(), part), inside);
    EXPECT_EQ(part, 0);
    // Off the end of the branch: the owner at part 1, which a calculation refuses, so on.
    part = 0;
    EXPECT_EQ(FindNextCommandToRun(body, nullptr, part), m.GetLastCommand());
    EXPECT_EQ(part, 0);
    part = 0;
    // The search begins with the given icon itself, so the disabled one is skipped and the end
    // icon is found.
    EXPECT_EQ(FindNextCommandToRun(&m, off, part), m.GetLastCommand());
    part = 0;
    // The macro's own flowline has no owner to climb to, so running off its end gives null.
    EXPECT_EQ(FindNextCommandToRun(&m, nullptr, part), nullptr);
}

TEST(ExecInterrupts, RecordsAreReusedByNameAndFireByTheirTriggers) {
    qvfix::TestDoc doc;
    qvfix::TestMacro main(L"Main"), handler(L"Isr");
    doc.Add(&main);
    doc.Add(&handler);
    qvfix::TestChip chip({L"PORTA", L"PORTB", L"PORTC"});
    doc.chip = &chip;
    BVExecContext run(&doc, false);
    BVInterruptRecord* timer = run.EnableInterrupt(L"TMR0", &handler);
    // A new record starts with a nesting limit of 0, which keeps it from firing until a limit is
    // set.
    EXPECT_EQ(timer->maxNesting, 0u);
    timer->period = 100;
    timer->lastFire = 1000;
    EXPECT_FALSE(timer->Check(*run.GetPortState(), nullptr, 5000));  // maxNesting 0: never
    timer->maxNesting = 1;
    // Only 99 of the 100 units have passed since 1000, so it is still too early.
    EXPECT_FALSE(timer->Check(*run.GetPortState(), nullptr, 1099));
    EXPECT_TRUE(timer->Check(*run.GetPortState(), nullptr, 1150));
    // The last time moves on by one period, from 1000 to 1100, and not to the 1150 at which the
    // check happened. A late check therefore does not delay the firings after it.
    EXPECT_EQ(timer->lastFire, 1100u);

    timer->period = 0;
    // Three bits are set and a firing uses up one of them, so five checks fire three times. The
    // period of 0 keeps the timer out of this count.
    timer->pendingTriggers = 0b1011;
    int fired = 0;
    for (int i = 0; i < 5; ++i) fired += timer->Check(*run.GetPortState(), nullptr, 0) ? 1 : 0;
    EXPECT_EQ(fired, 3);

    // A rising edge on bit 0 of port 1; the scan ends at port 1 even when port 2 changed.
    BVInterruptRecord* edge = run.EnableInterrupt(L"INT0", &handler);
    edge->maxNesting = 1;
    // Selects ports 1 and 2 for the edge scan; port 0 is left out.
    edge->portMask = 0b110;
    edge->risingMasks[1] = 1;
    edge->risingMasks[2] = 1;
    // Both checks compare the same two states, so the rising edge counts once in each. The first
    // brings the count to 1, the second reaches 2, fires and clears it. Had port 2 counted as
    // well, the first check would already have fired.
    edge->edgeThreshold = 2;
    PortState before(3), now(3);
    now.SetBit(PortRef(PortRef::MakeRaw(1, 8, 0)), 0);
    now.SetBit(PortRef(PortRef::MakeRaw(2, 8, 0)), 0);
    EXPECT_FALSE(edge->Check(now, &before, 0));
    EXPECT_EQ(edge->edgeCount, 1u);
    EXPECT_TRUE(edge->Check(now, &before, 0));
    EXPECT_EQ(edge->edgeCount, 0u);

    // Disabled records are kept and come back with their settings.
    run.DisableInterrupt(L"INT0");
    run.DisableInterrupt(L"TMR0");
    // A name without a record is ignored and creates none: the free list holds just the two real
    // records.
    run.DisableInterrupt(L"none");
    EXPECT_TRUE(run.GetActiveInterrupts().empty());
    EXPECT_EQ(run.GetFreeInterrupts().size(), 2u);
    // The record is found again by its name. Its masks survive, while the handler is replaced by
    // the one passed in.
    EXPECT_EQ(run.EnableInterrupt(L"INT0", &main), edge);
    EXPECT_EQ(edge->risingMasks[1], 1u);
    EXPECT_EQ(edge->handler, &main);
    EXPECT_EQ(run.EnableInterrupt(L"INT0", &handler), edge);  // active: the same record

    // A firing record calls its handler; the tracker counts the nesting.
    edge->portMask = 0;
    edge->pendingTriggers = 1;
    run.CheckInterrupts();
    EXPECT_EQ(run.GetCore().GetCallMacro(0), &handler);
    // The nesting count rises when the handler is called and falls when PopCall removes that call,
    // so both have to stay paired.
    EXPECT_EQ(edge->nesting, 1u);
    run.PopCall();
    EXPECT_EQ(edge->nesting, 0u);
}

TEST_F(ExecContextTest, FastRunsLeaveNoHighlightButForcedUpdatesRefresh) {
    struct Counting : HeadlessSimulationViews {
        void UpdateVariableView(VarManager&) override { ++variables; }
        void UpdateCallStack(KTE_Core&) override { ++stacks; }
        int variables = 0, stacks = 0;
    } counting;
    auto* first = Calc({L"n = 1"});
    Append(project.main, {first, Calc({L"n = 2"})});
    BVExecContext run(&project.doc, false, &counting);
    run.Step();  // the start icon; the calculation is highlighted next
    EXPECT_EQ(run.GetHighlighted(), first);
    EXPECT_TRUE(first->GetFlag(kFlagHighlighted, 0));
    run.SetFastRun(true);
    // The steps so far have already updated the views, so the checks compare with this count and
    // not with zero.
    const int before = counting.variables;
    run.UpdateHighlight(false);
    EXPECT_EQ(counting.variables, before);  // nothing while fast
    run.UpdateHighlight(true);
    EXPECT_EQ(counting.variables, before + 1);
    // Measured against the variable view's count, so the two views must have been refreshed
    // equally often up to here.
    EXPECT_EQ(counting.stacks, before + 1);
    EXPECT_FALSE(first->GetFlag(kFlagHighlighted, 0));
}

TEST_F(ExecContextTest, RuntimeErrorTexts) {
    auto* icon = Calc({L"n = 1"});
    Append(project.main, {icon});
    BVExecContext run(&project.doc, false);
    BVExecCore& core = run.GetCore();
    KTE_Var cell(0, KTE_TYPE_U32);
    // 4294967297 is 2^32 + 1. The cell holds 32 bits, so 1 is left, and that is the index shown in
    // the first expected text.
    cell.SetValue(0, KTE_Value(std::uint64_t{4294967297u}));
    cell.SetName(L"v");
    // With no frame at all the hook leaves the fault to the instruction.
    BVExecContext idle(&project.doc, true);
    EXPECT_FALSE(idle.GetCore().OnRuntimeError(5, 0, KTE_VarRef(&cell)));
    KTE_Frame frame;
    struct Case {
        int code;
        const wchar_t* text;
    } cases[] = {{14, L"The index lies outside the array : 1"},
                 {6, L"The value cannot be read : v"},
                 {5, L"Division by zero"},
                 {9, L"Run-time error 9"}};
    CommandRefList& errors = project.doc.lists[0];
    for (const Case& c : cases) {
        // The icon owns the current frame while its code runs.
        struct Probe : KTE_Instr {
            // The error is raised from inside a running instruction because the hook needs a
            // current frame to find the icon it reports.
            std::int32_t Execute(std::uint32_t, KTE_Core& core) override {
                result = core.OnRuntimeError(code, 0, KTE_VarRef(cell));
                return KTE_STATE_RUNNING;
            }
            std::unique_ptr<KTE_Instr> Clone() const override { return nullptr; }
            int code = 0;
            KTE_Var* cell = nullptr;
            bool result = false;
        };
        auto probe = std::make_unique<Probe>();
        // The plain pointer stays usable after the move: the code object owns the probe until the
        // end of this round.
        Probe* p = probe.get();
        p->code = c.code;
        p->cell = &cell;
        KTE_Code one;
        one.Append(std::move(probe));
        frame.Init(icon, &one, 0);
        core.Run(&frame);
        EXPECT_TRUE(p->result);
        // The errors of all four rounds belong to the same icon, so its one entry gets a new text
        // each time and the count stays 1.
        ASSERT_EQ(errors.GetCount(), 1);
        EXPECT_EQ(errors.GetText(0), c.text);
    }
}

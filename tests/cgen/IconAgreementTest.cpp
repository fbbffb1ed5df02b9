// Flowcharts of every icon kind, run in the simulation's execution context and written as
// C (built with avr-gcc, run in simavr): the ports and variables must end the same.
#include <gtest/gtest.h>

#include "cgen/AvrRun.h"
#include "engine/CompileFixture.h"
#include "model/BVExecContext.h"
#include "model/FlowchartBuilder.h"
#include "targets/PortState.h"

namespace {

using namespace flowtest;
using compiletest::Narrow;

class IconAgreement : public ::testing::Test {
protected:
    // Each reading of the tick count is one millisecond later, so delays end in steps.
    static std::uint32_t FakeTicks() {
        static std::uint32_t ticks = 0;
        return ++ticks;
    }

    void SetUp() override {
        SetDelayTickSource(&FakeTicks);
        chip = LoadAtmega328();
        ASSERT_TRUE(chip);
        project.doc.chip = chip.get();
        project.doc.globals.AddChipVariables(&project.doc);
    }

    // Runs the program to its end; false when it did not end within the step limit.
    bool Simulate(BVExecContext& run, int limit = 20000) {
        for (int steps = 0; steps < limit; ++steps) {
            if (!run.Step()) return true;
        }
        return false;
    }

    std::string Read(const std::wstring& name) {
        Calculation read;
        read.SetText(name, L"@exp");
        return Narrow(read.GetCCode(&project.main));
    }

    void TearDown() override { SetDelayTickSource(nullptr); }

    icontest::Texts texts;
    compiletest::BuiltinRules rules;
    icontest::Project project;
    std::unique_ptr<BVPICDevice> chip;
};

}  // namespace

TEST_F(IconAgreement, EveryIconKindGivesTheSameValuesAndPorts) {
    for (const wchar_t* name : {L"a", L"b", L"c", L"n", L"pc", L"pd", L"bit", L"cnt"})
        project.Global(name, VAR_BYTE, 0);
    for (const wchar_t* name : {L"i", L"k"}) project.Global(name, VAR_INT, 0);
    for (const wchar_t* name : {L"l", L"r", L"s1", L"t2", L"w", L"q", L"sl"}) project.Global(name, VAR_LONG, 0);
    project.Global(L"u", VAR_UINT32, 0);

    // Sum(n) = n + Sum(n - 1): a built-in's result waits in the caller while the same icon
    // runs again in the recursive call.
    qvfix::TestMacro sum{L"Sum"};
    sum.AddParam(L"n", VAR_BYTE);
    sum.SetReturnType(VAR_LONG);
    project.Add(sum);
    BVDecisionCmd* base = Add<BVDecisionCmd>(&sum, Decision(&sum, L".n == 0"));
    Add(base->GetIfBranch(), Calc({L".Return = 0"}));
    Add(base->GetElseBranch(), Calc({L".Return = fabs(.n) + Sum(.n - 1)"}));

    // Twice(x) with a local: a macro call icon with a return target.
    qvfix::TestMacro twice{L"Twice"};
    twice.AddParam(L"x", VAR_INT);
    twice.AddLocal(L"t", VAR_INT);
    twice.SetReturnType(VAR_INT);
    project.Add(twice);
    Add(&twice, Calc({L".t = .x * 2", L".Return = .t"}));

    qvfix::TestMacro bump{L"Bump"};
    bump.AddParam(L"by", VAR_BYTE);
    project.Add(bump);
    Add(&bump, Calc({L"cnt = cnt + .by"}));

    BVFlowline* m = &project.main;
    Add(m, Calc({L"i = -3", L"a = 0", L"b = 0"}));
    BVLoopCmd* outer = Add(m, CountLoop(m, 4));
    BVLoopCmd* inner = Add(outer->GetBody(), CountLoop(m, 3));
    Add(inner->GetBody(), Calc({L"a = a + 1"}));
    Add(outer->GetBody(), Calc({L"b = b + 2"}));
    BVLoopCmd* wide = Add(m, CountLoop(m, 300));  // more passes than an 8-bit counter holds
    Add(wide->GetBody(), Calc({L"l = l + 1"}));
    // The counts one past what an 8-bit and a 16-bit counter hold.
    BVLoopCmd* full = Add(m, CountLoop(m, 256));
    Add(full->GetBody(), Calc({L"w = w + 1"}));
    BVLoopCmd* fuller = Add(m, CountLoop(m, 65536));
    Add(fuller->GetBody(), Calc({L"w = w + 1"}));
    BVLoopCmd* whileLoop = Add(m, CondLoop(m, BVLoopCmd::kWhile, true, L"c < 5"));
    Add(whileLoop->GetBody(), Calc({L"c = c + 1"}));
    BVLoopCmd* untilLoop = Add(m, CondLoop(m, BVLoopCmd::kUntil, false, L"k >= 10"));
    Add(untilLoop->GetBody(), Calc({L"k = k + 3"}));
    Add(m, CondLoop(m, BVLoopCmd::kWhile, true, L"0"));  // empty, never entered

    BVDecisionCmd* variable = Add(m, Decision(m, L"a > 10"));
    Add(variable->GetIfBranch(), Calc({L"r = 100"}));
    Add(variable->GetElseBranch(), Calc({L"r = 200"}));
    BVDecisionCmd* constant = Add(m, Decision(m, L"1", true));  // swapped: else side runs
    Add(constant->GetIfBranch(), Calc({L"n = 99"}));
    Add(constant->GetElseBranch(), Calc({L"n = n + 7"}));
    Add(m, Decision(m, L"b"));  // both branches empty

    BVSwitchCmd* negative = Add(m, Switch(m, L"i", {L"1", L"-3", L"5"}));
    Add(negative->GetBranch(1), Calc({L"r = r + 1"}));
    Add(negative->GetBranch(2), Calc({L"r = r + 33"}));
    Add(negative->GetBranch(0), Calc({L"r = r + 9"}));
    BVSwitchCmd* fallback = Add(m, Switch(m, L"b + 1", {L"8", L"10"}));
    Add(fallback->GetBranch(0), Calc({L"r = r * 2"}));
    // A negative 32-bit value, and an unsigned one whose bits are those of a negative case.
    Add(m, Calc({L"sl = -100000", L"u = 0xFFFFFFFD"}));
    BVSwitchCmd* wideNegative = Add(m, Switch(m, L"sl", {L"100000", L"-100000"}));
    Add(wideNegative->GetBranch(2), Calc({L"q = q + 5"}));
    Add(wideNegative->GetBranch(0), Calc({L"q = q + 1000"}));
    BVSwitchCmd* unsignedBits = Add(m, Switch(m, L"u", {L"3", L"-3"}));
    Add(unsignedBits->GetBranch(2), Calc({L"q = q + 70"}));
    Add(unsignedBits->GetBranch(0), Calc({L"q = q + 9000"}));

    Add(m, Output(1, L"a + 1"));                    // PORTB
    Add(m, Output(1, L"1", true, false, 0x80));     // PORTB pin 7
    Add(m, Output(3, L"0x5A", false, true, 0xF0));  // PORTD high nibble
    Add(m, Output(3, L"0", true, false, 0x40));     // PORTD pin 6 off again
    Add(m, Input(2, L"pc"));                        // PORTC, nothing drives it
    Add(m, Input(2, L"bit", true, false, 0x04));
    Add(m, Delay(L"2", BVDelayCmd::kMilliseconds));
    Add(m, Delay(L"50", BVDelayCmd::kMicroseconds));
    Add(m, Call(L"Sum", {L"4"}, L"s1"));
    Add(m, Call(L"Twice", {L"k + 1"}, L"t2"));
    Add(m, Call(L"Bump", {L"5"}));
    Add(m, Call(L"Bump", {L"cnt"}));

    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr) << plat::ToUtf8(project.doc.lists[0].GetText(0));
    project.doc.execContext = &run;
    ASSERT_TRUE(Simulate(run, 400000));
    auto value = [&](const wchar_t* name) { return run.GetCore().GetGlobals().Find(name)->GetInt64(0); };
    // What the flowchart's logic implies.
    EXPECT_EQ(value(L"w"), 256 + 65536);
    EXPECT_EQ(value(L"q"), 75);
    EXPECT_EQ(value(L"a"), 12);
    EXPECT_EQ(value(L"b"), 8);
    EXPECT_EQ(value(L"l"), 300);
    EXPECT_EQ(value(L"c"), 5);
    EXPECT_EQ(value(L"k"), 12);
    EXPECT_EQ(value(L"n"), 7);
    EXPECT_EQ(value(L"r"), (100 + 33) * 2);
    EXPECT_EQ(value(L"s1"), 10);
    EXPECT_EQ(value(L"t2"), 26);
    EXPECT_EQ(value(L"cnt"), 10);
    const PortState* ports = run.GetPortState();
    EXPECT_EQ(ports->GetPortValue(1), 13u | 0x80u);
    EXPECT_EQ(ports->GetPortValue(3) & 0xF0u, 0x10u);

    int errors = 0;
    const std::string program = ProgramText(project.doc, chip.get(), &errors);
    EXPECT_EQ(errors, 0) << program;
    using K = avrrun::Kind;
    std::vector<avrrun::Row> rows = {{K::Signed, "{ QVM_Main(); out = PORTB; }"}, {K::Signed, "PORTD & 0xF0"}};
    const std::vector<std::wstring> names = {L"a",  L"b",  L"l",   L"c",  L"k",   L"n", L"r",
                                             L"s1", L"t2", L"cnt", L"pc", L"bit", L"w", L"q"};
    for (const std::wstring& name : names) rows.push_back({K::Signed, Read(name)});
    const avrrun::Outcome out = avrrun::RunRows(program, rows);
    ASSERT_TRUE(out.ok) << out.log << "\n" << program;
    EXPECT_EQ(out.values[0].Int(), ports->GetPortValue(1));
    EXPECT_EQ(out.values[1].Int(), ports->GetPortValue(3) & 0xF0u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(out.values[i + 2].Int(), value(names[i].c_str())) << plat::ToUtf8(names[i]);
}

// Loops built for the in-circuit debugger test a condition at their start inside the body,
// after the marker: each kind must still run as often as in the simulation.
TEST_F(IconAgreement, InCircuitBuildLoopsRunAsOftenAsTheSimulatedOnes) {
    const std::vector<std::wstring> names = {L"c", L"k", L"e", L"n", L"f", L"g", L"h"};
    for (const std::wstring& name : names) project.Global(name, VAR_BYTE, 0);
    BVFlowline* m = &project.main;
    struct Loop {
        int kind;
        bool atStart;
        const wchar_t* condition;
        const wchar_t* body;
    };
    const Loop loops[] = {
        {BVLoopCmd::kWhile, true, L"c < 5", L"c = c + 1"},  {BVLoopCmd::kUntil, true, L"k >= 10", L"k = k + 3"},
        {BVLoopCmd::kWhile, true, L"0", L"n = n + 1"},  // never entered
        {BVLoopCmd::kUntil, true, L"1", L"e = e + 1"},  // never entered
        {BVLoopCmd::kWhile, false, L"f < 3", L"f = f + 1"}, {BVLoopCmd::kUntil, false, L"g >= 4", L"g = g + 2"},
    };
    for (const Loop& l : loops) Add(Add(m, CondLoop(m, l.kind, l.atStart, l.condition))->GetBody(), Calc({l.body}));
    Add(Add(m, CountLoop(m, 3))->GetBody(), Calc({L"h = h + 1"}));

    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    project.doc.execContext = &run;
    ASSERT_TRUE(Simulate(run));
    auto value = [&](const std::wstring& name) { return run.GetCore().GetGlobals().Find(name)->GetInt64(0); };
    EXPECT_EQ(value(L"c"), 5);
    EXPECT_EQ(value(L"k"), 12);
    EXPECT_EQ(value(L"n"), 0);
    EXPECT_EQ(value(L"e"), 0);
    EXPECT_EQ(value(L"f"), 3);
    EXPECT_EQ(value(L"g"), 4);
    EXPECT_EQ(value(L"h"), 3);

    project.doc.SetIcdMode(true);
    const std::string program = ProgramText(project.doc, chip.get());
    project.doc.SetIcdMode(false);
    ASSERT_NE(program.find("while (1)"), std::string::npos) << program;
    ASSERT_NE(program.find("QV_MARKER("), std::string::npos) << program;
    std::vector<avrrun::Row> rows = {{avrrun::Kind::Signed, "{ QVM_Main(); out = 0; }"}};
    for (const std::wstring& name : names) rows.push_back({avrrun::Kind::Signed, Read(name)});
    // The debugger's markers and stack records are calls into its run-time; here they only
    // mark the place.
    const avrrun::Outcome out =
        avrrun::RunRows("#define QV_MARKER(n)\n#define ICD_PUSH(n)\n#define ICD_POP()\n" + program, rows);
    ASSERT_TRUE(out.ok) << out.log << "\n" << program;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(out.values[i + 1].Int(), value(names[i])) << plat::ToUtf8(names[i]);
}

// A timer interrupt counts in its handler macro while the main macro waits for it.
TEST_F(IconAgreement, TimerInterruptCallsItsHandlerInBoth) {
    project.Global(L"ticks", VAR_BYTE, 0);
    project.Global(L"seen", VAR_BYTE, 0);
    qvfix::TestMacro tick{L"Tick"};
    project.Add(tick);
    Add(&tick, Calc({L"ticks = ticks + 1"}));

    BVFlowline* m = &project.main;
    auto* enable = Add(m, new BVInterruptCmd());
    enable->GetSettings().sourceName = L"TMR0";
    enable->GetSettings().handlerMacro = L"Tick";
    enable->GetSettings().isTimer = true;
    enable->GetSettings().prescale = 1;
    Add(m, CondLoop(m, BVLoopCmd::kWhile, true, L"ticks < 3"));
    auto* disable = Add(m, new BVInterruptCmd());
    disable->SetEnabling(false);
    disable->GetSettings().sourceName = L"TMR0";
    Add(m, Calc({L"seen = ticks >= 3"}));

    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    project.doc.execContext = &run;
    ASSERT_TRUE(Simulate(run));
    EXPECT_EQ(run.GetCore().GetGlobals().Find(L"seen")->GetInt64(0), 1);
    EXPECT_EQ(run.GetCore().GetGlobals().Find(L"ticks")->GetInt64(0), 3);

    const std::string program = ProgramText(project.doc, chip.get());
    EXPECT_NE(program.find("ISR(TIMER0_OVF_vect)"), std::string::npos) << program;
    EXPECT_NE(program.find("QVM_Tick();"), std::string::npos);
    using K = avrrun::Kind;
    const avrrun::Outcome out = avrrun::RunRows(program, {{K::Signed, "{ QVM_Main(); out = " + Read(L"seen") + "; }"}});
    ASSERT_TRUE(out.ok) << out.log << "\n" << program;
    EXPECT_EQ(out.values[0].Int(), 1);
}

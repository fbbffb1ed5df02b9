// A fast run that performs runs of plain icons as one block against the same flowchart
// stepped one icon at a time: the same variables, step counts, next icon, pauses at
// breakpoints (one set in the middle of the loop too), run-time error entries and state
// after a slice that ends in the middle of the loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVIconRuns.h"
#include "model/FlowchartBuilder.h"

using namespace flowtest;

namespace {

// The icons a chart made, so that two builds of it can name an icon by its position.
struct Chart {
    std::vector<BVCommand*> icons;
    BVCommand* watched = nullptr;  // where a breakpoint is set in the middle of a run
    template <class T>
    T* Keep(T* icon) {
        icons.push_back(icon);
        return icon;
    }
};

using Builder = std::function<void(BVFlowline& main, Chart& chart)>;

// while (i < 300) { s = s + i * 3; i = i + 1; if (i & 1) odd = odd + 1 }; i = i
void CountingLoop(BVFlowline& m, Chart& c) {
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"i < 300")));
    c.Keep(Add(loop->GetBody(), Calc({L"s = s + i * 3", L"i = i + 1"})));
    auto* d = c.Keep(Add(loop->GetBody(), Decision(&m, L"i & 1")));
    c.watched = c.Keep(Add(d->GetTrueBranch(), Calc({L"odd = odd + 1"})));
    c.Keep(Add(&m, Calc({L"i = i"})));
}

// do { i = i + 1; if (i % 3 == 0) s = s + i else { odd = odd + 1; w = w + 77 } } until i >= 200
void UntilWithElse(BVFlowline& m, Chart& c) {
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kUntil, false, L"i >= 200")));
    c.Keep(Add(loop->GetBody(), Calc({L"i = i + 1"})));
    auto* d = c.Keep(Add(loop->GetBody(), Decision(&m, L"i % 3 = 0")));
    c.Keep(Add(d->GetTrueBranch(), Calc({L"s = s + i"})));
    c.watched = c.Keep(Add(d->GetFalseBranch(), Calc({L"odd = odd + 1", L"w = w + 77"})));
    c.Keep(Add(&m, Calc({L"s = s - w"})));
}

// Nested loops with a division by zero every fourth pass.
void NestedWithDivision(BVFlowline& m, Chart& c) {
    auto* outer = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"i < 60")));
    c.Keep(Add(outer->GetBody(), Calc({L"s = s + 100 / (i & 3)", L"i = i + 1"})));
    auto* inner = c.Keep(Add(outer->GetBody(), CondLoop(&m, BVLoopCmd::kWhile, true, L"odd < i * 2")));
    c.watched = c.Keep(Add(inner->GetBody(), Calc({L"odd = odd + 1"})));
    c.Keep(Add(&m, Calc({L"w = i"})));
}

// Leaves the loop by a jump to a label (neither icon can join a block).
void LeftByAGoto(BVFlowline& m, Chart& c) {
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"1")));
    c.watched = c.Keep(Add(loop->GetBody(), Calc({L"i = i + 1", L"s = s + i"})));
    auto* d = c.Keep(Add(loop->GetBody(), Decision(&m, L"i = 90")));
    c.Keep(Add(d->GetTrueBranch(), new BVConPtCmd(false, 1, nullptr)));
    c.Keep(Add(&m, new BVConPtCmd(true, 1, nullptr)));
    c.Keep(Add(&m, Calc({L"odd = s / 2"})));
}

// 260 calculations in a row (more than one block takes), every fifth dividing by zero when
// i is a multiple of 8.
void StraightWithDivision(BVFlowline& m, Chart& c) {
    for (int k = 0; k < 260; ++k) {
        BVCommand* icon =
            c.Keep(Add(&m, k % 5 == 2 ? Calc({L"i = i + 1", L"s = s + 100 / (i & 7)"}) : Calc({L"odd = odd + i"})));
        if (k == 150) c.watched = icon;
    }
}

struct Outcome {
    std::int64_t i = 0, s = 0, odd = 0, w = 0;
    std::uint32_t steps = 0, coreSteps = 0;
    int next = -2;  // position in the chart; -1 another icon (start, end); -3 none
    bool paused = false;
    int errors = 0;
    std::wstring firstError;
    int errorIcon = -2;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "i " << o.i << " s " << o.s << " odd " << o.odd << " w " << o.w << " steps " << o.steps << " core "
         << o.coreSteps << " next " << o.next << " paused " << o.paused << " errors " << o.errors << " at "
         << o.errorIcon;
}

class IconRunTest : public ::testing::Test {
public:
    // One build of a chart in a fresh project, run fast with the batch.
    struct Session {
        // valued: the globals start with a value (else none until their first assignment).
        explicit Session(const Builder& build, std::uint32_t batch, bool flat, bool valued = true) {
            for (const wchar_t* name : {L"i", L"s", L"odd"}) Declare(name, VAR_LONG, valued);
            Declare(L"w", VAR_BYTE, valued);
            build(project.main, chart);
            run = std::make_unique<BVExecContext>(&project.doc, false);
            EXPECT_EQ(run->GetFirstFailed(), nullptr);
            run->GetCore().SetFlatExecution(flat);
            run->SetFastRun(true);
            run->SetStepBatch(batch);
        }
        void Declare(const wchar_t* name, int type, bool valued) {
            if (valued)
                project.Global(name, type, 0);
            else
                project.doc.globals.AddVariable(name, type, L"");
        }
        int Position(const BVCommand* icon) const {
            if (!icon) return -3;
            for (size_t k = 0; k < chart.icons.size(); ++k)
                if (chart.icons[k] == icon) return static_cast<int>(k);
            return -1;
        }
        std::int64_t Global(const wchar_t* name) {
            KTE_Var* v = run->GetCore().GetGlobals().Find(name);
            return v ? v->GetInt64(0) : -999;
        }
        Outcome Now() {
            Outcome o;
            o.i = Global(L"i");
            o.s = Global(L"s");
            o.odd = Global(L"odd");
            o.w = Global(L"w");
            o.steps = run->GetStepCount();
            o.coreSteps = run->GetCore().GetStepCount();
            o.next = Position(run->GetCore().PeekNextCommand());
            o.paused = (run->GetCore().GetCallFlags() & kCallFlagPaused) != 0;
            const CommandRefList& list = project.doc.lists[0];
            o.errors = list.GetCount();
            o.firstError = list.GetText(0);
            o.errorIcon = o.errors ? Position(list.GetRef(0).Resolve(&project.doc)) : -2;
            return o;
        }
        // Steps until the run ends or pauses, or until at least `icons` icons have run.
        bool StepUntil(std::uint32_t icons) {
            bool more = true;
            for (int guard = 0; guard < 100000 && run->GetStepCount() < icons; ++guard) {
                more = run->Step();
                if (!more || (run->GetCore().GetCallFlags() & kCallFlagPaused)) break;
            }
            return more;
        }

        icontest::Texts texts;
        icontest::Project project;
        Chart chart;
        std::unique_ptr<BVExecContext> run;
    };
};

const struct {
    const char* name;
    Builder build;
} kCharts[] = {
    {"counting loop", CountingLoop},
    {"until with else", UntilWithElse},
    {"nested with division", NestedWithDivision},
    {"left by a goto", LeftByAGoto},
    {"straight with division", StraightWithDivision},
};

constexpr std::uint32_t kBatches[] = {2, 7, 1024};
constexpr std::uint32_t kEverything = 1u << 30;

TEST_F(IconRunTest, ABlockRunEndsAsTheIconByIconRun) {
    for (const auto& chart : kCharts) {
        Session reference(chart.build, 1, true);
        reference.StepUntil(kEverything);
        const Outcome expected = reference.Now();
        ASSERT_GT(expected.steps, 200u) << chart.name;
        for (const bool flat : {true, false}) {
            for (const std::uint32_t batch : kBatches) {
                Session lowered(chart.build, batch, flat);
                lowered.StepUntil(kEverything);
                EXPECT_EQ(lowered.Now(), expected) << chart.name << " batch " << batch << " flat " << flat;
            }
        }
    }
}

// while (i < 300) { i = i + 1; if (i = 0) w = 1 }: w, written in the block, never gets a value.
void NeverAValue(BVFlowline& m, Chart& c) {
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"i < 300")));
    c.Keep(Add(loop->GetBody(), Calc({L"i = i + 1"})));
    auto* d = c.Keep(Add(loop->GetBody(), Decision(&m, L"i = 0")));
    c.watched = c.Keep(Add(d->GetTrueBranch(), Calc({L"w = 1"})));
}

// A block's flat form cannot start while a variable it writes has no value: its instructions
// perform the first icons, and the form takes over once every such variable has one; when
// one never gets a value, the instructions perform the block throughout.
TEST_F(IconRunTest, ABlockOverVariablesWithoutAValueEndsAsTheIconByIconRun) {
    std::vector<std::pair<const char*, Builder>> charts = {{"never a value", NeverAValue}};
    for (const auto& chart : kCharts) charts.emplace_back(chart.name, chart.build);
    for (const auto& [name, build] : charts) {
        Session reference(build, 1, false, false);
        reference.StepUntil(kEverything);
        const Outcome expected = reference.Now();
        for (const std::uint32_t batch : kBatches) {
            Session lowered(build, batch, true, false);
            std::uint32_t calls = 0;
            while (lowered.run->Step() && ++calls < 100000) {
            }
            EXPECT_EQ(lowered.Now(), expected) << name << " batch " << batch;
            // Large blocks all the same.
            if (batch == 1024) {
                EXPECT_LT(calls, 40u) << name;
            }
        }
    }
}

TEST_F(IconRunTest, BlocksArePerformedManyIconsAStep) {
    Session lowered(CountingLoop, 1024, true);
    std::uint32_t calls = 0;
    while (lowered.run->Step() && calls < 100000) ++calls;
    Session reference(CountingLoop, 1, true);
    reference.StepUntil(kEverything);
    // About four and a half icons a pass for 300 passes, in a handful of steps.
    EXPECT_EQ(lowered.run->GetStepCount(), reference.run->GetStepCount());
    EXPECT_GT(lowered.run->GetStepCount(), 1300u);
    EXPECT_LT(calls, 10u);
    EXPECT_EQ(lowered.Global(L"s"), 3 * (300 * 299 / 2));
}

TEST_F(IconRunTest, ASliceEndingInsideTheLoopLeavesTheSameState) {
    for (const auto& chart : kCharts) {
        for (const std::uint32_t batch : kBatches) {
            for (const std::uint32_t calls : {1u, 3u, 17u}) {
                Session lowered(chart.build, batch, true);
                for (std::uint32_t k = 0; k < calls && lowered.run->Step(); ++k) {
                }
                const Outcome got = lowered.Now();
                Session reference(chart.build, 1, true);
                reference.StepUntil(got.steps);
                EXPECT_EQ(got, reference.Now()) << chart.name << " batch " << batch << " after " << calls;
            }
        }
    }
}

TEST_F(IconRunTest, ABreakpointSetInTheMiddleOfTheLoopStopsThere) {
    for (const auto& chart : kCharts) {
        // Batches that leave the loop unfinished after the first steps.
        for (const std::uint32_t batch : {2u, 7u, 30u}) {
            Session lowered(chart.build, batch, true);
            lowered.StepUntil(40);
            const std::uint32_t at = lowered.run->GetStepCount();
            Session reference(chart.build, 1, true);
            reference.StepUntil(at);
            ASSERT_EQ(lowered.Now(), reference.Now()) << chart.name;
            for (Session* s : {&lowered, &reference}) {
                s->chart.watched->SetBreakpoint(true, 0);
                s->StepUntil(kEverything);
            }
            const Outcome stopped = lowered.Now();
            EXPECT_TRUE(stopped.paused) << chart.name;
            EXPECT_EQ(stopped.next, reference.Position(reference.chart.watched)) << chart.name;
            EXPECT_EQ(stopped, reference.Now()) << chart.name << " batch " << batch;
            // Taken away again, the run goes on to the same end.
            for (Session* s : {&lowered, &reference}) {
                s->chart.watched->SetBreakpoint(false, 0);
                s->run->ResumeAll();
                s->run->SetFastRun(true);
                s->StepUntil(kEverything);
            }
            EXPECT_EQ(lowered.Now(), reference.Now()) << chart.name << " batch " << batch;
        }
    }
}

// Grants a block `grant` more icons `times` times, noting the step count at each ask.
struct Grants final : BVStepBudget {
    Grants(BVExecContext& run, std::uint32_t grant, std::uint32_t times) : run(run), grant(grant), times(times) {}
    std::uint32_t MoreIcons() override {
        asks.push_back({calls, run.GetStepCount()});
        if (times == 0) return 0;
        --times;
        return grant;
    }
    BVExecContext& run;
    std::uint32_t grant, times;
    std::uint32_t calls = 0;  // of Step, set by the caller
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asks;
};

const struct {
    std::uint32_t batch, grant, times;
} kGrants[] = {{2, 3, 5}, {7, 1, 40}, {7, 64, 1000}, {64, 64, kEverything}};

TEST_F(IconRunTest, ABlockGrantedMoreIconsGoesOnInTheSameStepAndEndsAsTheIconByIconRun) {
    for (const auto& chart : kCharts) {
        Session reference(chart.build, 1, true);
        reference.StepUntil(kEverything);
        for (const auto& g : kGrants) {
            Session lowered(chart.build, g.batch, true);
            Grants more(*lowered.run, g.grant, g.times);
            lowered.run->SetStepBatch(g.batch, &more);
            while (lowered.run->Step() && ++more.calls < 100000) {
            }
            EXPECT_EQ(lowered.Now(), reference.Now()) << chart.name << " batch " << g.batch << " grant " << g.grant;
            // Every icon started before an ask is counted at the ask; within one step the
            // asks follow each other by what was granted.
            for (size_t k = 1; k < more.asks.size(); ++k) {
                if (more.asks[k].first != more.asks[k - 1].first) continue;
                EXPECT_EQ(more.asks[k].second, more.asks[k - 1].second + g.grant) << chart.name << " ask " << k;
            }
            if (std::string(chart.name) == "counting loop" && g.times == kEverything) {
                EXPECT_LT(more.calls, 10u);
            }
        }
    }
}

TEST_F(IconRunTest, ABreakpointInsideAGrantedBlockStopsAtItsIconWithTheSameCount) {
    // Grants that leave the loop unfinished after the first steps.
    const struct { std::uint32_t batch, grant, times; } grants[] = {{2, 3, 5}, {7, 1, 40}, {5, 8, 3}};
    for (const auto& chart : kCharts) {
        for (const auto& g : grants) {
            Session lowered(chart.build, g.batch, true);
            Grants more(*lowered.run, g.grant, g.times);
            lowered.run->SetStepBatch(g.batch, &more);
            lowered.StepUntil(40);
            Session reference(chart.build, 1, true);
            reference.StepUntil(lowered.run->GetStepCount());
            ASSERT_EQ(lowered.Now(), reference.Now()) << chart.name;
            for (Session* s : {&lowered, &reference}) {
                s->chart.watched->SetBreakpoint(true, 0);
                s->StepUntil(kEverything);
            }
            EXPECT_TRUE(lowered.Now().paused) << chart.name;
            EXPECT_EQ(lowered.Now().next, lowered.Position(lowered.chart.watched)) << chart.name;
            EXPECT_EQ(lowered.Now(), reference.Now()) << chart.name << " batch " << g.batch << " grant " << g.grant;
        }
    }
}

TEST_F(IconRunTest, AnIconWithABreakpointIsNeverInABlock) {
    Session lowered(CountingLoop, 1024, true);
    lowered.chart.watched->SetBreakpoint(true, 0);
    lowered.StepUntil(kEverything);
    const Outcome first = lowered.Now();
    EXPECT_TRUE(first.paused);
    EXPECT_EQ(first.odd, 0);
    EXPECT_EQ(first.i, 1);
    EXPECT_EQ(first.next, lowered.Position(lowered.chart.watched));
    EXPECT_FALSE(BVIconRuns::IsPlain(lowered.project.main.GetFirstCommand(), 0));
    EXPECT_TRUE(BVIconRuns::IsPlain(lowered.chart.watched, 0));
}

TEST_F(IconRunTest, SingleStepsAndSlowRunsTakeOneIconAStep) {
    // Batch 1, or not a fast run: one icon a step whatever the batch.
    Session slow(CountingLoop, 1024, true);
    slow.run->SetFastRun(false);
    for (std::uint32_t k = 1; k <= 30; ++k) {
        slow.run->Step();
        EXPECT_EQ(slow.run->GetStepCount(), k);
    }
    Session reference(CountingLoop, 1, true);
    reference.StepUntil(30);
    EXPECT_EQ(slow.Now(), reference.Now());
}

// s = s + k for k = 1 ... 600 (more icons than one block takes), then a loop whose block is
// made again each run, then w = w + 200 twice.
void StraightLine(BVFlowline& m, Chart& c) {
    for (int k = 1; k <= 600; ++k) {
        const std::wstring line = L"s = s + " + std::to_wstring(k);
        c.Keep(Add(&m, Calc({line.c_str()})));
    }
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"i < 30")));
    c.Keep(Add(loop->GetBody(), Calc({L"i = i + 1", L"odd = odd + i"})));
    c.watched = c.Keep(Add(&m, Calc({L"w = w + 200"})));
    c.Keep(Add(&m, Calc({L"w = w + 200"})));
}

// An edit of a session's project between two simulation runs.
using Session = IconRunTest::Session;
struct Edit {
    const char* name;
    std::function<void(Session&)> edit;
};

// A new simulation run of the session's project (the last one gone), performed to its end.
Outcome RunAgain(Session& s, std::uint32_t batch, bool flat) {
    s.run.reset();
    s.run = std::make_unique<BVExecContext>(&s.project.doc, false);
    EXPECT_EQ(s.run->GetFirstFailed(), nullptr);
    s.run->GetCore().SetFlatExecution(flat);
    s.run->SetFastRun(true);
    s.run->SetStepBatch(batch);
    s.StepUntil(kEverything);
    return s.Now();
}

void RemoveIcon(Session& s, int k) {
    BVCommand* icon = s.chart.icons[static_cast<size_t>(k)];
    icon->GetFlowline()->RemoveCommand(icon);
    s.chart.icons[static_cast<size_t>(k)] = nullptr;
    delete icon;
}

// Each run after an edit, in the project that ran before, ends as a fresh project built the
// same way, edited and stepped one icon at a time; so does the run after it. first checks
// the run before the edit.
void ExpectEditedRunsAsBuiltAfresh(const Builder& build, const std::vector<Edit>& edits,
                                   const std::function<void(const Outcome&)>& first) {
    for (const auto& e : edits) {
        Session kept(build, 1024, true);
        kept.StepUntil(kEverything);
        const Outcome before = kept.Now();
        first(before);
        // The same run again, then after the edit, in the project that ran.
        EXPECT_EQ(RunAgain(kept, 1024, true), before) << e.name;
        kept.run.reset();
        e.edit(kept);
        const Outcome after = RunAgain(kept, 1024, true);
        Session fresh(build, 1, false);
        fresh.run.reset();
        e.edit(fresh);
        const Outcome expected = RunAgain(fresh, 1, false);
        EXPECT_EQ(after, expected) << e.name;
        EXPECT_EQ(RunAgain(kept, 1024, true), expected) << e.name;
    }
}

// What one run compiled and made of its icons is kept for the next: each later run after an
// edit (a changed text, an icon taken away, one moved, a breakpoint, a variable of another
// type) ends as a fresh project built the same way and stepped one icon at a time.
TEST_F(IconRunTest, ARunAfterAnEditEndsAsTheEditedProgramBuiltAfresh) {
    const std::vector<Edit> edits = {
        {"nothing", [](Session&) {}},
        {"a changed text",
         [](Session& s) {
             static_cast<BVCalculationCmd*>(s.chart.icons[9])->GetCalculations()[0]->SetText(L"s = s + 1000", L"@set");
         }},
        {"an icon taken away", [](Session& s) { RemoveIcon(s, 300); }},
        {"icons taken away at a block's end and after the loop",
         [](Session& s) {
             RemoveIcon(s, 255);
             RemoveIcon(s, 256);
             RemoveIcon(s, 603);
         }},
        {"an icon moved",
         [](Session& s) {
             BVCommand* icon = s.chart.icons[4];
             s.project.main.RemoveCommand(icon);
             Add(&s.project.main, icon);
         }},
        {"a breakpoint", [](Session& s) { s.chart.icons[400]->SetBreakpoint(true, 0); }},
        {"a wider variable", [](Session& s) { s.project.doc.globals.FindVariable(L"w")->SetType(VAR_LONG); }},
    };
    ExpectEditedRunsAsBuiltAfresh(StraightLine, edits, [](const Outcome& o) {
        EXPECT_EQ(o.s, 600 * 601 / 2);
        EXPECT_EQ(o.w, 144);  // 400 in a byte
    });
}

// while (i < 50) { s = s + i; i = i + 1; if (i & 1) odd = odd + 1 }; w = w + 1; w = w + 2
void LoopWithATail(BVFlowline& m, Chart& c) {
    auto* loop = c.Keep(Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"i < 50")));
    c.Keep(Add(loop->GetBody(), Calc({L"s = s + i", L"i = i + 1"})));
    auto* d = c.Keep(Add(loop->GetBody(), Decision(&m, L"i & 1")));
    c.watched = c.Keep(Add(d->GetTrueBranch(), Calc({L"odd = odd + 1"})));
    c.Keep(Add(&m, Calc({L"w = w + 1"})));
    c.Keep(Add(&m, Calc({L"w = w + 2"})));
}

// A loop and a decision keep their run while their conditions and the icons they jump to
// stand; an edit of either, or of where they go, makes it again.
TEST_F(IconRunTest, ALoopRunAfterAnEditOfItsJumpsEndsAsTheEditedProgramBuiltAfresh) {
    auto loop = [](Session& s) { return static_cast<BVLoopCmd*>(s.chart.icons[0]); };
    auto decision = [](Session& s) { return static_cast<BVDecisionCmd*>(s.chart.icons[2]); };
    const std::vector<Edit> edits = {
        {"nothing", [](Session&) {}},
        {"a changed loop condition", [&](Session& s) { loop(s)->GetCondition().SetText(L"i < 80", L"@exp"); }},
        {"a changed decision", [&](Session& s) { decision(s)->GetCondition().SetText(L"i & 2", L"@exp"); }},
        {"the decision's branches swapped", [&](Session& s) { decision(s)->SetSwapped(true); }},
        {"an until loop", [&](Session& s) { loop(s)->SetLoopKind(BVLoopCmd::kUntil); }},
        {"the test at the end", [&](Session& s) { loop(s)->SetTestAtStart(false); }},
        {"the icon after the loop taken away", [](Session& s) { RemoveIcon(s, 4); }},
        {"the icon after the loop disabled", [](Session& s) { s.chart.icons[4]->SetFlag(kFlagDisabled, true, 0); }},
        {"the branch's icon taken away", [](Session& s) { RemoveIcon(s, 3); }},
        {"an icon at the body's start",
         [&](Session& s) {
             loop(s)->GetBody()->InsertCommand(Calc({L"w = w + 5"}), loop(s)->GetBody()->GetFirstCommand());
         }},
        {"an icon after the loop", [&](Session& s) { s.project.main.InsertCommand(Calc({L"w = w * 3"}), loop(s)); }},
        {"the decision moved after the loop",
         [&](Session& s) {
             BVCommand* icon = s.chart.icons[2];
             loop(s)->GetBody()->RemoveCommand(icon);
             s.project.main.InsertCommand(icon, loop(s));
         }},
        {"a breakpoint on the decision", [](Session& s) { s.chart.icons[2]->SetBreakpoint(true, 0); }},
        {"a breakpoint at the loop's end", [](Session& s) { s.chart.icons[0]->SetBreakpoint(true, 1); }},
    };
    ExpectEditedRunsAsBuiltAfresh(LoopWithATail, edits, [](const Outcome& o) {
        EXPECT_EQ(o.s, 50 * 49 / 2);
        EXPECT_EQ(o.odd, 25);
        EXPECT_EQ(o.w, 3);
    });
}

}  // namespace

// The differential checker on whole programs: seeded random small flowcharts (a main macro
// and one or two called macros with parameters, locals and return values; calculations,
// decisions, loops, switches, macro calls and string calculations over variables of every
// type) are made into a project through the model, simulated by the document to the main
// macro's end, generated to C, built with avr-gcc and run in simavr; every global must end
// with the same value on both sides.
//
// The rules of the expression checker hold here too: the program is also run by a model of
// its C on the chip (FlowchartPrograms). Where the model's final value of a global differs
// from the engine's, C itself computes another value (one of the known differences) and
// the chip must give the model's value; where the model lost a value (signed overflow,
// a branch taken on such a value), a differing global is not compared; everywhere else the
// chip must give the engine's value.
//
// `make test` runs the fixed seeds; `make diffcheck SECONDS=n` also draws new seeds
// (QV_DIFF_SECONDS, QV_DIFF_FIRST_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "cgen/FlowchartPrograms.h"
#include "cgen/LongRun.h"
#include "common/TestSupport.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

// Every generated loop ends after a few rounds: a program that runs longer than this in the
// simulation (or than its cycles on the chip) fails with its seed instead of hanging the run.
constexpr std::size_t kMaxSteps = 400000;
constexpr std::uint64_t kMaxInstructions = 20000000;
constexpr std::uint64_t kMaxCycles = 400000000;

struct Tally {
    int agreed = 0;                  // globals with the same value on both sides
    int kept = 0;                    // the chip gave C's own value where it differs from the engine's
    int uncompared = 0;              // differing globals whose C value the model lost
    std::string failure;             // empty when the program agrees
    std::uint64_t instructions = 0;  // the simulation's engine instructions
    std::map<std::wstring, std::pair<std::string, std::string>> values;  // simulation's and chip's, by global
};

// Makes, simulates, generates, builds and runs one program.
Tally Check(const flowgen::Program& program) {
    Tally tally;
    qvtest::TempDir dir;
    const fs::path file = dir / ("seed" + std::to_string(program.seed) + ".qvf");
    {
        examplechip::ExampleProject made;
        if (!made.document.OnNewDocument()) {
            tally.failure = "no new project\n" + made.messages;
            return tally;
        }
        made.document.SetClock(qvexamples::kClockHz);
        flowgen::Build(program, made.document);
        if (!made.document.OnSaveDocument(plat::FromUtf8(file.string()))) {
            tally.failure = "not saved: " + plat::ToUtf8(made.document.GetFileIO().GetLastError());
            return tally;
        }
    }
    examplechip::ExampleProject project;
    if (!project.Open(file)) {
        tally.failure = project.messages;
        return tally;
    }
    const std::vector<examplechip::Watch> watches = flowgen::Watches(program);
    const examplechip::Observation sim =
        examplechip::RunInSimulation(project.document, watches, "", 0, kMaxSteps, kMaxInstructions);
    tally.instructions = sim.instructions;
    if (!sim.ended) {
        tally.failure = "the simulation did not end: " + sim.log + "\n" + project.messages + flowgen::Listing(program);
        return tally;
    }
    if (!project.document.GenerateCCode(false, false, nullptr)) {
        tally.failure = "no program generated\n" + project.messages;
        return tally;
    }
    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(project.document.GetPathName()));
    const fs::path elf = fs::path(c).replace_extension(".elf"), hex = fs::path(c).replace_extension(".hex");
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    std::string log;
    if (!examplechip::BuildProgram(c, elf, hex, log)) {
        tally.failure = log + "\n" + text;
        return tally;
    }
    const examplechip::Observation chip = examplechip::RunOnChip(elf, watches, "", 0, kMaxCycles);
    if (!chip.ended) {
        tally.failure = "the chip did not end: " + chip.log + "\n" + text;
        return tally;
    }
    const std::map<std::wstring, flowgen::Predicted> predicted = flowgen::Predict(program);
    std::string differences;
    for (const examplechip::Watch& w : watches) {
        const std::string& engine = sim.end.at(w.name);
        const std::string& onChip = chip.end.at(w.name);
        const flowgen::Predicted& model = predicted.at(w.name);
        tally.values[w.name] = {engine, onChip};
        if (engine == onChip) {
            ++tally.agreed;
        } else if (!model.known) {
            ++tally.uncompared;
        } else if (model.text != engine && model.text == onChip) {
            ++tally.kept;
            if (std::getenv("QV_DIFF_VERBOSE"))
                std::printf("seed %u: %s simulation %s, chip %s\n", program.seed, plat::ToUtf8(w.name).c_str(),
                            engine.c_str(), onChip.c_str());
        } else {
            differences += "  " + plat::ToUtf8(w.name) + ": simulation " + engine + ", chip " + onChip + ", C model " +
                           model.text + "\n";
        }
    }
    if (!differences.empty()) {
        std::string all = "every global (simulation / chip / C model):\n";
        for (const examplechip::Watch& w : watches)
            all += "  " + plat::ToUtf8(w.name) + " " + sim.end.at(w.name) + " / " + chip.end.at(w.name) + " / " +
                   predicted.at(w.name).text + (predicted.at(w.name).known ? "" : " (lost)") + "\n";
        tally.failure = differences + all + flowgen::Listing(program) + "C:\n" + text;
    }
    return tally;
}

// The last guard of a long run: the limits above end every program the engine steps through,
// but a fault inside one step (an endless jump inside an icon's code) never returns to them.
// A program still running after this long ends the process with its seed and listing, so a
// hang is never silent.
class Watchdog {
public:
    explicit Watchdog(const flowgen::Program& program)
        : m_thread([this, seed = program.seed, listing = flowgen::Listing(program)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::minutes(10), [this] { return m_finished; })) return;
              std::fprintf(stderr, "seed %u has not ended after 10 minutes: stopped\n%s\n", seed, listing.c_str());
              std::fflush(stderr);
              std::_Exit(3);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A tally of many programs: fails with each disagreeing program.
struct Totals {
    int programs = 0, agreed = 0, kept = 0, uncompared = 0, failed = 0;
    std::uint64_t mostInstructions = 0;
    std::vector<std::uint32_t> failedSeeds;
    void Add(const flowgen::Program& program) {
        Tally t;
        {
            Watchdog watchdog(program);
            t = Check(program);
        }
        ++programs;
        agreed += t.agreed;
        kept += t.kept;
        uncompared += t.uncompared;
        mostInstructions = std::max(mostInstructions, t.instructions);
        if (!t.failure.empty()) {
            ++failed;
            failedSeeds.push_back(program.seed);
        }
        EXPECT_EQ(t.failure, "") << "seed " << program.seed << "\n" << flowgen::Listing(program);
    }
    void Print() const {
        std::printf(
            "%d programs: %d globals agreed, %d gave C's own value where it differs from the engine's, "
            "%d differing ones not compared (C's value undefined); %d failed",
            programs, agreed, kept, uncompared, failed);
        for (std::uint32_t seed : failedSeeds) std::printf(" %u", seed);
        std::printf("; at most %llu engine instructions in one program\n",
                    static_cast<unsigned long long>(mostInstructions));
        std::fflush(stdout);
    }
};

// Hand-made programs over the generator's parts.
class Hand {
public:
    Hand() {
        program.seed = 0;
        auto main = std::make_unique<flowgen::Macro>();
        main->name = L"Main";
        main->result = Var(L".Return", VAR_NONE);
        program.macros.push_back(std::move(main));
    }
    const flowgen::Var* Global(const std::wstring& name, int type, int size = 0) {
        program.globals.push_back(Var(name, type, size));
        return program.globals.back().get();
    }
    flowgen::Macro& Macro(const std::wstring& name) {
        auto macro = std::make_unique<flowgen::Macro>();
        macro->name = name;
        macro->result = Var(L".Return", VAR_NONE);
        program.macros.push_back(std::move(macro));
        return *program.macros.back();
    }
    static std::unique_ptr<flowgen::Var> Var(const std::wstring& name, int type, int size = 0) {
        auto v = std::make_unique<flowgen::Var>();
        v->name = name;
        v->type = type;
        v->size = size;
        return v;
    }
    static flowgen::ExprP Literal(flowgen::Class c, const std::wstring& text) {
        return flowgen::MakeExpr({flowgen::Expr::Literal, c, text});
    }
    static flowgen::ExprP Read(const flowgen::Var* v, flowgen::Class c) {
        return flowgen::MakeExpr({flowgen::Expr::Read, c, L"", v});
    }
    static flowgen::ExprP Op(flowgen::Expr::Kind kind, flowgen::Class c, const std::wstring& op,
                             std::vector<flowgen::ExprP> args) {
        return flowgen::MakeExpr({kind, c, op, nullptr, 0, 0, std::move(args)});
    }
    static flowgen::Stmt Calc(std::vector<std::pair<const flowgen::Var*, flowgen::ExprP>> lines) {
        flowgen::Stmt s;
        s.lines = std::move(lines);
        return s;
    }
    static flowgen::Stmt Call(const flowgen::Macro& callee, std::vector<flowgen::ExprP> args) {
        flowgen::Stmt s;
        s.kind = flowgen::Stmt::Call;
        s.callee = &callee;
        s.args = std::move(args);
        return s;
    }
    flowgen::Block& Main() { return program.macros[0]->body; }

    flowgen::Program program;
};

// Faults the checker found, each as the smallest program that showed it.
TEST(DifferentialPrograms, Regressions) {
    using flowgen::Class;
    // A string parameter's local copy: the generated C called a copy routine the runtime
    // did not have, so no program with a string parameter linked. The copy is the macro's
    // own: changing it leaves the caller's variable as it was.
    Hand hand;
    const flowgen::Var* s1 = hand.Global(L"s1", VAR_STRING, 16);
    const flowgen::Var* s2 = hand.Global(L"s2", VAR_STRING, 16);
    flowgen::Macro& m1 = hand.Macro(L"M1");
    m1.params.push_back(Hand::Var(L".p1", VAR_STRING, kDefaultStringSize));
    const flowgen::Var* p1 = m1.params[0].get();
    m1.body.push_back(Hand::Calc({{s2, Hand::Op(flowgen::Expr::Join, Class::Text, L"+",
                                                {Hand::Read(p1, Class::Text), Hand::Literal(Class::Text, L"\"!\"")})},
                                  {p1, Hand::Literal(Class::Text, L"\"zz\"")}}));
    hand.Main().push_back(Hand::Calc({{s1, Hand::Literal(Class::Text, L"\"Hello\"")}}));
    hand.Main().push_back(Hand::Call(m1, {Hand::Read(s1, Class::Text)}));
    hand.Main().push_back(Hand::Calc({{s1, Hand::Op(flowgen::Expr::Join, Class::Text, L"+",
                                                    {Hand::Read(s1, Class::Text), Hand::Read(s2, Class::Text)})}}));
    hand.Main().push_back(Hand::Call(m1, {Hand::Literal(Class::Text, L"\"abc\"")}));
    const Tally t = Check(hand.program);
    EXPECT_EQ(t.failure, "");
    using Both = std::pair<std::string, std::string>;
    EXPECT_EQ(t.values.at(L"s1"), Both("\"HelloHello!\"", "\"HelloHello!\""));
    EXPECT_EQ(t.values.at(L"s2"), Both("\"abc!\"", "\"abc!\""));

    // A short circuit in a later line of a calculation icon: the simulation jumped back into
    // the icon's first line and ran its lines again without end.
    Hand joined;
    const flowgen::Var* b1 = joined.Global(L"b1", VAR_BYTE);
    const flowgen::Var* bo = joined.Global(L"bo", VAR_BOOL);
    const flowgen::Var* bo2 = joined.Global(L"bo2", VAR_BOOL);
    auto compare = [](const flowgen::Var* v, const wchar_t* op, const wchar_t* n) {
        return Hand::Op(flowgen::Expr::Binary, Class::Int, op,
                        {Hand::Read(v, Class::Int), Hand::Literal(Class::Int, n)});
    };
    joined.Main().push_back(Hand::Calc(
        {{b1, Hand::Literal(Class::Int, L"3")},
         {b1, Hand::Op(flowgen::Expr::Binary, Class::Int, L"+",
                       {Hand::Read(b1, Class::Int), Hand::Literal(Class::Int, L"1")})},
         {bo, Hand::Op(flowgen::Expr::Binary, Class::Int, L"&&", {compare(b1, L">", L"5"), compare(b1, L"<", L"9")})},
         {bo2,
          Hand::Op(flowgen::Expr::Binary, Class::Int, L"||", {compare(b1, L"==", L"4"), compare(b1, L"==", L"0")})}}));
    const Tally u = Check(joined.program);
    EXPECT_EQ(u.failure, "");
    EXPECT_EQ(u.values.at(L"b1"), Both("4", "4"));
    EXPECT_EQ(u.values.at(L"bo"), Both("0", "0"));
    EXPECT_EQ(u.values.at(L"bo2"), Both("1", "1"));
}

// The differences kept on purpose at the level of whole programs, each with both values:
// a bool variable is one bit wide in the engine but a byte in C; a string of N elements
// holds N characters in the engine (the stated fill without a terminator) but N - 1 in C;
// C computes narrow operands in 16-bit int; a float beyond the 32-bit range given to an
// integer becomes the most negative 32-bit value on the chip.
TEST(DifferentialPrograms, KnownDifferences) {
    using flowgen::Class;
    Hand hand;
    const flowgen::Var* bo = hand.Global(L"bo", VAR_BOOL);
    const flowgen::Var* s3 = hand.Global(L"s3", VAR_STRING, 4);
    const flowgen::Var* w1 = hand.Global(L"w1", VAR_UINT16);
    const flowgen::Var* l1 = hand.Global(L"l1", VAR_LONG);
    const flowgen::Var* l2 = hand.Global(L"l2", VAR_LONG);
    hand.Main().push_back(Hand::Calc(
        {{bo, Hand::Literal(Class::Int, L"2")},
         {s3, Hand::Literal(Class::Text, L"\"abcd\"")},
         {w1, Hand::Literal(Class::Int, L"1000")},
         {l1, Hand::Op(flowgen::Expr::Binary, Class::Int, L"*",
                       {Hand::Read(w1, Class::Int), Hand::Literal(Class::Int, L"100")})},
         {l2, Hand::Op(flowgen::Expr::Binary, Class::Float, L"*",
                       {Hand::Literal(Class::Float, L"1000.75"), Hand::Literal(Class::Float, L"3000000.0")})}}));
    const Tally t = Check(hand.program);
    EXPECT_EQ(t.failure, "");
    EXPECT_EQ(t.kept, 4);
    using Both = std::pair<std::string, std::string>;
    EXPECT_EQ(t.values.at(L"bo"), Both("0", "2"));
    EXPECT_EQ(t.values.at(L"s3"), Both("\"abcd\"", "\"abc\""));
    EXPECT_EQ(t.values.at(L"l1"), Both("100000", "34464"));
    EXPECT_EQ(t.values.at(L"l2"), Both("-1292717312", "-2147483648"));
}

// Macros that return a string. C passes the caller's variable as the return value, so in
// the macro "Return" is that variable, with its size: a short one truncates each step of
// the value (s1), and the macro's own writes to it are writes of the return value (s6);
// the engine keeps its own "Return" and gives it over at the end. A dropped value goes to
// the one string temporary, which the macro's next string expression overwrites (s4).
TEST(DifferentialPrograms, StringReturnValues) {
    using flowgen::Class;
    using flowgen::Expr;
    Hand hand;
    const flowgen::Var* s1 = hand.Global(L"s1", VAR_STRING, 6);
    const flowgen::Var* s2 = hand.Global(L"s2", VAR_STRING, 20);
    const flowgen::Var* s3 = hand.Global(L"s3", VAR_STRING, 20);
    const flowgen::Var* s4 = hand.Global(L"s4", VAR_STRING, 20);
    const flowgen::Var* s5 = hand.Global(L"s5", VAR_STRING, 20);
    const flowgen::Var* s6 = hand.Global(L"s6", VAR_STRING, 20);
    const flowgen::Var* b1 = hand.Global(L"b1", VAR_BYTE);
    auto text = [](const wchar_t* t) { return Hand::Literal(Class::Text, t); };
    auto join = [](flowgen::ExprP a, flowgen::ExprP b) {
        return Hand::Op(Expr::Join, Class::Text, L"+", {std::move(a), std::move(b)});
    };
    auto returning = [&](const std::wstring& name) -> flowgen::Macro& {
        flowgen::Macro& m = hand.Macro(name);
        m.result = Hand::Var(L".Return", VAR_STRING, kDefaultStringSize);
        return m;
    };
    flowgen::Macro& m1 = returning(L"M1");
    m1.params.push_back(Hand::Var(L".p1", VAR_BYTE));
    const flowgen::Var* r1 = m1.result.get();
    m1.body.push_back(Hand::Calc({{r1, text(L"\"abc\"")}}));
    m1.body.push_back(
        Hand::Calc({{r1, join(Hand::Read(r1, Class::Text), text(L"\"-defgh\""))},
                    {b1, Hand::Op(Expr::Binary, Class::Int, L"+",
                                  {Hand::Read(b1, Class::Int), Hand::Read(m1.params[0].get(), Class::Int)})}}));
    flowgen::Macro& m2 = returning(L"M2");
    const flowgen::Var* r2 = m2.result.get();
    m2.body.push_back(Hand::Calc({{r2, text(L"\"ab\"")},
                                  {s3, join(join(Hand::Read(s2, Class::Text), text(L"\"12\"")), text(L"\"34\""))},
                                  {s4, join(Hand::Read(r2, Class::Text), text(L"\"!\""))}}));
    flowgen::Macro& m3 = returning(L"M3");
    m3.body.push_back(Hand::Calc({{m3.result.get(), text(L"\"r\"")}, {s6, text(L"\"w\"")}}));
    auto call = [&](const flowgen::Macro& m, std::vector<flowgen::ExprP> args, const flowgen::Var* target) {
        flowgen::Stmt s = Hand::Call(m, std::move(args));
        s.target = target;
        hand.Main().push_back(std::move(s));
    };
    hand.Main().push_back(Hand::Calc({{s1, text(L"\"x\"")},
                                      {s2, text(L"\"y\"")},
                                      {s3, text(L"\"\"")},
                                      {s4, text(L"\"\"")},
                                      {s5, text(L"\"\"")},
                                      {s6, text(L"\"\"")},
                                      {b1, Hand::Literal(Class::Int, L"1")}}));
    call(m1, {Hand::Literal(Class::Int, L"2")}, s1);
    call(m1, {Hand::Literal(Class::Int, L"3")}, s2);
    call(m1, {Hand::Literal(Class::Int, L"4")}, nullptr);
    call(m2, {}, s5);
    call(m2, {}, nullptr);
    call(m3, {}, s6);
    const Tally t = Check(hand.program);
    EXPECT_EQ(t.failure, "");
    using Both = std::pair<std::string, std::string>;
    EXPECT_EQ(t.values.at(L"s1"), Both("\"abc-de\"", "\"abc-d\""));
    EXPECT_EQ(t.values.at(L"s2"), Both("\"abc-defgh\"", "\"abc-defgh\""));
    EXPECT_EQ(t.values.at(L"s3"), Both("\"abc-defgh1234\"", "\"abc-defgh1234\""));
    EXPECT_EQ(t.values.at(L"s4"), Both("\"ab!\"", "\"abc-defgh12!\""));
    EXPECT_EQ(t.values.at(L"s5"), Both("\"ab\"", "\"ab\""));
    EXPECT_EQ(t.values.at(L"s6"), Both("\"r\"", "\"w\""));
    EXPECT_EQ(t.values.at(L"b1"), Both("10", "10"));
    EXPECT_EQ(t.kept, 2);        // s1, s6
    EXPECT_EQ(t.uncompared, 1);  // s4
}

TEST(DifferentialPrograms, FixedSeeds) {
    Totals totals;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) totals.Add(*flowgen::Generate(seed));
    totals.Print();
}

// Runs only when asked for (make diffcheck): new seeds until the time is up.
TEST(DifferentialPrograms, LongRun) {
    const difftest::LongRun run = difftest::LongRunFromEnvironment();
    if (!run.asked) GTEST_SKIP() << "set QV_DIFF_SECONDS";
    std::uint32_t seed = run.firstSeed;
    Totals totals;
    while (run.TimeLeft()) {
        totals.Add(*flowgen::Generate(seed++));
        if (totals.programs % 50 == 0) {
            std::printf("%d programs, seeds %u to %u, %d failed\n", totals.programs, run.firstSeed, seed - 1,
                        totals.failed);
            std::fflush(stdout);
        }
    }
    std::printf("checked program seeds %u to %u\n", run.firstSeed, seed - 1);
    totals.Print();
}

}  // namespace

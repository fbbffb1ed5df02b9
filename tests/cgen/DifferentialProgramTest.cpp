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

#include <cstdlib>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "cgen/FlowchartPrograms.h"
#include "cgen/LongRun.h"
#include "common/TestSupport.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
    int agreed = 0;      // globals with the same value on both sides
    int kept = 0;        // the chip gave C's own value where it differs from the engine's
    int uncompared = 0;  // differing globals whose C value the model lost
    std::string failure;  // empty when the program agrees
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
            tally.failure = "not saved: " + plat::ToUtf8(made.document.GetLastError());
            return tally;
        }
    }
    examplechip::ExampleProject project;
    if (!project.Open(file)) {
        tally.failure = project.messages;
        return tally;
    }
    const std::vector<examplechip::Watch> watches = flowgen::Watches(program);
    const examplechip::Observation sim = examplechip::RunInSimulation(project.document, watches, "", 0, 400000);
    if (!sim.ended) {
        tally.failure = "the simulation did not end: " + sim.log + "\n" + project.messages + flowgen::Listing(program);
        return tally;
    }
    if (!project.document.GenerateCCode(false, false, nullptr)) {
        tally.failure = "no program generated\n" + project.messages;
        return tally;
    }
    const fs::path c = plat::ToUtf8(project.document.GetCFilePath());
    const fs::path elf = fs::path(c).replace_extension(".elf"), hex = fs::path(c).replace_extension(".hex");
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    std::string log;
    if (!examplechip::BuildProgram(c, elf, hex, log)) {
        tally.failure = log + "\n" + text;
        return tally;
    }
    const examplechip::Observation chip = examplechip::RunOnChip(elf, watches, "", 0, 400000000);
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

// A tally of many programs: fails with each disagreeing program.
struct Totals {
    int programs = 0, agreed = 0, kept = 0, uncompared = 0;
    void Add(const flowgen::Program& program) {
        const Tally t = Check(program);
        ++programs;
        agreed += t.agreed;
        kept += t.kept;
        uncompared += t.uncompared;
        EXPECT_EQ(t.failure, "") << flowgen::Listing(program);
    }
    void Print() const {
        std::printf("%d programs: %d globals agreed, %d gave C's own value where it differs from the engine's, "
                    "%d differing ones not compared (C's value undefined)\n",
                    programs, agreed, kept, uncompared);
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
         {l1, Hand::Op(flowgen::Expr::Binary, Class::Int, L"*", {Hand::Read(w1, Class::Int), Hand::Literal(Class::Int, L"100")})},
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
    while (run.TimeLeft()) totals.Add(*flowgen::Generate(seed++));
    std::printf("checked program seeds up to %u\n", seed - 1);
    totals.Print();
}

}  // namespace

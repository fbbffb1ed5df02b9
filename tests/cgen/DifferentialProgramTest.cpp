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

#include <chrono>
#include <cstdlib>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "cgen/FlowchartPrograms.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
    int agreed = 0;      // globals with the same value on both sides
    int kept = 0;        // the chip gave C's own value where it differs from the engine's
    int uncompared = 0;  // differing globals whose C value the model lost
    std::string failure;  // empty when the program agrees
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
        if (engine == onChip) {
            ++tally.agreed;
        } else if (!model.known) {
            ++tally.uncompared;
        } else if (model.text != engine && model.text == onChip) {
            ++tally.kept;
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

TEST(DifferentialPrograms, FixedSeeds) {
    Totals totals;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) totals.Add(*flowgen::Generate(seed));
    totals.Print();
}

// Runs only when asked for (make diffcheck): new seeds until the time is up.
TEST(DifferentialPrograms, LongRun) {
    const char* seconds = std::getenv("QV_DIFF_SECONDS");
    if (!seconds) GTEST_SKIP() << "set QV_DIFF_SECONDS";
    const char* first = std::getenv("QV_DIFF_FIRST_SEED");
    std::uint32_t seed = first ? static_cast<std::uint32_t>(std::strtoul(first, nullptr, 10)) : 1000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    Totals totals;
    while (std::chrono::steady_clock::now() < end && !::testing::Test::HasFailure()) totals.Add(*flowgen::Generate(seed++));
    std::printf("checked program seeds up to %u\n", seed - 1);
    totals.Print();
}

}  // namespace

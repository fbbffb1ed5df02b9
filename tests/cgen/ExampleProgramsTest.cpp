// The example projects as a user gets them: the shipped files are what the example tool
// writes; each loads and simulates to the values worked out by hand; the same program
// written by hand in C gives those values on the simulated chip; and the program generated
// from the project, built with avr-gcc and run in simavr, shows the same port changes and
// variables as the simulation of the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectFixture.h"
#include "model/IconFixture.h"
#include "model/Variable.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "tools/ExampleProjects.h"

namespace {

using examplechip::FloatText;
using examplechip::IntText;
using examplechip::Observation;
using examplechip::StringText;
using examplechip::Values;
using examplechip::Watch;

namespace fs = std::filesystem;

// What a run must show. The changes are compared as a complete list, and so are the end values, so
// end has to name every watched variable of a program that ends.
struct Expected {
    std::vector<std::pair<char, unsigned>> changes;
    // Values at some of the changes (by position), checked where given.
    std::vector<std::pair<std::size_t, Values>> atChange;
    bool ends = true;
    Values end;
};

// One example program and the single set of expectations that its simulation, its handwritten C
// version and its generated C version must all meet.
struct Case {
    const wchar_t* file;
    const char* handWritten;  // tests/cgen/ExamplePrograms/
    std::vector<Watch> watches;
    std::string ports;
    std::size_t maxChanges;  // 0: to the program's end
    Expected expected;
};

// Starts with the on value: (0x20, 3) gives 0x20, 0, 0x20.
std::vector<std::pair<char, unsigned>> Alternating(char port, unsigned on, int count) {
    std::vector<std::pair<char, unsigned>> changes;
    for (int i = 0; i < count; ++i) changes.push_back({port, i % 2 ? 0u : on});
    return changes;
}

// The expected values follow from tracing the programs. In Decisions the third change is n = 3,
// when a has had 10 and 30 added and middle has counted once. In Interrupt the result is still 0
// at the third change, because that write happens inside the interrupt, before main leaves its
// wait loop. A write of 0 to a port that is already 0 is not listed.
const std::vector<Case>& Cases() {
    // Built once and kept for the whole run, since C() hands out references into it.
    static const std::vector<Case> cases = {
        {L"Blink.qvf",
         "Blink.c",
         {{L"flashes", VAR_BYTE}},
         "B",
         8,
         {Alternating('B', 0x20, 8),
          {{0, {{L"flashes", "0"}}}, {5, {{L"flashes", "2"}}}, {7, {{L"flashes", "3"}}}},
          false,
          {}}},
        {L"Decisions.qvf",
         "Decisions.c",
         {{L"n", VAR_BYTE},
          {L"evens", VAR_BYTE},
          {L"oddsum", VAR_INT},
          {L"middle", VAR_BYTE},
          {L"a", VAR_INT},
          {L"b", VAR_BYTE},
          {L"others", VAR_BYTE}},
         "B",
         0,
         {{{'B', 1}, {'B', 2}, {'B', 3}, {'B', 4}, {'B', 5}, {'B', 6}, {'B', 7}},
          {{2, {{L"a", "40"}, {L"middle", "1"}}}},
          true,
          {{L"n", "8"},
           {L"evens", "4"},
           {L"oddsum", "16"},
           {L"middle", "3"},
           {L"a", "40"},
           {L"b", "12"},
           {L"others", "5"}}}},
        {L"Interrupt.qvf",
         "Interrupt.c",
         {{L"ticks", VAR_BYTE}, {L"result", VAR_INT}},
         "C",
         0,
         {{{'C', 1}, {'C', 2}, {'C', 3}},
          {{2, {{L"ticks", "3"}, {L"result", "0"}}}},
          true,
          {{L"ticks", "3"}, {L"result", "307"}}}},
        {L"Loops.qvf",
         "Loops.c",
         {{L"i", VAR_BYTE}, {L"j", VAR_BYTE}, {L"total", VAR_LONG}, {L"product", VAR_INT}, {L"average", VAR_FLOAT}},
         "D",
         0,
         {{{'D', 2}, {'D', 11}, {'D', 35}, {'D', 85}},
          {{1, {{L"i", "3"}, {L"product", "9"}}}},
          true,
          {{L"i", "5"}, {L"j", "5"}, {L"total", "85"}, {L"product", "64"}, {L"average", FloatText(42.75f)}}}},
        {L"Macros.qvf",
         "Macros.c",
         {{L"r1", VAR_INT}, {L"r2", VAR_INT}, {L"sum", VAR_BYTE}, {L"total", VAR_INT}},
         "B",
         0,
         {{{'B', 81}, {'B', 96}},
          {{0, {{L"r1", "13"}, {L"r2", "27"}}}},
          true,
          {{L"r1", "13"}, {L"r2", "27"}, {L"sum", "96"}, {L"total", "136"}}}},
        {L"Strings.qvf",
         "Strings.c",
         {{L"greeting", VAR_STRING, 20},
          {L"text", VAR_STRING, 20},
          {L"upper", VAR_STRING, 20},
          {L"tail", VAR_STRING, 20},
          {L"part", VAR_STRING, 20},
          {L"first", VAR_STRING, 20},
          {L"length", VAR_BYTE},
          {L"same", VAR_INT},
          {L"order", VAR_INT},
          {L"number", VAR_STRING, 10}},
         "B",
         0,
         {{{'B', 12}},
          {},
          true,
          {{L"greeting", StringText("Hello")},
           {L"text", StringText("Hello, World")},
           {L"upper", StringText("HELLO, WORLD")},
           {L"tail", StringText("World")},
           {L"part", StringText("llo")},
           {L"first", StringText("HELLO")},
           {L"length", "12"},
           {L"same", "0"},
           {L"order", "1"},
           {L"number", StringText("1200")}}}},
    };
    return cases;
}

// An empty name gives the examples folder itself, which the file test lists.
fs::path ShippedFile(const std::wstring& name) {
    return plat::ToUtf8(plat::ProgramPath(L"examples/" + name));
}

// The bytes with every UUID text (UTF-16, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") blanked: the
// panel's items get new ids whenever a project is made.
std::vector<std::uint8_t> WithoutIds(std::vector<std::uint8_t> bytes) {
    // The k-th UTF-16 unit, low byte first. A unit with a nonzero high byte becomes 0, which is
    // neither a hyphen nor a hex digit and so ends the match.
    auto unit = [&](std::size_t i, std::size_t k) { return bytes[i + 2 * k + 1] == 0 ? bytes[i + 2 * k] : 0; };
    // 36 characters of two bytes make 72. The search moves byte by byte because a text may begin
    // at an odd offset.
    for (std::size_t i = 0; i + 72 <= bytes.size(); ++i) {
        bool id = true;
        for (std::size_t k = 0; k < 36 && id; ++k) {
            const std::uint8_t c = unit(i, k);
            id = (k == 8 || k == 13 || k == 18 || k == 23) ? c == '-' : std::isxdigit(c) != 0;
        }
        if (!id) continue;
        // Digits are overwritten in place and hyphens kept, so the length and all other bytes
        // still take part in the comparison.
        for (std::size_t k = 0; k < 36; ++k)
            if (bytes[i + 2 * k] != '-') bytes[i + 2 * k] = '0';
        // With the loop's own increment this skips the 72 bytes just handled.
        i += 71;
    }
    return bytes;
}

class Project : public examplechip::ExampleProject {
public:
    Observation Simulate(const Case& c) {
        // The limit of 200000 steps stops a simulation that neither ends nor reaches its port
        // changes; engine instructions are not limited.
        return examplechip::RunInSimulation(document, c.watches, c.ports, c.maxChanges, 200000);
    }
};

::testing::AssertionResult Matches(const Observation& o, const Expected& e) {
    // Checked first, because an incomplete run would otherwise be reported as a mere difference in
    // values and hide the log.
    if (!o.ok) return ::testing::AssertionFailure() << "no complete run:\n" << examplechip::Describe(o);
    std::vector<std::pair<char, unsigned>> changes;
    for (const auto& c : o.changes) changes.push_back({c.port, c.value});
    // Order and number both count. Equal lists also make the indexing below valid, as long as each
    // atChange position lies within the expected changes.
    if (changes != e.changes)
        return ::testing::AssertionFailure() << "port changes differ:\n" << examplechip::Describe(o);
    // Only the variables named here are compared, but each must be among the case's watches, since
    // at() throws for an unknown name.
    for (const auto& [index, values] : e.atChange)
        for (const auto& [name, text] : values)
            if (o.changes[index].values.at(name) != text)
                return ::testing::AssertionFailure() << plat::ToUtf8(name) << " at change " << index << " is "
                                                     << o.changes[index].values.at(name) << ", not " << text << ":\n"
                                                     << examplechip::Describe(o);
    if (o.ended != e.ends) return ::testing::AssertionFailure() << "end differs:\n" << examplechip::Describe(o);
    if (o.end != e.end) return ::testing::AssertionFailure() << "end values differ:\n" << examplechip::Describe(o);
    return ::testing::AssertionSuccess();
}

// Every difference between the chip and the simulation, one line each.
std::string Differences(const Observation& chip, const Observation& sim) {
    std::string out;
    // Goes to the longer list, so that surplus changes on either side are reported too.
    const std::size_t n = std::max(chip.changes.size(), sim.changes.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= chip.changes.size() || i >= sim.changes.size()) {
            out += "change " + std::to_string(i) + " only on the " + (i < chip.changes.size() ? "chip" : "simulation") +
                   "\n";
            continue;
        }
        const auto& a = chip.changes[i];
        const auto& b = sim.changes[i];
        if (a.port != b.port || a.value != b.value)
            out += "change " + std::to_string(i) + ": chip PORT" + a.port + "=" + std::to_string(a.value) +
                   ", simulation PORT" + b.port + "=" + std::to_string(b.value) + "\n";
        // Variables that only one side recorded are passed over; those both have must agree as
        // text.
        for (const auto& [name, text] : a.values)
            if (b.values.count(name) && b.values.at(name) != text)
                out += "change " + std::to_string(i) + ": " + plat::ToUtf8(name) + " chip " + text + ", simulation " +
                       b.values.at(name) + "\n";
    }
    if (chip.ended != sim.ended)
        out += std::string("the program ends only on the ") + (chip.ended ? "chip" : "simulation") + "\n";
    for (const auto& [name, text] : chip.end)
        if (sim.end.count(name) && sim.end.at(name) != text)
            out += "end: " + plat::ToUtf8(name) + " chip " + text + ", simulation " + sim.end.at(name) + "\n";
    return out;
}

// The parameter is an index into Cases(), so each TEST_P below runs once per example. Every test
// gets its own temporary folder.
class ExamplePrograms : public ::testing::TestWithParam<std::size_t> {
protected:
    const Case& C() const { return Cases()[GetParam()]; }
    // The project opened from a copy of the shipped file in a temporary folder.
    void OpenCopy(Project& project) {
        // A copy is used because the generated C file is written beside the project, and the
        // shipped folder must stay as it is.
        copy = dir / plat::ToUtf8(C().file);
        fs::copy_file(ShippedFile(C().file), copy);
        // A failed ASSERT only leaves this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(project.Open(copy)) << project.messages;
    }
    // The chip run of a built C file, as long as the case asks for.
    Observation RunOnChip(const fs::path& c, std::string& log) {
        // replace_extension changes the path it is called on, hence the temporary copies of c.
        const fs::path elf = fs::path(c).replace_extension(".elf"), hex = fs::path(c).replace_extension(".hex");
        Observation none;
        // A failed build fills log and returns an observation that is not ok, so callers look at
        // log first. Trouble during the run itself is in the observation's own log.
        if (!examplechip::BuildProgram(c, elf, hex, log)) return none;
        // The simulator loads the elf; the HEX file is only checked for having content.
        EXPECT_GT(fs::file_size(hex), 0u);
        // 400 million cycles are 25 seconds of chip time at 16 MHz.
        return examplechip::RunOnChip(elf, C().watches, C().ports, C().maxChanges, 400000000);
    }

    qvtest::TempDir dir;
    fs::path copy;
};

}  // namespace

TEST(ExampleFiles, TheToolWritesTheShippedFilesAndBlinkComesFirst) {
    std::wstring why;
    // The controls are registered before any example is written or opened.
    ASSERT_TRUE(qvexamples::RegisterExampleControls(why)) << plat::ToUtf8(why);
    qvtest::TempDir dir;
    std::vector<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(ShippedFile(L"")))
        if (entry.path().extension() == ".qvf") shipped.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so sorting is what makes front() the first
    // name.
    std::sort(shipped.begin(), shipped.end());
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.front(), "Blink.qvf");
    // The loop below finds a missing shipped file; this count finds one that no example stands
    // for.
    EXPECT_EQ(shipped.size(), qvexamples::Examples().size());

    for (const qvexamples::Example& example : qvexamples::Examples()) {
        SCOPED_TRACE(plat::ToUtf8(example.file));
        const fs::path written = dir / plat::ToUtf8(example.file);
        std::wstring error;
        ASSERT_TRUE(qvexamples::WriteExample(example, plat::FromUtf8(written.string()), error)) << plat::ToUtf8(error);
        // The ids differ between two makings of the same project, so both sides are compared with
        // them blanked.
        const std::vector<std::uint8_t> fresh = WithoutIds(qvdoc::ReadMainStream(written));
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == WithoutIds(qvdoc::ReadMainStream(ShippedFile(example.file))))
            << "the shipped file is not what the tool writes: run build/tools/make_examples resources/examples";
        // Both open, and a shipped file saved again is the same project.
        Project project;
        ASSERT_TRUE(project.Open(ShippedFile(example.file))) << project.messages;
        EXPECT_EQ(project.document.GetProjectTitle(), example.title);
        const fs::path again = dir / ("again-" + plat::ToUtf8(example.file));
        ASSERT_TRUE(project.document.OnSaveDocument(plat::FromUtf8(again.string())));
        // Here the ids are compared as well: opening and saving must keep them, unlike making the
        // project anew.
        EXPECT_TRUE(qvdoc::ReadMainStream(again) == qvdoc::ReadMainStream(ShippedFile(example.file)));
    }
}

TEST_P(ExamplePrograms, SimulationGivesTheValuesWorkedOutByHand) {
    Project project;
    // Opens the shipped file directly, since simulating writes nothing beside it.
    ASSERT_TRUE(project.Open(ShippedFile(C().file))) << project.messages;
    EXPECT_TRUE(Matches(project.Simulate(C()), C().expected)) << project.messages;
}

TEST_P(ExamplePrograms, TheProgramWrittenByHandGivesTheSameValuesOnTheChip) {
    const fs::path c = dir / C().handWritten;
    fs::copy_file(qvtest::SourceDir() / "tests/cgen/ExamplePrograms" / C().handWritten, c);
    // The program includes Common.h by a quoted name, so it has to lie in the same folder. The
    // internals.c it pulls in comes from the include path that BuildProgram sets.
    fs::copy_file(qvtest::SourceDir() / "tests/cgen/ExamplePrograms/Common.h", dir / "Common.h");
    std::string log;
    const Observation chip = RunOnChip(c, log);
    // Covers the build only; a run that went wrong is reported by Matches, together with its log.
    ASSERT_TRUE(log.empty()) << log;
    EXPECT_TRUE(Matches(chip, C().expected));
}

TEST_P(ExamplePrograms, GeneratedProgramOnTheChipAgreesWithTheSimulation) {
    Project project;
    ASSERT_NO_FATAL_FAILURE(OpenCopy(project));
    // Simulating comes before generating, so the check below can show that a run does not mark the
    // document as modified.
    const Observation sim = project.Simulate(C());
    ASSERT_TRUE(sim.ok) << examplechip::Describe(sim);

    // A run leaves the project as it was: generation then neither asks to save nor saves.
    EXPECT_FALSE(project.document.IsModified());
    ASSERT_TRUE(project.document.GenerateCCode(false, false, nullptr)) << "no program generated\n" << project.messages;
    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(project.document.GetPathName()));
    ASSERT_TRUE(fs::exists(c)) << c;
    // The program must land next to the copied project with only the extension changed, as Blink.c
    // beside Blink.qvf.
    EXPECT_EQ(c, fs::path(copy).replace_extension(".c"));
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    std::string log;
    const Observation chip = RunOnChip(c, log);
    // The program's text is printed with the log, because the temporary folder is no place to look
    // it up afterwards.
    if (!log.empty()) FAIL() << log << "\n" << text;
    ASSERT_TRUE(chip.ok) << examplechip::Describe(chip);
    // Comparing with an empty string makes a failure list every difference at once.
    EXPECT_EQ(Differences(chip, sim), "") << "chip:\n"
                                          << examplechip::Describe(chip) << "simulation:\n"
                                          << examplechip::Describe(sim);
    // Agreement alone would also pass if both sides were wrong in the same way, so the chip is
    // held to the hand-worked values too.
    EXPECT_TRUE(Matches(chip, C().expected));
}

// Range leaves out its upper bound, so the indices are exactly those of Cases().
INSTANTIATE_TEST_SUITE_P(Examples, ExamplePrograms, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = plat::ToUtf8(Cases()[info.param].file);
                             // Test names may not contain a dot, so "Blink.qvf" becomes "Blink".
                             return name.substr(0, name.find('.'));
                         });

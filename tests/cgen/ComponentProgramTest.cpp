// A whole project with placed components (two instances of the host's test control) through
// the generator: the components' code is in the generated program, the program builds with
// avr-gcc, and in simavr its port changes and globals equal the simulation's.
#include "cgen/ExampleRun.h"
#include "components/host/ComponentFixture.h"
#include "model/BVCalculationCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/IconFixture.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

namespace fs = std::filesystem;
using examplechip::Watch;

// Adds to the component fixture, which supplies the document, folder and message list, a way to
// place macro-call icons and to print collected messages when an assertion fails.
class ComponentProgram : public comptest::ComponentTest {
protected:
    std::string Messages() const {
        std::string out;
        for (const std::wstring& t : messages.texts) out += plat::ToUtf8(t) + "\n";
        return out;
    }
    // Appends the icon to the given flowline, so the order of calls in the test is the order of
    // execution. With no target the call's result is not stored, as for SetPin.
    static BVMacroCallCmd* ComponentCall(BVFlowline* flowline, const wchar_t* component, const wchar_t* macro,
                                         const std::vector<std::wstring>& args, const wchar_t* target = L"") {
        auto* icon = new BVMacroCallCmd(true);
        icon->SetComponentName(component);
        icon->SetCall(macro, args, target);
        return qvexamples::Add(flowline, icon);
    }

    icontest::Texts texts;  // the generated program's comment lines
};

TEST_F(ComponentProgram, TheGeneratedProjectWithItsComponentsRunsOnTheChipAsInTheSimulation) {
    BVComponent* first = Add();
    BVComponent* second = Add();
    ASSERT_TRUE(doc->AutoConnectPins(first));  // its Led on PORTB bit 5
    // Ports count from 0 for A, so 3 is D. Keeping this instance off port B leaves the first one's
    // Led as the only component pin there, which the count of port changes below relies on.
    second->GetInterface().PutPort(0, 3);      // the other's on PORTD bit 2
    second->GetInterface().PutBit(0, 2);
    doc->SetClock(16000000);
    const std::vector<Watch> watches = {{L"r1", VAR_BYTE}, {L"r2", VAR_BYTE}, {L"total", VAR_INT},
                                        {L"r3", VAR_LONG}, {L"h", VAR_FLOAT}, {L"nm", VAR_STRING, 20},
                                        {L"n", VAR_BYTE}};
    // The string is declared with the same 20 elements that its watch gives; the two sizes have to
    // be changed together.
    for (const Watch& w : watches) qvexamples::Global(*doc, w.type == VAR_STRING ? w.name + L"[20]" : w.name, w.type);

    // Each call of Add adds v * n to the instance's own total and gives Helper(total) - 1.
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::Calc(main, {L"total = 0", L"n = 1"});
    BVFlowline* body = qvexamples::CountLoop(main, 3)->GetBody();
    // n runs 1, 2, 3, so this instance adds 2, 4, 6 and its total goes 2, 6, 12.
    ComponentCall(body, L"HOSTTEST(0)", L"Add", {L"n", L"2"}, L"r1");
    // Adds 30, 60, 90, so the total ends at 180 and still fits a byte; a larger factor or another
    // round would overflow it.
    ComponentCall(body, L"HOSTTEST(1)", L"Add", {L"n * 10", L"3"}, L"r2");
    // n rises only after both calls, so both see the same value in a round.
    qvexamples::Calc(body, {L"total = total + r1 * 100 + r2", L"n = n + 1"});
    ComponentCall(main, L"HOSTTEST(0)", L"Mix", {L"0x1FF", L"-2", L"\"Hi\"", L"1.5"}, L"r3");
    ComponentCall(main, L"HOSTTEST(1)", L"Name", {L"\"ab\""}, L"nm");
    ComponentCall(main, L"HOSTTEST(1)", L"Half", {L"int2float(total)"}, L"h");
    // High, then low: the two changes expected on port B.
    ComponentCall(main, L"HOSTTEST(0)", L"SetPin", {L"1"});
    ComponentCall(main, L"HOSTTEST(0)", L"SetPin", {L"0"});

    const fs::path file = dir / "components.qvf";
    // Saving comes before generation because the C file's path is derived from the document's
    // path.
    ASSERT_TRUE(doc->OnSaveDocument(qvdoc::W(file))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    const examplechip::Observation sim = examplechip::RunInSimulation(*doc, watches, "B", 0, 100000);
    ASSERT_TRUE(sim.ended) << examplechip::Describe(sim) << Messages();
    // The values worked out by hand: totals 2, 6, 12 and 30, 90, 180 (a byte: 180).
    EXPECT_EQ(sim.end.at(L"r1"), "12");
    EXPECT_EQ(sim.end.at(L"r2"), "180");
    // 230 + 690 + 1380 = 2300, which a 16-bit int holds.
    EXPECT_EQ(sim.end.at(L"total"), std::to_string((2 * 100 + 30) + (6 * 100 + 90) + (12 * 100 + 180)));
    ASSERT_EQ(sim.changes.size(), 2u) << examplechip::Describe(sim);

    ASSERT_TRUE(doc->GenerateCCode(false, false, nullptr)) << Messages();
    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(doc->GetPathName()));
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    // The suffixes 0 and 1 show that each instance has its own static total and its own functions.
    for (const char* piece : {"static KT_UINT8 total_0 = 0;", "static KT_UINT8 total_1 = 0;", "QVD_HOSTTEST0_Add(",
                              "QVD_HOSTTEST1_Name(", "QVD_HOSTTEST1_Helper(", "CAL/includes.c"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    std::string log;
    ASSERT_TRUE(
        examplechip::BuildProgram(c, fs::path(c).replace_extension(".elf"), fs::path(c).replace_extension(".hex"), log))
        << log << "\n"
        << text;
    const examplechip::Observation chip =
        examplechip::RunOnChip(fs::path(c).replace_extension(".elf"), watches, "B", 0, 100000000);
    ASSERT_TRUE(chip.ended) << examplechip::Describe(chip);
    // r3, h and nm have no hand-worked value above; they are checked only here, simulation against
    // chip.
    EXPECT_EQ(examplechip::Describe(chip), examplechip::Describe(sim)) << text;
}

}  // namespace

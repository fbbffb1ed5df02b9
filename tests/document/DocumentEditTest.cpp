// Undo and redo, macro export and import, variable usage and renaming, look-ups, options,
// and the simulation run with its pacing and stop report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/ProjectFixture.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVPortCmds.h"
#include "model/Calculation.h"
#include "model/FlowchartBuilder.h"
#include "model/VarManager.h"
#include "model/VarUsage.h"
#include "model/Variable.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace fs = std::filesystem;
using namespace qvdoc;

namespace {

std::wstring TextOf(BVCalculationCmd* icon, size_t i = 0) {
    return icon->GetCalculations()[i]->GetText();
}

}  // namespace

// --- Undo ---------------------------------------------------------------------------------------------

TEST_F(ProjectTest, UndoAndRedoOfEachEditKindRestoreTheExactSnapshot) {
    struct Edit {
        const char* name;
        std::function<void(CBrevantoDoc&)> apply;
    };
    doc->GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
    AddCalculation(*doc->GetFirstMacro(), {L"count = count + 1"});
    doc->SaveUndoStep();
    const Edit edits[] = {
        {"add macro",
         [](CBrevantoDoc& d) {
             BVFlowline t;
             t.InitEmpty(L"Extra");
             d.AddMacro(t);
         }},
        {"rename variable", [](CBrevantoDoc& d) { ASSERT_TRUE(d.RenameVariable(L"count", L"total", VAR_BYTE)); }},
        {"add icon",
         [](CBrevantoDoc& d) {
             AddCalculation(*d.GetFirstMacro(), {L"count = 2"});
             d.SetProgramModified(true, true);
         }},
        {"title",
         [](CBrevantoDoc& d) {
             d.SetProjectTitle(L"new");
             d.SetProgramModified(false, true);
         }},
        {"remove macro",
         [](CBrevantoDoc& d) {
             BVFlowline t;
             t.InitEmpty(L"Gone");
             d.AddMacro(t);
             d.RemoveMacro(L"Gone");
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const auto before = doc->GetCurrentSnapshot();
        const int macros = doc->GetMacroCount();
        e.apply(*doc);
        const auto after = doc->GetCurrentSnapshot();
        ASSERT_NE(before, after);
        const bool modified = doc->IsModified();
        while (doc->GetCurrentSnapshot() != before && doc->CanEditUndo()) doc->OnEditUndo();
        EXPECT_EQ(doc->GetMacroCount(), macros);
        EXPECT_TRUE(doc->CanEditRedo());
        EXPECT_EQ(doc->IsModified(), modified);
        // The program read back writes the same snapshot again.
        doc->SaveUndoStep();
        EXPECT_EQ(doc->GetCurrentSnapshot(), before);
        doc->OnEditUndo();
        doc->OnEditRedo();
        EXPECT_EQ(doc->GetCurrentSnapshot(), before);
    }
}

TEST_F(ProjectTest, UndoKeepsTwentyFiveStepsAndAChangeAfterUndoEmptiesRedo) {
    EXPECT_FALSE(doc->CanEditUndo());
    doc->SetProjectTitle(L"1");
    doc->SetProgramModified(false, true);
    EXPECT_TRUE(doc->CanEditUndo());
    doc->OnEditUndo();
    EXPECT_FALSE(doc->CanEditUndo());
    EXPECT_TRUE(doc->CanEditRedo());
    EXPECT_EQ(doc->GetProjectTitle(), L"");
    doc->SetProjectTitle(L"2");
    doc->SetProgramModified(false, true);
    EXPECT_FALSE(doc->CanEditRedo());

    for (int i = 0; i < 30; ++i) {
        doc->SetProjectTitle(std::to_wstring(i));
        doc->SetProgramModified(false, true);
    }
    int undone = 0;
    while (doc->CanEditUndo()) {
        doc->OnEditUndo();
        ++undone;
    }
    EXPECT_EQ(undone, 25);
    EXPECT_EQ(doc->GetProjectTitle(), L"4");
}

TEST_F(ProjectTest, UndoClosesWindowsOfAMacroThatNoLongerExistsAndLeavesTheChip) {
    BVFlowline t;
    t.InitEmpty(L"Sub");
    doc->AddMacro(t);
    BVPICDevice* chip = doc->GetDevice();
    doc->OnEditUndo();
    EXPECT_EQ(doc->GetMacroCount(), 1);
    EXPECT_NE(std::find(frame.closed.begin(), frame.closed.end(), L"Sub"), frame.closed.end());
    EXPECT_EQ(doc->GetDevice(), chip);
}

// --- Macro export and import ----------------------------------------------------------------------

TEST_F(ProjectTest, MacroExportThenImportWithNameAndVariableClashes) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"level", VAR_FLOAT, L"");
    g.AddVariable(L"unused", VAR_BYTE, L"");
    BVFlowline t;
    t.InitEmpty(L"Work");
    BVFlowline* work = doc->AddMacro(t);
    BVCalculationCmd* icon = AddCalculation(*work, {L"level = level * 2"});
    const fs::path file = dir / "work.qvm";
    ASSERT_TRUE(doc->ExportMacro(W(file), work, true, false));
    EXPECT_EQ(ReadBytes(file).size() > 8, true);

    // Into a project that has both a macro "Work" and a global "level" (a byte).
    auto other = std::make_unique<CBrevantoDoc>();
    Attach(*other);
    ASSERT_TRUE(other->OnNewDocument());
    other->AddMacro(t);
    other->GetVarManager().AddVariable(L"level", VAR_BYTE, L"");

    // Cancelling the name dialog rejects the import and leaves the project unchanged.
    const auto before = other->GetCurrentSnapshot();
    messages.texts.clear();
    EXPECT_FALSE(other->ImportMacro(W(file)));
    EXPECT_TRUE(messages.Saw(160));
    EXPECT_TRUE(messages.Saw(300));
    EXPECT_EQ(other->GetCurrentSnapshot(), before);

    // A new name, then the clash question answered Yes and the variable renamed.
    frame.newMacroName = L"Work2";
    frame.conflictChoice = BVMacroExchangeDialogs::ConflictChoice::rename;
    frame.renameTo = L"level2";
    messages.answers = {IDOK, IDYES};
    ASSERT_TRUE(other->ImportMacro(W(file)));
    BVFlowline* imported = other->FindMacro(L"Work2", true);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->IsLocked());  // option A
    EXPECT_FALSE(other->GetVarManager().HasVariable(L"unused"));
    EXPECT_EQ(other->GetVarManager().GetVarType(L"level"), VAR_BYTE);
    EXPECT_EQ(other->GetVarManager().GetVarType(L"level2"), VAR_FLOAT);  // keeps its type
    auto* copy = dynamic_cast<BVCalculationCmd*>(imported->GetCommands()[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(copy), L"level2 = level2 * 2");
    EXPECT_EQ(TextOf(icon), L"level = level * 2");
    EXPECT_TRUE(other->IsModified());
}

TEST_F(ProjectTest, MacroFilesSkipChipVariablesAndDamagedOnesAreRefused) {
    BVFlowline t;
    t.InitEmpty(L"Ports");
    const fs::path file = dir / "ports.qvm";
    {
        plat::MemFile bytes;
        plat::Archive ar(bytes, plat::Archive::store);
        ar << std::wstring(L"SCHEMA=") << LONG(42);
        t.Serialize(ar);
        VarManager vars;
        vars.AddVariable(L"$PORTQ", VAR_BYTE, L"");  // a chip variable is never imported
        vars.AddVariable(L"speed", VAR_INT, L"");
        vars.Serialize(ar);
        ar << true << false;
        ar.Close();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Data().data()),
                   static_cast<std::streamsize>(bytes.Data().size()));
    }
    ASSERT_TRUE(doc->ImportMacro(W(file)));
    BVFlowline* ports = doc->FindMacro(L"Ports", true);
    ASSERT_NE(ports, nullptr);
    EXPECT_TRUE(ports->IsLocked());
    EXPECT_FALSE(ports->IsBodyHidden());
    EXPECT_FALSE(doc->GetVarManager().HasVariable(L"$PORTQ"));
    EXPECT_EQ(doc->GetVarManager().GetVarType(L"speed"), VAR_INT);

    std::ofstream(dir / "bad.qvm", std::ios::binary) << "SCHEMA=garbage";
    messages.texts.clear();
    const int macros = doc->GetMacroCount();
    EXPECT_FALSE(doc->ImportMacro(W(dir / "bad.qvm")));
    EXPECT_TRUE(messages.Saw(227));
    EXPECT_EQ(doc->GetMacroCount(), macros);
}

// --- Usage and renaming ---------------------------------------------------------------------------

TEST_F(ProjectTest, RenamingAVariableRenamesItInEveryExpressionAndNowhereElse) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"count", VAR_BYTE, L"");
    g.AddVariable(L"counter", VAR_BYTE, L"");
    BVFlowline t;
    t.InitEmpty(L"Sub");
    BVFlowline* sub = doc->AddMacro(t);
    BVCalculationCmd* a = AddCalculation(*doc->GetFirstMacro(), {L"count = count + 1", L"counter = 3"});
    BVCalculationCmd* b = AddCalculation(*sub, {L"counter = count * count", L"s = \"count\""});
    ASSERT_TRUE(doc->RenameVariable(L"count", L"total", VAR_BYTE));
    EXPECT_EQ(TextOf(a, 0), L"total = total + 1");
    EXPECT_EQ(TextOf(a, 1), L"counter = 3");
    EXPECT_EQ(TextOf(b, 0), L"counter = total * total");
    EXPECT_EQ(TextOf(b, 1), L"s = \"count\"");
    EXPECT_TRUE(g.HasVariable(L"total"));
    EXPECT_FALSE(g.HasVariable(L"count"));
    EXPECT_TRUE(doc->IsModified());
    // A rename onto an existing name is refused and changes nothing.
    EXPECT_FALSE(doc->RenameVariable(L"total", L"counter", VAR_BYTE));
    EXPECT_EQ(TextOf(a, 0), L"total = total + 1");
}

TEST_F(ProjectTest, UsageRecordsTellReadFromWrittenAndFindTheIcon) {
    VarManager& g = doc->GetVarManager();
    for (const wchar_t* n : {L"a", L"b", L"c[4]", L"i"}) g.AddVariable(n, VAR_BYTE, L"");
    BVFlowline* main = doc->GetFirstMacro();
    BVCalculationCmd* icon = AddCalculation(*main, {L"a = b + c[i] + b", L"a = sin(1) + Main()"});
    VarUsageSet set;
    icon->CollectVarUsage(set);
    auto has = [&](std::uint32_t kind, const std::wstring& name, bool assigned) {
        return set.count(VarUsage{icon, kind, name, assigned}) == 1;
    };
    EXPECT_TRUE(has(kUsageVariable, L"a", true));
    EXPECT_TRUE(has(kUsageVariable, L"b", false));
    EXPECT_TRUE(has(kUsageVariable, L"c", false));
    EXPECT_TRUE(has(kUsageVariable, L"i", false));
    EXPECT_TRUE(has(kUsageFunctionCall, L"sin", false));
    EXPECT_TRUE(has(kUsageMacroCall, L"Main", false));
    EXPECT_FALSE(has(kUsageVariable, L"a", false));
    EXPECT_EQ(set.size(), 6u);  // b read twice is one record

    const struct {
        std::wstring name;
        UsageFilter filter;
        bool found;
    } rows[] = {
        {L"A", {0, true, true}, true},    // case ignored
        {L"a", {0, false, true}, false},  // read only: a is only written
        {L"b", {0, true, false}, false},  // written only
        {L"Main.a", {0, true, true}, false}, {L"Main", {kUsageMacroCall, true, true}, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FindInUsageSet(r.name, r.filter, set, nullptr), r.found) << plat::ToUtf8(r.name);

    BVFlowline* macro = nullptr;
    BVCommand* where = nullptr;
    EXPECT_TRUE(doc->FindVariable(L"c[2]", &macro, &where));
    EXPECT_EQ(macro, main);
    EXPECT_EQ(where, icon);
    EXPECT_FALSE(doc->VariableExists(L"nothing"));
    doc->ListVariableUses(L"b", 1, 3);
    EXPECT_EQ(doc->GetCommandRefList(3)->GetCount(), 1);

    Calculation calc;
    calc.SetText(L"count + 1", L"@exp");
    EXPECT_TRUE(calc.ChangeVarNames(L"count", L"total", 1));
    EXPECT_EQ(calc.GetText(), L"total + 1");
    EXPECT_FALSE(calc.ChangeVarNames(L"total", L"total", 1));
}

// --- Look-ups -------------------------------------------------------------------------------------

TEST_F(ProjectTest, LookUpsFindMacrosByNameAndIconsByFlag) {
    EXPECT_EQ(doc->FindMacro(L"Main(1, 2)", true), doc->GetFirstMacro());
    EXPECT_EQ(doc->FindMacro(L"main", true), nullptr);
    EXPECT_EQ(doc->FindMacro(L"main", false), doc->GetFirstMacro());
    BVCalculationCmd* a = AddCalculation(*doc->GetFirstMacro(), {L"x = 1"});
    BVCalculationCmd* b = AddCalculation(*doc->GetFirstMacro(), {L"x = 2"});
    a->SetFlag(kFlagBookmark, true, 0);
    b->SetFlag(kFlagBookmark, true, 0);
    EXPECT_EQ(doc->FindCommandByFlag(nullptr, kFlagBookmark, true, false), a);
    EXPECT_EQ(doc->FindCommandByFlag(a, kFlagBookmark, true, false), b);
    EXPECT_EQ(doc->FindCommandByFlag(b, kFlagBookmark, true, false), a);  // wraps
    b->SetFlag(kFlagBookmark, false, 0);
    EXPECT_EQ(doc->FindCommandByFlag(a, kFlagBookmark, true, false), nullptr);  // back at the start
    EXPECT_EQ(doc->FindMacroOfCommand(b), doc->GetFirstMacro());
    doc->RenumberMacros();
    EXPECT_EQ(doc->FindMacroByNumber(0), doc->GetFirstMacro());
}

TEST_F(ProjectTest, ChangingTheChipSetsThePortLimitAndARefusedChipKeepsTheOld) {
    ASSERT_TRUE(doc->ChangeTargetChip(L"ATTINY85"));
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATTINY85");
    EXPECT_EQ(PortRef::GetPortLimit(), doc->GetDevice()->GetPortCount());
    EXPECT_FALSE(doc->ChangeTargetChip(L"NOPE"));
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATTINY85");
    EXPECT_EQ(PortRef::GetPortLimit(), doc->GetDevice()->GetPortCount());

    frame.chip.clear();
    frame.customise = [](ProjectOptionsData& d) {
        d.icdCustomPins = false;
        d.icdPins = {9, 9, 9, 9};
        d.clock = 1234;
    };
    ASSERT_EQ(doc->EditProjectOptions(), 0);
    const BVPICDevice& chip = *doc->GetDevice();
    EXPECT_EQ(doc->GetIcdSettings().pins, (std::array<LONG, 4>{chip.GetICDClockPort(), chip.GetICDClockPin(),
                                                               chip.GetICDDataPort(), chip.GetICDDataPin()}));
    EXPECT_EQ(doc->GetClock(), chip.GetClockOverrideValue() > 0 ? chip.GetClockOverrideValue() : 1234);
    frame.acceptOptions = false;
    EXPECT_EQ(doc->EditProjectOptions(), -1);
}

namespace {

BVOutputCmd* AddOutput(BVFlowline& macro, int port) {
    auto* icon = new BVOutputCmd;
    icon->GetSelection().port = PortRef(static_cast<DWORD>(port));
    icon->GetValue().SetText(L"1", L"@exp");
    const auto icons = macro.GetCommands();
    macro.InsertCommand(icon, icons[icons.size() - 2]);
    return icon;
}

}  // namespace

TEST_F(ProjectTest, AChipThatAnIconDoesNotFitIsRefusedAndYesShowsTheIcon) {
    // ATmega328P (the fixture's chip) has port D; the ATtiny85 has only ports A (empty) and B.
    BVFlowline* main = doc->GetFirstMacro();
    BVFlowline templateMacro;
    templateMacro.InitEmpty(L"Other");
    BVFlowline* other = doc->AddMacro(templateMacro);
    ASSERT_NE(other, nullptr);
    AddOutput(*main, 1);
    BVOutputCmd* onD = AddOutput(*other, 3);
    const std::vector<std::uint8_t> before = [&] {
        plat::MemFile file;
        plat::Archive ar(file, plat::Archive::store);
        other->Serialize(ar);
        ar.Close();
        return file.Data();
    }();

    for (int answer : {IDNO, IDYES}) {
        messages.texts.clear();
        frame.shown.clear();
        messages.answers = {answer};
        EXPECT_FALSE(doc->ChangeTargetChip(L"ATTINY85"));
        EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
        EXPECT_EQ(PortRef::GetPortLimit(), doc->GetDevice()->GetPortCount());
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.Saw(136)) << plat::ToUtf8(messages.texts[0]);
        EXPECT_EQ(onD->IsSelected(), answer == IDYES);
        EXPECT_EQ(!frame.shown.empty() && frame.shown.back() == L"Other", answer == IDYES);
    }
    BVFlowline* macro = nullptr;
    BVCommand* icon = nullptr;
    int error = 0;
    auto tiny = doc->LoadDevice(L"ATTINY85", error);
    ASSERT_TRUE(tiny);
    EXPECT_FALSE(doc->CheckTarget(tiny.get(), &macro, &icon));
    EXPECT_EQ(macro, other);
    EXPECT_EQ(icon, onD);
    tiny.reset();
    PortRef::SetPortLimit(doc->GetDevice()->GetPortCount());
    // Nothing of the refused change is left in the icons.
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    other->Serialize(ar);
    ar.Close();
    EXPECT_EQ(file.Data(), before);

    // Without the icon on port D the change goes through.
    ASSERT_TRUE(other->DeleteCommand(onD));
    EXPECT_TRUE(doc->ChangeTargetChip(L"ATTINY85"));
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATTINY85");
}

TEST_F(ProjectTest, AMacroUsingARegisterTheNewChipLacksIsTheMismatch) {
    BVFlowline* main = doc->GetFirstMacro();
    BVCalculationCmd* calc = AddCalculation(*main, {L"$PORTD = 1"});
    int error = 0;
    auto tiny = doc->LoadDevice(L"ATTINY85", error);
    ASSERT_TRUE(tiny);
    BVCommand* icon = nullptr;
    VarUsageSet uses;
    calc->CollectVarUsage(uses);
    std::string seen;
    for (const VarUsage& u : uses) seen += std::to_string(u.kind) + ":" + plat::ToUtf8(u.name) + " ";
    EXPECT_FALSE(main->FindTargetMismatch(tiny.get(), doc->GetVarManager(), icon)) << seen;
    EXPECT_EQ(icon, calc);
    BVFlowline* macro = nullptr;
    EXPECT_FALSE(doc->CheckTarget(tiny.get(), &macro, &icon));
    EXPECT_EQ(macro, main);
    EXPECT_EQ(icon, calc);
    // The chip the registers came from fits.
    auto mega = doc->LoadDevice(L"ATMEGA328P", error);
    ASSERT_TRUE(mega);
    EXPECT_TRUE(main->FindTargetMismatch(mega.get(), doc->GetVarManager(), icon));
    EXPECT_TRUE(doc->CheckTarget(mega.get(), &macro, &icon));
    EXPECT_EQ(macro, nullptr);
    EXPECT_EQ(icon, nullptr);
    PortRef::SetPortLimit(doc->GetDevice()->GetPortCount());
}

TEST_F(ProjectTest, AnAcceptedChipAdaptsTheInterruptIconsInEveryBranch) {
    // A port-B change interrupt on every pin of port B; the ATtiny85 has six of them.
    BVFlowline* main = doc->GetFirstMacro();
    auto* loop = flowtest::Add(main, flowtest::CountLoop(main, 3));
    auto* irq = flowtest::Add(loop->GetBody(), new BVInterruptCmd);
    InterruptSettings& s = irq->GetSettings();
    s.sourceName = L"PORTB";  // the port-B change interrupt of both chips
    s.risingPins.fill(0xFF);
    s.fallingPins.fill(0xFF);
    ASSERT_TRUE(doc->ChangeTargetChip(L"ATTINY85"));
    const BVPICDevice& chip = *doc->GetDevice();
    const InterruptDef def = chip.GetInterrupt(chip.FindInterrupt(s.sourceName));
    EXPECT_EQ(s.risingPins[1], def.risingMask[1]);
    EXPECT_EQ(s.fallingPins[1], def.fallingMask[1]);
    EXPECT_NE(s.risingPins[1], 0xFF);
    EXPECT_TRUE(irq->GetFlag(kFlagModified, 0));
}

// --- Simulation ---------------------------------------------------------------------------------------

namespace {

// Runs idle passes until the run stops (bounded), advancing the clock by step ms each pass.
int IdleUntilStopped(CBrevantoDoc& doc, DWORD& now, DWORD step, int limit = 10000) {
    int passes = 0;
    while (doc.IsSimulationRunning() && passes < limit) {
        doc.OnIdle();
        now += step;
        ++passes;
    }
    return passes;
}

}  // namespace

TEST_F(ProjectTest, ASmallProgramRunsToItsEndWithTheStopReport) {
    doc->GetVarManager().AddVariable(L"x", VAR_INT, L"");
    AddCalculation(*doc->GetFirstMacro(), {L"x = x + 1"});
    AddCalculation(*doc->GetFirstMacro(), {L"x = x * 10"});
    AddCalculation(*doc->GetFirstMacro(), {L"x = x + 2"});
    doc->SetSliceBudget(30);
    doc->RunSimulation(true);
    ASSERT_TRUE(doc->IsSimulationRunning());
    EXPECT_EQ(doc->GetTickInterval(), 0u);
    EXPECT_EQ(doc->GetPendingTicks(), 1u);
    doc->OnIdle();
    EXPECT_EQ(doc->GetVarManager().GetIntValue(L"x"), 0);  // values live only while running
    IdleUntilStopped(*doc, now, 1);
    ASSERT_FALSE(doc->IsSimulationRunning());
    EXPECT_GT(doc->GetLastStepCount(), 0u);
    ASSERT_EQ(frame.alerts.size(), 1u);
    EXPECT_EQ(frame.alerts[0], doc->GetStopReport());
    EXPECT_NE(doc->GetStopReport().find(L"[218]"), std::wstring::npos);
    doc->StopSimulation();  // a second stop is harmless and reports nothing
    EXPECT_EQ(frame.alerts.size(), 1u);
    EXPECT_EQ(doc->GetExecContext(), nullptr);
}

TEST_F(ProjectTest, ValuesAndWatchesDuringARun) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"x", VAR_INT, L"");
    g.AddVariable(L"f", VAR_FLOAT, L"");
    g.AddVariable(L"buf[10]", VAR_BYTE, L"");
    g.AddVariable(L"i", VAR_BYTE, L"");
    AddCalculation(*doc->GetFirstMacro(), {L"x = 5", L"i = 3", L"buf[3] = 7"});
    g.SetIntValue(L"x", 9);  // outside a run: ignored
    EXPECT_EQ(g.GetIntValue(L"x"), 0);
    ASSERT_TRUE(doc->StartSimulation(true));
    doc->OnSimStepInto();
    doc->OnSimStepInto();
    EXPECT_EQ(g.GetIntValue(L"x"), 5);
    EXPECT_EQ(g.GetIntValue(L"buf[3]"), 7);
    EXPECT_EQ(g.GetIntValue(L"buf[i]"), 7);
    g.SetFloatValue(L"f", 1.1);
    EXPECT_EQ(g.GetFloatValue(L"f"), static_cast<double>(1.1f));
    g.SetIntElement(L"buf", 9, 200);
    EXPECT_EQ(g.GetIntElement(L"buf", 9), 200);

    struct Row {
        const wchar_t* mark;
        std::vector<int> watched;
    } rows[] = {{L"buf[2-5]", {2, 3, 4, 5}}, {L"buf[5-2]", {2}}, {L"buf[8-100]", {8, 9}}, {L"buf[i]", {3}}};
    Variable* buf = g.FindVariable(L"buf");
    for (const Row& r : rows) {
        buf->SetWatched(false);
        g.SetWatch(r.mark, true);
        std::vector<int> got;
        for (int e = 0; e < 10; ++e)
            if (buf->IsElementWatched(e)) got.push_back(e);
        EXPECT_EQ(got, r.watched) << plat::ToUtf8(r.mark);
    }
    doc->StopSimulation();
}

// A full-speed slice ends at the first read of the clock that shows its budget passed. Quick
// steps share reads of the clock, at most 64 steps to a read; slow ones read it after each step.
TEST_F(ProjectTest, AFullSpeedSliceEndsWhenItsBudgetHasPassed) {
    doc->GetVarManager().AddVariable(L"x", VAR_LONG, L"");
    auto* loop = new BVLoopCmd(doc->GetFirstMacro()->GetName());
    loop->GetCondition().SetText(L"1", L"@exp");
    doc->GetFirstMacro()->InsertCommand(loop, doc->GetFirstMacro()->GetFirstCommand());
    AddCalculation(*loop->GetBody(), {L"x = x + 1"});
    const struct {
        std::uint32_t stepsPerMs;
        std::uint32_t least, most;  // steps of a 30 ms slice
    } rows[] = {{1, 30, 30}, {1000, 29000, 31000 + 64}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stepsPerMs);
        std::uint32_t reads = 0;
        doc->SetTickSource([&] {
            ++reads;
            const BVExecContext* run = doc->GetExecContext();
            return 5000 + (run ? run->GetStepCount() : 0) / r.stepsPerMs;
        });
        doc->SetSliceBudget(30);
        doc->RunSimulation(true);
        for (int slice = 0; slice < 3; ++slice) {
            const std::uint32_t before = doc->GetExecContext()->GetStepCount();
            reads = 0;
            ASSERT_TRUE(doc->RunTimeSlice(30));
            const std::uint32_t steps = doc->GetExecContext()->GetStepCount() - before;
            EXPECT_GE(steps, r.least);
            EXPECT_LE(steps, r.most);
            if (r.stepsPerMs > 1) EXPECT_LT(reads * 16, steps);
        }
        const std::uint32_t before = doc->GetExecContext()->GetStepCount();
        EXPECT_TRUE(doc->RunTimeSlice(0));  // a slice of no budget is one step
        EXPECT_EQ(doc->GetExecContext()->GetStepCount(), before + 1);
        doc->StopSimulation();
    }
}

// At full speed a breakpoint inside a loop pauses the slice before the icon on every pass,
// with the values and the step count of that point.
// Each start checks and compiles the expressions in one scope: a text edited, an expression
// added, all replaced between runs are what the next run performs.
TEST_F(ProjectTest, EachRunPerformsTheCalculationsAsEditedSinceTheLast) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"x", VAR_INT, L"");
    BVCalculationCmd* icon = AddCalculation(*doc->GetFirstMacro(), {L"x = 5"});
    AddCalculation(*doc->GetFirstMacro(), {L"x = x"})->SetBreakpoint(true, 0);
    doc->SetSliceBudget(30);
    auto runToTheBreakpoint = [&] {
        doc->RunSimulation(true);
        EXPECT_TRUE(doc->RunTimeSlice(30));
        EXPECT_TRUE(doc->IsSimulationPaused());
        const std::int64_t x = g.GetIntValue(L"x");
        doc->StopSimulation();
        return x;
    };
    EXPECT_EQ(runToTheBreakpoint(), 5);
    EXPECT_EQ(runToTheBreakpoint(), 5);
    icon->GetCalculations()[0]->SetText(L"x = 7", L"@set");
    EXPECT_EQ(runToTheBreakpoint(), 7);
    icon->AddCalculation(L"x = x * 3");
    EXPECT_EQ(runToTheBreakpoint(), 21);
    icon->ClearCalculations();
    icon->AddCalculation(L"x = 2");
    EXPECT_EQ(runToTheBreakpoint(), 2);
}

TEST_F(ProjectTest, ABreakpointInsideALoopPausesEveryPass) {
    doc->GetVarManager().AddVariable(L"x", VAR_LONG, L"");
    doc->GetVarManager().AddVariable(L"y", VAR_LONG, L"");
    auto* loop = new BVLoopCmd(doc->GetFirstMacro()->GetName());
    loop->GetCondition().SetText(L"x < 4", L"@exp");
    doc->GetFirstMacro()->InsertCommand(loop, doc->GetFirstMacro()->GetFirstCommand());
    AddCalculation(*loop->GetBody(), {L"y = y + x"});
    AddCalculation(*loop->GetBody(), {L"x = x + 1"})->SetBreakpoint(true, 0);
    doc->SetSliceBudget(30);
    doc->RunSimulation(true);
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(doc->RunTimeSlice(30));
        ASSERT_TRUE(doc->IsSimulationPaused());
        EXPECT_EQ(doc->GetVarManager().GetIntValue(L"x"), pass);
        EXPECT_EQ(doc->GetVarManager().GetIntValue(L"y"), pass * (pass + 1) / 2);
        // The start icon, the loop test and the first calculation; then each pass the second
        // calculation, the loop's end, its test and the first calculation again.
        EXPECT_EQ(doc->GetExecContext()->GetStepCount(), 3u + 4u * pass);
        doc->RunSimulation(true);
    }
    EXPECT_FALSE(doc->RunTimeSlice(30));  // the last pass ends the program
    EXPECT_FALSE(doc->IsSimulationRunning());
}

TEST_F(ProjectTest, ChosenSpeedsSpaceTheTicksAndStepIntoStartsPaused) {
    AddCalculation(*doc->GetFirstMacro(), {L"x = 1"});
    doc->GetVarManager().AddVariable(L"x", VAR_BYTE, L"");
    const struct {
        LONG speed;
        DWORD interval;
    } rows[] = {{1, 1}, {4, 10}, {12, 4000}};
    for (const auto& r : rows) {
        doc->SetSimulationSpeed(r.speed);
        doc->RunSimulation(true);
        EXPECT_EQ(doc->GetTickInterval(), r.interval);
        doc->StopSimulation();
    }
    // At "0.25" the first tick waits four seconds.
    doc->SetSimulationSpeed(12);
    doc->RunSimulation(true);
    const std::uint32_t steps = doc->GetExecContext()->GetStepCount();
    now += 3999;
    doc->OnIdle();
    EXPECT_EQ(doc->GetExecContext()->GetStepCount(), steps);
    now += 1;
    doc->OnIdle();
    EXPECT_EQ(doc->GetExecContext()->GetStepCount(), steps + 1);
    EXPECT_TRUE(doc->WantsMoreIdle());
    doc->StopSimulation();

    ASSERT_TRUE(!doc->IsSimulationRunning());
    doc->OnSimStepInto();  // starts paused, no step taken
    ASSERT_TRUE(doc->IsSimulationRunning());
    EXPECT_TRUE(doc->IsSimulationPaused());
    EXPECT_EQ(doc->GetExecContext()->GetStepCount(), 0u);
    doc->OnSimStepInto();
    EXPECT_EQ(doc->GetExecContext()->GetStepCount(), 1u);
    // Closing while running asks; No keeps the document open and the run going.
    messages.answers = {IDNO};
    EXPECT_FALSE(doc->CanCloseDocument());
    EXPECT_TRUE(doc->IsSimulationRunning());
    doc->StopSimulation();
}

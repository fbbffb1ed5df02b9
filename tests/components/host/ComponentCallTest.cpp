// Component-macro calls of a flowchart: simulated through the engine against the real
// control plug-in (its argument blocks, results, pin write-back, pausing, taking strings
// apart, network messages), and the same flowchart's C with the components' code, built
// with avr-gcc and run in simavr, giving the same values.
#include "cgen/AvrRun.h"
#include "components/host/ComponentFixture.h"
#include "controls/framework/VNodeMessage.h"
#include "model/BVExecContext.h"
#include "model/BVIconRuns.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPanelCmd.h"
#include "model/BVPanelCommands.h"
#include "model/CodeBuffer.h"
#include "model/FlowchartBuilder.h"
#include "model/HeadlessSimulationViews.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/com/ComError.h"
#include "targets/PortState.h"

using namespace comptest;

namespace {

class ComponentCallTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        first = Add();
        second = Add();
        ASSERT_TRUE(doc->AutoConnectPins(first));  // Led on PORTB bit 5
        second->GetInterface().PutPort(0, 3);      // and the other's on PORTD bit 2
        second->GetInterface().PutBit(0, 2);
        VarManager& vars = doc->GetVarManager();
        for (const wchar_t* n : {L"r1", L"r2", L"r5"}) vars.AddVariable(n, VAR_BYTE, L"");
        vars.AddVariable(L"r3", VAR_LONG, L"");
        vars.AddVariable(L"h", VAR_FLOAT, L"");
        vars.AddVariable(L"nm", VAR_STRING, L"");
        vars.AddVariable(L"s", VAR_STRING, L"");
        vars.SetArraySize(L"nm", 20);
        vars.SetArraySize(L"s", 20);
        main = doc->GetMacro(0);
        ASSERT_NE(main, nullptr);
    }

    BVMacroCallCmd* Call(const wchar_t* component, const wchar_t* macro, std::vector<std::wstring> args,
                         const wchar_t* target = L"") {
        auto* icon = new BVMacroCallCmd(true);
        icon->SetComponentName(component);
        icon->SetCall(macro, args, target);
        const std::vector<BVCommand*> icons = main->GetCommands();
        main->InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
        return icon;
    }

    // Runs the program to its end; the globals' values are read before the run stops.
    bool Simulate() {
        if (!doc->StartSimulation(false)) return false;
        BVExecContext* run = doc->GetExecContext();
        for (int i = 0; i < 10000 && run; ++i) {
            if (!run->Step()) return true;
        }
        return false;
    }
    std::int64_t Int(const wchar_t* name) {
        return doc->GetExecContext()->GetCore().GetGlobals().Find(name)->GetInt64(0);
    }
    std::wstring Text(const wchar_t* name) {
        return KTE_VarRef(doc->GetExecContext()->GetCore().GetGlobals().Find(name)).GetString();
    }
    float Real(const wchar_t* name) {
        return KTE_VarRef(doc->GetExecContext()->GetCore().GetGlobals().Find(name)).GetFloat();
    }

    std::vector<BYTE> LastBlock(BVComponent& c) {
        const plat::ComVariant v = c.GetInterface().GeneralGet(kHostTestGetLastBlock);
        std::vector<BYTE> bytes;
        if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
        return bytes;
    }
    static long Count(const std::vector<std::wstring>& log, const std::wstring& text) {
        return std::count(log.begin(), log.end(), text);
    }

    BVComponent* first = nullptr;
    BVComponent* second = nullptr;
    BVFlowline* main = nullptr;
};

TEST_F(ComponentCallTest, AFlowchartCallsTheControlsAndSeesTheirResultsAndPins) {
    Call(L"HOSTTEST(0)", L"Add", {L"5", L"3"}, L"r1");
    Call(L"HOSTTEST(0)", L"ADD", {L"200", L"2"}, L"r2");  // the name in any case
    Call(L"HOSTTEST(0)", L"Mix", {L"0x1FF", L"-2", L"\"Hi\"", L"1.5"}, L"r3");
    Call(L"HOSTTEST(1)", L"Name", {L"\"ab\""}, L"nm");
    Call(L"HOSTTEST(1)", L"Half", {L"5"}, L"h");
    Call(L"HOSTTEST(0)", L"SetPin", {L"1"});
    Call(L"HOSTTEST(0)", L"WaitReady", {});
    ASSERT_TRUE(Simulate());

    EXPECT_EQ(Int(L"r1"), 15);
    EXPECT_EQ(Int(L"r2"), (15 + 400) & 0xFF);
    EXPECT_EQ(Int(L"r3"), 255 - 2 + 2 + 15);
    EXPECT_EQ(Text(L"nm"), L"ab-1");
    EXPECT_FLOAT_EQ(Real(L"h"), 2.5f);
    const std::vector<std::wstring> log0 = ControlLog(*first);
    EXPECT_EQ(Count(log0, L"Call 1"), 1);
    // The Led pin the control reported as changed is set in the simulated port B.
    PortState* ports = doc->GetPortState();
    ASSERT_NE(ports, nullptr);
    EXPECT_TRUE(ports->TestBit(PortRef(1), 5));
    // The pausing macro held the flowchart until it answered 0: three calls.
    EXPECT_EQ(Count(log0, L"Call 3"), 3);
    EXPECT_EQ(Count(log0, L"StartSimulation"), 1);
    doc->StopSimulation();
    EXPECT_EQ(Count(ControlLog(*first), L"StopSimulation"), 1);
    // The last call of the first component was WaitReady, which has no parameters.
    EXPECT_TRUE(LastBlock(*first).empty());
}

// A full-speed slice with components placed runs the plain icons between the calls as
// blocks, counting the steps an icon at a time would count, and makes every call.
TEST_F(ComponentCallTest, AFullSpeedSliceRunsPlainIconsAsBlocksAndMakesEveryComponentCall) {
    BVLoopCmd* loop = flowtest::Add(main, flowtest::CountLoop(main, 50));
    BVFlowline* body = loop->GetBody();
    flowtest::Add(body, flowtest::Calc({L"r2 = r2 + 1", L"r5 = r5 + r2"}));
    flowtest::Add(body, flowtest::Calc({L"r5 = r5 - 1"}));
    auto* call = new BVMacroCallCmd(true);
    call->SetComponentName(L"HOSTTEST(0)");
    call->SetCall(L"Add", {L"r2", L"1"}, L"r1");
    flowtest::Add(body, call);
    flowtest::Add(body, flowtest::Calc({L"r5 = r5 + r1"}));

    // An icon at a time.
    ASSERT_TRUE(doc->StartSimulation(false));
    for (BVExecContext* run = doc->GetExecContext(); run && run->Step();) {
    }
    doc->StopSimulation();
    const std::uint32_t steps = doc->GetLastStepCount();
    EXPECT_EQ(Count(ControlLog(*first), L"Call 0"), 50);
    EXPECT_EQ(main->GetKeptIconRuns(), nullptr);

    // The run command at full speed, then its slices.
    ASSERT_TRUE(doc->StartSimulation(false));
    doc->SetSimulationSpeed(0);
    doc->RunSimulation(true);
    for (int slice = 0; slice < 1000 && doc->RunTimeSlice(1000); ++slice) {
    }
    EXPECT_FALSE(doc->IsSimulationRunning());
    EXPECT_EQ(Count(ControlLog(*first), L"Call 0"), 100);
    EXPECT_EQ(doc->GetLastStepCount(), steps);
    EXPECT_NE(main->GetKeptIconRuns(), nullptr) << "no icons ran as a block";
}

TEST_F(ComponentCallTest, TheArgumentBlockOfMixedParametersHasThePartsBytes) {
    Call(L"HOSTTEST(0)", L"Mix", {L"0x1FF", L"-2", L"\"Hi\"", L"1.5"}, L"r3");
    ASSERT_TRUE(Simulate());
    std::vector<BYTE> expected{0xFF, 0xFF, 0xFE, 'H', 'i'};
    expected.resize(1 + 2 + 128, 0);
    expected.insert(expected.end(), {0x3F, 0xC0, 0x00, 0x00});
    EXPECT_EQ(LastBlock(*first), expected);
    doc->StopSimulation();
}

TEST_F(ComponentCallTest, AStringForAByteParameterIsPassedOneElementAtATime) {
    Call(L"HOSTTEST(1)", L"Add", {L"\"abc\"", L"1"}, L"r5");
    ASSERT_TRUE(Simulate());
    // One call per character (the terminator's cell is left out); the last call's result.
    EXPECT_EQ(Count(ControlLog(*second), L"Call 0"), 3);
    EXPECT_EQ(Int(L"r5"), ('a' + 'b' + 'c') & 0xFF);
    doc->StopSimulation();
}

TEST_F(ComponentCallTest, MissingComponentsAndMacrosGiveAnEmptyResult) {
    // The engine refuses unknown names when it compiles; at run time a component that has
    // gone meanwhile gives nothing and no call.
    KTE_Core core;
    core.SetProject(doc.get());
    EXPECT_NO_THROW(core.CallComponentMacro(L"hosttest0", L"Add", 0, 0));
    EXPECT_NO_THROW(core.CallComponentMacro(L"HOSTTEST0", L"Nothing", 0, 0));
    EXPECT_EQ(Count(ControlLog(*first), L"Call 0"), 0);
}

TEST_F(ComponentCallTest, ControlsThatFailOrThrowDuringARunEndItWithTheirError) {
    Call(L"HOSTTEST(0)", L"Add", {L"1", L"1"}, L"r1");
    for (const char* variable : {"QV_HOSTTEST_FAIL", "QV_HOSTTEST_THROW"}) {
        ScopedFailure fail(variable, "SimMacroCall");
        messages.texts.clear();
        ASSERT_TRUE(doc->StartSimulation(false));
        EXPECT_FALSE(doc->RunTimeSlice(1000));
        EXPECT_FALSE(doc->IsSimulationRunning());
        ASSERT_EQ(messages.texts.size(), 1u) << variable;
    }
    // A control that fails to start: no run, one message.
    ScopedFailure fail("QV_HOSTTEST_FAIL", "StartSimulation");
    messages.texts.clear();
    EXPECT_FALSE(doc->StartSimulation(false));
    EXPECT_EQ(messages.texts.size(), 1u);
}

// A panel whose every command stops the run, as a stop command handled while an icon runs.
class StoppingPanel : public BVPanelCommands, public HeadlessSimulationViews {
public:
    bool ExecuteObjectCommand(BVExecContext&, BVCommand*, const std::wstring&, int, bool, int,
                              const std::wstring*) override {
        ++commands;
        document->StopSimulation();
        return true;
    }
    BVPanelCommands* GetPanelPane() override { return this; }
    CBrevantoDoc* document = nullptr;
    int commands = 0;
};

TEST_F(ComponentCallTest, AStopDuringATimeSliceStopsTheComponentsAndReportsOnce) {
    StoppingPanel stopper;
    stopper.document = doc.get();
    frame.views = &stopper;
    Call(L"HOSTTEST(0)", L"Add", {L"1", L"1"}, L"r1");
    auto* stop = new BVPanelCmd();
    ASSERT_TRUE(stop->ParseCommandText(L"Lamp:Hide"));
    main->InsertCommand(stop, main->GetCommands()[main->GetCommands().size() - 2]);
    Call(L"HOSTTEST(1)", L"Add", {L"2", L"2"}, L"r2");

    ASSERT_TRUE(doc->StartSimulation(false));
    EXPECT_FALSE(doc->RunTimeSlice(1000));
    EXPECT_EQ(stopper.commands, 1);
    EXPECT_FALSE(doc->IsSimulationRunning());
    EXPECT_EQ(doc->GetExecContext(), nullptr);
    // Each component is told once; the icon after the stop never ran.
    EXPECT_EQ(Count(ControlLog(*first), L"StopSimulation"), 1);
    EXPECT_EQ(Count(ControlLog(*second), L"StopSimulation"), 1);
    EXPECT_EQ(Count(ControlLog(*second), L"Call 0"), 0);
    ASSERT_EQ(frame.alerts.size(), 1u);
    EXPECT_EQ(frame.alerts[0], doc->GetStopReport());
    EXPECT_NE(frame.alerts[0].find(L"[218]"), std::wstring::npos);
    // The stop command afterwards finds nothing left to stop.
    doc->StopSimulation();
    EXPECT_EQ(frame.alerts.size(), 1u);
    EXPECT_EQ(Count(ControlLog(*first), L"StopSimulation"), 1);
    frame.views = nullptr;
}

TEST_F(ComponentCallTest, ACallsMessageGoesToTheNetWhenTheNodeIsOnIt) {
    Call(L"HOSTTEST(0)", L"Send", {L"\"go\""});
    frame.joined = true;
    first->SetNodeOnNet(0, true);
    ASSERT_TRUE(Simulate());
    doc->StopSimulation();
    ASSERT_EQ(frame.sent.size(), 1u);
    EXPECT_EQ(frame.sent[0].node, L"HOSTTEST(0)");
    EXPECT_EQ(frame.sent[0].protocol, 6);
    EXPECT_EQ(frame.sent[0].bytes, VNodeMessage::MakeSerial({'g', 'o'}, 9600, 8).Bytes());

    // Off the net, nothing is sent.
    first->SetNodeOnNet(0, false);
    ASSERT_TRUE(Simulate());
    doc->StopSimulation();
    EXPECT_EQ(frame.sent.size(), 1u);
}

// --- The C program ------------------------------------------------------------------------------

TEST_F(ComponentCallTest, TheGeneratedCallsAndComponentCodeGiveTheSimulatedValuesInSimavr) {
    std::vector<BVMacroCallCmd*> icons{
        Call(L"HOSTTEST(0)", L"Add", {L"5", L"3"}, L"r1"),
        Call(L"HOSTTEST(0)", L"Add", {L"200", L"2"}, L"r2"),
        Call(L"HOSTTEST(0)", L"Mix", {L"0x1FF", L"-2", L"\"Hi\"", L"1.5"}, L"r3"),
        Call(L"HOSTTEST(1)", L"Name", {L"\"ab\""}, L"nm"),
        Call(L"HOSTTEST(1)", L"Half", {L"5"}, L"h"),
        Call(L"HOSTTEST(0)", L"SetPin", {L"1"}),
    };
    ASSERT_TRUE(Simulate());
    const std::int64_t r1 = Int(L"r1"), r2 = Int(L"r2"), r3 = Int(L"r3");
    const std::wstring nm = Text(L"nm");
    const float h = Real(L"h");
    const bool led = doc->GetPortState()->TestBit(PortRef(1), 5);
    doc->StopSimulation();

    CodeBuffer defines, functions;
    doc->WriteComponentCode(defines, true);
    doc->WriteComponentCode(functions, false);
    std::wstring body;
    for (BVMacroCallCmd* icon : icons) body += icon->GetCode(1, L"main");
    const std::string declarations =
        "KT_UINT8 QVV_R1, QVV_R2, QVV_R5;\nKT_SINT32 QVV_R3;\nKT_FLOAT QVV_H;\n"
        "#define QVSZ_NM 20\nKT_CHAR QVV_NM[QVSZ_NM];\n" +
        plat::ToUtf8(defines.GetText() + functions.GetText()) + "static void QVT_Flowchart(void)\n{\n" +
        plat::ToUtf8(body) + "}\n";
    const avrrun::Outcome run =
        avrrun::RunRows(declarations,
                        {{avrrun::Kind::Signed, "{ QVT_Flowchart(); out = QVV_R1; }"},
                         {avrrun::Kind::Signed, "QVV_R2"},
                         {avrrun::Kind::Signed, "QVV_R3"},
                         {avrrun::Kind::Text, "QVV_NM"},
                         {avrrun::Kind::Float, "QVV_H"},
                         {avrrun::Kind::Signed, "(PORTB >> 5) & 1"}},
                        "-Wno-error");  // generated C: a component's unused functions, arguments cut to their type
    ASSERT_TRUE(run.ok) << run.log << "\n" << declarations;
    EXPECT_EQ(run.values[0].Int(), r1);
    EXPECT_EQ(run.values[1].Int(), r2);
    EXPECT_EQ(run.values[2].Int(), r3);
    EXPECT_EQ(plat::FromUtf8(run.values[3].Text()), nm);
    EXPECT_EQ(run.values[4].Float(), h);
    EXPECT_EQ(run.values[5].Int(), led ? 1 : 0);
}

TEST_F(ComponentCallTest, OnlyCalledComponentsGetCodeAndEachInstanceItsOwnNames) {
    CodeBuffer none;
    doc->WriteComponentCode(none, true);
    EXPECT_EQ(none.GetText(), L"\n");  // placed but never called

    Call(L"HOSTTEST(0)", L"Add", {L"1", L"1"}, L"r1");
    Call(L"HOSTTEST(1)", L"Add", {L"1", L"1"}, L"r2");
    second->GetCustomCode().SetCode(1000, L"#define OFF 1");
    second->GetCustomCode().RemoveCustomisation(1000);  // switched off again: the control's own
    CodeBuffer defines, functions;
    doc->WriteComponentCode(defines, true);
    doc->WriteComponentCode(functions, false);
    const std::wstring d = defines.GetText();
    EXPECT_NE(d.find(L"\n\n//HOSTTEST(0): //Defines:\nstatic KT_UINT8 total_0 = 0;\n"), std::wstring::npos)
        << plat::ToUtf8(d);
    EXPECT_NE(d.find(L"static KT_UINT8 total_1 = 0;"), std::wstring::npos);
    EXPECT_EQ(d.find(L"OFF"), std::wstring::npos);
    EXPECT_NE(d.find(L"static KT_UINT8 QVD_HOSTTEST0_Add(KT_UINT8 v, KT_SINT16 n);\n"), std::wstring::npos);
    EXPECT_NE(d.find(L"static KT_UINT8 QVD_HOSTTEST1_Helper(KT_UINT8 x);\n"), std::wstring::npos);
    const std::wstring f = functions.GetText();
    EXPECT_NE(f.find(L"static KT_UINT8 QVD_HOSTTEST1_Add(KT_UINT8 v, KT_SINT16 n)\n{\n\ttotal_1 = total_1 + v * n;\n"
                     L"\treturn QVD_HOSTTEST1_Helper(total_1) - 1;\n}\n\n"),
              std::wstring::npos)
        << plat::ToUtf8(f);
    EXPECT_NE(f.find(L"#include \"" + plat::ProgramPath(L"CAL/includes.c") + L"\"\n\n"), std::wstring::npos);

    // A customised section stands in for the control's, and is written also where the
    // control reports no such section (the test control reports no interrupt code).
    first->GetCustomCode().SetCode(1002, L"isr_%I%();");
    second->GetCustomCode().SetCode(1001, L"start_%I%();");
    CodeBuffer initialisation, interrupts;
    doc->WriteComponentInitialisation(initialisation);
    doc->WriteInterruptCode(interrupts);
    EXPECT_NE(initialisation.GetText().find(L"total_0 = 0;"), std::wstring::npos)
        << plat::ToUtf8(initialisation.GetText());
    EXPECT_NE(initialisation.GetText().find(L"start_1();"), std::wstring::npos);
    EXPECT_EQ(initialisation.GetText().find(L"total_1 = 0;"), std::wstring::npos);
    EXPECT_NE(interrupts.GetText().find(L"isr_0();"), std::wstring::npos) << plat::ToUtf8(interrupts.GetText());
    EXPECT_EQ(interrupts.GetText().find(L"isr_1"), std::wstring::npos);

    // A control that fails its code: the COM error ends the generation, no crash.
    ScopedFailure fail("QV_HOSTTEST_FAIL", "MacroCodeOverride");
    CodeBuffer broken;
    EXPECT_THROW(doc->WriteComponentCode(broken, false), plat::ComError);
}

}  // namespace

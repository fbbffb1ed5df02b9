// Every icon kind that holds an expression or a name takes part in the variable and macro
// look-ups and renames: a renamed global reaches a decision, a loop condition, a switch and
// its cases, an input, an output, a delay and a macro call's arguments and target; a
// renamed macro reaches its calls and an interrupt's handler; the program still builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "common/TestSupport.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVSwitchCmd.h"
#include "model/Calculation.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "model/VarUsage.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace qvexamples;

struct UsedIcons {
    BVDecisionCmd* decision;
    BVLoopCmd* loop;
    BVSwitchCmd* choice;
    BVInputCmd* input;
    BVOutputCmd* output;
    BVDelayCmd* delay;
    BVMacroCallCmd* call;
    BVInterruptCmd* interrupt;
};

UsedIcons BuildUsers(CBrevantoDoc& doc) {
    Global(doc, L"x", VAR_BYTE);
    Global(doc, L"r", VAR_BYTE);
    BVFlowline& sum = NewMacro(doc, L"Sum", L"adds");
    AddParam(sum, L"a", VAR_BYTE);
    AddParam(sum, L"b", VAR_BYTE);
    sum.GetReturnValue()->SetType(VAR_BYTE);
    Calc(&sum, {L"Sum.Return = .a + .b"});
    NewMacro(doc, L"Tick", L"timer");
    BVFlowline* main = doc.GetFirstMacro();
    UsedIcons p{};
    auto* input = new BVInputCmd();
    input->GetSelection().port.SetPort(kPortB, false);
    input->GetVariable().SetText(L"x", L"@lval");
    p.input = Add(main, input);
    p.decision = Decision(main, L"x > 2");
    p.loop = WhileLoop(main, L"x < 5");
    Calc(p.loop->GetBody(), {L"x = x + 1"});
    p.choice = Switch(main, L"x", {L"5", L"7"});
    p.call = Call(main, L"Sum", {L"x", L"x * 2"}, L"x");
    p.output = Output(main, kPortB, L"x + r");
    p.delay = Delay(main, L"x", 0);
    p.interrupt = TimerInterrupt(main, true, L"Tick");
    return p;
}

// The call expression as the icon keeps it.
std::wstring CallText(const wchar_t* text) {
    Calculation call;
    call.SetText(text, L"@call");
    return call.GetText();
}

class IconRename : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.document.OnNewDocument()) << project.messages;
        p = BuildUsers(project.document);
    }
    CBrevantoDoc& doc() { return project.document; }
    bool Uses(const std::wstring& name, BVCommand* icon) {
        VarUsageSet set;
        icon->CollectVarUsage(set);
        return FindInUsageSet(name, UsageFilter{}, set, nullptr);
    }

    examplechip::ExampleProject project;
    UsedIcons p;
};

TEST_F(IconRename, EachIconKindReportsTheNamesItUses) {
    const std::vector<std::pair<const char*, BVCommand*>> users = {
        {"decision", p.decision}, {"loop", p.loop},   {"switch", p.choice}, {"input", p.input},
        {"output", p.output},     {"delay", p.delay}, {"call", p.call}};
    for (const auto& [kind, icon] : users) EXPECT_TRUE(Uses(L"x", icon)) << kind;
    EXPECT_FALSE(Uses(L"r", p.decision));
    EXPECT_TRUE(Uses(L"r", p.output));

    // The input writes its variable, the output only reads.
    VarUsageSet set;
    p.input->CollectVarUsage(set);
    EXPECT_TRUE(FindInUsageSet(L"x", UsageFilter{0, true, false}, set, nullptr));
    EXPECT_FALSE(FindInUsageSet(L"x", UsageFilter{0, false, true}, set, nullptr));

    // A count loop's condition is not used.
    p.loop->SetLoopKind(BVLoopCmd::kCount);
    EXPECT_FALSE(Uses(L"x", p.loop));
    p.loop->SetLoopKind(BVLoopCmd::kWhile);

    // The first user found in the document is the input; with only the decision left, the decision.
    BVFlowline* macro = nullptr;
    BVCommand* icon = nullptr;
    ASSERT_TRUE(doc().FindVariable(L"x", &macro, &icon));
    EXPECT_EQ(icon, p.input);
    for (BVCommand* gone : std::vector<BVCommand*>{p.input, p.loop, p.choice, p.call, p.output, p.delay}) {
        doc().GetFirstMacro()->RemoveCommand(gone);
        delete gone;
    }
    ASSERT_TRUE(doc().FindVariable(L"x", &macro, &icon));
    EXPECT_EQ(icon, p.decision);

    // Macros: the call of Sum and the interrupt's handler Tick are found.
    EXPECT_TRUE(doc().FindMacroCall(L"Tick", L"", &icon, &macro));
    EXPECT_EQ(icon, p.interrupt);
}

TEST_F(IconRename, ARenamedGlobalAndMacroReachEveryIconAndTheProgramStillBuilds) {
    ASSERT_TRUE(doc().RenameVariable(L"x", L"level", VAR_BYTE));
    EXPECT_EQ(p.decision->GetCondition().GetText(), L"level > 2");
    EXPECT_EQ(p.loop->GetCondition().GetText(), L"level < 5");
    EXPECT_EQ(p.choice->GetExpression().GetText(), L"level");
    EXPECT_EQ(p.choice->GetCaseValue(1).GetText(), L"5");
    EXPECT_EQ(p.choice->GetCaseValue(2).GetText(), L"7");
    EXPECT_EQ(p.input->GetVariable().GetText(), L"level");
    EXPECT_EQ(p.output->GetValue().GetText(), L"level + r");
    EXPECT_EQ(p.delay->GetLength().GetText(), L"level");
    EXPECT_EQ(p.call->GetArgumentTexts(), (std::vector<std::wstring>{L"level", L"level * 2"}));
    EXPECT_EQ(p.call->GetReturnTarget(), L"level");
    EXPECT_EQ(p.call->GetCall().GetText(), CallText(L"level=Sum(level, level * 2)"));
    for (BVCommand* icon : std::vector<BVCommand*>{p.decision, p.loop, p.choice, p.input, p.output, p.delay, p.call})
        EXPECT_TRUE(icon->GetFlag(kFlagModified, 0)) << plat::ToUtf8(icon->GetTypeName());
    EXPECT_FALSE(doc().FindVariable(L"x", nullptr, nullptr));

    // The macros renamed as the document renames them: every macro renames its calls.
    for (int i = 0; i < doc().GetMacroCount(); ++i) {
        doc().GetMacro(i)->RenameMacroCalls(L"Sum", L"Add");
        doc().GetMacro(i)->RenameMacroCalls(L"tick", L"OnTimer");
    }
    doc().FindMacro(L"Sum", true)->SetMacroName(L"Add");
    doc().FindMacro(L"Tick", true)->SetMacroName(L"OnTimer");
    EXPECT_EQ(p.call->GetCall().GetText(), CallText(L"level=Add(level, level * 2)"));
    EXPECT_EQ(p.interrupt->GetSettings().handlerMacro, L"OnTimer");
    BVCommand* icon = nullptr;
    BVFlowline* macro = nullptr;
    EXPECT_FALSE(doc().FindMacroCall(L"Sum", L"", &icon, &macro));
    EXPECT_TRUE(doc().FindMacroCall(L"Add", L"", &icon, &macro));
    EXPECT_EQ(icon, p.call);

    qvtest::TempDir dir;
    ASSERT_TRUE(doc().OnSaveDocument(plat::FromUtf8((dir / "renamed.qvf").string())));
    ASSERT_TRUE(doc().GenerateCCode(false, false, nullptr)) << project.messages;
    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(doc().GetPathName()));
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("QVV_X"), std::string::npos) << text;
    EXPECT_NE(text.find("QVV_LEVEL"), std::string::npos) << text;
    std::string log;
    EXPECT_TRUE(
        examplechip::BuildProgram(c, fs::path(c).replace_extension(".elf"), fs::path(c).replace_extension(".hex"), log))
        << log << "\n"
        << text;
}

TEST_F(IconRename, AMacroCallGivesItsNameTargetAndArgumentRecordsToSearchAndTakesThemBack) {
    ValidatorList list;
    p.call->GetSearchTexts(list);
    // The base records come first; the call's three are at the end, then one per argument.
    ASSERT_GE(list.GetCount(), 4);
    const int first = list.GetCount() - 4;
    EXPECT_EQ(list.GetAt(first).text, L"Sum");
    EXPECT_EQ(list.GetAt(first + 1).grammar, L"@lval");
    EXPECT_EQ(list.GetAt(first + 1).text, L"x");
    EXPECT_EQ(list.GetAt(first + 1).assignType, VAR_BYTE);
    EXPECT_EQ(list.GetAt(first + 2).text, L"x");
    EXPECT_EQ(list.GetAt(first + 3).text, L"x * 2");
    EXPECT_EQ(list.GetAt(first + 3).assignType, VAR_BYTE);
    list.GetAt(first + 1).text = L"r";
    list.GetAt(first + 3).text = L"7";
    p.call->SetSearchTexts(list);
    EXPECT_EQ(p.call->GetCall().GetText(), CallText(L"r=Sum(x, 7)"));

    // A call of a macro the document does not have gives no records at all.
    BVMacroCallCmd* lost = Call(doc().GetFirstMacro(), L"Missing", {L"1"});
    ValidatorList none;
    EXPECT_FALSE(lost->GetSearchTexts(none));
    EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace

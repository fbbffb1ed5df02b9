// A macro of calculation, C code, comment, connection point and panel command icons, run
// in the simulation's execution context and written as C (built with avr-gcc, run in
// simavr): both must leave the same variable values.
#include <gtest/gtest.h>

#include "cgen/AvrRun.h"
#include "engine/CompileFixture.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVExecContext.h"
#include "model/BVPanelCmd.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/IconFixture.h"

namespace {

using compiletest::Narrow;

// Lines are added in the order given, which matters because a later one may read what an earlier
// one assigned: after a = 7, the line b = a * 3 + 1 gives 22.
BVCalculationCmd* Calc(std::initializer_list<const wchar_t*> lines) {
    auto* icon = new BVCalculationCmd();
    for (const wchar_t* l : lines) icon->AddCalculation(l);
    return icon;
}

class MacroAgreement : public ::testing::Test {
protected:
    // The start values take part in the test's results: i begins at -5, so i * b with b = 22 gives
    // -110, a negative number that also checks sign handling in the LONG sum that follows.
    MacroAgreement() {
        for (const wchar_t* name : {L"a", L"b", L"c"}) project.Global(name, VAR_BYTE, 0);
        project.Global(L"i", VAR_INT, -5);
        project.Global(L"l", VAR_LONG, 0);
        project.Global(L"f", VAR_FLOAT, 0);
        project.Global(L"s", VAR_STRING);
    }

    // The position handed to InsertCommand is the icon linked just before the macro's last
    // command, not the last command itself, so the closing icon stays at the end.
    void Append(BVCommand* icon) {
        BVCommand* end = project.main.GetLastCommand();
        project.main.InsertCommand(icon, dynamic_cast<BVCommand*>(end->link.prev->owner));
    }

    // The C text of reading a variable, as the rules translate it.
    std::string Read(const std::wstring& name) {
        Calculation read;
        read.SetText(name, L"@exp");
        return Narrow(read.GetCCode(&project.main));
    }

    // Globals' declarations and the macro as a function around the icons' code.
    std::string Program() {
        std::wstring text;
        for (size_t n = 0; n < project.doc.globals.GetCount(); ++n) {
            const Variable* v = project.doc.globals.GetAt(n);
            text += v->GetSizeDefine() + v->GetCDeclaration();
        }
        CodeBuffer body;
        // WriteBody translates expressions that name the document's variables, so it runs between
        // BeginCodeScope and EndParseScope. Keep the two calls paired around it.
        BeginCodeScope(&project.doc, &body);
        project.main.WriteBody(nullptr, body, 1, -1);
        EndParseScope();
        EXPECT_EQ(body.GetErrorCount(), 0);
        return Narrow(text) + "\nvoid QVM_Main(void)\n{\n" + Narrow(body.GetText()) + "}\n";
    }

    icontest::Texts texts;
    compiletest::BuiltinRules rules;
    icontest::Project project;
};

}  // namespace

// Traced by hand: a = 7, b = 22, i = -110, c = 22 MOD 5 + 7 = 9, l = -110 * 100 - 7 = -11007, f =
// 55, s = "abcd", and at last b = 22 + 9 = 31.
TEST_F(MacroAgreement, SimulationAndGeneratedCLeaveTheSameValues) {
    Append(Calc({L"a = 7", L"b = a * 3 + 1", L"i = i * b"}));
    Append(new BVCommentCmd());
    Append(new BVCCodeCmd());
    Append(new BVConPtCmd(false, 0, nullptr));  // jumps over the next icon
    Append(Calc({L"a = 200"}));
    Append(new BVConPtCmd(true, 0, nullptr));
    auto* panel = new BVPanelCmd();
    ASSERT_TRUE(panel->ParseCommandText(L"Lamp:Hide"));
    Append(panel);
    Append(Calc({L"c = b MOD 5 + a", L"l = i * 100 - 7", L"f = 2.5 * b", L"s = \"ab\" + \"cd\""}));
    // Were this icon to run, c would be 99 and the final b 121, so both variables show whether it
    // was skipped.
    auto* disabled = Calc({L"c = 99"});
    disabled->SetFlag(kFlagDisabled, true, 0);
    Append(disabled);
    Append(Calc({L"", L"b = b + c  // a trailing comment"}));

    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr) << plat::ToUtf8(project.doc.lists[0].GetText(0));
    // The count ends the loop after 100 steps even if the macro keeps running, for instance when a
    // jump leads backwards.
    int steps = 0;
    while (run.Step() && ++steps < 100) {
    }
    auto value = [&](const wchar_t* name) { return run.GetCore().GetGlobals().Find(name); };
    // Fixed numbers are checked before the comparison with C, since two sides that both ignored
    // the jump would agree on a = 200.
    ASSERT_EQ(value(L"a")->GetInt64(0), 7);
    ASSERT_EQ(value(L"c")->GetInt64(0), 2 + 7);

    using K = avrrun::Kind;
    // The first row calls QVM_Main and the others just read what it left, so that row must stay in
    // front.
    const std::vector<avrrun::Row> rows = {
        {K::Signed, "{ QVM_Main(); out = " + Read(L"a") + "; }"},
        {K::Signed, Read(L"b")},
        {K::Signed, Read(L"c")},
        {K::Signed, Read(L"i")},
        {K::Signed, Read(L"l")},
        {K::Float, Read(L"f")},
        {K::Text, "(const KT_CHAR*)" + Read(L"s")},
    };
    const std::string program = Program();
    // These texts prove that the disabled icon and the jump were written into the C, not silently
    // left out.
    EXPECT_NE(program.find("#if 0 // Disabled code"), std::string::npos);
    EXPECT_NE(program.find("goto QVC_Main_A;"), std::string::npos);
    const avrrun::Outcome out = avrrun::RunRows(program, rows);
    ASSERT_TRUE(out.ok) << out.log << "\n" << program;
    EXPECT_EQ(out.values[0].Int(), value(L"a")->GetInt64(0));
    EXPECT_EQ(out.values[1].Int(), value(L"b")->GetInt64(0));
    EXPECT_EQ(out.values[2].Int(), value(L"c")->GetInt64(0));
    EXPECT_EQ(out.values[3].Int(), value(L"i")->GetInt64(0));
    EXPECT_EQ(out.values[4].Int(), value(L"l")->GetInt64(0));
    EXPECT_EQ(out.values[5].Float(), value(L"f")->GetFloat(0));
    EXPECT_EQ(plat::FromUtf8(out.values[6].Text()), value(L"s")->GetString(0));
}

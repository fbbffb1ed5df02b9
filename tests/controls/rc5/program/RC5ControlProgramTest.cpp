// The RC-5 control in the running program as a new user meets it: placed from the
// Communication drop-down, its transmitter and software modulation chosen on its page, its two
// pins connected to PORTB in the pin dialog, a flowchart sending a code each turn in a run
// that shows no message box, the HEX built, the project saved and opened again.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/rc5/RC5Texts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Variable.h"

namespace {

class RC5ControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;

    // The option button of the page by its name, clicked as the user clicks it.
    static bool Click(PropertyFrame& frame, const char* name) {
        auto* option = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName(name, &frame));
        if (!option || !option->IsEnabled()) return false;
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
        return true;
    }
};

TEST_F(RC5ControlProgramTest, ATransmitterIsPlacedSendsInARunIsBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* rc5 = Place(*doc, kCommunication, rc5::kClsidRC5);
    ASSERT_NE(rc5, nullptr);
    EXPECT_EQ(rc5->GetInterface().PinCount(), 1);
    ASSERT_TRUE(OpenPages(
        *doc, rc5, [](PropertyFrame& frame) { return Click(frame, "optTX1") && Click(frame, "optModulation0"); }));
    EXPECT_EQ(vb::GetIntegerProperty(Control(rc5).Get(), L"prop_iTXopt"), 1);
    ASSERT_EQ(rc5->GetInterface().PinCount(), 2);
    EXPECT_EQ(rc5->GetInterface().PinName(0), L"TX");
    EXPECT_EQ(rc5->GetInterface().PinName(1), L"PWM");
    Connect(*doc, rc5, {{0, qvexamples::kPortB, 0}, {1, qvexamples::kPortB, 3}});
    EXPECT_EQ(rc5->GetInterface().GetBit(1), 3);
    EXPECT_TRUE(rc5->GetInterface().ConnectedOK());

    qvexamples::Global(*doc, L"n", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, rc5, L"SendCode", {L"5", L"n"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 10; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "rc5.qvf", why)) << why;
    const std::wstring name = rc5->FormatName(1);
    doc = SaveAndReopen(*doc, "rc5.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 2);
    EXPECT_EQ(again->GetInterface().PinName(0), L"TX");
    EXPECT_EQ(again->GetInterface().GetPort(1), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(1), 3);
    EXPECT_EQ(vb::GetIntegerProperty(Control(again).Get(), L"prop_iTXopt"), 1);
    std::vector<std::wstring> calls;
    for (BVCommand* icon = doc->GetFirstMacro()->GetFirstCommand(); icon;
         icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon); call && call->IsComponentCall())
            calls.push_back(call->GetComponentName() + L"." + call->GetMacroName());
    EXPECT_EQ(calls, (std::vector<std::wstring>{name + L".SendCode"}));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

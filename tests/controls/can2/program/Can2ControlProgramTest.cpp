// The Extended CAN control in the running program as a new user meets it: placed from the
// communication drop-down, its chip-select pin connected in the pin dialog, its transmit page
// set to an extended frame and its General page edited, a flowchart that calls its macros in
// a run that shows no message box, the HEX built with its register defines, the project saved
// and opened again with its registers.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/can2/CAN2Texts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class Can2ControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;
};

TEST_F(Can2ControlProgramTest, TheControllerIsPlacedEditedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* can = Place(*doc, kCommunication, can2::kClsidCAN2);
    ASSERT_NE(can, nullptr);
    EXPECT_EQ(can->GetInterface().PinCount(), 1);
    Connect(*doc, can, {{0, qvexamples::kPortB, 2}});
    EXPECT_EQ(can->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_TRUE(can->GetInterface().ConnectedOK());

    ASSERT_TRUE(OpenPages(*doc, can, [](PropertyFrame& frame) {
        auto* extended = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("optFrameFormat1", &frame));
        auto* sid = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName("txtTXBxSID_VAL", &frame));
        auto* eid = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName("txtExtendedId", &frame));
        auto* suggested = dynamic_cast<pagewidgets::CheckBox*>(wxWindow::FindWindowByName("chkUseSuggested", &frame));
        if (!extended || !sid || !eid || !suggested) return false;
        extended->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, extended->GetId());
        click.SetEventObject(extended);
        extended->GetEventHandler()->ProcessEvent(click);
        sid->SetText(L"0x123");
        eid->SetText(L"0x2ABCD");
        suggested->SetValue(false);
        return true;
    }));
    plat::ComPtr<IDispatch> d = Control(can);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"TXB0SID_VAL"), 0x123);
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"TXB0EID_VAL"), 0x2ABCD);
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"TXB0IsExtended"));
    EXPECT_FALSE(vb::GetBooleanProperty(d.Get(), L"UseSuggested"));

    // The control simulates nothing: the macros run without a message.
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, can, L"SetTxId", {L"0", L"36", L"106", L"171", L"205"});
    CallMacro(body, can, L"SendBuffer", {L"0"});
    CallMacro(body, can, L"CheckRx", {L"0"}, L"r");
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 20; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "can2.qvf", why)) << why;
    const std::wstring name = can->FormatName(1);
    doc = SaveAndReopen(*doc, "can2.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(0), 2);
    plat::ComPtr<IDispatch> reopened = Control(again);
    EXPECT_EQ(vb::GetIntegerProperty(reopened.Get(), L"TXB0SID_VAL"), 0x123);
    EXPECT_EQ(vb::GetLongProperty(reopened.Get(), L"TXB0EID_VAL"), 0x2ABCD);
    EXPECT_TRUE(vb::GetBooleanProperty(reopened.Get(), L"TXB0IsExtended"));
    EXPECT_EQ(vb::GetIntegerProperty(reopened.Get(), L"CAN_CHIPSEL"), -2);
    EXPECT_FALSE(vb::GetBooleanProperty(reopened.Get(), L"UseSuggested"));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

// The CAN control in the running program as a new user meets it: placed from the
// communication drop-down, its chip-select pin connected in the pin dialog, its transmit page
// and General page edited, a flowchart that loads a transmit buffer, requests its
// transmission and checks the receive buffer in a run that shows no message box, the HEX
// built, the project saved and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/can/CANTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class CanControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;
};

TEST_F(CanControlProgramTest, TheNodeIsPlacedEditedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* can = Place(*doc, kCommunication, canbus::kClsidCAN);
    ASSERT_NE(can, nullptr);
    EXPECT_EQ(can->GetInterface().PinCount(), 1);
    Connect(*doc, can, {{0, qvexamples::kPortB, 2}});
    EXPECT_EQ(can->GetInterface().GetPort(0), qvexamples::kPortB);

    ASSERT_TRUE(OpenPages(*doc, can, [](PropertyFrame& frame) {
        auto* sid = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName("txtTXB0SID_VAL", &frame));
        auto* rate = dynamic_cast<pagewidgets::CheckBox*>(wxWindow::FindWindowByName("chkUseSuggested", &frame));
        if (!sid || !rate) return false;
        sid->SetText(L"0x123");
        rate->SetValue(false);
        return true;
    }));
    plat::ComPtr<IDispatch> d = Control(can);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"TXB0SID_VAL"), 0x123);
    EXPECT_FALSE(vb::GetBooleanProperty(d.Get(), L"UseSuggested"));

    // Every turn: buffer 1 given an identifier and three bytes and sent, buffer 0 checked into
    // r, and the count n of turns.
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, can, L"SetTxId", {L"1", L"86", L"0"});
    CallMacro(body, can, L"SetTxData", {L"1", L"3", L"n", L"2", L"3", L"0", L"0", L"0", L"0", L"0"});
    CallMacro(body, can, L"SendBuffer", {L"1"});
    CallMacro(body, can, L"CheckRx", {L"0"}, L"r");
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 20; })) << "n " << Global(*doc, L"n") << Messages();
    EXPECT_EQ(Global(*doc, L"r"), 0);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "can.qvf", why)) << why;
    const std::wstring name = can->FormatName(1);
    doc = SaveAndReopen(*doc, "can.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(0), 2);
    plat::ComPtr<IDispatch> reopened = Control(again);
    EXPECT_EQ(vb::GetIntegerProperty(reopened.Get(), L"TXB0SID_VAL"), 0x123);
    EXPECT_EQ(vb::GetIntegerProperty(reopened.Get(), L"CAN_CHIPSEL"), -2);
    EXPECT_FALSE(vb::GetBooleanProperty(reopened.Get(), L"UseSuggested"));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

// The GSM control in the running program as a new user meets it: placed from the Wireless
// drop-down, its flow-control pins connected in the pin dialog, two scripts typed into its
// script pages and the count chosen on its general page, a flowchart sending script 1 in a run
// that shows no message box, the HEX built, the project saved and opened again with its
// scripts.
#include <gtest/gtest.h>

#include <string>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/gsm/GSMTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

class GsmControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kWireless = 663;
};

TEST_F(GsmControlProgramTest, TheModemIsPlacedGivenScriptsRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* modem = Place(*doc, kWireless, gsm::kClsidGSM);
    ASSERT_NE(modem, nullptr);
    EXPECT_EQ(modem->GetInterface().PinCount(), 2);
    Connect(*doc, modem, {{0, qvexamples::kPortB, 0}, {1, qvexamples::kPortB, 1}});
    EXPECT_EQ(modem->GetInterface().GetPort(1), qvexamples::kPortB);
    EXPECT_EQ(modem->GetInterface().GetBit(1), 1);

    ASSERT_TRUE(OpenPages(*doc, modem, [](PropertyFrame& frame) {
        auto* one = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName("txtBLU_SCRIPT_1", &frame));
        auto* two = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName("txtBLU_SCRIPT_2", &frame));
        auto* count =
            dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cmboBLU_232_Num_Scripts", &frame));
        if (!one || !two || !count) return false;
        one->SetText(L"AT\nAT+CMGF=1\nAT+CMGS=\"+441234\"");
        two->SetText(L"AT+CSQ");
        count->SetListIndex(1);
        return true;
    }));
    plat::ComPtr<IDispatch> control = Control(modem);
    EXPECT_EQ(vb::GetStringProperty(control.Get(), L"BLU_SCRIPT_1"), L"AT\r\nAT+CMGF=1\r\nAT+CMGS=\"+441234\"");
    EXPECT_EQ(vb::GetStringProperty(control.Get(), L"BLU_SCRIPT_2"), L"AT+CSQ");
    EXPECT_EQ(vb::GetIntegerProperty(control.Get(), L"BLU_SCRIPT_COUNT"), 2);

    // Every turn: script 1 sent and the count n of turns.
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, modem, L"SendScript", {L"1"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 10; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "gsm.qvf", why)) << why;
    const std::wstring name = modem->FormatName(1);
    doc = SaveAndReopen(*doc, "gsm.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    plat::ComPtr<IDispatch> reopened = Control(again);
    EXPECT_EQ(vb::GetStringProperty(reopened.Get(), L"BLU_SCRIPT_1"), L"AT\r\nAT+CMGF=1\r\nAT+CMGS=\"+441234\"");
    EXPECT_EQ(vb::GetStringProperty(reopened.Get(), L"BLU_SCRIPT_2"), L"AT+CSQ");
    EXPECT_EQ(vb::GetIntegerProperty(reopened.Get(), L"BLU_SCRIPT_COUNT"), 2);
    EXPECT_EQ(again->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().PinCount(), 2);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

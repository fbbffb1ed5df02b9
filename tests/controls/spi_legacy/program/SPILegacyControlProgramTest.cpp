// The SPI control in the running program as a new user meets it: placed from the
// Communication drop-down, its enable pins connected in the pin dialog, the clock chosen on
// its page, a flowchart that sends a byte and reads bytes during a run, text typed with real
// keys into the input box of the console's add button reaching the flowchart, the HEX built,
// the project saved and reopened.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "app/ConsoleTyping.h"
#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class SPILegacyControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;
};

TEST_F(SPILegacyControlProgramTest, BytesTypedIntoTheConsoleReachTheRunningFlowchart) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* serial = Place(*doc, kCommunication, spi_legacy::kClsidSPI_Legacy);
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(serial->GetInterface().PinCount(), 2);
    Connect(*doc, serial, {{0, qvexamples::kPortB, 0}, {1, qvexamples::kPortB, 1}});
    EXPECT_TRUE(serial->GetInterface().ConnectedOK());
    ASSERT_TRUE(OpenPages(*doc, serial, [](PropertyFrame& frame) {
        auto* rate = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cbClock", &frame));
        if (!rate) return false;
        rate->SetListIndex(1);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(serial).Get(), L"ppSPI_clock"), 1);

    // The enable on, one byte sent; then each turn a byte read into r, one that came (not 255)
    // kept in t and sent back; the turns counted in n.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"t", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    CallMacro(doc->GetFirstMacro(), serial, L"SPI_Init", {});
    CallMacro(doc->GetFirstMacro(), serial, L"SPI_DAC_Enable", {L"1"});
    CallMacro(doc->GetFirstMacro(), serial, L"SPI_Send_Char", {L"65"});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, serial, L"SPI_Get_Char", {}, L"r");
    BVDecisionCmd* got = qvexamples::Decision(body, L"r < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"t = r"});
    CallMacro(got->GetTrueBranch(), serial, L"SPI_Send_Char", {L"r"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 5; })) << Messages();
    EXPECT_EQ(Global(*doc, L"t"), 0);

    // The console's add button under the mouse; the input box answered with real keys.
    const apptest::ConsoleTyping typing = apptest::TypeIntoConsole(
        sim, apptest::Frame().GetPanel().GetPanelPane(), *serial, "Hi", [&] { return Global(*doc, L"t") == 'i'; });
    ASSERT_TRUE(typing.shown) << typing.why;
    EXPECT_TRUE(typing.arrived) << "t is " << Global(*doc, L"t");
    EXPECT_TRUE(typing.typed);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "spi.qvf", why)) << why;
    const std::wstring name = serial->FormatName(1);
    doc = SaveAndReopen(*doc, "spi.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 2);
    EXPECT_EQ(again->GetInterface().GetPort(1), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(1), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"ppSPI_clock"), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"ppSPI_DAC_enable"), -2);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

// The TCP_IP control in the running program as a new user meets it: placed from the
// Networking drop-down, software mode and the gateway's last octet set on its page, the five
// pins of the software bus wired in the pin dialog, a flowchart that starts the module,
// listens and sends a counted byte in a run that shows no message box, the HEX built, the
// project saved and opened with its wiring and settings.
#include <gtest/gtest.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/tcp_ip/TCP_IPTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class TcpIpControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kNetworking = 662;

    template <class T>
    static T* Find(PropertyFrame& frame, const char* name) {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame.PageHolder(0)));
    }
};

TEST_F(TcpIpControlProgramTest, TheModuleIsPlacedWiredRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* module = Place(*doc, kNetworking, tcp_ip::kClsidTCP_IP);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetInterface().PinCount(), 2);

    ASSERT_TRUE(OpenPages(*doc, module, [](PropertyFrame& frame) {
        auto* software = Find<pagewidgets::CheckBox>(frame, "chkSW");
        auto* octet = Find<pagewidgets::TextBox>(frame, "txtGAR_3");
        auto* channel = Find<pagewidgets::ComboBox>(frame, "cboHwChannel");
        if (!software || !octet || !channel) return false;
        software->SetValue(true);
        octet->SetText(L"1");
        return !channel->IsEnabled();
    }));
    plat::ComPtr<IDispatch> d = Control(module);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_bSW"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"GAR_3"), 1);
    // The second board in software mode: the bus on five pins of the chip.
    ASSERT_EQ(module->GetInterface().PinCount(), 5);
    EXPECT_EQ(module->GetInterface().PinName(4), L"MISO");
    const std::vector<Wire> wires = {{0, qvexamples::kPortB, 2},
                                     {1, qvexamples::kPortB, 1},
                                     {2, qvexamples::kPortB, 5},
                                     {3, qvexamples::kPortB, 3},
                                     {4, qvexamples::kPortB, 4}};
    Connect(*doc, module, wires);
    EXPECT_TRUE(module->GetInterface().ConnectedOK());

    // The module started and listening, then every turn a counted byte sent.
    qvexamples::Global(*doc, L"N", VAR_BYTE);
    qvexamples::Global(*doc, L"S", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, module, L"StartModule");
    CallMacro(main, module, L"Listen", {L"80"});
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    qvexamples::Calc(body, {L"N = N + 1"});
    CallMacro(body, module, L"GetStatus", {}, L"S");
    CallMacro(body, module, L"SendByte", {L"N"});
    CallMacro(body, module, L"Send");
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"N") >= 10; })) << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "tcpip.qvf", why)) << why;
    const std::wstring name = module->FormatName(1);
    doc = SaveAndReopen(*doc, "tcpip.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetInterface().PinCount(), 5);
    for (const Wire& w : wires) {
        EXPECT_EQ(again->GetInterface().GetPort(w.pin), w.port) << w.pin;
        EXPECT_EQ(again->GetInterface().GetBit(w.pin), w.bit) << w.pin;
    }
    ASSERT_TRUE(OpenPages(*doc, again, [](PropertyFrame& frame) {
        auto* software = Find<pagewidgets::CheckBox>(frame, "chkSW");
        auto* octet = Find<pagewidgets::TextBox>(frame, "txtGAR_3");
        return software && octet && software->Value() && octet->Text() == L"1";
    }));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace

// The RS232 control in the running program as a new user meets it: placed from the
// Communication drop-down (the chip names no hardware UART, so the software UART with its two
// pins), the pins connected in the pin dialog, a rate chosen on its page, a flowchart that
// receives and sends during a run, text typed with real keys into the input box of the
// console's add button reaching the flowchart, the HEX built, the project saved and reopened.
#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include "app/ConsoleTyping.h"
#include "app/ControlProgramFixture.h"
#include "app/NetRelay.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/rs232/RS232Texts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;

class RS232ControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;
};

TEST_F(RS232ControlProgramTest, TextTypedIntoTheConsoleReachesTheRunningFlowchart) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* serial = Place(*doc, kCommunication, rs232::kClsidRS232);
    ASSERT_NE(serial, nullptr);
    // The new project's chip has two UARTs: the first is taken, with no pins to connect.
    EXPECT_EQ(serial->GetInterface().PinCount(), 0);
    // The software UART on two lines of port B, at 19200.
    ASSERT_TRUE(OpenPages(*doc, serial, [](PropertyFrame& frame) {
        auto* rate = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("setRate", &frame));
        auto* software = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("optUART0", &frame));
        if (!rate || !software) return false;
        rate->SetListIndex(1);
        software->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, software->GetId());
        click.SetEventObject(software);
        click.SetInt(1);
        software->GetEventHandler()->ProcessEvent(click);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(serial).Get(), L"BAUD_RATE"), 19200);
    ASSERT_EQ(serial->GetInterface().PinCount(), 2);
    Connect(*doc, serial, {{0, qvexamples::kPortB, 0}, {1, qvexamples::kPortB, 1}});
    EXPECT_TRUE(serial->GetInterface().ConnectedOK());

    // Each turn: a character received into r; one that came (not 255) kept in t and sent back;
    // the turns counted in n.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"t", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, serial, L"ReceiveRS232Char", {L"0"}, L"r");
    BVDecisionCmd* got = qvexamples::Decision(body, L"r < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"t = r"});
    CallMacro(got->GetTrueBranch(), serial, L"SendRS232Char", {L"r"});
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
    EXPECT_TRUE(BuildHex(*doc, "serial.qvf", why)) << why;
    const std::wstring name = serial->FormatName(1);
    doc = SaveAndReopen(*doc, "serial.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 2);
    EXPECT_EQ(again->GetInterface().GetPort(1), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(1), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"BAUD_RATE"), 19200);
    EXPECT_TRUE(messages.empty()) << Messages();
}

// Two running programs on one net through the relay server, each with the project made here:
// each sends "Hello" when its run starts and, once five characters came from the other,
// answers "ok"; each program gets both of the other's messages.
TEST_F(RS232ControlProgramTest, TwoRunningProgramsExchangeHello) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* serial = Place(*doc, kCommunication, rs232::kClsidRS232);
    ASSERT_NE(serial, nullptr);
    // The chip's first UART: nothing to connect.
    EXPECT_EQ(serial->GetInterface().PinCount(), 0);
    const std::string name = plat::ToUtf8(serial->FormatName(1));
    qvexamples::Global(*doc, L"c", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    CallMacro(doc->GetFirstMacro(), serial, L"SendRS232String", {L"\"Hello\""});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, serial, L"ReceiveRS232Char", {L"0"}, L"c");
    BVDecisionCmd* got = qvexamples::Decision(body, L"c < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"n = n + 1"});
    BVDecisionCmd* all = qvexamples::Decision(got->GetTrueBranch(), L"n = 5");
    CallMacro(all->GetTrueBranch(), serial, L"SendRS232String", {L"\"ok\""});
    const auto project = dir / "hello.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(project.string()))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    doc->SetModifiedFlag(false);
    apptest::Template().CloseDocument();

    const int port = apptest::FreeLoopbackPort();
    apptest::RelayServer server(port);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitListening());
    apptest::NetProgram a(dir / "a", project);
    apptest::NetProgram b(dir / "b", project);
    ASSERT_TRUE(a.WaitForStatus("document=1")) << a.Log();
    ASSERT_TRUE(b.WaitForStatus("document=1")) << b.Log();
    a.Say("node " + name);
    b.Say("node " + name);
    const std::string relay = "server 127.0.0.1 " + std::to_string(port);
    const size_t fromA = a.Mark(), fromB = b.Mark();
    a.Say(relay);
    a.Say("create lab alpha");
    ASSERT_TRUE(a.WaitFor("Created the network lab", 60000, fromA)) << a.Log();
    b.Say(relay);
    b.Say("join lab beta");
    ASSERT_TRUE(b.WaitFor("Joined the network lab", 60000, fromB)) << b.Log();
    a.Say("command 32783");
    ASSERT_TRUE(a.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << a.Log();
    ASSERT_TRUE(b.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << b.Log();
    // Two messages of the other's node: its "Hello", then its "ok" once it had received the
    // five characters of this one's at its own rate.
    auto twice = [](const apptest::NetProgram& p, const std::string& text) {
        for (int waited = 0; waited <= 60000; waited += 100) {
            const std::string log = p.Log();
            const size_t first = log.find(text);
            if (first != std::string::npos && log.find(text, first + text.size()) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(twice(b, "VBUS_MSG: 1, FROM: lab.alpha." + name)) << b.Log();
    EXPECT_TRUE(twice(a, "VBUS_MSG: 1, FROM: lab.beta." + name)) << a.Log();
    EXPECT_FALSE(a.Saw("Baudrate error", fromA) || b.Saw("Baudrate error", fromB));
    a.Say("leave");
    EXPECT_TRUE(b.WaitFor("The network lab was closed.")) << b.Log();
}

}  // namespace

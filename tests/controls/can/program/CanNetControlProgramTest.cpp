// Two CAN nodes in two running programs on one net through the relay server: the first
// program's flowchart sends a frame again and again; the second's reads it from its receive
// buffer and, only when the data byte is the one sent, answers with a frame of its own, which
// reaches the first program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/NetRelay.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelHost.h"
#include "controls/can/CANTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::NetProgram;

// Writes two small projects, opens them in two separately running programs and lets these exchange
// CAN frames over a relay server on the local machine. WriteProject builds a project in this
// process with one control and a looping flowchart, as sender or as answerer. The test then steers
// the programs by text commands and follows their status and logs. Order matters throughout: the
// projects are saved before the programs start, the net is created before it is joined, and both
// programs belong to it before the run begins.
class CanNetFrame : public HeadlessDocumentFrame {
public:
    // Reports the options as accepted and leaves them unchanged, so no dialog has to be answered
    // while a project is written.
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

class CanNetControlProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        // The control's library is registered before a project is written, because WriteProject
        // creates the control in this process.
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_CAN.so")), S_OK);
        // The port is kept as a member since the test later passes it to both programs.
        port = apptest::FreeLoopbackPort();
        server = std::make_unique<apptest::RelayServer>(port);
        ASSERT_TRUE(server->Started());
        ASSERT_TRUE(server->WaitListening());
    }

    static BVMacroCallCmd* Call(BVFlowline* line, const std::wstring& component, const std::wstring& macro,
                                const std::vector<std::wstring>& arguments, const std::wstring& target = L"") {
        // The command is completely filled in before it is added to the line. An empty target
        // stands for a call whose result is not stored.
        auto* call = new BVMacroCallCmd(true);
        call->SetComponentName(component);
        call->SetCall(macro, arguments, target);
        return qvexamples::Add(line, call);
    }

    // One CAN node, its chip select on PORTB bit 2: the sender sends identifier 688 with the
    // byte 66 every 50 ms; the answerer answers a frame holding 66 with identifier 704 and 67.
    static std::wstring WriteProject(const std::filesystem::path& file, bool sender) {
        // The placement point is shared by the whole class, so it is reset to keep the second
        // project from continuing where the first one left off.
        CPanelCreatorPane::ResetPlacementPoint();
        CPanelHost panel;
        CanNetFrame frame;
        // Declared after the panel and the frame, the document is destroyed before them, so the
        // pointers it holds to both stay valid for its whole life.
        auto doc = std::make_unique<CBrevantoDoc>();
        doc->SetRoles(frame.Roles());
        doc->SetPanelHost(&panel);
        EXPECT_TRUE(doc->OnNewDocument());
        CPanelCreatorPane* pane = panel.GetPanelPane();
        // The empty name tells the caller that nothing was written; the test stops on it.
        if (!pane) return {};
        auto control = std::make_unique<BVComponent>(canbus::kClsidCAN, pane, doc.get(),
                                                     doc->NextInstanceNumber(canbus::kClsidCAN));
        EXPECT_TRUE(control->HasControl());
        // The plain pointer is taken before ownership moves to the document, since the component
        // is still needed for its pin and its name.
        BVComponent* c = control.get();
        pane->AddComponent(c);
        doc->AddComponent(std::move(control));
        // The chip select must be connected, because a control with an open pin does not count as
        // ready.
        c->GetInterface().PutPort(0, 1);
        c->GetInterface().PutBit(0, 2);
        const std::wstring name = c->FormatName(1);
        BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
        if (sender) {
            // The two register values make the identifier: 86 * 8 + 0 = 688.
            Call(body, name, L"SetTxId", {L"0", L"86", L"0"});
            // The call needs all ten arguments, namely buffer, length and eight data bytes,
            // although the length of 1 sends just the 66.
            Call(body, name, L"SetTxData", {L"0", L"1", L"66", L"0", L"0", L"0", L"0", L"0", L"0", L"0"});
            Call(body, name, L"SendBuffer", {L"0"});
            qvexamples::Delay(body, L"50", BVDelayCmd::kMilliseconds);
        } else {
            qvexamples::Global(*doc, L"r", VAR_BYTE);
            qvexamples::Global(*doc, L"d", VAR_BYTE);
            // The check comes first and its result is kept in r. It frees the buffer but leaves
            // the data readable, so d alone would still show 66 from an old frame and be answered
            // again on the next turn.
            Call(body, name, L"CheckRx", {L"0"}, L"r");
            Call(body, name, L"GetRxData", {L"0", L"0"}, L"d");
            BVFlowline* yes = qvexamples::Decision(body, L"(r = 1) && (d = 66)")->GetTrueBranch();
            // The answer differs from the question in both parts: identifier 88 * 8 = 704 and data
            // 66 + 1 = 67.
            Call(yes, name, L"SetTxId", {L"1", L"88", L"0"});
            Call(yes, name, L"SetTxData", {L"1", L"1", L"d + 1", L"0", L"0", L"0", L"0", L"0", L"0", L"0"});
            Call(yes, name, L"SendBuffer", {L"1"});
            qvexamples::Delay(body, L"10", BVDelayCmd::kMilliseconds);
        }
        EXPECT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string())))
            << plat::ToUtf8(doc->GetFileIO().GetLastError());
        // The panel is taken down after saving, while the document and the frame still exist.
        panel.DestroyPanel();
        return name;
    }

    qvtest::TempDir dir;
    int port = 0;
    std::unique_ptr<apptest::RelayServer> server;
};

TEST_F(CanNetControlProgramTest, AFrameSentByOneFlowchartIsReadByTheOther) {
    const std::filesystem::path sends = dir / "sends.qvf", answers = dir / "answers.qvf";
    const std::wstring name = WriteProject(sends, true);
    ASSERT_FALSE(name.empty());
    // Both projects must give their control the same name, as the one node command and the log
    // texts expected below are built from it.
    ASSERT_EQ(WriteProject(answers, false), name);
    NetProgram a(dir / "a", sends), b(dir / "b", answers);
    ASSERT_TRUE(a.WaitForStatus("document=1")) << a.Log();
    ASSERT_TRUE(b.WaitForStatus("document=1")) << b.Log();
    const std::string node = "node " + plat::ToUtf8(name);
    a.Say(node);
    b.Say(node);
    const std::string relay = "server 127.0.0.1 " + std::to_string(port);
    // The marks are taken before the commands, so the later waits look just at log text that
    // follows them and cannot be met by an earlier line.
    const size_t fromA = a.Mark(), fromB = b.Mark();
    a.Say(relay);
    a.Say("create lab alpha");
    // The second program is told to join once the net exists; without this wait the join could
    // arrive first.
    ASSERT_TRUE(a.WaitFor("Created the network lab", 60000, fromA)) << a.Log();
    b.Say(relay);
    b.Say("join lab beta");
    ASSERT_TRUE(b.WaitFor("Joined the network lab", 60000, fromB)) << b.Log();
    const size_t runA = a.Mark();
    // The run is started in the first program alone, yet both are then expected to be simulating,
    // so the start must have travelled over the net.
    a.Say("command 32783");
    ASSERT_TRUE(a.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << a.Log();
    ASSERT_TRUE(b.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << b.Log();
    // The answer comes only from a flowchart that read the sender's frame and its byte.
    EXPECT_TRUE(b.WaitFor("FROM: lab.alpha." + plat::ToUtf8(name), 60000, fromB)) << b.Log();
    // Searching from the mark set just before the run ensures that the answer belongs to this run.
    EXPECT_TRUE(a.WaitFor("FROM: lab.beta." + plat::ToUtf8(name), 60000, runA)) << a.Log();
    // Neither program may have logged a complaint about a foreign protocol or a wrong rate; the
    // texts are those the control shows in its boxes.
    EXPECT_EQ(a.Log().find("Non-CAN"), std::string::npos);
    EXPECT_EQ(b.Log().find("rate error"), std::string::npos);
    // The first program created the net, so its leaving closes the net for the second as well.
    a.Say("leave");
    EXPECT_TRUE(b.WaitFor("The network lab was closed.")) << b.Log();
}

}  // namespace

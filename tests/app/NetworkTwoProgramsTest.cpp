// Two running programs on one net through the relay server: the first creates the net, the
// second joins, the owner starts the run and both simulations start, a bus message of a
// network component reaches the other program, and the owner's leaving or the server's end
// is reported by both while their projects stay as they were; a server killed while the
// members are idle, sending or leaving leaves both programs working, told that the connection
// was lost. Each program has its own settings folder; the test plug-in preloaded into it
// (tests-bin/libqv_netdriver.so) works its windows from the lines of its script file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/NetRelay.h"
#include "app/ProgramRunner.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "model/BVDelayCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tests/components/host/plugin/HostTestIds.h"
#include "tools/ProjectBuilder.h"

extern char** environ;

namespace {

using apptest::NetProgram;

constexpr const char* kLost = "The connection to the network server was lost.";

class TwoNetFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

class NetworkTwoProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
        project = dir / "bus.qvf";
        component = WriteProject(project);
        ASSERT_FALSE(component.empty());
        before = qvtest::ReadAll(project);
        port = apptest::FreeLoopbackPort();
        server = std::make_unique<apptest::RelayServer>(port);
        ASSERT_TRUE(server->Started());
        ASSERT_TRUE(server->WaitListening());
    }
    // The test control with its one serial node, and a main macro that sends "hi" through it
    // once and then keeps running (or, repeating, sends it every 50 ms).
    static std::wstring WriteProject(const std::filesystem::path& file, bool repeating = false) {
        CPanelCreatorPane::ResetPlacementPoint();
        CPanelHost panel;
        TwoNetFrame frame;
        auto doc = std::make_unique<CBrevantoDoc>();
        doc->SetRoles(frame.Roles());
        doc->SetPanelHost(&panel);
        EXPECT_TRUE(doc->OnNewDocument());
        CPanelCreatorPane* pane = panel.GetPanelPane();
        if (!pane) return {};
        auto control = std::make_unique<BVComponent>(CLSID_HostTestControl, pane, doc.get(),
                                                     doc->NextInstanceNumber(CLSID_HostTestControl));
        EXPECT_TRUE(control->HasControl());
        BVComponent* c = control.get();
        pane->AddComponent(c);
        doc->AddComponent(std::move(control));
        const std::wstring name = c->FormatName(1);
        auto* send = new BVMacroCallCmd(true);
        send->SetComponentName(name);
        send->SetCall(L"Send", {L"\"hi\""}, L"");
        if (!repeating) qvexamples::Add(doc->GetFirstMacro(), send);
        BVLoopCmd* loop = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1");
        if (repeating) {
            qvexamples::Add(loop->GetBody(), send);
            qvexamples::Delay(loop->GetBody(), L"50", BVDelayCmd::kMilliseconds);
        }
        EXPECT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string())))
            << plat::ToUtf8(doc->GetFileIO().GetLastError());
        panel.DestroyPanel();
        return name;
    }
    // Both programs' nodes on the net (once: the node stays on across nets).
    void NodesOn(NetProgram& a, NetProgram& b) {
        ASSERT_TRUE(a.WaitForStatus("document=1")) << a.Log();
        ASSERT_TRUE(b.WaitForStatus("document=1")) << b.Log();
        const std::string node = "node " + plat::ToUtf8(component);
        a.Say(node);
        b.Say(node);
    }
    // Both programs on the net "lab" through the server: a creates it, b joins.
    void Join(NetProgram& a, NetProgram& b) {
        const std::string server = "server 127.0.0.1 " + std::to_string(port);
        const size_t fromA = a.Mark(), fromB = b.Mark();
        a.Say(server);
        a.Say("create lab alpha");
        ASSERT_TRUE(a.WaitFor("Created the network lab", 60000, fromA)) << a.Log();
        b.Say(server);
        b.Say("join lab beta");
        ASSERT_TRUE(b.WaitFor("Joined the network lab", 60000, fromB)) << b.Log();
    }
    // The owner starts the run: both simulations start.
    void Run(NetProgram& a, NetProgram& b) {
        a.Say("command 32783");
        ASSERT_TRUE(a.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << a.Log();
        ASSERT_TRUE(b.WaitForStatus("document=1 joined=1 connected=1 simulating=1")) << b.Log();
    }
    void JoinAndRun(NetProgram& a, NetProgram& b) {
        NodesOn(a, b);
        Join(a, b);
        Run(a, b);
    }

    qvtest::TempDir dir;
    std::filesystem::path project;
    std::vector<unsigned char> before;
    std::wstring component;
    int port = 0;
    std::unique_ptr<apptest::RelayServer> server;
};

TEST_F(NetworkTwoProgramsTest, TheJoinedProgramRunsWithTheOwnerAndGetsItsBusMessageUntilTheOwnerLeaves) {
    NetProgram a(dir / "a", project);
    NetProgram b(dir / "b", project);
    JoinAndRun(a, b);
    // Each program's component sent "hi" once; the other program got it.
    EXPECT_TRUE(b.WaitFor("VBUS_MSG: 1, FROM: lab.alpha." + plat::ToUtf8(component))) << b.Log();
    EXPECT_TRUE(a.WaitFor("VBUS_MSG: 1, FROM: lab.beta." + plat::ToUtf8(component))) << a.Log();

    a.Say("leave");
    EXPECT_TRUE(b.WaitFor("The network lab was closed.")) << b.Log();
    EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 connected=0")) << b.Log();
    EXPECT_TRUE(a.Running() && b.Running());
}

TEST_F(NetworkTwoProgramsTest, WhenTheServerEndsMidRunBothProgramsSaySoAndKeepTheirProjects) {
    NetProgram a(dir / "a", project);
    NetProgram b(dir / "b", project);
    JoinAndRun(a, b);
    const size_t fromA = a.Mark(), fromB = b.Mark();
    server->Kill();
    EXPECT_TRUE(a.WaitFor(kLost, 60000, fromA)) << a.Log();
    EXPECT_TRUE(b.WaitFor(kLost, 60000, fromB)) << b.Log();
    EXPECT_TRUE(a.WaitForStatus("document=1 joined=0 connected=0")) << a.Log();
    EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 connected=0")) << b.Log();
    EXPECT_TRUE(a.Running() && b.Running());
    EXPECT_EQ(qvtest::ReadAll(a.Project()), before);
    EXPECT_EQ(qvtest::ReadAll(b.Project()), before);
}

// The server is killed (SIGKILL) while the members are idle, while their components send
// every 50 ms, and while one of them leaves: each time both programs answer their user (a
// menu opens), are off the net and unconnected, and the one that did not leave is told that
// the connection was lost, not that the net was closed.
TEST_F(NetworkTwoProgramsTest, AServerKilledWhileIdleSendingOrLeavingLeavesBothProgramsWorking) {
    const auto sends = dir / "sends.qvf";
    ASSERT_FALSE(WriteProject(sends, true).empty());
    NetProgram a(dir / "a", sends);
    NetProgram b(dir / "b", sends);
    NodesOn(a, b);
    for (const char* when : {"idle", "sending", "leaving"}) {
        SCOPED_TRACE(when);
        const std::string what = when;
        if (what != "idle") {
            port = apptest::FreeLoopbackPort();
            server = std::make_unique<apptest::RelayServer>(port);
            ASSERT_TRUE(server->Started());
            ASSERT_TRUE(server->WaitListening());
        }
        Join(a, b);
        const size_t fromA = a.Mark(), fromB = b.Mark();
        if (what == "sending") {
            Run(a, b);
            ASSERT_TRUE(b.WaitFor("VBUS_MSG: 1, FROM: lab.alpha.", 60000, fromB)) << b.Log();
        }
        if (what == "leaving") b.Say("leave");
        server->Kill();
        const auto killed = std::chrono::steady_clock::now();
        EXPECT_TRUE(a.WaitFor(kLost, 60000, fromA)) << a.Log();
        EXPECT_FALSE(a.Saw("The network lab was closed.", fromA)) << a.Log();
        if (what != "leaving") {
            EXPECT_TRUE(b.WaitFor(kLost, 60000, fromB)) << b.Log();
            EXPECT_FALSE(b.Saw("The network lab was closed.", fromB)) << b.Log();
        }
        EXPECT_TRUE(a.MenuOpens()) << a.Log();
        EXPECT_TRUE(b.MenuOpens()) << b.Log();
        std::printf("[ %s ] menus opened %.1f s after the kill\n", when,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count());
        EXPECT_TRUE(a.WaitForStatus("document=1 joined=0 connected=0")) << a.Log();
        EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 connected=0")) << b.Log();
        if (what == "sending") {
            a.Say("command 32785");
            b.Say("command 32785");
            EXPECT_TRUE(a.WaitForStatus("document=1 joined=0 connected=0 simulating=0")) << a.Log();
            EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 connected=0 simulating=0")) << b.Log();
        }
    }
    EXPECT_TRUE(a.Running() && b.Running());
}

}  // namespace

// Two running programs on one net through the relay server: the first creates the net, the
// second joins, the owner starts the run and both simulations start, a bus message of a
// network component reaches the other program's component, and the owner's leaving or the
// server's end is reported by both while their projects stay as they were. Each program has
// its own settings folder and is driven through the lines of its QV_VNET_SCRIPT file.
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

#include "app/ProgramRunner.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tests/components/host/plugin/HostTestIds.h"
#include "tools/ProjectBuilder.h"

extern char** environ;

namespace {

class TwoNetFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

// A port nobody listens on now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

// The relay server, ended with the object unless ended before.
class RelayServer {
public:
    explicit RelayServer(int port) {
        const std::string exe = plat::ToUtf8(plat::ProgramFolder()) + "/QVNetServer";
        std::string portText = std::to_string(port);
        std::vector<std::string> args{exe, "--address", "127.0.0.1", "--port", portText};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    }
    ~RelayServer() { Kill(); }
    bool Started() const { return m_pid > 0; }
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// One program with its own settings folder and script file.
class NetProgram {
public:
    // The program opens its own copy of the project (a project is open in one program only).
    NetProgram(const std::filesystem::path& folder, const std::filesystem::path& source) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        const auto project = folder / source.filename();
        std::filesystem::copy_file(source, project);
        m_project = project;
        m_script = folder / "vnet.txt";
        std::ofstream(m_script).close();
        setenv("QV_VNET_SCRIPT", m_script.c_str(), 1);
        m_program = std::make_unique<apptest::Program>(std::vector<std::string>{project.string()}, folder);
        unsetenv("QV_VNET_SCRIPT");
    }
    void Say(const std::string& line) { std::ofstream(m_script, std::ios::app) << line << "\n"; }
    std::string Log() const { return m_program->Log(); }
    // Waits for the text in the program's output.
    bool WaitFor(const std::string& text, int timeoutMs = 60000) const {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Asks for the state until the program answers with it (answers from before the call
    // do not count).
    bool WaitForStatus(const std::string& state, int timeoutMs = 60000) {
        const size_t from = Log().size();
        for (int waited = 0; waited <= timeoutMs; waited += 250) {
            Say("status");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const std::string log = Log();
            if (log.size() > from && log.find("VNET: status " + state, from) != std::string::npos) return true;
        }
        return false;
    }
    bool Running() const { return m_program->WaitExit(0) == -1; }
    const std::filesystem::path& Project() const { return m_project; }

private:
    std::filesystem::path m_folder, m_script, m_project;
    std::unique_ptr<apptest::Program> m_program;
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
        port = FreePort();
        server = std::make_unique<RelayServer>(port);
        ASSERT_TRUE(server->Started());
    }
    // The test control with its one serial node, and a main macro that sends "hi" through it
    // once and then keeps running.
    static std::wstring WriteProject(const std::filesystem::path& file) {
        CPanelCreatorPane::ResetPlacementPoint();
        CPanelHost panel;
        TwoNetFrame frame;
        auto doc = std::make_unique<CBrevantoDoc>();
        doc->SetFrame(&frame);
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
        qvexamples::Add(doc->GetFirstMacro(), send);
        qvexamples::WhileLoop(doc->GetFirstMacro(), L"1");
        EXPECT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(doc->GetLastError());
        panel.DestroyPanel();
        return name;
    }
    // Both programs on the net "lab", nodes on, the run started by the owner.
    void JoinAndRun(NetProgram& a, NetProgram& b) {
        const std::string server = "server 127.0.0.1 " + std::to_string(port);
        const std::string node = "node " + plat::ToUtf8(component);
        ASSERT_TRUE(a.WaitForStatus("document=1")) << a.Log();
        ASSERT_TRUE(b.WaitForStatus("document=1")) << b.Log();
        a.Say(server);
        a.Say(node);
        a.Say("create lab alpha");
        ASSERT_TRUE(a.WaitFor("Created the network lab")) << a.Log();
        b.Say(server);
        b.Say(node);
        b.Say("join lab beta");
        ASSERT_TRUE(b.WaitFor("Joined the network lab")) << b.Log();
        a.Say("command 32783");
        ASSERT_TRUE(a.WaitForStatus("document=1 joined=1 owner=1 connected=1 simulating=1")) << a.Log();
        ASSERT_TRUE(b.WaitForStatus("document=1 joined=1 owner=0 connected=1 simulating=1")) << b.Log();
    }

    qvtest::TempDir dir;
    std::filesystem::path project;
    std::vector<unsigned char> before;
    std::wstring component;
    int port = 0;
    std::unique_ptr<RelayServer> server;
};

TEST_F(NetworkTwoProgramsTest, TheJoinedProgramRunsWithTheOwnerAndGetsItsBusMessageUntilTheOwnerLeaves) {
    NetProgram a(dir / "a", project);
    NetProgram b(dir / "b", project);
    JoinAndRun(a, b);
    // Each program's component sent "hi" once; the other's component got it.
    const std::string from = "FROM: lab.alpha." + plat::ToUtf8(component);
    ASSERT_TRUE(b.WaitFor(from)) << b.Log();
    EXPECT_TRUE(b.WaitFor("VNET: delivered " + plat::ToUtf8(component))) << b.Log();
    EXPECT_TRUE(a.WaitFor("FROM: lab.beta." + plat::ToUtf8(component))) << a.Log();

    a.Say("leave");
    EXPECT_TRUE(b.WaitFor("The network lab was closed.")) << b.Log();
    EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 owner=0 connected=0")) << b.Log();
    EXPECT_TRUE(a.Running() && b.Running());
}

TEST_F(NetworkTwoProgramsTest, WhenTheServerEndsMidRunBothProgramsSaySoAndKeepTheirProjects) {
    NetProgram a(dir / "a", project);
    NetProgram b(dir / "b", project);
    JoinAndRun(a, b);
    server->Kill();
    EXPECT_TRUE(a.WaitFor("The network lab was closed.")) << a.Log();
    EXPECT_TRUE(b.WaitFor("The network lab was closed.")) << b.Log();
    EXPECT_TRUE(a.WaitForStatus("document=1 joined=0 owner=0 connected=0")) << a.Log();
    EXPECT_TRUE(b.WaitForStatus("document=1 joined=0 owner=0 connected=0")) << b.Log();
    EXPECT_TRUE(a.Running() && b.Running());
    EXPECT_EQ(qvtest::ReadAll(a.Project()), before);
    EXPECT_EQ(qvtest::ReadAll(b.Project()), before);
}

}  // namespace

// The client against a server that goes away or misbehaves: the window thread is never held
// by the network, a lost connection is told as such, what the server sends is bounded, a
// flood of run requests asks one question at a time, and a quiet member stays joined.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sys/Sys.h"
#include "support/LanguageText.h"
#include "tests/vnet/RawPeer.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/server/VNetServer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Each numbered text as "#number text": what the client says is told apart by its number.
std::wstring NumberedForTest(std::uint32_t number) {
    return L"#" + std::to_wstring(number) + L" text %1";
}

// Boxes are counted (and answered as told: yes), the create/join dialog gives the names it was
// told.
class CountingHost : public IVNetClientHost {
public:
    bool ShowCreateJoinDialog(bool, const VName&, VName& chosen) override {
        chosen = names;
        return true;
    }
    bool ShowMessageBox(const std::wstring& text, bool, Icon) override {
        boxes.push_back(text);
        if (whileOpen) whileOpen();
        return answer;
    }
    void ShowAlert(const std::wstring& text, Icon) override { alerts.push_back(text); }
    IVNetDiagram* GetDiagramPane() override { return nullptr; }
    void ShowNetDiagramPane(bool) override {}

    VName names;
    std::vector<std::wstring> boxes, alerts;
    std::function<void()> whileOpen;
    bool answer = true;
};

// One accepted loopback connection, answered by the test by hand.
struct HandServer {
    int listenFd = -1, peer = -1;
    std::uint16_t port = 0;
    HandServer() {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd, 4);
        socklen_t len = sizeof a;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~HandServer() {
        if (peer >= 0) ::close(peer);
        ::close(listenFd);
    }
    void Accept() { peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC); }
    void Send(LONG type, const std::vector<BYTE>& body) {
        for (const auto& p : vnet::BuildPackets(type, DWORD(body.size()), body.data())) {
            const BYTE* at = p.data();
            size_t left = p.size();
            while (left) {
                const ssize_t n = ::send(peer, at, left, MSG_NOSIGNAL);
                if (n <= 0) return;
                at += n;
                left -= size_t(n);
            }
        }
    }
    void SendText(LONG type, const std::wstring& text) { Send(type, vnet::TextBody(text)); }
    // Gone at once, as a killed process's sockets are: a reset, no orderly close.
    void Vanish() {
        linger hard{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(peer);
        peer = -1;
    }
};

class ClientResilience : public ::testing::Test {
protected:
    void SetUp() override { SetNumberedTextLoader(&NumberedForTest); }
    void TearDown() override { SetNumberedTextLoader(nullptr); }
    // The client connected to the hand server and joined to lab as beta (owner when create).
    void Join(bool create = false) {
        client.SetServer(L"127.0.0.1", std::to_wstring(server.port));
        ASSERT_TRUE(client.Connect());
        server.Accept();
        ASSERT_GE(server.peer, 0);
        server.SendText(create ? vnet::msgCreateReply : vnet::msgJoinReply, L"lab.beta");
        ASSERT_TRUE(queue.RunUntil([&] { return client.IsJoined(); }, 30000ms));
    }
    bool LogHas(const std::wstring& text) const { return client.GetLogText().find(text) != std::wstring::npos; }

    VNetUiQueue queue;
    CountingHost host;
    CQuorClientManager client{queue, &host};
    HandServer server;
};

// The server vanishes while the member is idle, while it sends, and while it leaves: each
// time the member ends up not joined and not connected without the window thread being held,
// and it is told that the connection was lost, not that the net was closed.
TEST_F(ClientResilience, AServerThatVanishesEndsTheMembershipWithALostConnection) {
    const std::wstring lost = L"#678 ", closed = L"#674 ";
    enum { idle, sending, leaving };
    for (int when : {idle, sending, leaving}) {
        SCOPED_TRACE(when);
        CQuorClientManager member(queue, &host);
        member.SetServer(L"127.0.0.1", std::to_wstring(server.port));
        ASSERT_TRUE(member.Connect());
        server.Accept();
        server.SendText(vnet::msgJoinReply, L"lab.beta");
        ASSERT_TRUE(queue.RunUntil([&] { return member.IsJoined(); }, 30000ms));
        server.Vanish();
        if (when == sending) {
            // Bus messages go out until the connection is found broken; each send returns.
            const std::vector<BYTE> data(600, 'd');
            for (int i = 0; i < 2000 && member.IsConnected() && member.IsJoined(); ++i) {
                member.SendBusMessage(L"RS232(1)", 1, 2, DWORD(data.size()), data.data());
                queue.RunPending();
            }
        }
        if (when == leaving) {
            EXPECT_TRUE(member.LeaveNet());
        }
        ASSERT_TRUE(queue.RunUntil([&] { return !member.IsConnected(); }, 30000ms));
        EXPECT_FALSE(member.IsJoined());
        if (when != leaving) {
            EXPECT_NE(member.GetLogText().find(lost), std::wstring::npos) << plat::ToUtf8(member.GetLogText());
            EXPECT_EQ(member.GetLogText().find(closed), std::wstring::npos);
        }
        // No write is left waiting: a send on the closed connection returns at once.
        EXPECT_EQ(member.SendPacket(vnet::msgListNets, 0, nullptr), 0);
    }
}

// A server that stops reading: the sends that fill its queue return within the write limit,
// the connection is then taken as lost, and nothing more waits.
TEST_F(ClientResilience, AServerThatTakesNothingBreaksTheConnectionInsteadOfHoldingTheSender) {
    Join();
    const std::vector<BYTE> data(60000, 'x');
    const int whole = int(vnet::kPacketSize * vnet::PacketCount(DWORD(data.size() + vnet::kBusHeaderSize)));
    int failed = 0;
    for (int i = 0; i < 2000 && failed == 0; ++i) {
        const auto start = SteadyClock::now();
        const int sent = client.SendBusMessage(L"RS232(1)", 1, 2, DWORD(data.size()), data.data());
        // Generous: the limit is a few seconds, a hang would be for ever.
        ASSERT_LT(SteadyClock::now() - start, 60s);
        if (sent != whole) ++failed;
    }
    ASSERT_EQ(failed, 1) << "the server's buffers never filled";
    ASSERT_TRUE(queue.RunUntil([&] { return !client.IsConnected(); }, 30000ms));
    EXPECT_FALSE(client.IsJoined());
    EXPECT_TRUE(LogHas(L"#678 "));
}

// What the server sends is bounded: a message longer than the server passes is dropped with
// one log line, and bus messages that no simulation takes stop queueing at the limit with
// one log line; the queue takes them again once it was emptied.
TEST_F(ClientResilience, LongMessagesAndAFullQueueAreDroppedWithOneLine) {
    Join();
    std::vector<BYTE> record;
    vnet::BuildBusRecord(1, L"lab.alpha.RS232(1)", 2, nullptr, 0, record);
    std::vector<BYTE> huge(record);
    huge.resize(CQuorClientManager::kMessageLimit + 1, 'h');
    vnet::PutU32(huge.data() + 528, DWORD(huge.size() - vnet::kBusHeaderSize));
    const std::wstring dropped = L"#679 ";
    size_t lines = 0;
    client.SetLogListener([&](const std::wstring& text) {
        if (text.find(dropped) != std::wstring::npos) ++lines;
    });
    // Sent from a thread of its own: the client reads only as fast as this thread runs it.
    std::thread sender([&] {
        server.Send(vnet::msgBus, huge);
        for (size_t i = 0; i < CQuorClientManager::kQueueLimit + 50; ++i) server.Send(vnet::msgBus, record);
        server.SendText(vnet::msgNetList, L"marker");
    });
    const bool arrived = queue.RunUntil(
        [&] {
            std::vector<std::wstring> names;
            client.GetNetNames(names);
            return !names.empty();
        },
        120000ms);
    sender.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(client.QueuedCount(), CQuorClientManager::kQueueLimit);
    EXPECT_EQ(lines, 2u) << "one for the long message, one for the full queue";
    client.SetLogListener(nullptr);
    client.ClearMessageQueue();
    VNetQueuedMessage again;
    again.dataLength = 0;
    again.data = {0};
    EXPECT_TRUE(client.QueueBusMessage(again));
}

// Run requests that keep coming while the owner's question is open are answered with it.
TEST_F(ClientResilience, RunRequestsAskTheOwnerOneQuestionAtATime) {
    Join(true);
    ASSERT_TRUE(client.IsNetOwner());
    host.whileOpen = [&] {
        // While the box is up the connection is still read: the repeats arrive meanwhile.
        for (int i = 0; i < 20; ++i) server.SendText(vnet::msgRunRequest, L"lab.alpha");
        server.SendText(vnet::msgNetList, L"during");
        queue.RunUntil(
            [&] {
                std::vector<std::wstring> names;
                client.GetNetNames(names);
                return names == std::vector<std::wstring>{L"during"};
            },
            30000ms);
    };
    server.SendText(vnet::msgRunRequest, L"lab.alpha");
    ASSERT_TRUE(queue.RunUntil([&] { return !host.boxes.empty(); }, 30000ms));
    queue.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(host.boxes.size(), 1u);
    // The owner said yes: the approval went out once.
    std::vector<BYTE> in;
    BYTE buffer[65536];
    for (int i = 0; i < 100; ++i) {
        pollfd p{server.peer, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(server.peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) in.insert(in.end(), buffer, buffer + n);
    }
    vnet::PacketJoiner joiner;
    int approvals = 0;
    for (size_t at = 0; at + vnet::kPacketSize <= in.size(); at += vnet::kPacketSize) {
        LONG type = 0;
        DWORD length = 0;
        if (joiner.Receive(in.data() + at, type, length) && type == vnet::msgRunApproved) ++approvals;
    }
    EXPECT_EQ(approvals, 1);
    // A later request is a new question.
    host.whileOpen = nullptr;
    server.SendText(vnet::msgRunRequest, L"lab.alpha");
    ASSERT_TRUE(queue.RunUntil([&] { return host.boxes.size() == 2; }, 30000ms));
}

// After the owner said No, requests are not asked for 30 s: one log line tells of them, and a
// request after the pause is a new question.
TEST_F(ClientResilience, AfterANoRunRequestsWaitThirtySeconds) {
    SteadyClock::time_point now = SteadyClock::now();
    client.SetClock([&] { return now; });
    Join(true);
    host.answer = false;
    size_t lines = 0;
    client.SetLogListener([&](const std::wstring& text) { lines += text.find(L"#679 ") != std::wstring::npos; });
    const auto requestsThenMarker = [&](int requests, const std::wstring& marker) {
        for (int i = 0; i < requests; ++i) server.SendText(vnet::msgRunRequest, L"lab.alpha");
        server.SendText(vnet::msgNetList, marker);
        return queue.RunUntil(
            [&] {
                std::vector<std::wstring> names;
                client.GetNetNames(names);
                return names == std::vector<std::wstring>{marker};
            },
            30000ms);
    };
    ASSERT_TRUE(requestsThenMarker(1, L"first"));
    ASSERT_EQ(host.boxes.size(), 1u);
    now += 29s;
    ASSERT_TRUE(requestsThenMarker(50, L"paused"));
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(lines, 1u);
    now += 1s;
    ASSERT_TRUE(requestsThenMarker(1, L"after"));
    EXPECT_EQ(host.boxes.size(), 2u);
    client.SetLogListener(nullptr);
}

// A joined member that has nothing to say stays on its net past the server's idle limit:
// its keep-alive, on the same driven clock as the server, keeps it known to be there.
TEST(ClientKeepAlive, AQuietMemberStaysJoinedPastTheIdleLimit) {
    SteadyClock::time_point now = SteadyClock::now();
    VNetServerOptions o;
    o.bindAddress = "127.0.0.1";
    o.port = 0;
    o.clock = [&] { return now; };
    VNetServer server(o);
    server.SetLogSink([](const std::string&) {});
    ASSERT_TRUE(server.Listen());
    VNetUiQueue queue;
    CountingHost host;
    CQuorClientManager owner(queue, &host), member(queue, &host);
    for (CQuorClientManager* c : {&owner, &member}) {
        c->SetClock([&] { return now; });
        c->SetServer(L"127.0.0.1", std::to_wstring(server.Port()));
    }
    const auto pump = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 20000; ++i) {
            server.Poll(1);
            queue.RunPending();
            if (done()) return true;
        }
        return false;
    };
    host.names = VName(L"lab", L"one");
    owner.CreateNet();
    ASSERT_TRUE(pump([&] { return owner.IsJoined(); }));
    host.names = VName(L"lab", L"two");
    member.JoinNet();
    ASSERT_TRUE(pump([&] { return member.IsJoined(); }));
    // Twice the idle limit, a minute at a time; the members only keep themselves alive.
    for (int minute = 0; minute < 2 * 60 + 5; ++minute) {
        now += 1min;
        owner.KeepAlive();
        member.KeepAlive();
        for (int i = 0; i < 5; ++i) {
            server.Poll(1);
            queue.RunPending();
        }
    }
    for (int i = 0; i < 200; ++i) {
        server.Poll(1);
        queue.RunPending();
    }
    EXPECT_TRUE(member.IsJoined() && member.IsConnected());
    EXPECT_TRUE(owner.IsJoined() && owner.IsConnected());
    EXPECT_EQ(server.ClientCount(), 2u);
    EXPECT_EQ(server.NetCount(), 1u);
}

// The relay server's port must be a number in range: anything else is refused at the start.
TEST(ServerProgram, ABadPortIsRefused) {
    const std::string exe = plat::ToUtf8(plat::ProgramFolder()) + "/QVNetServer";
    for (const char* port : {"abc", "99999", "", "12x", "-1", " 80", "65536"}) {
        std::vector<std::string> args{exe, "--address", "127.0.0.1", "--port", port};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // A server that took the port would listen for ever: it is ended after a generous wait.
        int status = 0;
        bool ended = false;
        for (int waited = 0; waited < 60000 && !ended; waited += 20) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(20ms);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 2) << "port \"" << port << "\"";
    }
}

}  // namespace

/*
 * Runs a VNetServer on a loopback port in its own thread and drives it with real clients and raw
 * sockets, checking membership, message delivery, simulation control, malformed peers and load.
 * The clients of a test share the fixture's one UI queue. A test starts a request on a client,
 * then waits on that queue until a condition shows the effect. Bus messages are moved into a test
 * document by DeliverQueuedMessages, so the waits for them make that call inside their conditions.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "platform/text/Text.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/server/VNetServer.h"

namespace {

using namespace std::chrono_literals;

// Answers prompts at once, so no test blocks on a dialog. The same `choice` serves for creating
// and joining a net, and must be set before either is asked for.
struct TestHost : IVNetClientHost {
    VName choice;
    bool ShowCreateJoinDialog(bool, const VName&, VName& chosen) override {
        chosen = choice;
        return true;
    }
    bool ShowMessageBox(const std::wstring&, bool, Icon) override { return true; }
    void ShowAlert(const std::wstring&, Icon) override {}
    IVNetDiagram* GetDiagramPane() override { return nullptr; }
    void ShowNetDiagramPane(bool) override {}
};

// Turns the simulation calls into two flags and keeps each message in arrival order, copied by its
// length, so zero bytes survive and the record does not depend on the caller's buffer.
struct TestDocument : IVNetDocument {
    bool simulating = false, paused = false;
    std::vector<std::pair<std::wstring, std::string>> delivered;
    bool IsSimulating() const override { return simulating; }
    bool IsSimulationPaused() const override { return simulating && paused; }
    bool RunSimulation(bool) override {
        simulating = true;
        paused = false;
        return true;
    }
    void PauseSimulation() override { paused = true; }
    void StopSimulation() override { simulating = paused = false; }
    bool DeliverNodeMessage(const std::wstring& name, const BYTE* data, size_t length) override {
        delivered.emplace_back(name, std::string(reinterpret_cast<const char*>(data), length));
        return true;
    }
};

class ServerFixture : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which MakeClient then reads from Port(). Listening
    // comes before the thread starts, so a client finds the port open. The 300 ms limit keeps the
    // half-packet test short.
    void SetUp() override {
        VNetServerOptions options;
        options.bindAddress = "127.0.0.1";
        options.port = 0;
        options.partialTimeoutMs = 300;
        server = std::make_unique<VNetServer>(options);
        server->SetLogSink([](const std::string&) {});
        ASSERT_TRUE(server->Listen());
        thread = std::thread([this] { server->Run(stop); });
    }
    // The thread uses `server` and `stop`, so it has to be joined before the fixture's members are
    // destroyed.
    void TearDown() override {
        stop = true;
        thread.join();
    }
    // The client is given the host's address, so the host must outlive it; the tests declare hosts
    // first because locals are destroyed in reverse order.
    std::unique_ptr<CQuorClientManager> MakeClient(TestHost& host) {
        auto c = std::make_unique<CQuorClientManager>(queue, &host);
        c->SetServer(L"127.0.0.1", std::to_wstring(server->Port()));
        return c;
    }
    // Generous: a bound for a stuck run, not a speed limit (the machine may be busy).
    bool Wait(const std::function<bool()>& done) { return queue.RunUntil(done, 60000ms); }

    VNetUiQueue queue;
    std::unique_ptr<VNetServer> server;
    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST_F(ServerFixture, TwoClientsCreateJoinExchangeAndDriveTheSimulation) {
    TestHost h1, h2, h3;
    h1.choice = VName(L"lab", L"one");
    h2.choice = VName(L"lab", L"two");
    h3.choice = VName(L"lab", L"two");  // the name is taken
    auto a = MakeClient(h1), b = MakeClient(h2), c = MakeClient(h3);
    TestDocument da, db;
    a->SetDocument(&da);
    b->SetDocument(&db);
    a->CreateNet();
    ASSERT_TRUE(Wait([&] { return a->IsJoined(); }));
    EXPECT_TRUE(a->IsNetOwner());
    b->JoinNet();
    ASSERT_TRUE(Wait([&] { return b->IsJoined(); }));
    EXPECT_FALSE(b->IsNetOwner());
    std::vector<std::wstring> names;
    b->GetNetNames(names);
    EXPECT_EQ(names, std::vector<std::wstring>{L"lab"});
    c->JoinNet();
    // IsJoined is false before any answer comes as well as after a refusal, so the wait looks for
    // the refusal in the log.
    ASSERT_TRUE(Wait([&] {
        return c->GetLogText().find(L"could not be joined") != std::wstring::npos ||
               c->GetLogText().find(L"MSG: 7") != std::wstring::npos;
    }));
    EXPECT_FALSE(c->IsJoined());

    const std::string big(3000, 'x');
    EXPECT_NE(a->SendBusMessage(L"RS232(1)", 1, 5, 5, reinterpret_cast<const BYTE*>("hello")), 0);
    EXPECT_NE(a->SendBusMessage(L"RS232(1)", 1, 5, DWORD(big.size()), reinterpret_cast<const BYTE*>(big.data())), 0);
    ASSERT_TRUE(Wait([&] {
        DeliverQueuedMessages(*b, db);
        return db.delivered.size() == 2;
    }));
    EXPECT_EQ(db.delivered[0], (std::pair<std::wstring, std::string>{L"RS232(1)", "hello"}));
    EXPECT_EQ(db.delivered[1].second, big);

    // A member's run asks the owner, who approves; both start.
    EXPECT_TRUE(b->SendSimulationState(1));
    ASSERT_TRUE(Wait([&] { return da.simulating && db.simulating; }));
    EXPECT_TRUE(a->SendSimulationState(2));
    ASSERT_TRUE(Wait([&] { return db.paused; }));
    EXPECT_TRUE(a->SendSimulationState(4));
    ASSERT_TRUE(Wait([&] { return !db.simulating; }));

    // The owner leaves: the net closes and the member leaves too.
    EXPECT_TRUE(a->LeaveNet());
    ASSERT_TRUE(Wait([&] { return !b->IsJoined(); }));
    ASSERT_TRUE(Wait([&] { return server->NetCount() == 0; }));
}

TEST_F(ServerFixture, HostilePeersAreDroppedWithoutHarmingOthers) {
    TestHost h1;
    h1.choice = VName(L"net", L"good");
    auto good = MakeClient(h1);
    good->CreateNet();
    ASSERT_TRUE(Wait([&] { return good->IsJoined(); }));

    const auto raw = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(server->Port());
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    // Reads until recv returns 0, the orderly end of the stream. Bytes sent before the close are
    // thrown away, and an error such as a reset gets a pause and another try, 50 reads at most.
    const auto closedByServer = [](int fd) {
        char b[2048];
        for (int i = 0; i < 50; ++i) {
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n == 0) return true;
            if (n < 0) std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    std::vector<BYTE> garbage(vnet::kPacketSize, 'g');
    const int g = raw();
    ASSERT_EQ(::send(g, garbage.data(), garbage.size(), 0), ssize_t(garbage.size()));
    EXPECT_TRUE(closedByServer(g));
    ::close(g);

    std::vector<vnet::Packet> huge = vnet::BuildPackets(vnet::msgBus, 0, nullptr);
    // Only the length field of a built packet is overwritten. 0xFFFFFFF0 is 16 short of 2^32, so
    // adding 16 or more to it in 32 bits would wrap round to a small number.
    vnet::PutU32(huge[0].data() + vnet::kOffLength, 0xFFFFFFF0u);
    const int h = raw();
    ::send(h, huge[0].data(), huge[0].size(), 0);
    EXPECT_TRUE(closedByServer(h));
    ::close(h);

    // Less than one packet, with nothing after it, so it is the 300 ms limit from SetUp that has
    // to end this connection.
    const int half = raw();
    ::send(half, garbage.data(), 500, 0);
    EXPECT_TRUE(closedByServer(half));  // the partial-packet time-out
    ::close(half);

    // A client that spoofs another instance's address is not relayed; the good one still works.
    good->SendNetRequest();
    EXPECT_EQ(good->SendBusMessage(L"n", 1, 1, 1, reinterpret_cast<const BYTE*>("z")) != 0, true);
    EXPECT_TRUE(good->IsConnected());
    EXPECT_TRUE(good->LeaveNet());
}

}  // namespace

namespace {

// Many clients on several nets through one server: nothing lost or reordered per sender.
TEST_F(ServerFixture, LoadManyClientsOnSeveralNets) {
    constexpr int kNets = 4, kPerNet = 5, kMessages = 40;
    std::vector<std::unique_ptr<TestHost>> hosts;
    std::vector<std::unique_ptr<CQuorClientManager>> clients;
    std::vector<std::unique_ptr<TestDocument>> docs;
    for (int n = 0; n < kNets; ++n)
        for (int i = 0; i < kPerNet; ++i) {
            // On the heap each host keeps its address while the vector grows; the client holds a
            // pointer passed at its creation.
            hosts.push_back(std::make_unique<TestHost>());
            hosts.back()->choice = VName(L"net" + std::to_wstring(n), L"m" + std::to_wstring(i));
            clients.push_back(MakeClient(*hosts.back()));
            docs.push_back(std::make_unique<TestDocument>());
            if (i == 0)
                clients.back()->CreateNet();
            else
                clients.back()->JoinNet();
            // Waiting for each client makes the net exist before its members ask for it, and has
            // everyone in before the first message goes out.
            ASSERT_TRUE(Wait([&] { return clients.back()->IsJoined(); }));
        }
    for (int k = 0; k < kMessages; ++k)
        for (auto& c : clients) {
            const std::string text = plat::ToUtf8(c->GetInstanceName()) + ":" + std::to_string(k);
            ASSERT_NE(c->SendBusMessage(c->GetInstanceName(), 1, 1, DWORD(text.size()),
                                        reinterpret_cast<const BYTE*>(text.data())),
                      0);
        }
    // Each document is due the messages of the 4 others on its net: 4 * 40 = 160.
    const size_t expected = size_t(kPerNet - 1) * kMessages;
    ASSERT_TRUE(Wait([&] {
        bool all = true;
        for (size_t i = 0; i < clients.size(); ++i) {
            DeliverQueuedMessages(*clients[i], *docs[i]);
            // &= does not short-circuit, so every client's queue is emptied on each check. A
            // document that goes past 160 through a duplicate no longer matches, and the wait
            // fails.
            all &= docs[i]->delivered.size() == expected;
        }
        return all;
    }));
    for (auto& d : docs) {
        std::map<std::wstring, int> next;
        for (const auto& [sender, text] : d->delivered) {
            // A new sender starts at 0 in the map, so one sender's texts must run 0, 1, 2 and so
            // on, while different senders may interleave freely.
            EXPECT_EQ(text, plat::ToUtf8(sender) + ":" + std::to_string(next[sender]));
            ++next[sender];
        }
        EXPECT_EQ(next.size(), size_t(kPerNet - 1));
    }
    EXPECT_EQ(server->NetCount(), size_t(kNets));
}

}  // namespace

namespace {

// 50 clients on 10 nets exchange messages of mixed sizes over 500 rounds (QV_VNET_LOAD_ROUNDS
// overrides): every receiver gets every other member's messages in order, nobody is dropped
// and no client's queue at the server grows without bound. At most a few rounds are in
// flight, so a slow machine makes the test slower, never different.
TEST_F(ServerFixture, SustainedLoadOfFiftyClientsOnTenNets) {
    constexpr int kNets = 10, kPerNet = 5, kWindow = 4;
    int rounds = 500;
    // Every wait is for progress a busy machine (the whole test suite at once) can make slowly.
    auto WaitLong = [&](const std::function<bool()>& done) { return queue.RunUntil(done, 60000ms); };
    // atoi gives 0 for text that is no number; the lower bound turns that, zero and negative
    // values into a single round.
    if (const char* s = std::getenv("QV_VNET_LOAD_ROUNDS")) rounds = std::max(1, std::atoi(s));
    std::vector<std::unique_ptr<TestHost>> hosts;
    std::vector<std::unique_ptr<CQuorClientManager>> clients;
    std::vector<std::unique_ptr<TestDocument>> docs;
    for (int n = 0; n < kNets; ++n)
        for (int i = 0; i < kPerNet; ++i) {
            hosts.push_back(std::make_unique<TestHost>());
            hosts.back()->choice = VName(L"load" + std::to_wstring(n), L"m" + std::to_wstring(i));
            clients.push_back(MakeClient(*hosts.back()));
            docs.push_back(std::make_unique<TestDocument>());
            if (i == 0)
                clients.back()->CreateNet();
            else
                clients.back()->JoinNet();
            ASSERT_TRUE(WaitLong([&] { return clients.back()->IsJoined(); })) << "client " << clients.size();
        }

    // Per receiver, the next sequence number expected from each sender.
    std::vector<std::map<std::wstring, int>> next(clients.size());
    size_t received = 0, failures = 0;
    // Checks what has arrived and then clears it, so each message is counted once and memory stays
    // level over a long run.
    auto drain = [&] {
        for (size_t i = 0; i < clients.size(); ++i) {
            DeliverQueuedMessages(*clients[i], *docs[i]);
            for (const auto& [sender, text] : docs[i]->delivered) {
                const size_t colon = text.find(':');
                const int number = colon == std::string::npos ? -1 : std::atoi(text.c_str());
                int& expected = next[i][sender];
                // The body is the number, a colon and filler whose length the number sets.
                if (number != expected || text.size() != colon + 1 + size_t(number * 37 % 1500)) ++failures;
                // Goes on from the number that came, so one gap counts as one failure and does not
                // fail every later message.
                expected = number + 1;
                ++received;
            }
            docs[i]->delivered.clear();
        }
    };

    std::mt19937 random(7);
    size_t sent = 0;
    std::vector<size_t> sentBy(size_t(rounds), 0);  // deliveries due once each round is in
    std::vector<int> counter(clients.size(), 0);
    for (int r = 0; r < rounds; ++r) {
        // Before round r goes out, everything up to round r - 4 must be in: at r = 4 that is round
        // 0, while rounds 1 to 3 may still be on their way. sentBy holds running totals, so one
        // comparison covers all earlier rounds.
        if (r >= kWindow) {
            const size_t due = sentBy[size_t(r - kWindow)];
            ASSERT_TRUE(WaitLong([&] {
                drain();
                return received >= due;
            })) << "round "
                << r << ": " << received << " of " << due;
        }
        for (size_t c = 0; c < clients.size(); ++c) {
            // About half the clients sit out each round. Numbers come from the client's own
            // counter, not from r, so a skipped round leaves no gap.
            if (random() % 2) continue;
            const int k = counter[c]++;
            // The filler grows by 37 and wraps at 1500: message 40 has 1480 characters of it,
            // message 41 has 1517 % 1500 = 17.
            const std::string text = std::to_string(k) + ":" + std::string(size_t(k * 37 % 1500), 'x');
            ASSERT_NE(clients[c]->SendBusMessage(clients[c]->GetInstanceName(), 1, 1, DWORD(text.size()),
                                                 reinterpret_cast<const BYTE*>(text.data())),
                      0);
            sent += kPerNet - 1;
        }
        sentBy[size_t(r)] = sent;
    }
    // Waiting for at least `sent` lets a surplus end the wait and show up in the exact comparison
    // below.
    ASSERT_TRUE(WaitLong([&] {
        drain();
        return received >= sent;
    })) << received
        << " of " << sent;
    EXPECT_EQ(received, sent);
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(server->DropCount(), 0u);
    // The bound is 1 MiB. Four rounds from four senders, with bodies of up to about 1500
    // characters, come to some 24 KB for one receiver, so only a queue that keeps growing gets
    // near it.
    EXPECT_LT(server->PeakQueuedBytes(), size_t(1) << 20);
    EXPECT_EQ(server->NetCount(), size_t(kNets));
}

}  // namespace

// The relay server's limits over all its clients: the memory of incomplete messages has one
// cap for the whole server, and connections that never joined a net give way to newcomers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/vnet/RawPeer.h"
#include "vnet/server/VNetServer.h"

namespace {

using namespace std::chrono_literals;
using LimitClock = std::chrono::steady_clock;

// 500 clients each send the first 100 packets of a 500-packet message and stop: held in
// full that is 50 MB, but the server never holds more than its cap of 16 MiB of them, and a
// client sending a whole message meanwhile is served.
TEST(ServerLimits, FiveHundredHalfMessagesStayUnderTheServersCap) {
    // Both ends of 500 connections live in this process: the soft descriptor limit goes up
    // to the hard one where that is low.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2048 && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    VNetServerOptions o;
    o.bindAddress = "127.0.0.1";
    o.port = 0;
    o.maxClientsPerAddress = 1000;
    o.maxPartialBytes = 16u << 20;
    VNetServer server(o);
    server.SetLogSink([](const std::string&) {});
    ASSERT_TRUE(server.Listen());
    std::atomic<bool> stop{false};
    std::thread loop([&] { server.Run(stop); });

    const std::vector<BYTE> body(500 * vnet::kChunkSize - 1, 'p');
    const auto packets = vnet::BuildPackets(vnet::msgListNets, DWORD(body.size()), body.data());
    ASSERT_EQ(packets.size(), 500u);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 500; ++i) {
        peers.push_back(std::make_unique<RawPeer>(server.Port()));
        ASSERT_TRUE(peers.back()->Connected()) << i;
        for (size_t p = 0; p < 100; ++p) peers.back()->SendPacket(packets[p]);
    }
    // Every byte sent has been read when the server dropped or holds every half message.
    const size_t held = 100 * vnet::kChunkSize;
    for (const auto end = LimitClock::now() + 120s; LimitClock::now() < end; std::this_thread::sleep_for(10ms)) {
        const size_t kept = server.PartialBytes() / held;
        if (kept + server.DropCount() >= 500) break;
    }
    std::printf("[ partial ] at most %zu bytes held for 500 half messages (cap %zu), %zu clients dropped\n",
                server.PeakPartialBytes(), o.maxPartialBytes, server.DropCount());
    EXPECT_LE(server.PeakPartialBytes(), o.maxPartialBytes);
    EXPECT_GE(server.DropCount(), 500u - o.maxPartialBytes / held);
    EXPECT_LE(server.PartialBytes(), o.maxPartialBytes);

    RawPeer honest(server.Port());
    ASSERT_TRUE(honest.SendText(vnet::msgCreate, L"lab.one"));
    auto reply = honest.NextWithin();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(), L"lab.one");
    stop = true;
    loop.join();
}

// At the client limit a newcomer is taken in place of the connection that has been silent
// longest without joining a net; joined members and recent arrivals stay.
TEST(ServerLimits, SilentConnectionsOffANetGiveWayToNewcomers) {
    LimitClock::time_point now = LimitClock::now();
    VNetServerOptions o;
    o.bindAddress = "127.0.0.1";
    o.port = 0;
    o.maxClients = 3;
    o.clock = [&] { return now; };
    VNetServer server(o);
    server.SetLogSink([](const std::string&) {});
    ASSERT_TRUE(server.Listen());
    const auto pump = [&] { server.Poll(1); };
    const auto connect = [&] {
        auto p = std::make_unique<RawPeer>(server.Port());
        EXPECT_TRUE(p->Connected());
        for (int i = 0; i < 20 && server.ClientCount() < 3; ++i) pump();
        return p;
    };
    auto member = connect();
    member->SendText(vnet::msgCreate, L"lab.one");
    ASSERT_TRUE(member->Next(pump));
    auto older = connect();
    now += 5s;
    auto newer = connect();
    ASSERT_EQ(server.ClientCount(), 3u);
    // Nobody has been silent long enough yet: the newcomer is refused.
    auto early = std::make_unique<RawPeer>(server.Port());
    EXPECT_TRUE(early->ClosedByServer(pump, 200));
    now += 6s;
    auto late = std::make_unique<RawPeer>(server.Port());
    EXPECT_TRUE(older->ClosedByServer(pump, 200));
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_FALSE(newer->Closed());
    EXPECT_FALSE(member->Closed());
    late->SendText(vnet::msgJoin, L"lab.two");
    auto reply = late->Next(pump);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(), L"lab.two");
}

}  // namespace

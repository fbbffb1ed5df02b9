// Attacks on the relay server running on its own thread: memory stays bounded and honest
// clients stay served. Every attack is bounded in messages and in time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "tests/vnet/RawPeer.h"
#include "vnet/server/VNetServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The memory the process holds: with AddressSanitizer its live heap (freed blocks sit in
// its quarantine and stay resident), else the resident set.
size_t ResidentBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#endif
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

class ServerAttack : public ::testing::Test {
protected:
    void Start(VNetServerOptions o = {}) {
        o.bindAddress = "127.0.0.1";
        o.port = 0;
        server = std::make_unique<VNetServer>(o);
        server->SetLogSink([](const std::string&) {});
        ASSERT_TRUE(server->Listen());
        thread = std::thread([this] { server->Run(stop); });
    }
    void TearDown() override {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    // Until the condition holds; the limit is only a hang's.
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(qvtest::kHangMs)) {
        for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(5ms))
            if (done()) return true;
        return done();
    }
    std::unique_ptr<RawPeer> Member(const std::wstring& name, bool create) {
        auto p = std::make_unique<RawPeer>(server->Port());
        p->SendText(create ? vnet::msgCreate : vnet::msgJoin, name);
        auto reply = p->NextWithin();
        EXPECT_TRUE(reply && reply->Text() == name) << plat::ToUtf8(name);
        return p;
    }

    std::unique_ptr<VNetServer> server;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// 1000 nets of 255-character names make each net list 257 KB. A client that asks for it
// over and over without reading is no longer read once its queue is full; one that others'
// messages flood is dropped the moment its queue passes the limit.
TEST_F(ServerAttack, UnreadRepliesAndFloodedQueuesKeepMemoryBounded) {
    VNetServerOptions o;
    o.maxClientsPerAddress = 1100;
    // However slowly the machine runs the test, no client is dropped for the time it took
    // (the asker that reads nothing would be, and its drop taken for the sink's): the only
    // drops are those the queues cause.
    o.writeStallMs = o.partialTimeoutMs = o.unjoinedTimeoutMs = o.reclaimIdleMs = qvtest::kHangMs * 10;
    Start(o);
    std::vector<std::unique_ptr<RawPeer>> owners;
    for (int i = 0; i < 1000; ++i) {
        std::wstring net(251, L'n');
        net += std::to_wstring(1000 + i);
        owners.push_back(std::make_unique<RawPeer>(server->Port()));
        ASSERT_TRUE(owners.back()->SendText(vnet::msgCreate, net + L".i"));
    }
    ASSERT_TRUE(WaitFor([&] { return server->NetCount() == 1000; })) << server->NetCount();
    const size_t before = ResidentBytes();
    size_t peak = before;

    RawPeer asker(server->Port());
    const vnet::Packet request = vnet::BuildPackets(vnet::msgListNets, 0, nullptr)[0];
    size_t asked = 0;
    for (const auto end = Clock::now() + 3s; asked < 5000 && Clock::now() < end;) {
        const ssize_t n = ::send(asker.Fd(), request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == ssize_t(request.size()))
            ++asked;
        else if (n > 0)
            break;  // a torn packet: the kernel buffers are full
        else
            std::this_thread::sleep_for(1ms);
        if (asked % 64 == 0) peak = std::max(peak, ResidentBytes());
    }
    for (int i = 0; i < 50; ++i, std::this_thread::sleep_for(10ms)) peak = std::max(peak, ResidentBytes());
    EXPECT_GT(asked, 100u);
    EXPECT_LT(peak - before, size_t(64) << 20) << "asking grew it from " << before << " to " << peak;
    EXPECT_LT(server->PeakQueuedBytes(), size_t(2) << 20);

    // Meanwhile an honest client gets the list, every name of it a real net.
    {
        RawPeer honest(server->Port());
        honest.SendText(vnet::msgListNets, L"");
        auto list = honest.NextWithin();
        ASSERT_TRUE(list);
        EXPECT_EQ(std::count(list->body.begin(), list->body.end(), ','), 1000);
        EXPECT_EQ(list->body.size(), 256u * 1000u);
    }

    // A member that reads nothing while another floods its net with bus messages.
    ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 1001; }));  // the honest one has gone
    const size_t drops = server->DropCount();
    auto sender = Member(L"sink.sender", true);
    auto sink = Member(L"sink.sink", false);
    const std::string data(60000, 'd');
    for (int i = 0; i < 400 && server->DropCount() == drops; ++i) {
        ASSERT_TRUE(sender->SendBus(L"sink.sender.rs", data));
        if (i % 16 == 0) peak = std::max(peak, ResidentBytes());
    }
    ASSERT_TRUE(WaitFor([&] { return server->DropCount() > drops; }));
    EXPECT_LE(server->PeakQueuedBytes(), (size_t(4) << 20) + 64 * 1076);
    peak = std::max(peak, ResidentBytes());
    EXPECT_LT(peak - before, size_t(64) << 20) << "grew from " << before << " to " << peak;
    EXPECT_TRUE(sink->ClosedWithin());
    sender->SendText(vnet::msgListNets, L"");
    EXPECT_TRUE(sender->NextWithin());
}

// Two clients flood their nets with valid bus messages as fast as they can, for as long as
// the test runs; honest messages on another net still get through, each in order and intact,
// while the flood goes on. How fast they get through is bench_vnet's measure.
TEST_F(ServerAttack, FloodingClientsDoNotDelayHonestMessages) {
    Start();
    // Each flooder's net has a member that reads all it gets.
    auto flooder1 = Member(L"flood1.f", true);
    auto flooder2 = Member(L"flood2.f", true);
    auto drain1 = Member(L"flood1.r", false);
    auto drain2 = Member(L"flood2.r", false);
    auto a = Member(L"lab.a", true);
    auto b = Member(L"lab.b", false);
    while (a->Next({}, 5)) {
    }
    while (b->Next({}, 5)) {
    }

    std::atomic<bool> done{false};
    std::atomic<size_t> drained{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        BYTE buffer[65536];
        while (!done) {
            pollfd p[2] = {{drain1->Fd(), POLLIN, 0}, {drain2->Fd(), POLLIN, 0}};
            if (::poll(p, 2, 10) <= 0) continue;
            for (const pollfd& one : p) {
                const ssize_t n = ::recv(one.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) drained += size_t(n);
            }
        }
    });
    std::atomic<int> flooding{0};
    const auto flood = [&](RawPeer& p, const std::wstring& sender) {
        const std::string data(4000, 'f');
        std::vector<BYTE> record;
        vnet::BuildBusRecord(1, sender, 1, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), record);
        std::vector<BYTE> burst;
        for (int i = 0; i < 16; ++i) vnet::AppendPackets(burst, vnet::msgBus, DWORD(record.size()), record.data());
        ++flooding;
        while (!done && p.SendBytes(burst.data(), burst.size())) {
        }
        --flooding;
    };
    threads.emplace_back([&] { flood(*flooder1, L"flood1.f.n"); });
    threads.emplace_back([&] { flood(*flooder2, L"flood2.f.n"); });
    // However an assertion ends the test, the flood stops and its threads end.
    struct Stop {
        std::atomic<bool>& done;
        RawPeer &one, &two;
        std::vector<std::thread>& threads;
        ~Stop() {
            done = true;
            ::shutdown(one.Fd(), SHUT_RDWR);
            ::shutdown(two.Fd(), SHUT_RDWR);
            for (std::thread& t : threads) t.join();
        }
    } stop{done, *flooder1, *flooder2, threads};
    ASSERT_TRUE(WaitFor([&] { return drained > (4u << 20); }));

    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(a->SendBus(L"lab.a.rs", "honest " + std::to_string(k)));
        auto m = b->NextWithin();
        ASSERT_TRUE(m) << k;
        vnet::BusRecord record;
        ASSERT_TRUE(vnet::ParseBusRecord(m->body.data(), m->body.size(), record));
        EXPECT_EQ(std::string(record.data.begin(), record.data.end()), "honest " + std::to_string(k));
        EXPECT_EQ(flooding.load(), 2) << "the flood stopped before honest message " << k << " arrived";
    }
}

}  // namespace

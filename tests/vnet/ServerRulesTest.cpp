// The relay server's rules checked packet by packet: a server the test drives itself (one
// pass at a time, on a clock the test moves) and raw peers on 127.0.0.1.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/vnet/RawPeer.h"
#include "vnet/server/VNetServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DrivenServer : public ::testing::Test {
protected:
    VNetServerOptions Options() {
        VNetServerOptions o;
        o.bindAddress = "127.0.0.1";
        o.port = 0;
        o.clock = [this] { return now; };
        return o;
    }
    void Start(VNetServerOptions o) {
        server = std::make_unique<VNetServer>(std::move(o));
        server->SetLogSink([this](const std::string& line) { log += line + "\n"; });
        ASSERT_TRUE(server->Listen());
    }
    void Start() { Start(Options()); }
    void Pump() { server->Poll(1); }
    std::function<void()> Pumper() {
        return [this] { Pump(); };
    }
    std::unique_ptr<RawPeer> Connect(const char* from = nullptr) {
        auto p = std::make_unique<RawPeer>(server->Port(), from);
        EXPECT_TRUE(p->Connected());
        for (int i = 0; i < 5; ++i) Pump();
        return p;
    }
    // A peer that created (or joined) net.instance; the reply is checked.
    std::unique_ptr<RawPeer> Member(const std::wstring& name, bool create) {
        auto p = Connect();
        p->SendText(create ? vnet::msgCreate : vnet::msgJoin, name);
        auto reply = p->Next(Pumper());
        EXPECT_TRUE(reply && reply->Text() == name) << plat::ToUtf8(name);
        return p;
    }
    // Waits until the server's side has every byte the peer sent (the kernel acknowledged
    // them), then lets the server read them: what it does next is stamped with the clock as
    // it is now, however slowly the machine delivers. Bounded at 30 s.
    void Delivered(RawPeer& p) {
        int unsent = 0;
        for (int i = 0; i < 30000 && ::ioctl(p.Fd(), SIOCOUTQ, &unsent) == 0 && unsent > 0; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(unsent, 0) << "the peer's bytes were not delivered";
        for (int i = 0; i < 3; ++i) Pump();
    }
    // Reads what has arrived for a peer until `type` comes; false when it never does.
    bool Receives(RawPeer& p, LONG type, std::wstring* text = nullptr) {
        while (auto m = p.Next(Pumper(), 10000)) {
            if (m->type != type) continue;
            if (text) *text = m->Text();
            return true;
        }
        return false;
    }

    Clock::time_point now = Clock::now();
    std::unique_ptr<VNetServer> server;
    std::string log;
};

// What a joined member may not do in another's name, or at all: nothing of it reaches the
// others; the marker that follows is the first thing they get.
TEST_F(DrivenServer, MembersCannotActInAnotherInstancesNameOrForTheOwner) {
    Start();
    auto owner = Member(L"lab.one", true);
    auto other = Member(L"lab.three", false);
    ASSERT_TRUE(Receives(*owner, vnet::msgInstanceJoined));
    auto forger = Member(L"lab.two", false);
    ASSERT_TRUE(Receives(*owner, vnet::msgInstanceJoined));
    ASSERT_TRUE(Receives(*other, vnet::msgInstanceJoined));
    auto stranger = Member(L"far.one", true);
    for (RawPeer* p : {owner.get(), other.get()})
        while (p->Next(Pumper(), 3)) {
        }

    const std::vector<BYTE> archive(40, 7);
    const struct {
        const char* what;
        std::function<void(RawPeer&)> send;
    } forged[] = {
        {"bus from another instance's node", [](RawPeer& p) { p.SendBus(L"lab.one.rs", "x"); }},
        {"bus from another net's node", [](RawPeer& p) { p.SendBus(L"far.one.rs", "x"); }},
        {"bus from no node", [](RawPeer& p) { p.SendBus(L"lab.two", "x"); }},
        {"bus naming the instance as the node", [](RawPeer& p) { p.SendBus(L"lab.lab.two", "x"); }},
        {"bus from a longer net name", [](RawPeer& p) { p.SendBus(L"lab2.two.rs", "x"); }},
        {"run approved by a member", [](RawPeer& p) { p.SendText(vnet::msgRunApproved, L"lab.two"); }},
        {"run approved in the owner's name", [](RawPeer& p) { p.SendText(vnet::msgRunApproved, L"lab.one"); }},
        {"run asked in the owner's name", [](RawPeer& p) { p.SendText(vnet::msgRunRequest, L"lab.one"); }},
        {"pause in another's name", [](RawPeer& p) { p.SendText(vnet::msgPause, L"lab.one"); }},
        {"stop in another's name", [](RawPeer& p) { p.SendText(vnet::msgStop, L"lab.three"); }},
        {"leave in another's name", [](RawPeer& p) { p.SendText(vnet::msgLeave, L"lab.one"); }},
        {"node list for another", [](RawPeer& p) { p.SendText(vnet::msgNodeList, L"lab.one,rs:5,"); }},
        {"node list without a comma", [](RawPeer& p) { p.SendText(vnet::msgNodeList, L"lab.two"); }},
        {"diagram from a member", [&](RawPeer& p) { p.Send(vnet::msgDiagram, archive); }},
        {"diagram asked in another's name", [](RawPeer& p) { p.SendText(vnet::msgDiagramRequest, L"lab.three"); }},
        {"a second create", [](RawPeer& p) { p.SendText(vnet::msgCreate, L"new.two"); }},
        {"a second join", [](RawPeer& p) { p.SendText(vnet::msgJoin, L"far.two"); }},
    };
    int round = 0;
    for (const auto& f : forged) {
        f.send(*forger);
        const std::string marker = "marker " + std::to_string(++round);
        forger->SendBus(L"lab.two.rs", marker);
        for (RawPeer* p : {owner.get(), other.get()}) {
            auto m = p->Next(Pumper());
            ASSERT_TRUE(m) << f.what;
            vnet::BusRecord record;
            ASSERT_EQ(m->type, vnet::msgBus) << f.what << ": got type " << m->type;
            ASSERT_TRUE(vnet::ParseBusRecord(m->body.data(), m->body.size(), record));
            EXPECT_EQ(std::string(record.data.begin(), record.data.end()), marker) << f.what;
        }
        // The other net hears nothing, and the forger's own answers (refusals) are read off.
        while (forger->Next(Pumper(), 3)) {
        }
        EXPECT_FALSE(stranger->Next(Pumper(), 3)) << f.what;
    }
    EXPECT_EQ(server->ClientCount(), 4u);
    EXPECT_EQ(server->NetCount(), 2u);

    // The owner's own approval starts everyone, itself included.
    owner->SendText(vnet::msgRunApproved, L"lab.one");
    for (RawPeer* p : {owner.get(), other.get(), forger.get()}) EXPECT_TRUE(Receives(*p, vnet::msgRun));
}

// Packet sequences that break the framing: each peer is dropped, the others keep working.
TEST_F(DrivenServer, MalformedPacketSequencesDropThePeer) {
    VNetServerOptions o = Options();
    o.maxMessageLength = 4000;
    Start(o);
    auto good = Member(L"good.one", true);
    const auto packets = [](LONG type, size_t length) {
        const std::vector<BYTE> body(length, 'b');
        return vnet::BuildPackets(type, DWORD(length), body.data());
    };
    const auto edited = [](vnet::Packet p, size_t at, std::uint32_t value) {
        vnet::PutU32(p.data() + at, value);
        return p;
    };
    const auto two = packets(vnet::msgNodeList, 1500), other = packets(vnet::msgNodeList, 1500);
    const auto three = packets(vnet::msgNodeList, 2500);
    vnet::Packet badId = packets(vnet::msgListNets, 0)[0];
    badId[8] = 'x';
    const struct {
        const char* what;
        std::vector<vnet::Packet> send;
    } cases[] = {
        {"starts with its second packet", {two[1]}},
        {"starts with a third packet", {three[2], three[0]}},
        {"skips a packet", {three[0], three[2]}},
        {"repeats a packet", {two[0], two[0]}},
        {"mixes two messages", {two[0], other[1]}},
        {"changes its type midway", {two[0], edited(two[1], vnet::kOffType, vnet::msgStop)}},
        {"changes its length midway", {two[0], edited(two[1], vnet::kOffLength, 1600)}},
        {"changes its count midway", {three[0], edited(three[1], vnet::kOffCount, 2)}},
        {"a count that does not fit its length", {edited(two[0], vnet::kOffCount, 3)}},
        {"index 0", {edited(packets(vnet::msgListNets, 0)[0], vnet::kOffIndex, 0)}},
        {"longer than the limit", {packets(vnet::msgNodeList, 4001)[0]}},
        {"a type only the server sends", {packets(vnet::msgRun, 0)[0]}},
        {"an unused type", {packets(17, 0)[0]}},
        {"an id that is no GUID", {badId}},
        {"a bus body shorter than its header", {packets(vnet::msgBus, 100)[0]}},
    };
    for (const auto& c : cases) {
        auto peer = Connect();
        for (const auto& p : c.send) peer->SendPacket(p);
        EXPECT_TRUE(peer->ClosedByServer(Pumper(), 5000)) << c.what;
    }
    // The limit itself is allowed, and the good peer was never touched.
    auto peer = Connect();
    for (const auto& p : packets(vnet::msgListNets, 4000)) peer->SendPacket(p);
    EXPECT_TRUE(Receives(*peer, vnet::msgNetList));
    good->SendText(vnet::msgListNets, L"");
    std::wstring list;
    ASSERT_TRUE(Receives(*good, vnet::msgNetList, &list));
    EXPECT_EQ(list, L"good,");
    EXPECT_EQ(server->ClientCount(), 2u);
}

TEST_F(DrivenServer, NetNamesThatTheListCannotCarryAreRefused) {
    Start();
    const struct {
        const wchar_t* name;
        bool accepted;
    } cases[] = {
        {L"a,b.one", false},      {L",.one", false},    {L"ab,.one", false}, {L"lab.x,y", true},
        {L"lab.one.node", false}, {L"lab..one", false}, {L"lab", false},     {L"ok.one", true},
    };
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const auto& c : cases) {
        peers.push_back(Connect());
        peers.back()->SendText(vnet::msgCreate, c.name);
        std::wstring reply;
        ASSERT_TRUE(Receives(*peers.back(), vnet::msgCreateReply, &reply));
        EXPECT_EQ(reply == c.name, c.accepted) << plat::ToUtf8(c.name);
        EXPECT_EQ(VName(reply).IsValid(), c.accepted) << plat::ToUtf8(c.name);
    }
    peers.back()->SendText(vnet::msgListNets, L"");
    std::wstring list;
    ASSERT_TRUE(Receives(*peers.back(), vnet::msgNetList, &list));
    EXPECT_EQ(list, L"lab,ok,");
}

TEST_F(DrivenServer, ClientLimitsGlobalAndPerAddress) {
    VNetServerOptions o = Options();
    o.maxClients = 4;
    o.maxClientsPerAddress = 3;
    Start(o);
    EXPECT_EQ(server->MaxClients(), 4u);
    std::vector<std::unique_ptr<RawPeer>> local;
    for (int i = 0; i < 3; ++i) local.push_back(Connect());
    auto fourthLocal = Connect();
    EXPECT_TRUE(fourthLocal->ClosedByServer(Pumper(), 5000));
    EXPECT_EQ(server->ClientCount(), 3u);
    auto otherAddress = Connect("127.0.0.2");
    EXPECT_FALSE(otherAddress->ClosedByServer(Pumper(), 20));
    EXPECT_EQ(server->ClientCount(), 4u);
    auto overLimit = Connect("127.0.0.3");
    EXPECT_TRUE(overLimit->ClosedByServer(Pumper(), 5000));
    EXPECT_EQ(server->ClientCount(), 4u);
    // A slot set free is taken again.
    local.pop_back();
    for (int i = 0; i < 5; ++i) Pump();
    auto again = Connect();
    EXPECT_FALSE(again->ClosedByServer(Pumper(), 20));
    EXPECT_EQ(server->ClientCount(), 4u);
}

TEST_F(DrivenServer, TimeOutsFollowTheClockAndProgress) {
    Start();
    auto owner = Member(L"lab.one", true);
    auto member = Member(L"lab.two", false);
    auto silent = Member(L"quiet.one", true);
    auto talker = Member(L"busy.one", true);
    // Six minutes on, talker and member keep sending: only the silent one is idle, and an
    // hour is the limit.
    for (int minute = 0; minute < 66; ++minute) {
        now += 1min;
        talker->SendText(vnet::msgNodeList, L"busy.one,");
        member->SendText(vnet::msgNodeList, L"lab.two,");
        owner->SendText(vnet::msgNodeList, L"lab.one,");
        for (RawPeer* p : {talker.get(), member.get(), owner.get()}) Delivered(*p);
    }
    // A close the server made is waited for generously; one it must not make, briefly.
    EXPECT_TRUE(silent->ClosedByServer(Pumper(), 5000));
    EXPECT_FALSE(talker->ClosedByServer(Pumper(), 5));

    // The owner leaves: the member, connected for over an hour, now waits for a net and has
    // five minutes for it from here.
    owner->SendText(vnet::msgLeave, L"lab.one");
    ASSERT_TRUE(Receives(*member, vnet::msgNetClosed));
    now += 4min;
    EXPECT_FALSE(member->ClosedByServer(Pumper(), 5));
    now += 2min;
    EXPECT_TRUE(member->ClosedByServer(Pumper(), 5000));

    // A message that keeps arriving is waited for however long it takes in all; one that
    // stops is dropped ten seconds after its last byte.
    const size_t clients = server->ClientCount();
    auto slow = Connect();
    for (int i = 0; i < 30000 && server->ClientCount() == clients; ++i) Pump();
    ASSERT_EQ(server->ClientCount(), clients + 1) << "the slow peer was not taken in";
    const std::vector<BYTE> body(3000, 'n');
    const auto packets = vnet::BuildPackets(vnet::msgListNets, DWORD(body.size()), body.data());
    for (const auto& p : packets) {
        for (size_t part = 0; part < 4; ++part) {
            slow->SendBytes(p.data() + part * 269, 269);
            Delivered(*slow);
            now += 2s;
        }
    }
    EXPECT_TRUE(Receives(*slow, vnet::msgNetList));  // 24 s after its first byte
    slow->SendBytes(packets[0].data(), 1076);
    slow->SendBytes(packets[1].data(), 100);
    Delivered(*slow);
    now += 9s;
    EXPECT_FALSE(slow->ClosedByServer(Pumper(), 5));
    now += 2s;
    EXPECT_TRUE(slow->ClosedByServer(Pumper(), 5000));
    EXPECT_NE(log.find("incomplete packet timed out"), std::string::npos);
}

// The lowest descriptor number not in use: below it every number is taken.
int LowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

struct DescriptorLimit {
    rlimit saved{};
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit l = saved;
        l.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
};

TEST_F(DrivenServer, RunningOutOfDescriptorsRestsListeningInsteadOfSpinning) {
    {
        DescriptorLimit limit(200);
        VNetServer derived(Options());
        derived.SetLogSink([](const std::string&) {});
        ASSERT_TRUE(derived.Listen());
        EXPECT_EQ(derived.MaxClients(), 184u);
        VNetServerOptions o = Options();
        o.maxClients = 1000;
        VNetServer capped(o);
        capped.SetLogSink([](const std::string&) {});
        ASSERT_TRUE(capped.Listen());
        EXPECT_EQ(capped.MaxClients(), 184u);
    }
    Start();
    auto first = Connect();
    // Three more wait in the backlog while no descriptor is left.
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<RawPeer>(server->Port()));
        ASSERT_TRUE(waiting.back()->Connected());
    }
    {
        DescriptorLimit limit(static_cast<rlim_t>(LowestFreeDescriptor()));
        server->Poll(0);
        EXPECT_TRUE(server->ListeningPaused());
        EXPECT_TRUE(waiting[0]->ClosedByServer({}, 3000));  // taken with the spare descriptor and closed
        // Resting, a pass waits for its time-out instead of waking for the backlog at once.
        const auto start = Clock::now();
        for (int i = 0; i < 5; ++i) server->Poll(20);
        EXPECT_GE(Clock::now() - start, 100ms);
        EXPECT_EQ(server->ClientCount(), 1u);
    }
    now += 1001ms;
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_FALSE(server->ListeningPaused());
    EXPECT_EQ(server->ClientCount(), 3u);
    waiting[1]->SendText(vnet::msgCreate, L"late.one");
    std::wstring reply;
    ASSERT_TRUE(Receives(*waiting[1], vnet::msgCreateReply, &reply));
    EXPECT_EQ(reply, L"late.one");
}

}  // namespace

/*
 * Tests the client side of the network layer from the bottom up: splitting messages into packets
 * and joining them again, then a socket connection, then the client manager. The packet tests feed
 * what BuildPackets returns straight to a PacketJoiner and need no socket. The connection tests
 * talk to a PeerServer in the same process: open the client, accept the peer, start the reader,
 * then run the VNetUiQueue until the RecordingWindow has collected what was expected. The manager
 * test hands reply and record bodies to the handlers directly, so it runs without a connection.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/CSocketComm.h"
#include "vnet/client/VNetPacket.h"
#include "vnet/client/VNetUiQueue.h"

namespace {

using namespace std::chrono_literals;

TEST(VNetPacketTest, SplitAndJoinAtChunkBoundaries) {
    // The length 2046 is twice 1023 and takes a third packet with an empty chunk, while 1023 alone
    // needs only one. The joiner must therefore complete on a packet that carries no data.
    const struct {
        DWORD length;
        size_t packets;
        size_t lastChunkBytes;
    } cases[] = {{0, 1, 0}, {1023, 1, 1023}, {1024, 2, 1}, {2046, 3, 0}};
    for (const auto& c : cases) {
        std::vector<BYTE> body(c.length);
        // The bytes run from 1 to 250 and are never zero, because the scan below takes the first
        // zero in the last chunk as the end of the data.
        for (size_t i = 0; i < body.size(); ++i) body[i] = BYTE(1 + i % 250);
        const auto packets = vnet::BuildPackets(vnet::msgBus, c.length, body.data());
        ASSERT_EQ(packets.size(), c.packets) << c.length;
        const vnet::PacketFields first = vnet::ReadPacketFields(packets[0].data());
        size_t lastBytes = 0;
        while (lastBytes < vnet::kChunkSize && packets.back()[vnet::kOffChunk + lastBytes]) ++lastBytes;
        EXPECT_EQ(lastBytes, c.lastChunkBytes) << c.length;
        vnet::PacketJoiner joiner;
        for (size_t i = 0; i < packets.size(); ++i) {
            const vnet::PacketFields f = vnet::ReadPacketFields(packets[i].data());
            EXPECT_EQ(f.id, first.id);
            EXPECT_EQ(f.length, c.length);
            EXPECT_EQ(f.index, i + 1);
            EXPECT_EQ(packets[i][1075], 0);
            LONG type = 0;
            DWORD length = 0;
            const auto got = joiner.Receive(packets[i].data(), type, length);
            // Only the last packet yields the message. For length 0 that is the single packet, and
            // it gives an empty body rather than no value.
            EXPECT_EQ(got.has_value(), i + 1 == packets.size());
            if (got) {
                EXPECT_EQ(*got, body);
                EXPECT_EQ(type, vnet::msgBus);
            }
        }
        EXPECT_EQ(joiner.PendingCount(), 0u);
    }
    EXPECT_NE(vnet::ReadPacketFields(vnet::BuildPackets(2, 0, nullptr)[0].data()).id,
              vnet::ReadPacketFields(vnet::BuildPackets(2, 0, nullptr)[0].data()).id);
    // Ids are lower-case version-4 GUID texts.
    for (int i = 0; i < 64; ++i) {
        const std::string id = vnet::NewMessageId();
        ASSERT_TRUE(vnet::IsGuidText(reinterpret_cast<const BYTE*>(id.data()), id.size())) << id;
        EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos) << id;
        // In the 8-4-4-4-12 layout position 14 holds the version digit and position 19 the variant
        // digit, whose top bits are 10, hence 8, 9, a or b.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    }
}

TEST(VNetPacketTest, HostileInputIsBounded) {
    // A completing packet that announces more than was gathered is dropped.
    auto packets = vnet::BuildPackets(3, 10, reinterpret_cast<const BYTE*>("abcdefghij"));
    vnet::PutU32(packets[0].data() + vnet::kOffLength, 5000);
    vnet::PacketJoiner joiner(4);
    LONG type = 0;
    DWORD length = 0;
    EXPECT_FALSE(joiner.Receive(packets[0].data(), type, length));
    // Incomplete messages never pile up past the limit.
    for (int i = 0; i < 100; ++i) {
        // 5000 bytes need five packets and only the first is handed over. Each round has a new id,
        // so 100 messages are begun and none completes.
        auto p = vnet::BuildPackets(3, 5000, nullptr);
        joiner.Receive(p[0].data(), type, length);
    }
    EXPECT_EQ(joiner.PendingCount(), 4u);
    // A message may be as long as the limit and no longer, whatever its packets hold.
    for (const auto& [size, whole] : {std::pair<DWORD, bool>{2000, true}, {2001, false}, {2040, false}}) {
        // All three sizes take two packets, which have room for 2046 bytes, so the limit of 2000
        // has to be checked against the message length and not the packet count.
        vnet::PacketJoiner limited(4, 2000);
        const std::vector<BYTE> body(size, 'q');
        std::optional<std::vector<BYTE>> got;
        for (const auto& p : vnet::BuildPackets(3, size, body.data())) got = limited.Receive(p.data(), type, length);
        EXPECT_EQ(got.has_value(), whole) << size;
        if (got) EXPECT_EQ(*got, body);
        // A refused message must leave nothing behind either, or it would go on using up one of
        // the 4 places.
        EXPECT_EQ(limited.PendingCount(), 0u);
    }
    // By default, and in the program's table, messages as long as the server passes and no longer.
    for (const DWORD size : {vnet::kMaxMessageLength, vnet::kMaxMessageLength + 1}) {
        const std::vector<BYTE> body(size, 'r');
        vnet::PacketJoiner joiner;
        std::optional<std::vector<BYTE>> got, table;
        for (const auto& p : vnet::BuildPackets(3, size, body.data())) {
            got = joiner.Receive(p.data(), type, length);
            table = VNetReceivePacket(p.data(), type, length);
        }
        EXPECT_EQ(got.has_value(), size == vnet::kMaxMessageLength) << size;
        EXPECT_EQ(table.has_value(), size == vnet::kMaxMessageLength) << size;
    }
    // A bus record whose data length runs past the body, or is negative, is refused.
    std::vector<BYTE> record;
    ASSERT_TRUE(vnet::BuildBusRecord(1, L"n.i.node", 7, reinterpret_cast<const BYTE*>("xy"), 2, record));
    vnet::BusRecord parsed;
    ASSERT_TRUE(vnet::ParseBusRecord(record.data(), record.size(), parsed));
    EXPECT_EQ(parsed.sender, L"n.i.node");
    EXPECT_EQ(parsed.at, 7);
    // Offset 528 holds the length of the data; raising it from 2 to 3 claims one byte more than
    // the record has.
    vnet::PutU32(record.data() + 528, 3);
    EXPECT_FALSE(vnet::ParseBusRecord(record.data(), record.size(), parsed));
    vnet::PutU32(record.data() + 528, 0xFFFFFFFFu);
    EXPECT_FALSE(vnet::ParseBusRecord(record.data(), record.size(), parsed));
    // A sender field without a terminator reads 259 units at most.
    std::vector<BYTE> full(vnet::kBusHeaderSize, 'A');
    // With 'A' in each byte the sender has no zero to end it. The length field must be cleared, or
    // the record would be refused for its data length.
    vnet::PutU32(full.data() + 528, 0);
    ASSERT_TRUE(vnet::ParseBusRecord(full.data(), full.size(), parsed));
    EXPECT_EQ(parsed.sender.size(), 259u);
    EXPECT_FALSE(vnet::BuildBusRecord(1, std::wstring(260, L'a'), 0, nullptr, 0, record));
    EXPECT_EQ(VNetSendBusMessage(nullptr, 1, VName(L"n", L"i"), 0, 0, nullptr), 0);
}

// A one-connection loopback server run by the test.
struct PeerServer {
    // -1 marks a descriptor that is not open. A test that closes peer itself sets it back to -1 so
    // that the destructor does not close the number again.
    int listenFd = -1, peer = -1;
    std::uint16_t port = 0;
    PeerServer() {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd, 1);
        // The port in the address was 0, so the system picked a free one at bind; getsockname
        // reads it back in network byte order.
        socklen_t len = sizeof a;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    // Blocks until a client connects. The listen queue holds a finished connection, so a test can
    // call OpenClient first and accept afterwards on the same thread.
    void AcceptPeer() { peer = ::accept(listenFd, nullptr, nullptr); }
    ~PeerServer() {
        if (peer >= 0) ::close(peer);
        ::close(listenFd);
    }
};

struct RecordingWindow : ISocketWindow {
    std::vector<std::vector<BYTE>> packets;
    std::vector<int> events;
    std::function<void()> onData;
    void OnSocketData(const BYTE* bytes, size_t count, CSocketManager*) override {
        packets.emplace_back(bytes, bytes + count);
        if (onData) onData();
    }
    void OnSocketEvent(int code, CSocketManager*) override { events.push_back(code); }
};

TEST(CSocketCommTest, OddFragmentsGiveWholePacketsAndOneCloseEvent) {
    PeerServer server;
    VNetUiQueue queue;
    RecordingWindow window;
    CSocketManager connection(queue);
    connection.SetTargetWindow(&window);
    ASSERT_TRUE(connection.OpenClient(L"127.0.0.1", std::to_wstring(server.port)));
    EXPECT_FALSE(connection.OpenClient(L"127.0.0.1", std::to_wstring(server.port)));
    server.AcceptPeer();
    ASSERT_TRUE(connection.StartReader());
    std::vector<BYTE> stream;
    for (int i = 0; i < 3; ++i) {
        auto p = vnet::BuildPackets(20 + i, 4, reinterpret_cast<const BYTE*>("abcd"));
        stream.insert(stream.end(), p[0].begin(), p[0].end());
    }
    // Fragment sizes run 1, 8, 57, 400, 199, 93, 652, 662, 732 and then the remaining 424 of 3228
    // bytes. Some cross a packet end, such as the one from 758 to 1410 over 1076.
    for (size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 7 % 1301 + 1) {
        const size_t n = std::min(step, stream.size() - at);
        ASSERT_EQ(::send(server.peer, stream.data() + at, n, 0), ssize_t(n));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(queue.RunUntil([&] { return window.packets.size() == 3; }, 60000ms));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window.packets[i], std::vector<BYTE>(stream.begin() + i * 1076, stream.begin() + (i + 1) * 1076));
    ::close(server.peer);
    server.peer = -1;
    ASSERT_TRUE(queue.RunUntil([&] { return !window.events.empty(); }, 60000ms));
    // The condition is never true, so the queue runs the full 200 ms and a second close event
    // would have time to show up.
    queue.RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(window.events, std::vector<int>{CSocketComm::kEventLost});
    connection.StopConnection();
    EXPECT_FALSE(connection.IsSocketOpen());
    EXPECT_FALSE(connection.IsReaderRunning());
    connection.StopConnection();  // closed: nothing to do
}

TEST(CSocketCommTest, LocalStopPostsNothingAndStopInsideDeliveryIsPrompt) {
    PeerServer server;
    VNetUiQueue queue;
    RecordingWindow window;
    CSocketManager connection(queue);
    connection.SetTargetWindow(&window);
    ASSERT_TRUE(connection.OpenClient(L"127.0.0.1", std::to_wstring(server.port)));
    server.AcceptPeer();
    ASSERT_TRUE(connection.StartReader());
    std::chrono::steady_clock::duration stopTook{};
    // Stops the connection from inside its own delivery. A stop that waited for this delivery to
    // end could not return promptly, which the time limit below would show.
    window.onData = [&] {
        const auto start = std::chrono::steady_clock::now();
        connection.StopConnection();
        stopTook = std::chrono::steady_clock::now() - start;
    };
    auto p = vnet::BuildPackets(3, 0, nullptr);
    // The second packet is there to be delivered wrongly if the stop made during the first one
    // does not hold.
    for (int i = 0; i < 2; ++i) ::send(server.peer, p[0].data(), p[0].size(), 0);
    ASSERT_TRUE(queue.RunUntil([&] { return !window.packets.empty(); }, 60000ms));
    queue.RunUntil([] { return false; }, 300ms);
    EXPECT_LT(stopTook, 1000ms);
    EXPECT_EQ(window.packets.size(), 1u);  // nothing is delivered after the stop
    EXPECT_TRUE(window.events.empty());
    EXPECT_FALSE(connection.IsSocketOpen());
}

TEST(CSocketCommTest, AddressesAndPorts) {
    EXPECT_EQ(CSocketComm::PortFromText(L"4360"), 4360);
    if (::access("/etc/services", R_OK) == 0) EXPECT_EQ(CSocketComm::PortFromText(L"http"), 80);
    EXPECT_EQ(CSocketComm::PortFromText(L"nosuchservice"), 0);
    const std::wstring loopback = L"127.0.0.1", name = L"localhost";
    EXPECT_EQ(CSocketComm::AddressFromText(&loopback), 0x7F000001u);
    EXPECT_EQ(CSocketComm::AddressFromText(&name) >> 24, 127u);
    PeerServer none;
    const std::uint16_t closedPort = none.port;
    ::close(none.listenFd);
    // The old listener is closed, so the connect below finds nobody on its port. The fresh socket
    // gives the destructor a descriptor of its own to close.
    none.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    CSocketComm c;
    EXPECT_FALSE(c.OpenClient(L"127.0.0.1", std::to_wstring(closedPort)));
    EXPECT_FALSE(c.IsSocketOpen());
    EXPECT_EQ(c.WriteBytes(reinterpret_cast<const BYTE*>("x"), 1, -1), 0);
}

TEST(CQuorClientManagerTest, NodeListQueueAndStateMessages) {
    VNetUiQueue queue;
    CQuorClientManager client(queue, nullptr);
    EXPECT_FALSE(client.SendSimulationState(1));
    // A length of -1 means the queue is empty, as distinct from 0 for a message without data, seen
    // at the end of this test.
    EXPECT_EQ(client.PopMessage().dataLength, -1);
    client.AddNode(L"b", 2);
    client.AddNode(L"a", 6);
    // The duplicate is refused and the first value stays, as a:6 in the text shows. The text is
    // sorted by name, since b was added first.
    EXPECT_FALSE(client.AddNode(L"a", 9));
    EXPECT_EQ(client.BuildNodeListText(), L"a:6,b:2,");
    EXPECT_FALSE(client.RemoveNode(L"zz"));
    EXPECT_TRUE(client.SetNetNames(L"a,,b,"));
    std::vector<std::wstring> names;
    client.GetNetNames(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_FALSE(client.SetNetNames(L""));
    const std::vector<BYTE> noDot = vnet::TextBody(L"nodot");
    EXPECT_FALSE(client.OnCreateReply(DWORD(noDot.size()), noDot.data()));
    EXPECT_FALSE(client.IsJoined());
    std::vector<BYTE> record;
    vnet::BuildBusRecord(1, L"n.i.x", 3, nullptr, 0, record);
    EXPECT_TRUE(client.OnBusMessage(DWORD(record.size()), record.data()));
    VNetQueuedMessage m = client.PopMessage();
    EXPECT_EQ(m.dataLength, 0);
    // The buffer holds one zero byte although the length is 0, so data.size() does not give the
    // message length.
    EXPECT_EQ(m.data, std::vector<BYTE>{0});
}

}  // namespace

#pragma once
// The relay server of the network simulation: one event loop over non-blocking sockets that
// serves many nets and clients. Every peer is treated as hostile: packets are checked field
// by field, queues, reads and messages are bounded, stalled and idle peers are dropped, and a
// client acts only on the net it created or joined.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vnet/client/VNetPacket.h"

struct VNetServerOptions {
    using Clock = std::chrono::steady_clock;
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = 4360;
    size_t maxQueuedBytes = 4u << 20;     // unsent bytes per client before it is dropped
    size_t readPauseBytes = 1u << 20;     // no reading from a client while this much waits for it
    size_t readBytesPerPass = 32u << 10;  // read from one client in one pass, so none starves the rest
    DWORD maxMessageLength = vnet::kMaxMessageLength;
    size_t maxPartialBytes = 64u << 20;  // all clients' incomplete messages together
    size_t maxClients = 0;               // 0: as many as the descriptor limit leaves room for
    size_t maxClientsPerAddress = 64;
    int partialTimeoutMs = 10000;              // a half packet or half message that makes no progress
    int unjoinedTimeoutMs = 300000;            // a connection that is not on a net
    int idleTimeoutMs = 3600000;               // a joined client that sends nothing
    int writeStallMs = 30000;                  // queued bytes that make no progress for this long
    int acceptPauseMs = 1000;                  // listening rests this long when descriptors run out
    int reclaimIdleMs = 10000;                 // a connection not on a net, silent this long, gives way
    std::function<Clock::time_point()> clock;  // the time-outs' clock; none: the steady clock
};

class VNetServer {
public:
    explicit VNetServer(VNetServerOptions options = {});
    ~VNetServer();
    VNetServer(const VNetServer&) = delete;
    VNetServer& operator=(const VNetServer&) = delete;

    bool Listen();
    std::uint16_t Port() const { return m_port; }
    // Runs the loop until stop becomes true.
    void Run(const std::atomic<bool>& stop);
    // One pass of the loop: waits at most timeoutMs for events.
    void Poll(int timeoutMs);
    void SetLogSink(std::function<void(const std::string&)> sink) { m_log = std::move(sink); }
    // Safe from any thread.
    size_t ClientCount() const { return m_clientCount.load(); }
    size_t NetCount() const { return m_netCount.load(); }
    // The most unsent bytes one client has had queued, and how many clients were dropped.
    size_t PeakQueuedBytes() const { return m_peakQueued.load(); }
    size_t DropCount() const { return m_dropCount.load(); }
    // The bytes of incomplete messages held for all clients now, and the most held at once.
    size_t PartialBytes() const { return m_partialBytesNow.load(); }
    size_t PeakPartialBytes() const { return m_peakPartial.load(); }
    // The client limit in force (known after Listen), and whether accepting rests for want
    // of descriptors.
    size_t MaxClients() const { return m_maxClients; }
    bool ListeningPaused() const { return m_listenPaused.load(); }

private:
    using Clock = VNetServerOptions::Clock;
    struct Client {
        int fd = -1;
        std::uint64_t id = 0;
        std::uint32_t address = 0;
        std::string peer;
        std::vector<BYTE> in;  // received bytes not yet handled
        std::vector<BYTE> out;
        size_t outSent = 0;
        std::wstring net, instance;
        std::u16string net16, instance16;  // for checking bus senders without decoding them
        std::string msgId;
        DWORD msgNext = 0, msgCount = 0, msgLength = 0;
        LONG msgType = 0;
        std::vector<BYTE> msgBody;
        Clock::time_point unjoinedSince, partialSince, lastWrite, lastReceived, msgSince;
        std::uint32_t interest = 0;  // the events epoll watches for
        bool partial = false, dead = false;
        size_t Queued() const { return out.size() - outSent; }
    };
    struct Net {
        std::uint64_t owner = 0;
        std::map<std::wstring, std::uint64_t> members;   // instance -> client
        std::map<std::wstring, std::wstring> nodeLists;  // instance -> its last type-10 body
    };

    Clock::time_point Now() const;
    void Accept();
    void PauseListening();
    void ReadFrom(Client& c);
    // Handles the whole packets received so far, until the client must wait for its queue.
    void HandleInput(Client& c);
    bool ReadingPaused(const Client& c) const { return c.Queued() >= m_options.readPauseBytes; }
    void WriteTo(Client& c);
    bool HandlePacket(Client& c, const BYTE* packet);
    bool HandleMessage(Client& c, LONG type, const std::vector<BYTE>& body);
    bool SenderIsOwnNode(const Client& c, const std::vector<BYTE>& body) const;
    void Send(Client& c, LONG type, const std::vector<BYTE>& body);
    // Appends whole packets to the client's queue and writes what the socket takes.
    void Queue(Client& c, const std::vector<BYTE>& packets);
    void SendText(Client& c, LONG type, const std::wstring& text);
    void SendToNet(const std::wstring& net, std::uint64_t except, LONG type, const std::vector<BYTE>& body);
    void Leave(Client& c, const char* why);
    void Drop(Client& c, const std::string& reason);
    void Reap();
    // Drops the connection not on a net that has been silent longest (at least the reclaim
    // time), to make room for a newcomer; false when there is none.
    bool ReclaimIdle();
    // Room for n more bytes of incomplete messages: the clients whose message started
    // longest ago give way; false when c itself had to go.
    bool MakePartialRoom(Client& c, size_t n);
    void ForgetPartial(Client& c);
    void CheckTimeouts();
    void UpdateInterest(Client& c);
    Client* Find(std::uint64_t id);
    void Log(const Client* c, const std::string& text);
    bool Owns(const Client& c, const std::wstring& text) const;

    VNetServerOptions m_options;
    int m_listen = -1;
    int m_epoll = -1;
    int m_spare = -1;  // given up to accept and close a connection when descriptors run out
    std::uint16_t m_port = 0;
    std::uint64_t m_nextId = 1;
    size_t m_maxClients = 0;
    Clock::time_point m_listenPausedUntil{};
    std::map<std::uint64_t, std::unique_ptr<Client>> m_clients;
    std::unordered_map<std::uint32_t, size_t> m_perAddress;
    std::map<std::wstring, Net> m_nets;
    std::vector<std::pair<std::uint64_t, std::string>> m_drops;
    std::vector<std::uint64_t> m_resume;  // clients whose reading may go on
    std::function<void(const std::string&)> m_log;
    size_t m_partialBytes = 0;
    std::atomic<size_t> m_peakQueued{0}, m_dropCount{0}, m_clientCount{0}, m_netCount{0};
    std::atomic<size_t> m_partialBytesNow{0}, m_peakPartial{0};
    std::atomic<bool> m_listenPaused{false};
};

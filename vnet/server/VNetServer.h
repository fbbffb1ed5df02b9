#pragma once
// The relay server of the network simulation: one event loop over non-blocking sockets that
// serves many nets and clients. Every peer is treated as hostile: packets are checked field
// by field, queues and messages are bounded, stalled peers are dropped, and a client acts
// only on the net it created or joined.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vnet/client/VNetPacket.h"

struct VNetServerOptions {
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = 4360;
    size_t maxQueuedBytes = 4u << 20;  // unsent bytes per client before it is dropped
    DWORD maxMessageLength = 1u << 20;
    size_t maxClients = 1024;
    int partialTimeoutMs = 10000;   // a half packet or half message older than this drops the peer
    int unjoinedTimeoutMs = 300000; // a connection that never joins a net
    int writeStallMs = 30000;       // queued bytes that make no progress for this long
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
    size_t ClientCount() const { return m_clients.size(); }
    size_t NetCount() const { return m_nets.size(); }
    // Safe from any thread: the most unsent bytes one client has had queued, and how many
    // clients were dropped.
    size_t PeakQueuedBytes() const { return m_peakQueued.load(); }
    size_t DropCount() const { return m_dropCount.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::uint64_t id = 0;
        std::string peer;
        std::vector<BYTE> in;
        std::vector<BYTE> out;
        size_t outSent = 0;
        std::wstring net, instance;
        std::string msgId;
        DWORD msgNext = 0, msgCount = 0, msgLength = 0;
        LONG msgType = 0;
        std::vector<BYTE> msgBody;
        Clock::time_point connected, partialSince, lastWrite;
        bool partial = false;
    };
    struct Net {
        std::uint64_t owner = 0;
        std::map<std::wstring, std::uint64_t> members;  // instance -> client
        std::map<std::wstring, std::wstring> nodeLists; // instance -> its last type-10 body
    };

    void Accept();
    void ReadFrom(Client& c);
    void WriteTo(Client& c);
    bool HandlePacket(Client& c, const BYTE* packet);
    bool HandleMessage(Client& c, LONG type, const std::vector<BYTE>& body);
    void Send(Client& c, LONG type, const std::vector<BYTE>& body);
    void SendText(Client& c, LONG type, const std::wstring& text);
    void SendToNet(const std::wstring& net, std::uint64_t except, LONG type, const std::vector<BYTE>& body);
    void Leave(Client& c, const char* why);
    void Drop(std::uint64_t id, const std::string& reason);
    void CheckTimeouts();
    void UpdateInterest(Client& c);
    Client* Find(std::uint64_t id);
    void Log(const Client* c, const std::string& text);
    bool Owns(const Client& c, const std::wstring& text) const;

    VNetServerOptions m_options;
    int m_listen = -1;
    int m_epoll = -1;
    std::uint16_t m_port = 0;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Client>> m_clients;
    std::map<std::wstring, Net> m_nets;
    std::vector<std::pair<std::uint64_t, std::string>> m_drops;
    std::function<void(const std::string&)> m_log;
    std::atomic<size_t> m_peakQueued{0}, m_dropCount{0};
};

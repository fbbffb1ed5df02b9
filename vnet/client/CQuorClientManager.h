#pragma once
// The network client: the connection to the simulation server, this instance's identity
// on a net, the node map, the queue of received bus messages and the connection log.
// Everything here runs on the user-interface thread.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vnet/client/CSocketComm.h"
#include "vnet/client/IVNetDocument.h"
#include "vnet/client/VNetPacket.h"

// A received bus-message record: the 532-byte header's fields and the data with a zero
// after it. Data length -1 marks the end of the queue.
struct VNetQueuedMessage {
    LONG number = 0;
    std::u16string sender;
    LONG at = 0;
    LONG dataLength = -1;
    std::vector<BYTE> data;  // dataLength + 1 bytes, the last one zero
};

class CQuorClientManager : public ISocketWindow {
public:
    // The longest message taken from the server (what the server passes), and the most bus
    // messages (and their bytes) kept while no simulation takes them.
    static constexpr DWORD kMessageLimit = vnet::kMaxMessageLength;
    static constexpr size_t kQueueLimit = 4096;
    static constexpr size_t kQueueBytesLimit = 8u << 20;
    // The log (and the pane that shows it) keeps its most recent characters up to this many.
    static constexpr size_t kLogLimit = 1u << 20;
    // The most characters of a bus message's data its log line shows.
    static constexpr size_t kLoggedBodyLimit = 1023;
    // A joined client that has sent nothing for this long asks for the net list, so that a
    // quiet member is never taken for a dead one.
    static constexpr int kKeepAliveMs = 5 * 60 * 1000;
    // After the owner declined a run, the members' run requests are not asked for this long.
    static constexpr int kRunDeclinedPauseMs = 30 * 1000;
    using Clock = std::chrono::steady_clock;

    // The program's one client; the queue is the user-interface thread's.
    static CQuorClientManager* CreateInstance(VNetUiQueue& queue, IVNetClientHost* host);
    static CQuorClientManager* GetInstance();
    static void DestroyInstance();

    CQuorClientManager(VNetUiQueue& queue, IVNetClientHost* host);
    ~CQuorClientManager() override;

    virtual bool IsJoined() const { return !m_netName.empty(); }
    virtual void CreateNet();
    virtual void JoinNet();
    virtual bool LeaveNet();
    virtual std::wstring GetInstanceName() const { return m_instanceName; }
    virtual std::wstring GetNetName() const { return m_netName; }
    virtual bool IsNetOwner() const { return m_owner; }
    virtual bool SendNetRequest();
    virtual bool IsConnected() const { return m_connection.IsSocketOpen(); }
    virtual bool Connect();
    virtual bool Disconnect();

    void SetDocument(IVNetDocument* document) { m_document = document; }
    // The clock of the keep-alive and of the pause after a declined run (tests drive it);
    // none: the steady clock.
    void SetClock(std::function<Clock::time_point()> clock) { m_clock = std::move(clock); }
    // Called now and then while joined: sends the keep-alive when it is due; true when sent.
    bool KeepAlive();
    bool Shutdown();
    int SendPacket(LONG type, DWORD length, const BYTE* body);
    void GetNetNames(std::vector<std::wstring>& names) const { names = m_netNames; }
    // Told when a list of nets has arrived (the open join dialog shows it).
    void SetNetNamesListener(std::function<void()> listener) { m_netNamesListener = std::move(listener); }
    void LoadServerSettings();
    void SaveServerSettings() const;
    void SetServer(const std::wstring& address, const std::wstring& port);
    std::wstring GetServerAddress() const { return m_serverAddress; }
    std::wstring GetServerPort() const { return m_serverPort; }
    bool LogMessage(const std::wstring& text, bool showAlert, IVNetClientHost::Icon icon);
    bool AppendLogText(const std::wstring& text);
    const std::wstring& GetLogText() const { return m_log; }
    // Told of every text added to the log (the log window shows it).
    void SetLogListener(std::function<void(const std::wstring&)> listener) { m_logListener = std::move(listener); }
    // The nodes of this instance on the net, by name.
    const std::map<std::u16string, LONG>& NodeMap() const { return m_nodeMap; }
    IVNetDiagram* GetDiagramPane() const { return m_host ? m_host->GetDiagramPane() : nullptr; }
    CSocketManager& Connection() { return m_connection; }

    // Incoming messages.
    void OnSocketData(const BYTE* bytes, size_t count, CSocketManager* source) override;
    void OnSocketEvent(int code, CSocketManager* source) override;
    // The server went: the membership ends without a word to it, and the log says so.
    bool OnConnectionLost();
    bool SetNetNames(const std::wstring& text);
    bool OnNetList(DWORD length, const BYTE* body);
    bool OnCreateReply(DWORD length, const BYTE* body);
    bool OnJoinReply(DWORD length, const BYTE* body);
    bool OnNetClosed(DWORD length, const BYTE* body);
    bool OnNodeList(DWORD length, const BYTE* body);
    bool OnInstanceJoined(DWORD length, const BYTE* body);
    bool OnInstanceLeft(DWORD length, const BYTE* body);
    bool OnNetDiagram(DWORD length, const BYTE* body);
    bool OnBusMessage(DWORD length, const BYTE* body);
    bool OnRunRequest(DWORD length, const BYTE* body);
    bool OnRemoteRun(DWORD length, const BYTE* body);
    bool OnRemotePause(DWORD length, const BYTE* body);
    bool OnRemoteStop(DWORD length, const BYTE* body);
    bool OnNotice(DWORD length, const BYTE* body);

    // Bus message exchange.
    VNetQueuedMessage PopMessage();
    // False when the queue is full (the record is dropped).
    bool QueueBusMessage(VNetQueuedMessage record);
    size_t QueuedCount() {
        std::lock_guard lock(m_lock);
        return m_messages.size();
    }
    void ClearMessageQueue();
    int SendBusMessage(const std::wstring& nodeName, LONG number, LONG at, DWORD dataLength, const BYTE* data);
    // 1 run (a request), 2 pause, 4 stop.
    bool SendSimulationState(int state);
    bool AddNode(const std::wstring& name, LONG protocol);
    bool RemoveNode(const std::wstring& name);
    int SendNodeList(const VName& address);
    std::wstring BuildNodeListText() const;

private:
    bool SendText(LONG type, const std::wstring& text);
    // Clears this instance's membership (diagram hidden, names, queue), telling the user why.
    void ForgetNet(const std::wstring& why);
    // The owner's question whether to start the run a member asked for.
    void AskToRun();
    bool OnReply(DWORD length, const BYTE* body, bool create);
    Clock::time_point Now() const { return m_clock ? m_clock() : Clock::now(); }

    VNetUiQueue& m_queue;
    IVNetClientHost* m_host;
    std::vector<std::wstring> m_netNames;
    std::wstring m_log;
    CSocketManager m_connection;
    SOCKADDR_V4 m_serverPeer{};
    std::wstring m_serverPort = L"4360";
    std::wstring m_serverAddress;
    std::wstring m_instanceName;
    std::wstring m_netName;
    bool m_owner = false;
    std::map<std::u16string, LONG> m_nodeMap;  // ordinal order of UTF-16 units
    IVNetDocument* m_document = nullptr;
    std::mutex m_lock;
    std::deque<VNetQueuedMessage> m_messages;
    size_t m_queuedBytes = 0;
    bool m_dropping = false;
    bool m_askingRun = false;
    // The last question answered No, and whether a request in the pause after it was logged.
    bool m_runDeclined = false, m_pauseLogged = false;
    Clock::time_point m_runDeclinedAt{};
    // Tells posted work that the client is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    vnet::PacketJoiner m_joiner;
    std::function<void(const std::wstring&)> m_logListener;
    std::function<Clock::time_point()> m_clock;
    std::function<void()> m_netNamesListener;
    Clock::time_point m_lastSent{};
};

// The document's simulation tick: hands every queued bus message to the component named by
// its sender's node part; messages from another net than the joined one are dropped.
void DeliverQueuedMessages(CQuorClientManager& client, IVNetDocument& document);

#pragma once
// The TCP connection to the simulation server with its reader thread, and the manager
// that hands what the reader gets to a window on the user-interface thread.
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/types.h"

class VNetUiQueue;
class CSocketManager;

// 16-byte IPv4 socket address: family, port and address in network byte order.
using SOCKADDR_V4 = sockaddr_in;

class CSocketComm {
public:
    static constexpr size_t kPacketSize = 1076;
    // Event code: the connection was lost.
    static constexpr int kEventLost = 2;
    // The longest a connect or a write waits (a write given no limit included), so that the
    // window thread never hangs on the network.
    static constexpr int kConnectLimitMs = 5000;
    static constexpr int kWriteLimitMs = 2000;

    CSocketComm();
    virtual ~CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    // The whole packets read so far (count a multiple of kPacketSize), on the reader thread.
    virtual void DeliverData(const BYTE* bytes, size_t count) {}
    virtual void DeliverEvent(int code) {}

    bool OpenClient(const std::wstring& address, const std::wstring& port, int family = AF_INET,
                    int type = SOCK_STREAM);
    bool StartReader();
    // Closes the socket and ends the reader; returns at once when called from inside a
    // delivery of this connection (the reader then ends by itself).
    void StopConnection();
    void CloseSocket();
    bool IsSocketOpen() const;
    bool IsReaderRunning() const;
    bool GetPeerAddress(SOCKADDR_V4& address) const;
    // Bytes sent, -1 on a send failure, 0 when closed, given nothing or not writable in time.
    // A failed or cut-short write breaks the connection: later writes fail at once and the
    // reader reports the connection lost.
    int WriteBytes(const BYTE* bytes, size_t count, int timeLimitMs);
    // Bytes received, 0 when nothing arrived in time, -1 when the peer closed or it failed.
    int ReadBytes(BYTE* buffer, size_t size, int timeLimitMs);

    static bool MakeSocketAddress(const std::wstring* address, const std::wstring& port, int family, SOCKADDR_V4& out);
    // Host byte order; a name that is not found gives the all-ones address.
    static DWORD AddressFromText(const std::wstring* text);
    static WORD PortFromText(const std::wstring& text);
    static bool GetLocalHostName(std::wstring& name);
    static bool GetLocalAddressText(std::wstring& text);

protected:
    // Shared by the connection and its reader, so that an abandoned reader never
    // touches a connection that is gone.
    struct State {
        ~State();
        std::mutex mutex;
        std::condition_variable cv;
        int fd = -1;
        std::atomic<bool> open{false};
        std::atomic<bool> stopped{false};
        std::atomic<bool> broken{false};
        bool readerActive = false;
        bool closeWhenDone = false;
        bool done = false;
        std::atomic<std::thread::id> deliveringThread{};
        CSocketComm* owner = nullptr;
    };
    std::shared_ptr<State> m_state;

private:
    static void ReaderLoop(std::shared_ptr<State> state);
    // The socket handle while open, else -1.
    int OpenHandle() const;
    void MarkBroken();
    std::thread m_reader;
};

// A window that receives a connection's packets (synchronously) and events (queued),
// both on the user-interface thread.
class ISocketWindow {
public:
    virtual ~ISocketWindow() = default;
    virtual void OnSocketData(const BYTE* bytes, size_t count, CSocketManager* source) = 0;
    virtual void OnSocketEvent(int code, CSocketManager* source) = 0;
};

class CSocketManager : public CSocketComm {
public:
    explicit CSocketManager(VNetUiQueue& queue) : m_queue(queue) {}
    ~CSocketManager() override;

    ISocketWindow* SetTargetWindow(ISocketWindow* window);
    void DeliverData(const BYTE* bytes, size_t count) override;
    void DeliverEvent(int code) override;

private:
    VNetUiQueue& m_queue;
    std::atomic<ISocketWindow*> m_target{nullptr};
    // Tells posted events that the manager is gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

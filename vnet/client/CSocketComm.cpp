/*
 * Opens a TCP connection without blocking the caller for long, writes to it under a time limit,
 * and reads it on a background thread that cuts the byte stream into packets of kPacketSize. The
 * calls go OpenClient, StartReader, then StopConnection, which closes the socket and waits for the
 * reader. Connection and reader share a State, whose mutex orders the closing of the handle
 * against the reader's end. What the reader gathers goes out through the virtual DeliverData and
 * DeliverEvent, which CSocketManager overrides to reach its target window through the UI queue.
 */
#include "vnet/client/CSocketComm.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/text/Text.h"
#include "vnet/client/VNetUiQueue.h"

CSocketComm::State::~State() {
    if (fd >= 0) ::close(fd);
}

CSocketComm::CSocketComm() : m_state(std::make_shared<State>()) {}

CSocketComm::~CSocketComm() {
    StopConnection();
}

bool CSocketComm::MakeSocketAddress(const std::wstring* address, const std::wstring& port, int family,
                                    SOCKADDR_V4& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = static_cast<sa_family_t>(family);
    const WORD p = PortFromText(port);
    const DWORD a = AddressFromText(address);
    out.sin_port = htons(p);
    out.sin_addr.s_addr = htonl(a);
    return a != 0 || p != 0;
}

DWORD CSocketComm::AddressFromText(const std::wstring* text) {
    std::wstring name;
    if (!text) {
        if (!GetLocalHostName(name)) return INADDR_NONE;
    } else {
        name = *text;
    }
    std::string utf8 = plat::ToUtf8(name);
    if (utf8.size() > 259) utf8.resize(259);
    in_addr parsed{};
    if (inet_pton(AF_INET, utf8.c_str(), &parsed) == 1) return ntohl(parsed.s_addr);
    if (utf8 == "255.255.255.255") return INADDR_NONE;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    DWORD result = INADDR_NONE;
    if (getaddrinfo(utf8.c_str(), nullptr, &hints, &found) == 0 && found) {
        result = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    }
    if (found) freeaddrinfo(found);
    return result;
}

// A leading digit makes the text a number that ends at the first other character, so "8080/tcp"
// gives 8080. Other text is looked up as a service name, and an unknown one gives 0.
WORD CSocketComm::PortFromText(const std::wstring& text) {
    if (!text.empty() && text[0] >= L'0' && text[0] <= L'9') {
        std::uint32_t value = 0;
        for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
            value = value * 10 + static_cast<std::uint32_t>(text[i] - L'0');
        return static_cast<WORD>(value);
    }
    const std::string utf8 = plat::ToUtf8(text);
    servent result{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(utf8.c_str(), nullptr, &result, buffer, sizeof buffer, &found) == 0 && found)
        return ntohs(static_cast<uint16_t>(found->s_port));
    return 0;
}

bool CSocketComm::GetLocalHostName(std::wstring& name) {
    char host[260] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::string official = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found && found->ai_canonname) official = found->ai_canonname;
    if (found) freeaddrinfo(found);
    name = plat::FromUtf8(official);
    return !name.empty();
}

bool CSocketComm::GetLocalAddressText(std::wstring& text) {
    std::wstring name;
    if (!GetLocalHostName(name)) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const std::string utf8 = plat::ToUtf8(name);
    if (getaddrinfo(utf8.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    const auto* a = reinterpret_cast<const BYTE*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
    text = plat::Format(L"%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    freeaddrinfo(found);
    return true;
}

bool CSocketComm::OpenClient(const std::wstring& address, const std::wstring& port, int family, int type) {
    if (IsSocketOpen()) return false;
    // Non-blocking, so that neither the connect nor a send can hold the window thread
    // longer than its time limit.
    const int fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Any local address: binding to the host name's address (127.0.1.1 on Debian) would
    // make every connection to another machine fail.
    SOCKADDR_V4 local{};
    local.sin_family = static_cast<sa_family_t>(family);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    SOCKADDR_V4 remote{};
    MakeSocketAddress(&address, port, family, remote);
    bool connected = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    if (connected && ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        connected = false;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // An unfinished connect turns the socket writable when it fails as well as when it
            // succeeds, so SO_ERROR has to be read to tell which. A poll that returns 0 has used
            // up kConnectLimitMs.
            connected = ::poll(&p, 1, kConnectLimitMs) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    if (!connected) {
        ::close(fd);
        return false;
    }
    // Packets are small and each is a whole message part: send them at once.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A reader that was detached may still be using the old state. Clearing stopped there could
    // set it going again, so the new connection gets a state of its own and the old one goes with
    // its reader.
    if (m_state->readerActive || m_state->fd >= 0) m_state = std::make_shared<State>();
    std::lock_guard lock(m_state->mutex);
    m_state->fd = fd;
    m_state->stopped = false;
    m_state->broken = false;
    m_state->done = false;
    m_state->owner = this;
    m_state->open = true;
    return true;
}

bool CSocketComm::StartReader() {
    if (!IsSocketOpen() || IsReaderRunning()) return false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->readerActive = true;
        m_state->done = false;
    }
    // A reader that has ended leaves its thread object joinable, and assigning a new thread over a
    // joinable one ends the program.
    if (m_reader.joinable()) m_reader.detach();
    try {
        m_reader = std::thread(&CSocketComm::ReaderLoop, m_state);
    } catch (...) {
        std::lock_guard lock(m_state->mutex);
        m_state->readerActive = false;
        return false;
    }
    return true;
}

void CSocketComm::ReaderLoop(std::shared_ptr<State> state) {
    std::vector<BYTE> gathered;
    // What has arrived is read at once, up to this much, and its whole packets are delivered
    // in one go.
    std::vector<BYTE> buffer(16 * kPacketSize);
    // The handle stays valid while the reader runs: a close meanwhile leaves it to the reader.
    const int fd = state->fd;
    while (state->open && !state->stopped) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit lets the loop look at open and stopped again on a quiet connection.
        const int ready = ::poll(&p, 1, 100);
        int got = 0;
        if (ready > 0 && !state->stopped) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0)
                got = static_cast<int>(n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                got = -1;
        }
        if (got < 0) {
            // A close from this side clears open or sets stopped first, so the failed receive that
            // follows ends the loop without an event.
            if (state->open && !state->stopped) state->owner->DeliverEvent(kEventLost);
            break;
        }
        if (got > 0) {
            gathered.insert(gathered.end(), buffer.begin(), buffer.begin() + got);
            // Packets need not arrive in step with the receives: of 2500 gathered bytes, 2500 %
            // 1076 = 348 belong to an unfinished packet, so 2152 are delivered and 348 wait at the
            // front for the next receive.
            const size_t whole = gathered.size() - gathered.size() % kPacketSize;
            if (whole > 0 && !state->stopped) state->owner->DeliverData(gathered.data(), whole);
            gathered.erase(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(whole));
        }
        std::this_thread::yield();
    }
    // The end is recorded under the mutex that CloseSocket takes. Either CloseSocket finds the
    // reader gone and closes the handle itself, or it has set closeWhenDone by now and the handle
    // is closed here.
    std::lock_guard lock(state->mutex);
    state->readerActive = false;
    state->done = true;
    if (state->closeWhenDone && state->fd >= 0) {
        ::close(state->fd);
        state->fd = -1;
    }
    state->cv.notify_all();
}

void CSocketComm::CloseSocket() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->open) return;
    m_state->open = false;
    ::shutdown(m_state->fd, SHUT_RDWR);
    // A reader still waiting on the handle closes it when it ends, so that the number
    // cannot be reused under it.
    if (m_state->readerActive) {
        m_state->closeWhenDone = true;
    } else {
        ::close(m_state->fd);
        m_state->fd = -1;
    }
}

void CSocketComm::StopConnection() {
    std::shared_ptr<State> state = m_state;
    // Set before the socket is closed, so that a delivery in progress stops before its next packet
    // and the reader does not take the close for a loss.
    state->stopped = true;
    if (IsSocketOpen()) {
        CloseSocket();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!m_reader.joinable()) return;
    if (state->deliveringThread.load() == std::this_thread::get_id()) {
        // Inside a delivery: the reader waits for it, and ends on its own afterwards.
        m_reader.detach();
        return;
    }
    std::unique_lock lock(state->mutex);
    // done is set at the very end of ReaderLoop, so the join that follows is short. After 5
    // seconds the thread is let go instead, and its own shared pointer keeps State alive for it.
    const bool ended = state->cv.wait_for(lock, std::chrono::milliseconds(5000), [&] { return state->done; });
    lock.unlock();
    if (ended)
        m_reader.join();
    else
        m_reader.detach();
}

// Stays true after the peer has gone or a write has broken the connection, until CloseSocket runs.
bool CSocketComm::IsSocketOpen() const {
    return m_state->open;
}

bool CSocketComm::IsReaderRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->readerActive;
}

bool CSocketComm::GetPeerAddress(SOCKADDR_V4& address) const {
    const int fd = OpenHandle();
    if (fd < 0) return false;
    socklen_t length = sizeof address;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

int CSocketComm::OpenHandle() const {
    std::lock_guard lock(m_state->mutex);
    // After a close with the reader still running, fd keeps its number, so open decides here and
    // not fd.
    return m_state->open ? m_state->fd : -1;
}

void CSocketComm::MarkBroken() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->open || m_state->broken) return;
    // The stream may hold part of a packet now: nothing more is written, and the reader,
    // whose next receive fails, reports the connection lost.
    m_state->broken = true;
    ::shutdown(m_state->fd, SHUT_RDWR);
}

int CSocketComm::WriteBytes(const BYTE* bytes, size_t count, int timeLimitMs) {
    if (!bytes || count == 0) return 0;
    const int fd = OpenHandle();
    if (fd < 0) return 0;
    if (m_state->broken) return -1;
    // No limit still has one: the window thread never waits on the network for long.
    const int limit = timeLimitMs < 0 || timeLimitMs > kWriteLimitMs ? kWriteLimitMs : timeLimitMs;
    // The first send comes before any look at the clock, so a limit of 0 still writes what the
    // socket takes at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::send(fd, bytes + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            MarkBroken();
            return -1;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            // A peer that takes nothing for so long is as good as gone, and a packet cut
            // short would garble the stream.
            MarkBroken();
            // 0 means that no byte of this call went out, -1 that part of it did; the connection
            // is broken in both cases.
            return sent ? -1 : 0;
        }
    }
    return static_cast<int>(sent);
}

int CSocketComm::ReadBytes(BYTE* buffer, size_t size, int timeLimitMs) {
    // A receive into a buffer of size 0 would return 0, which the last line reads as a close by
    // the peer.
    if (!buffer || size == 0) return 0;
    const int fd = OpenHandle();
    if (fd < 0) return 0;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeLimitMs < 0 || timeLimitMs > kWriteLimitMs ? kWriteLimitMs : timeLimitMs) <= 0) return 0;
    const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return n > 0 ? static_cast<int>(n) : -1;
}

// --- CSocketManager -----------------------------------------------------------------------

CSocketManager::~CSocketManager() {
    *m_alive = false;
    // Called here although the base destructor does it too: by then the overrides and m_target are
    // gone, and the reader might still deliver.
    StopConnection();
}

// Hands back the former window, so that a caller can restore it. The target is loaded anew for
// each packet, so a change takes effect in the middle of a delivery; with null, packets and events
// are dropped.
ISocketWindow* CSocketManager::SetTargetWindow(ISocketWindow* window) {
    return m_target.exchange(window);
}

void CSocketManager::DeliverData(const BYTE* bytes, size_t count) {
    // A handler may stop this connection and open another, which can replace m_state, and the loop
    // must go on testing the flag of the connection its packets came from.
    std::shared_ptr<State> state = m_state;
    m_queue.CallSync(
        [this, state, bytes, count] {
            // Lets StopConnection recognise a call from within a handler, where waiting for the
            // reader would stall, since the reader is waiting for this delivery.
            state->deliveringThread = std::this_thread::get_id();
            // One packet at a time; a handler that closed the connection ends the delivery.
            for (size_t at = 0; at + kPacketSize <= count && !state->stopped; at += kPacketSize)
                if (ISocketWindow* target = m_target.load()) target->OnSocketData(bytes + at, kPacketSize, this);
            // Left set, it would make a later StopConnection on this thread detach the reader
            // instead of waiting for it.
            state->deliveringThread = std::thread::id();
        },
        state->stopped);
}

void CSocketManager::DeliverEvent(int code) {
    // The reader does not wait for a posted event, so the manager may be destroyed before it runs.
    // The shared flag outlives the manager and is tested before any member is touched.
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    m_queue.Post([this, alive, code] {
        if (!*alive) return;
        if (ISocketWindow* target = m_target.load()) target->OnSocketEvent(code, this);
    });
}

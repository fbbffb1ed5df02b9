#include "app/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace apptest {

LoopbackHttp::LoopbackHttp() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reports for m_port.
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since Accept needs the listening socket and members declared after m_acceptor.
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackHttp::~LoopbackHttp() {
    m_stop = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
        // The acceptor has ended, so no connection can be added. The joins happen outside the lock
        // because Serve takes it too and would otherwise deadlock.
        std::lock_guard lock(m_lock);
        connections.swap(m_connections);
    }
    for (std::thread& t : connections)
        if (t.joinable()) t.join();
    ::close(m_listen);
}

std::wstring LoopbackHttp::WideBase() const {
    const std::string base = Base();
    return std::wstring(base.begin(), base.end());
}

void LoopbackHttp::SetPage(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_lock);
    m_pages.push_back({path, {status, std::move(body)}});
}

void LoopbackHttp::SetHandler(Handler handler) {
    std::lock_guard lock(m_lock);
    m_handler = std::move(handler);
}

std::vector<std::string> LoopbackHttp::Requests() const {
    std::lock_guard lock(m_lock);
    return m_requests;
}

bool LoopbackHttp::SendAll(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a signal that would end the process.
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void LoopbackHttp::Answer(int socket, int status, const std::string& body, const std::string& extraHeaders) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status < 400 ? " OK" : " Error") + "\r\n";
    // Each extra header must bring its own line ending, as only the blank line is added after
    // them.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    SendAll(socket, head + body);
}

void LoopbackHttp::Accept() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int socket = ::accept(m_listen, nullptr, nullptr);
        if (socket < 0) continue;
        std::lock_guard lock(m_lock);
        m_connections.emplace_back([this, socket] { Serve(socket); });
    }
}

void LoopbackHttp::Serve(int socket) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && !m_stop) {
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t space = head.find(' ');
    const size_t space2 = head.find(' ', space + 1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a".
    const std::string target = space == std::string::npos ? std::string() : head.substr(space + 1, space2 - space - 1);
    Handler handler;
    std::pair<int, std::string> page{404, "not here"};
    {
        std::lock_guard lock(m_lock);
        m_requests.push_back(head);
        // Copied so that it runs without the lock, and a slow handler does not block other
        // connections.
        handler = m_handler;
        // There is no early exit, so the page set last for a path wins.
        for (const auto& [path, answer] : m_pages)
            if (path == target) page = answer;
    }
    if (!handler || !handler(target, head, socket)) Answer(socket, page.first, page.second);
    ::shutdown(socket, SHUT_WR);
    // Let the client read everything before the socket goes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Reads and drops input until the client closes, for two seconds at most. Closing with unread
    // data can make TCP reset the connection and lose the end of the answer.
    while (std::chrono::steady_clock::now() < until && !m_stop) {
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        if (::recv(socket, buffer, sizeof buffer, 0) <= 0) break;
    }
    ::close(socket);
}

}  // namespace apptest

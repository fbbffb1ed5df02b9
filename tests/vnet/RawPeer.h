#pragma once
// A peer of the relay server that speaks packets directly over a loopback socket, so tests
// can send what no well-behaved client sends and read exactly what the server answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "vnet/client/VNetPacket.h"

struct RawMessage {
    LONG type = 0;
    std::vector<BYTE> body;
    std::wstring Text() const { return vnet::BodyText(body.data(), body.size()); }
};

class RawPeer {
public:
    // Connects to 127.0.0.1:port, from the loopback address `from` when one is given.
    explicit RawPeer(std::uint16_t port, const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawPeer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    int Fd() const { return m_fd; }
    bool Connected() const { return m_connected; }

    bool SendBytes(const BYTE* bytes, size_t count) {
        while (count) {
            const ssize_t n = ::send(m_fd, bytes, count, MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }
    bool SendPacket(const vnet::Packet& p) { return SendBytes(p.data(), p.size()); }
    bool Send(LONG type, const std::vector<BYTE>& body) {
        for (const vnet::Packet& p : vnet::BuildPackets(type, static_cast<DWORD>(body.size()), body.data()))
            if (!SendPacket(p)) return false;
        return true;
    }
    bool SendText(LONG type, const std::wstring& text) { return Send(type, vnet::TextBody(text)); }
    bool SendBus(const std::wstring& sender, const std::string& data) {
        std::vector<BYTE> record;
        vnet::BuildBusRecord(1, sender, 1, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), record);
        return Send(vnet::msgBus, record);
    }

    // The next whole message. Between tries `pump` runs (one pass of a server the test drives
    // itself) and the socket is waited on for up to waitMs; none after `tries` tries or when
    // the server closed the connection.
    std::optional<RawMessage> Next(const std::function<void()>& pump = {}, int tries = 500, int waitMs = 10) {
        for (int i = 0; i < tries && !m_closed; ++i) {
            if (auto m = TakeWhole()) return m;
            if (pump) pump();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, pump ? 1 : waitMs) <= 0) continue;
            BYTE buffer[16384];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) m_closed = true;
            if (n > 0) m_in.insert(m_in.end(), buffer, buffer + n);
        }
        return TakeWhole();
    }
    // True when the server closes the connection within the tries; messages before that
    // are read and dropped.
    bool ClosedByServer(const std::function<void()>& pump = {}, int tries = 500) {
        for (int i = 0; i < tries && !m_closed; ++i) Next(pump, 1);
        return m_closed;
    }
    bool Closed() const { return m_closed; }

    // For a server on a thread of its own: the next whole message, waited for until it comes,
    // the connection closes or the limit (only a hang reaches it) has passed.
    std::optional<RawMessage> NextWithin(std::chrono::milliseconds limit = std::chrono::milliseconds(qvtest::kHangMs)) {
        for (const auto end = std::chrono::steady_clock::now() + limit;
             !m_closed && std::chrono::steady_clock::now() < end;)
            if (auto m = Next({}, 1, 50)) return m;
        return TakeWhole();
    }
    // The same for the server's close of the connection.
    bool ClosedWithin(std::chrono::milliseconds limit = std::chrono::milliseconds(qvtest::kHangMs)) {
        for (const auto end = std::chrono::steady_clock::now() + limit;
             !m_closed && std::chrono::steady_clock::now() < end;)
            Next({}, 1, 50);
        return m_closed;
    }

private:
    std::optional<RawMessage> TakeWhole() {
        while (m_in.size() - m_used >= vnet::kPacketSize) {
            LONG type = 0;
            DWORD length = 0;
            auto body = m_joiner.Receive(m_in.data() + m_used, type, length);
            m_used += vnet::kPacketSize;
            if (m_used == m_in.size()) {
                m_in.clear();
                m_used = 0;
            }
            if (body) return RawMessage{type, std::move(*body)};
        }
        return std::nullopt;
    }

    int m_fd = -1;
    bool m_connected = false, m_closed = false;
    std::vector<BYTE> m_in;
    size_t m_used = 0;
    vnet::PacketJoiner m_joiner{64, 16u << 20};
};

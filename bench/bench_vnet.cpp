// The relay server against a minimal epoll relay of the same packets, both run here on
// 127.0.0.1: delivery latency at 500 bus messages a second in nets of 10 (median and 99th
// percentile), then throughput with a bounded number of messages in flight, then the latency
// of honest messages while two other nets are flooded. Prints each figure and the
// server-to-reference ratios (goals: p99 within 2x, throughput at least 0.8x, the flooded
// latency's 90th percentile within 2x), each the median of the rounds' own ratios; a missed
// goal fails the program too. Exits non-zero when a message is lost, duplicated,
// reordered or misdelivered, or when the server drops a client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "vnet/client/VNetPacket.h"
#include "vnet/server/VNetServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNets = 5, kPerNet = 10, kClients = kNets * kPerNet;

std::uint64_t NowNs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

void NoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool SendAll(int fd, const BYTE* p, size_t n) {
    while (n) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// A client that created (or joined) net.instance on the relay at `port`, its reply read: the
// socket, or -1.
int Join(std::uint16_t port, const std::wstring& name, bool create) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    NoDelay(fd);
    const std::vector<BYTE> body = vnet::TextBody(name);
    for (const auto& p : vnet::BuildPackets(create ? vnet::msgCreate : vnet::msgJoin, DWORD(body.size()), body.data()))
        SendAll(fd, p.data(), p.size());
    // The reply comes before anything else this client gets.
    BYTE reply[vnet::kPacketSize];
    size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got != sizeof reply || std::memcmp(reply + vnet::kOffChunk, body.data(), body.size()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The reference: joins answered with their own body, every packet of a bus message copied
// to the other members of the sender's net, one read a pass from each client. No checks, no
// reassembly.
class MinimalRelay {
public:
    bool Listen() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) || ::listen(m_listen, 128)) return false;
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_epoll = ::epoll_create1(0);
        epoll_event ev{EPOLLIN, {}};
        ev.data.fd = m_listen;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
        return true;
    }
    std::uint16_t Port() const { return m_port; }
    void Run(const std::atomic<bool>& stop) {
        epoll_event events[64];
        while (!stop) {
            const int n = ::epoll_wait(m_epoll, events, 64, 50);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_listen) {
                    for (int c; (c = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                        NoDelay(c);
                        epoll_event ev{EPOLLIN, {}};
                        ev.data.fd = c;
                        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, c, &ev);
                        m_peers[c];
                    }
                    continue;
                }
                if (events[i].events & EPOLLOUT) Flush(fd);
                if (events[i].events & EPOLLIN) Read(fd);
            }
        }
        for (auto& [fd, p] : m_peers) ::close(fd);
        ::close(m_listen);
        ::close(m_epoll);
    }

private:
    struct Peer {
        std::vector<BYTE> in, out;
        std::string net;
    };
    // One buffer a pass from each ready client (epoll reports it again while more waits), so
    // that a client that keeps sending does not starve the others.
    void Read(int fd) {
        Peer& p = m_peers[fd];
        BYTE buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) p.in.insert(p.in.end(), buffer, buffer + n);
        size_t used = 0;
        for (; p.in.size() - used >= vnet::kPacketSize; used += vnet::kPacketSize) {
            const BYTE* packet = p.in.data() + used;
            const LONG type = static_cast<LONG>(vnet::GetU32(packet + vnet::kOffType));
            if (type == vnet::msgCreate || type == vnet::msgJoin) {
                const DWORD length = vnet::GetU32(packet + vnet::kOffLength);
                const std::string name(reinterpret_cast<const char*>(packet + vnet::kOffChunk), length);
                p.net = name.substr(0, name.find('.'));
                m_nets[p.net].push_back(fd);
                vnet::Packet reply;
                std::memcpy(reply.data(), packet, vnet::kPacketSize);
                vnet::PutU32(reply.data() + vnet::kOffType, type + 1);
                Queue(fd, reply.data());
            } else if (type == vnet::msgBus) {
                for (int other : m_nets[p.net])
                    if (other != fd) Queue(other, packet);
            }
        }
        p.in.erase(p.in.begin(), p.in.begin() + static_cast<std::ptrdiff_t>(used));
    }
    void Queue(int fd, const BYTE* packet) {
        Peer& p = m_peers[fd];
        if (p.out.empty()) {
            const ssize_t n = ::send(fd, packet, vnet::kPacketSize, MSG_NOSIGNAL);
            if (n == ssize_t(vnet::kPacketSize)) return;
            p.out.assign(packet + std::max<ssize_t>(n, 0), packet + vnet::kPacketSize);
            epoll_event ev{EPOLLIN | EPOLLOUT, {}};
            ev.data.fd = fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
            return;
        }
        p.out.insert(p.out.end(), packet, packet + vnet::kPacketSize);
    }
    void Flush(int fd) {
        Peer& p = m_peers[fd];
        const ssize_t n = ::send(fd, p.out.data(), p.out.size(), MSG_NOSIGNAL);
        if (n > 0) p.out.erase(p.out.begin(), p.out.begin() + n);
        if (p.out.empty()) {
            epoll_event ev{EPOLLIN, {}};
            ev.data.fd = fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
        }
    }
    int m_listen = -1, m_epoll = -1;
    std::uint16_t m_port = 0;
    std::map<int, Peer> m_peers;
    std::map<std::string, std::vector<int>> m_nets;
};

// The data of every bus message: sender index, its sequence number, the send time.
struct Stamp {
    std::uint32_t sender, sequence;
    std::uint64_t sentNs;
};

// Fifty clients in five nets of ten; one thread sends, one receives and checks.
class Load {
public:
    explicit Load(std::uint16_t port) {
        for (int i = 0; i < kClients; ++i) {
            const std::wstring name = L"n" + std::to_wstring(i / kPerNet) + L".m" + std::to_wstring(i % kPerNet);
            const int fd = Join(port, name, i % kPerNet == 0);
            if (fd < 0) {
                m_failed = "connect or join refused";
                return;
            }
            m_fds.push_back(fd);
            std::vector<BYTE> record;
            vnet::BuildBusRecord(1, name + L".rs", 1, nullptr, sizeof(Stamp), record);
            m_records.push_back(record);
        }
        m_in.resize(kClients);
        m_next.assign(kClients, std::vector<std::uint32_t>(kClients, 0));
        m_sent.assign(kClients, 0);
        m_epoll = ::epoll_create1(0);
        for (int i = 0; i < kClients && m_failed.empty(); ++i) {
            epoll_event ev{EPOLLIN, {}};
            ev.data.u32 = std::uint32_t(i);
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_fds[size_t(i)], &ev);
        }
    }
    ~Load() {
        for (int fd : m_fds) ::close(fd);
        if (m_epoll >= 0) ::close(m_epoll);
    }
    const std::string& Failed() const { return m_failed; }

    // Sends `messages` messages from clients in turn, at `perSecond` (0: as fast as the
    // window allows), with at most `window` undelivered; returns the latencies in ms.
    std::vector<double> Run(int messages, int perSecond, int window, double& seconds) {
        std::atomic<size_t> delivered{0};
        std::atomic<bool> done{false};
        std::vector<double> latencies;
        latencies.reserve(size_t(messages) * (kPerNet - 1));
        const size_t expected = size_t(messages) * (kPerNet - 1);
        std::thread reader([&] {
            epoll_event events[64];
            const auto limit = Clock::now() + std::chrono::seconds(120);
            while (delivered < expected && Clock::now() < limit && m_failed.empty()) {
                const int n = ::epoll_wait(m_epoll, events, 64, 100);
                for (int e = 0; e < n; ++e) Receive(int(events[e].data.u32), latencies, delivered);
            }
            done = true;
        });
        const auto start = Clock::now();
        for (int k = 0; k < messages && !done; ++k) {
            if (perSecond) std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * k / perSecond));
            while (window && size_t(k) * (kPerNet - 1) > delivered + size_t(window) * (kPerNet - 1) && !done)
                std::this_thread::yield();
            const int c = k % kClients;
            Stamp stamp{std::uint32_t(c), m_sent[size_t(c)]++, NowNs()};
            std::vector<BYTE>& record = m_records[size_t(c)];
            std::memcpy(record.data() + vnet::kBusHeaderSize, &stamp, sizeof stamp);
            for (const auto& p : vnet::BuildPackets(vnet::msgBus, DWORD(record.size()), record.data()))
                SendAll(m_fds[size_t(c)], p.data(), p.size());
        }
        reader.join();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (m_failed.empty() && delivered != expected)
            m_failed = "lost messages: " + std::to_string(delivered.load()) + " of " + std::to_string(expected);
        return latencies;
    }

private:
    void Receive(int i, std::vector<double>& latencies, std::atomic<size_t>& delivered) {
        BYTE buffer[65536];
        const ssize_t n = ::recv(m_fds[size_t(i)], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return;
        std::vector<BYTE>& in = m_in[size_t(i)];
        in.insert(in.end(), buffer, buffer + n);
        size_t used = 0;
        for (; in.size() - used >= vnet::kPacketSize; used += vnet::kPacketSize) {
            const BYTE* packet = in.data() + used;
            if (static_cast<LONG>(vnet::GetU32(packet + vnet::kOffType)) != vnet::msgBus) continue;
            Stamp stamp;
            std::memcpy(&stamp, packet + vnet::kOffChunk + vnet::kBusHeaderSize, sizeof stamp);
            const std::uint64_t now = NowNs();
            if (stamp.sender >= std::uint32_t(kClients) || int(stamp.sender) / kPerNet != i / kPerNet ||
                int(stamp.sender) == i) {
                m_failed = "misdelivered message";
                return;
            }
            if (stamp.sequence != m_next[size_t(i)][stamp.sender]++) {
                m_failed = "lost, duplicated or reordered message";
                return;
            }
            latencies.push_back(double(now - stamp.sentNs) / 1e6);
            ++delivered;
        }
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
    }

    std::vector<int> m_fds;
    std::vector<std::vector<BYTE>> m_records, m_in;
    std::vector<std::vector<std::uint32_t>> m_next;
    std::vector<std::uint32_t> m_sent;
    int m_epoll = -1;
    std::string m_failed;
};

struct Figures {
    double p50 = 0, p99 = 0, throughput = 0, flooded = 0;
};

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Honest messages between two members of one net while two clients flood nets of their own
// with bus messages as fast as they can, each flood read by a member of its net: the 90th
// percentile of the honest messages' latencies in ms, or -1 when one did not arrive.
double FloodedLatency(std::uint16_t port) {
    const int flooders[2] = {Join(port, L"flood1.f", true), Join(port, L"flood2.f", true)};
    const int drains[2] = {Join(port, L"flood1.r", false), Join(port, L"flood2.r", false)};
    const int a = Join(port, L"lab.a", true), b = Join(port, L"lab.b", false);
    std::vector<double> latencies;
    bool arrived = flooders[0] >= 0 && flooders[1] >= 0 && drains[0] >= 0 && drains[1] >= 0 && a >= 0 && b >= 0;
    std::atomic<bool> done{false};
    std::atomic<size_t> drained{0};
    std::vector<std::thread> threads;
    if (arrived) {
        threads.emplace_back([&] {
            BYTE buffer[65536];
            while (!done) {
                pollfd p[2] = {{drains[0], POLLIN, 0}, {drains[1], POLLIN, 0}};
                if (::poll(p, 2, 10) <= 0) continue;
                for (const pollfd& one : p) {
                    const ssize_t n = ::recv(one.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0) drained += size_t(n);
                }
            }
        });
        for (int f = 0; f < 2; ++f) {
            threads.emplace_back([&, f] {
                const std::string data(4000, 'f');
                std::vector<BYTE> record, burst;
                vnet::BuildBusRecord(1, f ? L"flood2.f.n" : L"flood1.f.n", 1,
                                     reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), record);
                for (int i = 0; i < 16; ++i)
                    vnet::AppendPackets(burst, vnet::msgBus, DWORD(record.size()), record.data());
                while (!done && SendAll(flooders[f], burst.data(), burst.size())) {
                }
            });
        }
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (drained < (4u << 20) && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        arrived = drained >= (4u << 20);
    }
    std::vector<BYTE> record;
    vnet::BuildBusRecord(1, L"lab.a.rs", 1, nullptr, sizeof(std::uint32_t), record);
    for (std::uint32_t k = 0; k < 100 && arrived; ++k) {
        std::memcpy(record.data() + vnet::kBusHeaderSize, &k, sizeof k);
        const auto sent = Clock::now();
        for (const auto& p : vnet::BuildPackets(vnet::msgBus, DWORD(record.size()), record.data()))
            SendAll(a, p.data(), p.size());
        // The next bus packet for b is this message.
        for (arrived = false; !arrived;) {
            pollfd p{b, POLLIN, 0};
            BYTE packet[vnet::kPacketSize];
            if (::poll(&p, 1, 10000) <= 0 || ::recv(b, packet, sizeof packet, MSG_WAITALL) != ssize_t(sizeof packet))
                break;
            std::uint32_t got = 0;
            std::memcpy(&got, packet + vnet::kOffChunk + vnet::kBusHeaderSize, sizeof got);
            arrived = static_cast<LONG>(vnet::GetU32(packet + vnet::kOffType)) == vnet::msgBus && got == k;
            if (arrived) latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    for (int fd : flooders)
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& t : threads) t.join();
    for (int fd : {flooders[0], flooders[1], drains[0], drains[1], a, b})
        if (fd >= 0) ::close(fd);
    return arrived ? Percentile(latencies, 0.9) : -1;
}

// `intact` tells whether the relay still serves every client after the runs.
bool Measure(std::uint16_t port, const char* what, Figures& f, const std::function<bool()>& intact) {
    Load load(port);
    double seconds = 0;
    if (load.Failed().empty()) {
        const std::vector<double> latencies = load.Run(2000, 500, 0, seconds);
        f.p50 = Percentile(latencies, 0.5);
        f.p99 = Percentile(latencies, 0.99);
    }
    if (load.Failed().empty()) {
        const int messages = 40000;
        load.Run(messages, 0, 200, seconds);
        f.throughput = messages / seconds;
    }
    if (load.Failed().empty() && !intact()) {
        std::fprintf(stderr, "bench_vnet: %s dropped clients\n", what);
        return false;
    }
    if (!load.Failed().empty()) {
        std::fprintf(stderr, "bench_vnet: %s: %s\n", what, load.Failed().c_str());
        return false;
    }
    f.flooded = FloodedLatency(port);
    if (f.flooded < 0) {
        std::fprintf(stderr, "bench_vnet: %s: an honest message did not arrive during a flood\n", what);
        return false;
    }
    std::printf(
        "%-10s p50 %7.3f ms  p99 %7.3f ms  throughput %8.0f messages/s (x%d deliveries)  p90 during a flood %7.3f "
        "ms\n",
        what, f.p50, f.p99, f.throughput, kPerNet - 1, f.flooded);
    return true;
}

}  // namespace

int main() {
    // Each round measures both relays, the first one in turn, and gives the server's
    // figures over the reference's: the medians of those ratios, so that a round in which
    // the machine was busier moves both sides of its ratio alike.
    constexpr int kRounds = 9, kMostRounds = 25, kSeconds = 240;
    std::vector<double> p99Ratios, throughputRatios, floodRatios;
    const auto reference = [](Figures& f) {
        MinimalRelay relay;
        std::atomic<bool> stop{false};
        if (!relay.Listen()) return false;
        std::thread t([&] { relay.Run(stop); });
        const bool ok = Measure(relay.Port(), "reference", f, [] { return true; });
        stop = true;
        t.join();
        return ok;
    };
    const auto server = [](Figures& f) {
        VNetServerOptions o;
        o.bindAddress = "127.0.0.1";
        o.port = 0;
        VNetServer relay(o);
        relay.SetLogSink([](const std::string&) {});
        std::atomic<bool> stop{false};
        if (!relay.Listen()) return false;
        std::thread t([&] { relay.Run(stop); });
        const bool ok =
            Measure(relay.Port(), "QVNetServer", f, [&] { return relay.ClientCount() == size_t(kClients); });
        stop = true;
        t.join();
        return ok;
    };
    // Past the least rounds, more while an interval still holds its goal's limit, within the
    // most rounds and the time allowed.
    const auto clear = [](const std::vector<double>& ratios, double limit) {
        const bench::RatioFigure f = bench::FigureOfRatios(ratios);
        return f.high < limit || f.low > limit;
    };
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kMostRounds; ++round) {
        if (round >= kRounds && ((clear(p99Ratios, 2) && clear(throughputRatios, 0.8) && clear(floodRatios, 2)) ||
                                 std::chrono::steady_clock::now() - start > std::chrono::seconds(kSeconds)))
            break;
        Figures mine, theirs;
        const bool ok = round % 2 == 0 ? reference(theirs) && server(mine) : server(mine) && reference(theirs);
        if (!ok) return 1;
        p99Ratios.push_back(mine.p99 / theirs.p99);
        throughputRatios.push_back(mine.throughput / theirs.throughput);
        floodRatios.push_back(mine.flooded / theirs.flooded);
    }
    const bench::RatioFigure p99 = bench::FigureOfRatios(p99Ratios),
                             throughput = bench::FigureOfRatios(throughputRatios),
                             flood = bench::FigureOfRatios(floodRatios);
    std::printf("p99 ratio %.2f (%s)\n", p99.median, bench::SpreadText(p99).c_str());
    std::printf("throughput ratio %.2f (%s)\n", throughput.median, bench::SpreadText(throughput).c_str());
    bench::RatioAtMost("bench_vnet: p99 latency, QVNetServer over the reference", p99, 2);
    bench::RatioAtLeast("bench_vnet: throughput, QVNetServer over the reference", throughput, 0.8);
    bench::RatioAtMost("bench_vnet: p90 latency of honest messages during a flood, QVNetServer over the reference",
                       flood, 2);
    return Goals().Status();
}

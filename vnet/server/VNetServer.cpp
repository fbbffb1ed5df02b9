#include "vnet/server/VNetServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/text/Text.h"
#include "vnet/model/VName.h"

using namespace vnet;

namespace {
bool ClientSends(LONG type) {
    switch (type) {
    case msgListNets: case msgCreate: case msgJoin: case msgLeave: case msgNodeList: case msgDiagramRequest:
    case msgDiagram: case msgBus: case msgRunRequest: case msgPause: case msgStop: case msgRunApproved:
        return true;
    default:
        return false;
    }
}
const std::wstring kRefused = L"refused";
}  // namespace

VNetServer::VNetServer(VNetServerOptions options) : m_options(std::move(options)) {}

VNetServer::~VNetServer() {
    for (auto& [id, c] : m_clients) ::close(c->fd);
    if (m_listen >= 0) ::close(m_listen);
    if (m_epoll >= 0) ::close(m_epoll);
}

void VNetServer::Log(const Client* c, const std::string& text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " ";
    if (c) line += "client " + std::to_string(c->id) + " " + c->peer + ": ";
    line += text;
    if (m_log) m_log(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

bool VNetServer::Listen() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return false;
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_options.port);
    if (inet_pton(AF_INET, m_options.bindAddress.c_str(), &a.sin_addr) != 1) return false;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 128) != 0) return false;
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    Log(nullptr, "listening on " + m_options.bindAddress + " port " + std::to_string(m_port));
    return true;
}

void VNetServer::Run(const std::atomic<bool>& stop) {
    while (!stop) Poll(100);
}

VNetServer::Client* VNetServer::Find(std::uint64_t id) {
    auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void VNetServer::Poll(int timeoutMs) {
    epoll_event events[64];
    const int n = ::epoll_wait(m_epoll, events, 64, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t id = events[i].data.u64;
        if (id == 0) {
            Accept();
            continue;
        }
        Client* c = Find(id);
        if (!c) continue;
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(*c);
        if ((c = Find(id)) && (events[i].events & EPOLLOUT)) WriteTo(*c);
    }
    CheckTimeouts();
    // Drops are done here, outside any handler that still holds a client.
    while (!m_drops.empty()) {
        auto drops = std::move(m_drops);
        m_drops.clear();
        for (auto& [id, reason] : drops) {
            Client* c = Find(id);
            if (!c) continue;
            Log(c, reason);
            Leave(*c, nullptr);
            ::close(c->fd);
            m_clients.erase(id);
        }
    }
}

void VNetServer::Accept() {
    for (;;) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        const std::string peer = std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
        if (m_clients.size() >= m_options.maxClients) {
            Log(nullptr, "refused " + peer + ": too many clients");
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Client>();
        c->fd = fd;
        c->id = m_nextId++;
        c->peer = peer;
        c->connected = c->lastWrite = Clock::now();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = c->id;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        Log(c.get(), "connected");
        m_clients.emplace(c->id, std::move(c));
    }
}

void VNetServer::Drop(std::uint64_t id, const std::string& reason) {
    m_drops.emplace_back(id, reason);
    ++m_dropCount;
}

void VNetServer::ReadFrom(Client& c) {
    BYTE buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n == 0) return Drop(c.id, "closed");
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return Drop(c.id, "dropped: read failed");
        }
        c.in.insert(c.in.end(), buffer, buffer + n);
        size_t used = 0;
        while (c.in.size() - used >= kPacketSize) {
            if (!HandlePacket(c, c.in.data() + used)) {
                c.in.clear();
                return;
            }
            used += kPacketSize;
        }
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(used));
    }
    const bool partial = !c.in.empty() || !c.msgId.empty();
    if (partial && !c.partial) c.partialSince = Clock::now();
    c.partial = partial;
}

bool VNetServer::HandlePacket(Client& c, const BYTE* packet) {
    const PacketFields f = ReadPacketFields(packet);
    const auto bad = [&](const char* why) {
        Drop(c.id, std::string("dropped: ") + why);
        return false;
    };
    if (!IsGuidText(packet, kIdLength)) return bad("bad message id");
    if (!ClientSends(f.type)) return bad("bad message type");
    if (f.length > m_options.maxMessageLength) return bad("message too long");
    if (f.count != PacketCount(f.length) || f.index < 1 || f.index > f.count) return bad("bad packet index or count");
    if (c.msgId.empty()) {
        if (f.index != 1) return bad("packet out of order");
        c.msgId = f.id;
        c.msgType = f.type;
        c.msgCount = f.count;
        c.msgLength = f.length;
        c.msgNext = 1;
        c.msgBody.clear();
    } else if (f.id != c.msgId || f.index != c.msgNext || f.count != c.msgCount || f.length != c.msgLength ||
               f.type != c.msgType) {
        return bad("packet out of order");
    }
    const size_t offset = static_cast<size_t>(f.index - 1) * kChunkSize;
    if (offset < f.length) {
        const size_t n = std::min<size_t>(kChunkSize, f.length - offset);
        c.msgBody.insert(c.msgBody.end(), packet + kOffChunk, packet + kOffChunk + n);
    }
    ++c.msgNext;
    if (f.index != f.count) return true;
    std::vector<BYTE> body = std::move(c.msgBody);
    c.msgId.clear();
    c.msgBody.clear();
    return HandleMessage(c, f.type, body);
}

bool VNetServer::Owns(const Client& c, const std::wstring& text) const {
    const VName name(text);
    return name.IsValid() && !name.HasNode() && !c.net.empty() && name.GetNet() == c.net &&
           name.GetInstance() == c.instance;
}

bool VNetServer::HandleMessage(Client& c, LONG type, const std::vector<BYTE>& body) {
    const std::wstring text = BodyText(body.data(), body.size());
    switch (type) {
    case msgListNets: {
        std::wstring list;
        for (const auto& [name, net] : m_nets) list += name + L",";
        SendText(c, msgNetList, list);
        return true;
    }
    case msgCreate:
    case msgJoin: {
        const bool create = type == msgCreate;
        const LONG reply = create ? msgCreateReply : msgJoinReply;
        VName name(text);
        const bool clean = name.IsValid() && !name.HasNode() && name.ToString() == text && text.size() <= 259;
        auto it = m_nets.find(name.GetNet());
        bool ok = clean && c.net.empty();
        if (ok && create) ok = it == m_nets.end();
        if (ok && !create) ok = it != m_nets.end() && !it->second.members.count(name.GetInstance());
        if (!ok) {
            Log(&c, std::string(create ? "create" : "join") + " refused");
            SendText(c, reply, kRefused);
            return true;
        }
        if (create) {
            it = m_nets.emplace(name.GetNet(), Net{}).first;
            it->second.owner = c.id;
        }
        it->second.members[name.GetInstance()] = c.id;
        c.net = name.GetNet();
        c.instance = name.GetInstance();
        Log(&c, std::string(create ? "created net " : "joined net ") + plat::ToUtf8(c.net) + " as " +
                    plat::ToUtf8(c.instance));
        SendText(c, reply, text);
        // The newcomer learns the members already there with their nodes; they learn of it.
        for (const auto& [instance, id] : it->second.members) {
            if (id == c.id) continue;
            SendText(c, msgInstanceJoined, VName(c.net, instance).ToString());
            auto nodes = it->second.nodeLists.find(instance);
            if (nodes != it->second.nodeLists.end()) SendText(c, msgNodeList, nodes->second);
        }
        SendToNet(c.net, c.id, msgInstanceJoined, TextBody(text));
        return true;
    }
    case msgLeave:
        if (Owns(c, text)) Leave(c, "left");
        return true;
    case msgNodeList: {
        const size_t comma = text.find(L',');
        if (comma == std::wstring::npos || !Owns(c, text.substr(0, comma))) return true;
        m_nets[c.net].nodeLists[c.instance] = text;
        SendToNet(c.net, c.id, msgNodeList, body);
        return true;
    }
    case msgDiagramRequest:
        if (Owns(c, text))
            if (Client* owner = Find(m_nets[c.net].owner); owner && owner != &c) Send(*owner, msgDiagramRequest, body);
        return true;
    case msgDiagram:
        if (!c.net.empty() && m_nets[c.net].owner == c.id) SendToNet(c.net, c.id, msgDiagram, body);
        return true;
    case msgBus: {
        BusRecord record;
        if (!ParseBusRecord(body.data(), body.size(), record)) {
            Drop(c.id, "dropped: bad bus message");
            return false;
        }
        const VName sender(record.sender);
        // Only the joined instance's own nodes may speak on its net.
        if (c.net.empty() || !sender.HasNode() || sender.GetNet() != c.net || sender.GetInstance() != c.instance)
            return true;
        SendToNet(c.net, c.id, msgBus, body);
        return true;
    }
    case msgRunRequest:
        if (Owns(c, text))
            if (Client* owner = Find(m_nets[c.net].owner)) Send(*owner, msgRunRequest, body);
        return true;
    case msgRunApproved:
        if (Owns(c, text) && m_nets[c.net].owner == c.id) {
            Log(&c, "run approved for net " + plat::ToUtf8(c.net));
            SendToNet(c.net, 0, msgRun, {});
        }
        return true;
    case msgPause:
    case msgStop:
        if (Owns(c, text)) SendToNet(c.net, c.id, type, body);
        return true;
    default:
        return true;
    }
}

void VNetServer::Leave(Client& c, const char* why) {
    if (c.net.empty()) return;
    auto it = m_nets.find(c.net);
    const std::wstring net = c.net, instance = c.instance;
    c.net.clear();
    c.instance.clear();
    if (it == m_nets.end()) return;
    it->second.members.erase(instance);
    it->second.nodeLists.erase(instance);
    if (why) Log(&c, std::string(why) + " net " + plat::ToUtf8(net));
    if (it->second.owner == c.id) {
        // The owner's net closes with it: every other member is told and leaves.
        SendToNet(net, c.id, msgNetClosed, TextBody(net));
        for (auto& [name, id] : it->second.members)
            if (Client* m = Find(id)) {
                m->net.clear();
                m->instance.clear();
            }
        m_nets.erase(it);
        Log(&c, "closed net " + plat::ToUtf8(net));
        return;
    }
    SendToNet(net, c.id, msgInstanceLeft, TextBody(VName(net, instance).ToString()));
}

void VNetServer::Send(Client& c, LONG type, const std::vector<BYTE>& body) {
    for (const Packet& p : BuildPackets(type, static_cast<DWORD>(body.size()), body.data()))
        c.out.insert(c.out.end(), p.begin(), p.end());
    const size_t queued = c.out.size() - c.outSent;
    if (queued > m_peakQueued.load()) m_peakQueued.store(queued);
    if (queued > m_options.maxQueuedBytes) return Drop(c.id, "dropped: too many bytes queued");
    WriteTo(c);
}

void VNetServer::SendText(Client& c, LONG type, const std::wstring& text) {
    Send(c, type, TextBody(text));
}

void VNetServer::SendToNet(const std::wstring& net, std::uint64_t except, LONG type, const std::vector<BYTE>& body) {
    auto it = m_nets.find(net);
    if (it == m_nets.end()) return;
    std::vector<std::uint64_t> ids;
    for (const auto& [name, id] : it->second.members)
        if (id != except) ids.push_back(id);
    for (std::uint64_t id : ids)
        if (Client* m = Find(id)) Send(*m, type, body);
}

void VNetServer::WriteTo(Client& c) {
    while (c.outSent < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return Drop(c.id, "dropped: write failed");
        }
        c.outSent += static_cast<size_t>(n);
        c.lastWrite = Clock::now();
    }
    if (c.outSent == c.out.size()) {
        c.out.clear();
        c.outSent = 0;
    } else if (c.outSent > (1u << 16)) {
        c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outSent));
        c.outSent = 0;
    }
    UpdateInterest(c);
}

void VNetServer::UpdateInterest(Client& c) {
    epoll_event ev{};
    ev.events = EPOLLIN | (c.out.empty() ? 0u : static_cast<unsigned>(EPOLLOUT));
    ev.data.u64 = c.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
}

void VNetServer::CheckTimeouts() {
    const auto now = Clock::now();
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
    };
    for (auto& [id, c] : m_clients) {
        if (c->partial && ms(c->partialSince) > m_options.partialTimeoutMs) Drop(id, "dropped: incomplete packet timed out");
        else if (c->net.empty() && ms(c->connected) > m_options.unjoinedTimeoutMs) Drop(id, "dropped: never joined a net");
        else if (!c->out.empty() && ms(c->lastWrite) > m_options.writeStallMs) Drop(id, "dropped: not reading");
    }
}

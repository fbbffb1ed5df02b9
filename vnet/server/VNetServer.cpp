/*
 * Relays messages between clients that are grouped into named nets, all from one epoll loop. Poll
 * accepts connections and reads bytes; whole packets are cut from them, checked and joined into
 * messages, and each message is answered or passed on to other members through per-client send
 * queues. Dropping a client only marks it dead and closes its socket; its entry stays in the
 * client map until Reap at the end of the pass, so references held by running handlers stay valid.
 * Any call that sends can therefore leave a client dead, which callers must check. Listen has to
 * succeed before Run or Poll.
 */
#include "vnet/server/VNetServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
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
// The message types accepted from a client. Types that only the server sends, such as msgRun or
// msgNetClosed, are missing on purpose: HandlePacket drops a client that sends one.
bool ClientSends(LONG type) {
    switch (type) {
        case msgListNets:
        case msgCreate:
        case msgJoin:
        case msgLeave:
        case msgNodeList:
        case msgDiagramRequest:
        case msgDiagram:
        case msgBus:
        case msgRunRequest:
        case msgPause:
        case msgStop:
        case msgRunApproved:
            return true;
        default:
            return false;
    }
}
// The body of a failed create or join reply; a successful one echoes the name that was asked for.
const std::wstring kRefused = L"refused";
// Descriptors kept for the listening socket, epoll, the spare, standard streams and logs.
constexpr size_t kReservedDescriptors = 16;
}  // namespace

VNetServer::VNetServer(VNetServerOptions options) : m_options(std::move(options)) {}

// Dropped clients already have fd -1, so no descriptor is closed twice.
VNetServer::~VNetServer() {
    for (auto& [id, c] : m_clients)
        if (c->fd >= 0) ::close(c->fd);
    if (m_listen >= 0) ::close(m_listen);
    if (m_epoll >= 0) ::close(m_epoll);
    if (m_spare >= 0) ::close(m_spare);
}

// Time-outs and the listening pause all read the time here, so a clock given in the options moves
// them together. Log stamps use the wall clock instead.
VNetServer::Clock::time_point VNetServer::Now() const {
    return m_options.clock ? m_options.clock() : Clock::now();
}

// Stamps are in UTC. A null c marks a line about the server itself rather than one client.
void VNetServer::Log(const Client* c, const std::string& text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " ";
    if (c) line += "client " + std::to_string(c->id) + " " + c->peer + ": ";
    line += text;
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// On failure the descriptors opened so far stay in their members, and the destructor closes them.
bool VNetServer::Listen() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return false;
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_options.port);
    // Takes a dotted IPv4 address only; a host name makes Listen fail.
    if (inet_pton(AF_INET, m_options.bindAddress.c_str(), &a.sin_addr) != 1) return false;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 128) != 0) return false;
    // With port 0 the system picks a free port, so the real one is read back from the socket.
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return false;
    m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Each client holds one descriptor; the limit leaves room for the server's own.
    rlimit limit{};
    // A descriptor limit of 1024 leaves 1024 - 16 = 1008 clients; a limit of 16 or less still
    // allows one.
    size_t fit = 1;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        fit = limit.rlim_cur > kReservedDescriptors ? static_cast<size_t>(limit.rlim_cur) - kReservedDescriptors : 1;
    else
        fit = static_cast<size_t>(-1);
    // The option can only lower the limit: 5000 asked with room for 1008 gives 1008, and 0 takes
    // all the room.
    m_maxClients = m_options.maxClients ? std::min(m_options.maxClients, fit) : fit;
    epoll_event ev{};
    ev.events = EPOLLIN;
    // Tag 0 stands for the listening socket in Poll; client ids start at 1, so the two cannot
    // clash.
    ev.data.u64 = 0;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    Log(nullptr, "listening on " + m_options.bindAddress + " port " + std::to_string(m_port) + " for " +
                     std::to_string(m_maxClients) + " clients");
    return true;
}

// The 100 ms wait bounds how long a quiet server takes to notice stop.
void VNetServer::Run(const std::atomic<bool>& stop) {
    while (!stop) Poll(100);
}

// Dead clients count as gone. Code that keeps a client across a send or an event keeps its id and
// asks here again.
VNetServer::Client* VNetServer::Find(std::uint64_t id) {
    auto it = m_clients.find(id);
    return it == m_clients.end() || it->second->dead ? nullptr : it->second.get();
}

// The order matters: events first, then clients whose queues drained, then time-outs, and Reap
// last, when no handler holds a Client reference any more.
void VNetServer::Poll(int timeoutMs) {
    // PauseListening set the watched events to none; this watches the listening socket again once
    // the rest is over.
    if (m_listenPaused && Now() >= m_listenPausedUntil) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = 0;
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listen, &ev);
        m_listenPaused = false;
    }
    epoll_event events[64];
    // An interrupted wait returns -1, which skips the loop; the resume list, time-outs and reaping
    // still run.
    const int n = ::epoll_wait(m_epoll, events, 64, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t id = events[i].data.u64;
        if (id == 0) {
            Accept();
            continue;
        }
        // An earlier event of the same batch may have dropped this client, so the id is looked up
        // instead of keeping a pointer in the event.
        Client* c = Find(id);
        if (!c) continue;
        if (events[i].events & (EPOLLHUP | EPOLLERR) && ReadingPaused(*c)) {
            // Reported whatever epoll watches: a paused reader would hear it forever.
            Drop(*c, "dropped: connection failed");
            continue;
        }
        // Hang-ups and errors go through reading too: recv hands over what is still buffered, then
        // reports the end or the error, and ReadFrom drops the client.
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(*c);
        // Reading may have dropped the client, hence the second lookup before writing.
        if ((c = Find(id)) && (events[i].events & EPOLLOUT)) WriteTo(*c);
    }
    // Clients whose queue went down far enough handle the packets they were kept waiting with.
    while (!m_resume.empty()) {
        // Handling packets sends replies, which can put more ids on m_resume. The list is taken
        // out first, and the outer loop repeats until no new ids appear.
        auto resume = std::move(m_resume);
        m_resume.clear();
        for (std::uint64_t id : resume)
            if (Client* c = Find(id); c && !ReadingPaused(*c)) {
                // These bytes have already left the socket, so epoll would not report them again;
                // without this call they would wait until the peer sent more.
                HandleInput(*c);
                if ((c = Find(id))) UpdateInterest(*c);
            }
    }
    // Runs before Reap so that clients timed out here leave their nets in the same pass.
    CheckTimeouts();
    Reap();
}

// Takes connections until accept4 reports that none are waiting, or until descriptors or memory
// run out.
void VNetServer::Accept() {
    for (;;) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Silent connections that never joined give way to the newcomer first.
                if ((errno == EMFILE || errno == ENFILE) && ReclaimIdle()) continue;
                PauseListening();
            }
            return;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        const std::string peer = std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
        const std::uint32_t address = a.sin_addr.s_addr;
        const char* refusal = nullptr;
        // Clients dropped in this pass are still in m_clients, each with one entry in m_drops, so
        // they are subtracted: 100 entries with 2 drops count as 98. ReclaimIdle is tried only
        // when the limit is reached.
        if (m_clients.size() - m_drops.size() >= m_maxClients && !ReclaimIdle())
            refusal = "too many clients";
        else if (m_perAddress[address] >= m_options.maxClientsPerAddress)
            refusal = "too many clients from its address";
        if (refusal) {
            // Looking up the address with [] creates a zero count; it is removed so that refused
            // addresses do not pile up in the map.
            if (!m_perAddress[address]) m_perAddress.erase(address);
            Log(nullptr, "refused " + peer + ": " + refusal);
            ::close(fd);
            continue;
        }
        // Sends small packets at once instead of letting the system hold them back to join them
        // with later ones.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Client>();
        c->fd = fd;
        // Ids are not reused, so an old id left in a list finds nothing rather than a newer
        // client.
        c->id = m_nextId++;
        c->address = address;
        c->peer = peer;
        // Sets the starting point for the unjoined, idle and write-stall times, so none of them is
        // measured from the clock's zero.
        c->unjoinedSince = c->lastWrite = c->lastReceived = Now();
        c->interest = EPOLLIN;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = c->id;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        Log(c.get(), "connected");
        ++m_perAddress[address];
        m_clients.emplace(c->id, std::move(c));
        m_clientCount = m_clients.size();
    }
}

void VNetServer::PauseListening() {
    // The waiting connection keeps the listening socket readable: give up the spare
    // descriptor to take it and close it, then rest, instead of waking for it at once.
    if (m_spare >= 0) {
        ::close(m_spare);
        // Closing the spare has freed one descriptor for this accept; the connection is then
        // closed and the spare opened again for the next time.
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    // Logged once per pause, although a further call moves the end of the pause.
    if (!m_listenPaused) Log(nullptr, "out of descriptors: not accepting for a while");
    epoll_event ev{};
    ev.events = 0;
    ev.data.u64 = 0;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listen, &ev);
    m_listenPaused = true;
    m_listenPausedUntil = Now() + std::chrono::milliseconds(m_options.acceptPauseMs);
}

bool VNetServer::ReclaimIdle() {
    const auto now = Now();
    Client* oldest = nullptr;
    for (auto& [id, c] : m_clients) {
        // A client in the middle of a packet or message is left alone here; the partial time-out
        // deals with it.
        if (c->dead || !c->net.empty() || c->partial) continue;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - c->lastReceived).count() <
            m_options.reclaimIdleMs)
            continue;
        if (!oldest || c->lastReceived < oldest->lastReceived) oldest = c.get();
    }
    if (!oldest) return false;
    // Drop closes the socket at once, so the caller can retry accept4 without waiting for Reap.
    Drop(*oldest, "dropped: idle and not on a net, for a newcomer");
    return true;
}

// Each drop gives back that client's bytes, so the loop moves towards its end. If c holds the
// oldest message, or nobody holds any bytes and n alone is over the limit, c itself goes.
bool VNetServer::MakePartialRoom(Client& c, size_t n) {
    while (m_partialBytes + n > m_options.maxPartialBytes) {
        Client* oldest = nullptr;
        for (auto& [id, other] : m_clients)
            if (!other->dead && !other->msgBody.empty() && (!oldest || other->msgSince < oldest->msgSince))
                oldest = other.get();
        if (!oldest || oldest == &c) {
            Drop(c, "dropped: the server's room for incomplete messages is full");
            return false;
        }
        Drop(*oldest, "dropped: incomplete message given way to newer ones");
    }
    return true;
}

// Swapping with an empty vector releases the memory, which clear would keep. m_partialBytesNow is
// the atomic copy that other threads may read.
void VNetServer::ForgetPartial(Client& c) {
    m_partialBytes -= std::min(m_partialBytes, c.msgBody.size());
    m_partialBytesNow = m_partialBytes;
    std::vector<BYTE>().swap(c.msgBody);
}

// Only the first call for a client counts, which keeps one m_drops entry per dead client; Accept's
// count relies on that. It also frees c.in, so pointers into that buffer end here.
void VNetServer::Drop(Client& c, const std::string& reason) {
    if (c.dead) return;
    // The connection and its buffers go at once; leaving the net waits for the end of the
    // pass, outside any handler that still walks the net's members.
    c.dead = true;
    ::close(c.fd);
    c.fd = -1;
    std::vector<BYTE>().swap(c.in);
    std::vector<BYTE>().swap(c.out);
    ForgetPartial(c);
    c.outSent = 0;
    m_drops.emplace_back(c.id, reason);
    ++m_dropCount;
}

void VNetServer::Reap() {
    const bool any = !m_drops.empty();
    while (!m_drops.empty()) {
        // Leave sends to other members, which can drop some of them and add to m_drops; the outer
        // loop goes on until no drops are left.
        auto drops = std::move(m_drops);
        m_drops.clear();
        for (auto& [id, reason] : drops) {
            auto it = m_clients.find(id);
            if (it == m_clients.end()) continue;
            Client& c = *it->second;
            Log(&c, reason);
            // No reason is passed because the drop has just been logged; the members are still
            // told.
            Leave(c, nullptr);
            if (auto a = m_perAddress.find(c.address); a != m_perAddress.end() && --a->second == 0)
                m_perAddress.erase(a);
            m_clients.erase(it);
        }
    }
    m_clientCount = m_clients.size();
    m_netCount = m_nets.size();
    // A descriptor set free may be what accepting waits for.
    if (any && m_listenPaused) m_listenPausedUntil = Now();
}

// Reads at most readBytesPerPass: the default 32 KiB is two reads of 16384 bytes. What remains
// stays in the socket, and epoll reports it again in the next pass.
void VNetServer::ReadFrom(Client& c) {
    size_t budget = m_options.readBytesPerPass;
    while (budget > 0 && !c.dead && !ReadingPaused(c)) {
        const size_t kept = c.in.size();
        const size_t want = std::min<size_t>(budget, 16384);
        c.in.resize(kept + want);
        const ssize_t n = ::recv(c.fd, c.in.data() + kept, want, 0);
        // Cuts the buffer back to what arrived; an error counts as 0 bytes, so the earlier content
        // stays as it was.
        c.in.resize(kept + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0) return Drop(c, "closed");
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return Drop(c, "dropped: read failed");
        }
        budget -= static_cast<size_t>(n);
        // Any received byte restarts the partial time, so a long message may take longer than the
        // time-out as long as it keeps moving.
        c.lastReceived = c.partialSince = Now();
        HandleInput(c);
    }
    // The replies may have filled the queue past the pause limit, in which case epoll must stop
    // watching for input.
    if (!c.dead) UpdateInterest(c);
}

void VNetServer::HandleInput(Client& c) {
    size_t used = 0;
    while (!c.dead && c.in.size() - used >= kPacketSize && !ReadingPaused(c)) {
        // False means c was dropped and its input buffer released, so neither the buffer nor used
        // may be touched afterwards.
        if (!HandlePacket(c, c.in.data() + used)) return;
        used += kPacketSize;
    }
    if (c.dead) return;
    // Used bytes are removed once after the loop, not per packet; the start of an unfinished
    // packet moves to the front.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(used));
    // A message still waiting for packets counts as partial even when no bytes are left over.
    c.partial = !c.in.empty() || !c.msgId.empty();
}

// Checks one packet and adds its chunk to the client's current message; the last packet hands the
// whole message on. Returns false just when c has been dropped.
bool VNetServer::HandlePacket(Client& c, const BYTE* packet) {
    const PacketFields f = ReadPacketFields(packet);
    const auto bad = [&](const char* why) {
        Drop(c, std::string("dropped: ") + why);
        return false;
    };
    if (!IsGuidText(packet, kIdLength)) return bad("bad message id");
    if (!ClientSends(f.type)) return bad("bad message type");
    if (f.length > m_options.maxMessageLength) return bad("message too long");
    // The count must follow from the length, so a peer cannot claim more or fewer packets than its
    // message needs. Indexes start at 1.
    if (f.count != PacketCount(f.length) || f.index < 1 || f.index > f.count) return bad("bad packet index or count");
    // An empty msgId means no message is under way, so this packet must be the first. Messages of
    // one client cannot interleave: later packets must repeat the id, type, count and length and
    // come in order.
    if (c.msgId.empty()) {
        if (f.index != 1) return bad("packet out of order");
        c.msgId = f.id;
        c.msgType = f.type;
        c.msgCount = f.count;
        c.msgLength = f.length;
        c.msgNext = 1;
        c.msgSince = Now();
        ForgetPartial(c);
    } else if (f.id != c.msgId || f.index != c.msgNext || f.count != c.msgCount || f.length != c.msgLength ||
               f.type != c.msgType) {
        return bad("packet out of order");
    }
    // Packet 3 starts at 2 * kChunkSize. Only the part within the length is copied, so padding in
    // the last packet is left out and an empty message copies nothing.
    const size_t offset = static_cast<size_t>(f.index - 1) * kChunkSize;
    if (offset < f.length) {
        const size_t n = std::min<size_t>(kChunkSize, f.length - offset);
        // Comes before the copy: it may drop c, which frees the buffer that packet points into.
        if (!MakePartialRoom(c, n)) return false;
        c.msgBody.insert(c.msgBody.end(), packet + kOffChunk, packet + kOffChunk + n);
        m_partialBytes += n;
        m_partialBytesNow = m_partialBytes;
        if (m_partialBytes > m_peakPartial.load()) m_peakPartial = m_partialBytes;
    }
    ++c.msgNext;
    if (f.index != f.count) return true;
    // The body moves into a local, so a drop of c during handling cannot free the bytes being
    // read.
    std::vector<BYTE> body = std::move(c.msgBody);
    m_partialBytes -= std::min(m_partialBytes, body.size());
    m_partialBytesNow = m_partialBytes;
    // Cleared before the message is handled, so the client's next packet starts a new message.
    c.msgId.clear();
    c.msgBody.clear();
    return HandleMessage(c, f.type, body) && !c.dead;
}

// True only for the client's own net and instance with no node part; a client that is not on a net
// owns nothing.
bool VNetServer::Owns(const Client& c, const std::wstring& text) const {
    const VName name(text);
    return name.IsValid() && !name.HasNode() && !c.net.empty() && name.GetNet() == c.net &&
           name.GetInstance() == c.instance;
}

bool VNetServer::SenderIsOwnNode(const Client& c, const std::vector<BYTE>& body) const {
    // The sender's tokens between runs of dots, read as the client's own VName would read
    // them: the first two must be the client's net and instance, and a node must follow.
    std::u16string tokens[3];
    size_t count = 0;
    bool inToken = false;
    // HandleMessage has checked that the header is whole before this reads it. The last unit of
    // the field is left out, and a zero unit ends the text earlier.
    for (size_t i = 0; i + 1 < kBusSenderUnits; ++i) {
        // Units are UTF-16 with the low byte first, starting at byte 4: the first unit is made of
        // bytes 4 and 5.
        const char16_t u = static_cast<char16_t>(body[4 + 2 * i] | (body[5 + 2 * i] << 8));
        if (u == 0) break;
        if (u == u'.') {
            inToken = false;
            continue;
        }
        if (!inToken) {
            // A fourth token ends the scan and does not refuse the sender. For net N and instance
            // A, "N.A.5" and "N..A.5" pass, while "N.A" has two tokens and fails.
            if (count == 3) break;
            inToken = true;
            ++count;
        }
        tokens[count - 1].push_back(u);
    }
    return count == 3 && tokens[0] == c.net16 && tokens[1] == c.instance16;
}

// Returns false only for a malformed bus message, which drops the client. Requests made without
// the right to them are refused by a reply or ignored, and the connection stays.
bool VNetServer::HandleMessage(Client& c, LONG type, const std::vector<BYTE>& body) {
    // Bus messages and diagrams are relayed as they are; only the rest is read as text.
    const auto text = [&] { return BodyText(body.data(), body.size()); };
    switch (type) {
        case msgListNets: {
            std::wstring list;
            // Each name is followed by a comma, so nets a and b give "a,b," and no nets give an
            // empty text.
            for (const auto& [name, net] : m_nets) list += name + L",";
            SendText(c, msgNetList, list);
            return true;
        }
        case msgCreate:
        case msgJoin: {
            const bool create = type == msgCreate;
            const LONG reply = create ? msgCreateReply : msgJoinReply;
            const std::wstring asked = text();
            // The name must come back from VName exactly as it was sent, so one instance cannot be
            // asked for under several spellings.
            VName name(asked);
            // The net list separates names with commas, so a name must not hold one.
            const bool clean = name.IsValid() && !name.HasNode() && name.ToString() == asked && asked.size() <= 259 &&
                               name.GetNet().find(L',') == std::wstring::npos;
            auto it = m_nets.find(name.GetNet());
            // A client can be on one net at a time and must leave before it creates or joins
            // another.
            bool ok = clean && c.net.empty();
            if (ok && create) ok = it == m_nets.end();
            // Joining needs an existing net and an instance name nobody on it uses.
            if (ok && !create) ok = it != m_nets.end() && !it->second.members.count(name.GetInstance());
            if (!ok) {
                Log(&c, std::string(create ? "create" : "join") + " refused");
                SendText(c, reply, kRefused);
                return true;
            }
            if (create) {
                it = m_nets.emplace(name.GetNet(), Net{}).first;
                // The creator owns the net: it receives diagram and run requests, and the net
                // closes when it leaves.
                it->second.owner = c.id;
                m_netCount = m_nets.size();
            }
            it->second.members[name.GetInstance()] = c.id;
            c.net = name.GetNet();
            c.instance = name.GetInstance();
            c.net16 = plat::ToUtf16(c.net);
            c.instance16 = plat::ToUtf16(c.instance);
            Log(&c, std::string(create ? "created net " : "joined net ") + plat::ToUtf8(c.net) + " as " +
                        plat::ToUtf8(c.instance));
            // The reply goes out before the member notices, so the client knows it is on the net
            // when they arrive.
            SendText(c, reply, asked);
            // The newcomer learns the members already there with their nodes; they learn of it.
            std::vector<std::pair<std::wstring, std::wstring>> known;
            for (const auto& [instance, id] : it->second.members) {
                if (id == c.id) continue;
                // An instance that has not sent its node list yet gives an empty text, and the
                // newcomer gets only the join notice for it.
                auto nodes = it->second.nodeLists.find(instance);
                known.emplace_back(instance, nodes == it->second.nodeLists.end() ? std::wstring() : nodes->second);
            }
            const std::wstring net = c.net;
            for (const auto& [instance, nodes] : known) {
                SendText(c, msgInstanceJoined, VName(net, instance).ToString());
                if (!nodes.empty()) SendText(c, msgNodeList, nodes);
            }
            SendToNet(net, c.id, msgInstanceJoined, TextBody(asked));
            return true;
        }
        case msgLeave:
            if (Owns(c, text())) Leave(c, "left");
            return true;
        case msgNodeList: {
            const std::wstring list = text();
            const size_t comma = list.find(L',');
            // The text before the first comma must name the sender; the rest is passed on as
            // received.
            if (comma == std::wstring::npos || !Owns(c, list.substr(0, comma))) return true;
            // Replaces the previous list; newcomers are sent this copy when they join.
            m_nets[c.net].nodeLists[c.instance] = list;
            SendToNet(c.net, c.id, msgNodeList, body);
            return true;
        }
        case msgDiagramRequest:
            if (Owns(c, text()))
                if (Client* owner = Find(m_nets[c.net].owner); owner && owner != &c)
                    Send(*owner, msgDiagramRequest, body);
            return true;
        case msgDiagram:
            // Only the owner's diagram is passed on, and it goes to every other member, not just
            // to the one that asked.
            if (!c.net.empty() && m_nets[c.net].owner == c.id) SendToNet(c.net, c.id, msgDiagram, body);
            return true;
        case msgBus: {
            if (body.size() < kBusHeaderSize) {
                Drop(c, "dropped: bad bus message");
                return false;
            }
            // Read as signed: FFFFFFFF becomes -1 and is refused before the cast to size_t could
            // make it a huge length.
            const LONG dataLength = static_cast<LONG>(GetU32(body.data() + 528));
            // The subtraction cannot wrap, because the body was found to be at least a header
            // long.
            if (dataLength < 0 || static_cast<size_t>(dataLength) > body.size() - kBusHeaderSize) {
                Drop(c, "dropped: bad bus message");
                return false;
            }
            // Only the joined instance's own nodes may speak on its net.
            if (c.net.empty() || !SenderIsOwnNode(c, body)) return true;
            SendToNet(c.net, c.id, msgBus, body);
            return true;
        }
        // Goes to the owner even when the owner is the one asking, unlike a diagram request.
        case msgRunRequest:
            if (Owns(c, text()))
                if (Client* owner = Find(m_nets[c.net].owner)) Send(*owner, msgRunRequest, body);
            return true;
        case msgRunApproved:
            if (Owns(c, text()) && m_nets[c.net].owner == c.id) {
                Log(&c, "run approved for net " + plat::ToUtf8(c.net));
                // No client has id 0, so nobody is left out and the owner gets the run message
                // too.
                SendToNet(c.net, 0, msgRun, {});
            }
            return true;
        case msgPause:
        case msgStop:
            // Any member may pause or stop; the message goes to the others but not back to the
            // sender.
            if (Owns(c, text())) SendToNet(c.net, c.id, type, body);
            return true;
        default:
            return true;
    }
}

// Does nothing for a client that is not on a net, so a member already removed by a closing net can
// still be reaped. A null why leaves out the log line.
void VNetServer::Leave(Client& c, const char* why) {
    if (c.net.empty()) return;
    auto it = m_nets.find(c.net);
    // Copies, because the client's own fields are cleared next while the names are still needed
    // for the notices.
    const std::wstring net = c.net, instance = c.instance;
    c.net.clear();
    c.instance.clear();
    c.unjoinedSince = Now();
    if (it == m_nets.end()) return;
    it->second.members.erase(instance);
    it->second.nodeLists.erase(instance);
    if (why) Log(&c, std::string(why) + " net " + plat::ToUtf8(net));
    if (it->second.owner == c.id) {
        // The owner's net closes with it: every other member is told and leaves. Their
        // wait for a new net starts now, not when they connected.
        SendToNet(net, c.id, msgNetClosed, TextBody(net));
        const auto now = Now();
        // Looks in m_clients directly, not through Find, so that dead members waiting for Reap
        // lose the net name as well.
        for (auto& [name, id] : it->second.members)
            if (auto m = m_clients.find(id); m != m_clients.end()) {
                m->second->net.clear();
                m->second->instance.clear();
                m->second->unjoinedSince = now;
            }
        m_nets.erase(it);
        m_netCount = m_nets.size();
        Log(&c, "closed net " + plat::ToUtf8(net));
        return;
    }
    SendToNet(net, c.id, msgInstanceLeft, TextBody(VName(net, instance).ToString()));
}

void VNetServer::Send(Client& c, LONG type, const std::vector<BYTE>& body) {
    if (c.dead) return;
    std::vector<BYTE> packets;
    AppendPackets(packets, type, static_cast<DWORD>(body.size()), body.data());
    Queue(c, packets);
}

// The limit is checked after the bytes are added and before any are written: with the default 4
// MiB, 3 waiting and 2 new drop the client. c may be dead on return.
void VNetServer::Queue(Client& c, const std::vector<BYTE>& packets) {
    if (c.dead) return;
    c.out.insert(c.out.end(), packets.begin(), packets.end());
    const size_t queued = c.Queued();
    if (queued > m_peakQueued.load()) m_peakQueued.store(queued);
    if (queued > m_options.maxQueuedBytes) return Drop(c, "dropped: too many bytes queued");
    WriteTo(c);
}

void VNetServer::SendText(Client& c, LONG type, const std::wstring& text) {
    Send(c, type, TextBody(text));
}

void VNetServer::SendToNet(const std::wstring& net, std::uint64_t except, LONG type, const std::vector<BYTE>& body) {
    auto it = m_nets.find(net);
    if (it == m_nets.end()) return;
    // Ids instead of pointers, since queueing can drop a member; Find then skips the dead ones.
    std::vector<std::uint64_t> ids;
    ids.reserve(it->second.members.size());
    for (const auto& [name, id] : it->second.members)
        if (id != except) ids.push_back(id);
    if (ids.empty()) return;
    // One message, so one id and one set of packets for every member.
    std::vector<BYTE> packets;
    AppendPackets(packets, type, static_cast<DWORD>(body.size()), body.data());
    for (std::uint64_t id : ids)
        if (Client* m = Find(id)) Queue(*m, packets);
}

void VNetServer::WriteTo(Client& c) {
    // Remembered so that the end of this call can tell whether the queue has just fallen below the
    // pause limit.
    const bool wasPaused = ReadingPaused(c);
    while (c.outSent < c.out.size()) {
        // MSG_NOSIGNAL turns a broken connection into an error return; otherwise the signal could
        // end the whole server.
        const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The socket takes no more for now. The rest stays queued, and UpdateInterest has
            // epoll report when writing can go on.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return Drop(c, "dropped: write failed");
        }
        c.outSent += static_cast<size_t>(n);
        c.lastWrite = Now();
    }
    if (c.outSent == c.out.size()) {
        c.out.clear();
        c.outSent = 0;
    } else if (c.outSent > (1u << 16)) {
        // Sent bytes are cut off only after more than 65536 have built up, so small partial sends
        // do not shift the whole queue each time.
        c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outSent));
        c.outSent = 0;
    }
    // The packets are not handled here because WriteTo can itself run inside HandleInput for the
    // same client; Poll takes the id up later. With less than one packet buffered, new input from
    // epoll is enough.
    if (wasPaused && !ReadingPaused(c) && c.in.size() >= kPacketSize) m_resume.push_back(c.id);
    UpdateInterest(c);
}

// Must follow any change to the queue or the pause state. Writing is watched only while bytes
// wait, since an idle socket is nearly always writable and would wake every pass.
void VNetServer::UpdateInterest(Client& c) {
    const std::uint32_t want = (ReadingPaused(c) ? 0u : static_cast<std::uint32_t>(EPOLLIN)) |
                               (c.out.empty() ? 0u : static_cast<std::uint32_t>(EPOLLOUT));
    if (want == c.interest) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.u64 = c.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    c.interest = want;
}

void VNetServer::CheckTimeouts() {
    const auto now = Now();
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
    };
    // Drop leaves the map unchanged, so dropping inside the loop is allowed. The first rule that
    // fits gives the logged reason. Being idle depends on what the client sends; receiving does
    // not count.
    for (auto& [id, c] : m_clients) {
        if (c->dead) continue;
        if (c->partial && ms(c->partialSince) > m_options.partialTimeoutMs)
            Drop(*c, "dropped: incomplete packet timed out");
        else if (c->net.empty() && ms(c->unjoinedSince) > m_options.unjoinedTimeoutMs)
            Drop(*c, "dropped: never joined a net");
        else if (!c->net.empty() && ms(c->lastReceived) > m_options.idleTimeoutMs)
            Drop(*c, "dropped: idle");
        else if (!c->out.empty() && ms(c->lastWrite) > m_options.writeStallMs)
            Drop(*c, "dropped: not reading");
    }
}

/*
 * Runs one program instance's side of a virtual net: it connects to the server, creates or joins a
 * net, and exchanges membership, diagrams, run control and bus messages. Packets from the
 * connection come in through OnSocketData, are joined into whole messages and go by type to one
 * handler, which updates the diagram pane, the document, the log or the queue. The net and
 * instance names are set only when the server's reply arrives, and a non-empty net name is what
 * counts as joined. Bus messages wait in a bounded queue until DeliverQueuedMessages hands them to
 * the document.
 */
#include "vnet/client/CQuorClientManager.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/model/VNet.h"

namespace {

// Owned here: made by CreateInstance, freed by DestroyInstance, null before and after.
CQuorClientManager* g_client = nullptr;
// The same path is read under both the user's and the machine's root, but written only under the
// user's.
constexpr wchar_t kSettingsKey[] = L"Software\\Vantrelco\\QuorVaneV4\\VNet";

// A numbered text with %1 and %2 filled in.
std::wstring Text(std::uint32_t number, const std::wstring& a1 = {}, const std::wstring& a2 = {}) {
    // Only the first occurrence of each mark is replaced, and a text without the mark stays as it
    // is. An argument left out is empty, so its mark simply disappears.
    std::wstring text = LoadNumberedText(number);
    for (const auto& [mark, value] : {std::pair{L"%1", a1}, std::pair{L"%2", a2}}) {
        const size_t at = text.find(mark);
        if (at != std::wstring::npos) text.replace(at, 2, value);
    }
    return text;
}

}  // namespace

// A second call returns the existing client and ignores its arguments; a different queue or host
// needs DestroyInstance first.
CQuorClientManager* CQuorClientManager::CreateInstance(VNetUiQueue& queue, IVNetClientHost* host) {
    if (!g_client) g_client = new CQuorClientManager(queue, host);
    return g_client;
}

CQuorClientManager* CQuorClientManager::GetInstance() {
    return g_client;
}

void CQuorClientManager::DestroyInstance() {
    delete g_client;
    g_client = nullptr;
}

// The queue is kept by reference and the host as a plain pointer, so both must outlive the client.
// The host may be null, which is why each use of it is guarded.
CQuorClientManager::CQuorClientManager(VNetUiQueue& queue, IVNetClientHost* host)
    : m_queue(queue), m_host(host), m_connection(queue), m_joiner(64, kMessageLimit) {
    m_connection.SetTargetWindow(this);
}

// The target is cleared before the connection stops, so that stopping it does not call back into
// an object being destroyed.
CQuorClientManager::~CQuorClientManager() {
    m_connection.SetTargetWindow(nullptr);
    m_connection.StopConnection();
}

// Closes the socket without sending a leave message, then stores the server settings for the next
// session.
bool CQuorClientManager::Shutdown() {
    if (m_connection.IsSocketOpen()) m_connection.CloseSocket();
    SaveServerSettings();
    return true;
}

// Port and address are looked up separately, the user's root first, and the first root that has a
// value wins. With a port under the user's root and both values under the machine's, the port is
// the user's and the address the machine's.
void CQuorClientManager::LoadServerSettings() {
    m_serverPort = L"4360";
    m_serverAddress.clear();
    bool havePort = false, haveAddress = false;
    for (plat::RegRoot root : {plat::HKEY_CURRENT_USER, plat::HKEY_LOCAL_MACHINE}) {
        plat::RegKey key;
        if (key.Open(root, kSettingsKey, plat::KEY_READ) != ERROR_SUCCESS) continue;
        std::wstring value;
        if (!havePort && key.QueryStringValue(L"ServerPort", value) == ERROR_SUCCESS) {
            m_serverPort = value;
            havePort = true;
        }
        if (!haveAddress && key.QueryStringValue(L"ServerAddress", value) == ERROR_SUCCESS) {
            m_serverAddress = value;
            haveAddress = true;
        }
    }
    // With no stored address the client assumes a server on this computer; if even that address
    // can't be found, the text stays empty and Connect asks for settings instead of trying.
    if (!haveAddress && !CSocketComm::GetLocalAddressText(m_serverAddress)) m_serverAddress.clear();
}

// Writes the values in use whatever their source, so a machine-wide value or the local address
// found by LoadServerSettings becomes the user's own and wins at the next load.
void CQuorClientManager::SaveServerSettings() const {
    plat::RegKey key;
    if (key.Create(plat::HKEY_CURRENT_USER, kSettingsKey) != ERROR_SUCCESS) return;
    key.SetStringValue(L"ServerPort", m_serverPort);
    key.SetStringValue(L"ServerAddress", m_serverAddress);
}

// Changes only the fields: an open connection stays with its server, and nothing is stored until
// SaveServerSettings.
void CQuorClientManager::SetServer(const std::wstring& address, const std::wstring& port) {
    m_serverAddress = address;
    m_serverPort = port;
}

// An open socket counts as success at once, so callers can use this as a precondition without
// checking first.
bool CQuorClientManager::Connect() {
    if (m_connection.IsSocketOpen()) return true;
    if (m_serverAddress.empty() || m_serverPort.empty()) {
        if (m_host) m_host->ShowMessageBox(Text(457), false, IVNetClientHost::iconWarning);
        return false;
    }
    // Both steps must succeed: a socket without its reader would never deliver a reply. If either
    // fails, StopConnection below undoes what was opened.
    if (m_connection.OpenClient(m_serverAddress, m_serverPort) && m_connection.StartReader()) {
        LogMessage(Text(580, m_serverAddress, m_serverPort), false, IVNetClientHost::iconNone);
        m_connection.GetPeerAddress(m_serverPeer);
        return true;
    }
    m_connection.StopConnection();
    if (m_host) m_host->ShowMessageBox(Text(456), false, IVNetClientHost::iconWarning);
    return false;
}

// Ends the connection only; the net and instance names stay, so callers leaving a net go through
// ForgetNet as well.
bool CQuorClientManager::Disconnect() {
    m_connection.StopConnection();
    return !m_connection.IsSocketOpen();
}

bool CQuorClientManager::SendText(LONG type, const std::wstring& text) {
    const std::vector<BYTE> body = vnet::TextBody(text);
    return SendPacket(type, static_cast<DWORD>(body.size()), body.data()) != 0;
}

// The time of the last sending moves only on success, so after a failure the keep-alive stays due.
// Bus messages go out by SendBusMessage, which doesn't pass through here.
int CQuorClientManager::SendPacket(LONG type, DWORD length, const BYTE* body) {
    const int sent = VNetSendPacket(&m_connection, type, length, body);
    if (sent > 0) m_lastSent = Now();
    return sent;
}

// Due once 300000 ms have passed since the last successful SendPacket: at 299 s nothing happens,
// at 300 s the request goes out and SendPacket restarts the count. A failed attempt is repeated at
// the next call.
bool CQuorClientManager::KeepAlive() {
    if (!IsJoined() || !IsConnected()) return false;
    const Clock::time_point now = Now();
    if (now - m_lastSent < std::chrono::milliseconds(kKeepAliveMs)) return false;
    // The list of nets: the server answers it, and nobody else hears of it.
    return SendPacket(vnet::msgListNets, 0, nullptr) > 0;
}

// Sends only the wish to create; the names and the ownership are set in OnReply once the server
// agrees. Cancelling the dialog closes the connection, while an invalid name sends nothing and
// leaves it open.
void CQuorClientManager::CreateNet() {
    if (!Connect()) return;
    VName chosen;
    if (!m_host || !m_host->ShowCreateJoinDialog(true, VName(m_netName, m_instanceName), chosen)) {
        Disconnect();
        return;
    }
    if (chosen.IsValid()) SendText(vnet::msgCreate, chosen.ToString());
}

void CQuorClientManager::JoinNet() {
    if (!Connect()) return;
    // Asked for before the dialog opens, so that the answer can reach the open dialog through the
    // net names listener.
    SendPacket(vnet::msgListNets, 0, nullptr);
    VName chosen;
    if (!m_host || !m_host->ShowCreateJoinDialog(false, VName(m_netName, m_instanceName), chosen)) {
        Disconnect();
        return;
    }
    if (chosen.IsValid()) SendText(vnet::msgJoin, chosen.ToString());
}

bool CQuorClientManager::LeaveNet() {
    // Copied first because ForgetNet clears both names, and the leave message still needs them.
    // The message must in turn go out before Disconnect closes the socket.
    const VName name(m_netName, m_instanceName);
    ForgetNet(Text(674, m_netName));
    SendText(vnet::msgLeave, name.ToString());
    return Disconnect();
}

// The node map is left alone: the nodes belong to this instance, not to the net, and OnReply
// announces them again on the next net. Queued bus messages go, since they came from the net being
// left.
void CQuorClientManager::ForgetNet(const std::wstring& why) {
    if (m_host) m_host->ShowNetDiagramPane(false);
    LogMessage(why, true, IVNetClientHost::iconWarning);
    m_instanceName.clear();
    m_netName.clear();
    m_owner = false;
    ClearMessageQueue();
}

bool CQuorClientManager::OnConnectionLost() {
    // Nothing is sent on a connection that is gone: the membership ends here, and the user
    // learns that the server went, not that the net was closed.
    if (IsJoined())
        ForgetNet(Text(678));
    else
        LogMessage(Text(678), true, IVNetClientHost::iconWarning);
    return Disconnect();
}

bool CQuorClientManager::SendNetRequest() {
    if (IsConnected() && IsJoined()) {
        SendText(vnet::msgDiagramRequest, VName(GetNetName(), GetInstanceName()).ToString());
        return true;
    }
    if (m_host) m_host->ShowMessageBox(Text(581), false, IVNetClientHost::iconNone);
    return false;
}

// The alert is optional, the log line is not: without a host the text still reaches the log.
bool CQuorClientManager::LogMessage(const std::wstring& text, bool showAlert, IVNetClientHost::Icon icon) {
    if (showAlert && m_host) m_host->ShowAlert(text, icon);
    return AppendLogText(text + L"\r\n");
}

bool CQuorClientManager::AppendLogText(const std::wstring& text) {
    // The log keeps its most recent characters, so that a long session cannot exhaust memory.
    m_log += text;
    // Cuts down to half the limit rather than just below it, so that the costly erase at the front
    // is rare. At 1048600 characters the first 524312 go and 524288 remain.
    if (m_log.size() > kLogLimit) m_log.erase(0, m_log.size() - kLogLimit / 2);
    // The listener gets just the added text and isn't told when older text is cut from the log.
    if (m_logListener) m_logListener(text);
    return true;
}

// --- incoming messages --------------------------------------------------------------------

void CQuorClientManager::OnSocketEvent(int code, CSocketManager* source) {
    // The socket must still be open for the event to count. Once Disconnect has closed it, a late
    // or second event can't end the membership again.
    if (source == &m_connection && (code == 1 || code == 2) && m_connection.IsSocketOpen()) OnConnectionLost();
}

// Takes one packet per call. A message split over several packets gives no body until its last
// part has come, so the handlers see only whole messages.
void CQuorClientManager::OnSocketData(const BYTE* bytes, size_t count, CSocketManager* source) {
    if (!bytes || count < vnet::kPacketSize) return;
    LogMessage(FormatPacketLogLine(bytes, source), false, IVNetClientHost::iconNone);
    LONG type = 0;
    DWORD length = 0;
    // Receive returns no body both for an unfinished message and for a dropped one; comparing the
    // count before and after tells them apart, so only a drop is logged.
    const size_t droppedBefore = m_joiner.DroppedCount();
    std::optional<std::vector<BYTE>> body = m_joiner.Receive(bytes, type, length);
    if (m_joiner.DroppedCount() != droppedBefore) LogMessage(Text(679, L"too long"), false, IVNetClientHost::iconNone);
    if (!body) return;
    const BYTE* b = body->data();
    // The handlers' results are not used here, and a type not listed is ignored.
    switch (type) {
        case vnet::msgNetList:
            OnNetList(length, b);
            break;
        case vnet::msgCreateReply:
            OnCreateReply(length, b);
            break;
        case vnet::msgJoinReply:
            OnJoinReply(length, b);
            break;
        case vnet::msgNetClosed:
            OnNetClosed(length, b);
            break;
        case vnet::msgNodeList:
            OnNodeList(length, b);
            break;
        case vnet::msgInstanceJoined:
            OnInstanceJoined(length, b);
            break;
        case vnet::msgInstanceLeft:
            OnInstanceLeft(length, b);
            break;
        case vnet::msgDiagram:
            OnNetDiagram(length, b);
            break;
        case vnet::msgBus:
            OnBusMessage(length, b);
            break;
        case vnet::msgRunRequest:
            OnRunRequest(length, b);
            break;
        case vnet::msgRun:
            OnRemoteRun(length, b);
            break;
        case vnet::msgPause:
            OnRemotePause(length, b);
            break;
        case vnet::msgStop:
            OnRemoteStop(length, b);
            break;
        case vnet::msgNotice:
            OnNotice(length, b);
            break;
        default:
            break;
    }
}

// Empty text leaves the former list in place and returns false; otherwise the list is replaced as
// a whole. An empty token ends the loop.
bool CQuorClientManager::SetNetNames(const std::wstring& text) {
    if (text.empty()) return false;
    m_netNames.clear();
    size_t pos = 0;
    for (;;) {
        std::wstring name = NextToken(text, pos, L',');
        if (name.empty()) break;
        m_netNames.push_back(std::move(name));
    }
    return true;
}

bool CQuorClientManager::OnNetList(DWORD length, const BYTE* body) {
    if (!SetNetNames(vnet::BodyText(body, length))) return false;
    if (m_netNamesListener) m_netNamesListener();
    return true;
}

// Success and refusal arrive under the same message type: a body that parses as a name is the
// granted address, anything else is reported as an error. The names must be set before the node
// list goes out, since from then on this instance counts as a member.
bool CQuorClientManager::OnReply(DWORD length, const BYTE* body, bool create) {
    VName name;
    if (!name.Parse(vnet::BodyText(body, length))) {
        LogMessage(Text(create ? 584 : 585), true, IVNetClientHost::iconError);
        return false;
    }
    m_instanceName = name.GetInstance();
    m_netName = name.GetNet();
    if (create) m_owner = true;
    LogMessage(Text(create ? 582 : 583) + m_netName, true, IVNetClientHost::iconInformation);
    SendNodeList(name);
    // The server sends a diagram only from the owner, so the owner's pane starts from an
    // empty net of its own with itself as a member.
    if (IVNetDiagram* pane = create ? GetDiagramPane() : nullptr) {
        VNet net(m_netName);
        net.AddMember(new VQVInstance(m_instanceName));
        // The new net is serialized so that the pane loads it by the same LoadNet path as a
        // diagram received from the server.
        const std::vector<std::uint8_t> bytes = net.SerializeBuffer();
        if (pane->LoadNet(bytes.size(), bytes.data())) {
            pane->SetTitle(Text(587, m_netName));
            if (m_host) m_host->ShowNetDiagramPane(true);
        }
    }
    return true;
}

bool CQuorClientManager::OnCreateReply(DWORD length, const BYTE* body) {
    return OnReply(length, body, true);
}

bool CQuorClientManager::OnJoinReply(DWORD length, const BYTE* body) {
    return OnReply(length, body, false);
}

// A notice about another net than the joined one is ignored. The pane is emptied first, then
// LeaveNet hides it, clears the membership and disconnects.
bool CQuorClientManager::OnNetClosed(DWORD length, const BYTE* body) {
    if (!IsJoined() || vnet::BodyText(body, length) != m_netName) return false;
    if (IVNetDiagram* pane = GetDiagramPane()) pane->ClearNet();
    return LeaveNet();
}

// The body is the member's address, a comma and its nodes, as SendNodeList builds it. For nodes
// A:1 and B:2 the pane receives ",A:1,B:2,", with the leading comma kept. A list for another net
// is refused.
bool CQuorClientManager::OnNodeList(DWORD length, const BYTE* body) {
    const std::wstring text = vnet::BodyText(body, length);
    const size_t comma = text.find(L',');
    if (text.empty() || comma == std::wstring::npos) return false;
    VName name;
    if (!name.Parse(text.substr(0, comma)) || !name.IsValid() || name.GetNet() != m_netName) return false;
    IVNetDiagram* pane = GetDiagramPane();
    return pane && pane->UpdateMemberNodes(name.GetInstance(), text.substr(comma));
}

bool CQuorClientManager::OnInstanceJoined(DWORD length, const BYTE* body) {
    const VName name(vnet::BodyText(body, length));
    IVNetDiagram* pane = GetDiagramPane();
    return pane && pane->AddMember(name.GetInstance());
}

bool CQuorClientManager::OnInstanceLeft(DWORD length, const BYTE* body) {
    const VName name(vnet::BodyText(body, length));
    IVNetDiagram* pane = GetDiagramPane();
    return pane && pane->RemoveMember(name.GetInstance());
}

bool CQuorClientManager::OnNetDiagram(DWORD length, const BYTE* body) {
    const std::vector<BYTE> copy(body, body + length);
    IVNetDiagram* pane = GetDiagramPane();
    if (!pane) return false;
    // The title and the pane's showing wait for a successful load; after a failure only the error
    // is reported.
    if (pane->LoadNet(copy.size(), copy.data())) {
        LogMessage(Text(586), true, IVNetClientHost::iconInformation);
        pane->SetTitle(Text(587, GetNetName()));
        if (m_host) m_host->ShowNetDiagramPane(true);
        return true;
    }
    LogMessage(Text(588), true, IVNetClientHost::iconError);
    return false;
}

bool CQuorClientManager::OnRunRequest(DWORD, const BYTE*) {
    if (!m_owner || !m_host) return false;
    // One question at a time, put after the delivery so that the connection keeps being
    // read meanwhile: requests that come while it is open are answered with it.
    if (m_askingRun) return false;
    // For a while after a No the requests are not asked again (one log line says so).
    if (m_runDeclined && Now() - m_runDeclinedAt < std::chrono::milliseconds(kRunDeclinedPauseMs)) {
        // With a No at 0 s, a request at 10 s is logged and dropped, one at 20 s is dropped
        // silently, and one at 30 s is asked again.
        if (!m_pauseLogged)
            LogMessage(Text(679, L"a run request within " + std::to_wstring(kRunDeclinedPauseMs / 1000) +
                                     L" seconds of the one declined"),
                       false, IVNetClientHost::iconNone);
        m_pauseLogged = true;
        return false;
    }
    // Set before posting, not when the box opens, so that a second request arriving in between
    // doesn't queue a second question.
    m_askingRun = true;
    // The posted work holds a plain pointer to the client, which may be destroyed before it runs.
    // The weak pointer expires with the client, so it has to be checked before any member is
    // touched.
    std::weak_ptr<bool> alive = m_alive;
    m_queue.Post([this, alive] {
        if (alive.expired()) return;
        AskToRun();
    });
    return true;
}

// Ownership is checked before the question and again after it, because messages handled while the
// box is open may end the membership. The names are read after the answer for the same reason.
// Without a host or ownership nothing is asked, and that counts as a No.
void CQuorClientManager::AskToRun() {
    const bool yes = m_owner && m_host && m_host->ShowMessageBox(Text(677, m_netName), true, IVNetClientHost::iconNone);
    m_askingRun = false;
    m_runDeclined = !yes;
    m_runDeclinedAt = Now();
    m_pauseLogged = false;
    const VName name(m_netName, m_instanceName);
    if (yes && m_owner && name.IsValid()) SendText(vnet::msgRunApproved, name.ToString());
}

// Starts a stopped simulation or resumes a paused one; one already running is left undisturbed.
bool CQuorClientManager::OnRemoteRun(DWORD, const BYTE*) {
    if (!m_document) return false;
    if (m_document->IsSimulating() && !m_document->IsSimulationPaused()) return false;
    m_document->RunSimulation(true);
    return true;
}

bool CQuorClientManager::OnRemotePause(DWORD, const BYTE*) {
    if (!m_document || !m_document->IsSimulating() || m_document->IsSimulationPaused()) return false;
    m_document->PauseSimulation();
    return true;
}

// Unlike a pause, a stop also applies to a paused simulation.
bool CQuorClientManager::OnRemoteStop(DWORD, const BYTE*) {
    if (!m_document || !m_document->IsSimulating()) return false;
    m_document->StopSimulation();
    return true;
}

// The body isn't read: the text depends only on whether this instance owns the net.
bool CQuorClientManager::OnNotice(DWORD, const BYTE*) {
    LogMessage(Text(m_owner ? 675 : 676), true, IVNetClientHost::iconInformation);
    return true;
}

// --- bus message exchange -----------------------------------------------------------------

bool CQuorClientManager::OnBusMessage(DWORD length, const BYTE* body) {
    vnet::BusRecord record;
    // A record whose data length runs past the body is dropped rather than read past it.
    if (!vnet::ParseBusRecord(body, length, record)) return true;
    VNetQueuedMessage queued;
    queued.number = record.number;
    queued.sender = plat::ToUtf16(record.sender);
    queued.at = record.at;
    queued.dataLength = record.dataLength;
    queued.data = std::move(record.data);
    // The added zero lets the data be read as a C string; dataLength doesn't count it, so 5 bytes
    // of data are stored as 6.
    queued.data.push_back(0);
    LogMessage(Text(589), false, IVNetClientHost::iconNone);
    // The data up to its first zero; a long one is cut short in the log (its packets' lines
    // showed it already).
    const char* text = reinterpret_cast<const char*>(queued.data.data());
    const size_t textLength = strnlen(text, queued.data.size());
    std::wstring shown = plat::FromCp1252(std::string_view(text, std::min(textLength, kLoggedBodyLimit)));
    // The dots mark the cut: of 2000 characters, 1023 are shown and then "...".
    if (textLength > kLoggedBodyLimit) shown += L"...";
    LogMessage(
        plat::Format(L"VBUS_MSG: %d, FROM: %s, AT: %d, BODY: %s", queued.number, record.sender, queued.at, shown),
        false, IVNetClientHost::iconNone);
    // Queued last, because the move empties the record that the log lines above still read.
    QueueBusMessage(std::move(queued));
    return true;
}

bool CQuorClientManager::QueueBusMessage(VNetQueuedMessage record) {
    bool first = false;
    {
        // The lock's block ends before LogMessage is called: the log listener may come back to the
        // queue, and this mutex can't be locked twice by one thread.
        std::lock_guard lock(m_lock);
        // Bounded while no simulation takes them: what does not fit is dropped, and the log
        // says so once until the queue has room again.
        if (m_messages.size() >= kQueueLimit || m_queuedBytes + record.data.size() > kQueueBytesLimit) {
            // True only for the first record dropped in a row, which limits the log to one line.
            first = !m_dropping;
            m_dropping = true;
        } else {
            // Counted before the move, after which the record's data would be empty.
            m_queuedBytes += record.data.size();
            m_messages.push_back(std::move(record));
            return true;
        }
    }
    if (first) LogMessage(Text(679, L"the queue of bus messages is full"), false, IVNetClientHost::iconNone);
    return false;
}

// An empty queue is told by a data length of -1, so callers loop until they see it. A length of 0
// is an ordinary record without data.
VNetQueuedMessage CQuorClientManager::PopMessage() {
    VNetQueuedMessage record;
    std::lock_guard lock(m_lock);
    if (m_messages.empty()) {
        record.dataLength = -1;
        return record;
    }
    record = std::move(m_messages.front());
    m_messages.pop_front();
    // Takes off the same size that QueueBusMessage added, the extra zero included, so the sum
    // returns to 0 with an empty queue.
    m_queuedBytes -= record.data.size();
    // Logging of drops is enabled again only when the queue is empty, not at the first free place;
    // a queue hovering at its limit would otherwise log again and again.
    if (m_messages.empty()) m_dropping = false;
    return record;
}

void CQuorClientManager::ClearMessageQueue() {
    while (PopMessage().dataLength != -1) {
    }
}

// Returns 0 without sending unless both names are set and a node is named. The node name goes
// along as part of the sender, by which the receiving side picks the component in
// DeliverQueuedMessages.
int CQuorClientManager::SendBusMessage(const std::wstring& nodeName, LONG number, LONG at, DWORD dataLength,
                                       const BYTE* data) {
    if (m_netName.empty() || m_instanceName.empty() || nodeName.empty()) return 0;
    return VNetSendBusMessage(&m_connection, number, VName(GetNetName(), GetInstanceName(), nodeName), at, dataLength,
                              data);
}

// Pause and stop go out directly, but a run is only requested: the owner's client asks its user
// and sends the approval. A state such as 0 or 3 sends nothing.
bool CQuorClientManager::SendSimulationState(int state) {
    if (!IsJoined()) return false;
    const std::wstring text = VName(m_netName, m_instanceName).ToString();
    LONG type = 0;
    if (state == 1)
        type = vnet::msgRunRequest;
    else if (state == 2)
        type = vnet::msgPause;
    else if (state == 4)
        type = vnet::msgStop;
    else
        return false;
    return SendText(type, text);
}

// A name already present keeps its first protocol and gives false. The list is sent either way;
// before joining it goes nowhere, and OnReply sends it once a net is entered.
bool CQuorClientManager::AddNode(const std::wstring& name, LONG protocol) {
    const bool inserted = m_nodeMap.emplace(plat::ToUtf16(name), protocol).second;
    SendNodeList(VName(m_netName, m_instanceName));
    return inserted;
}

bool CQuorClientManager::RemoveNode(const std::wstring& name) {
    if (m_nodeMap.erase(plat::ToUtf16(name)) == 0) return false;
    SendNodeList(VName(m_netName, m_instanceName));
    return true;
}

// Sends the full list after each change rather than the difference. An address that isn't valid,
// as when no net is joined, gives 0.
int CQuorClientManager::SendNodeList(const VName& address) {
    if (!address.IsValid()) return 0;
    const std::vector<BYTE> body = vnet::TextBody(address.ToString() + L"," + BuildNodeListText());
    return SendPacket(vnet::msgNodeList, static_cast<DWORD>(body.size()), body.data());
}

// Each entry ends in a comma, the last one too: A with protocol 1 and B with 2 give "A:1,B:2,". No
// nodes give an empty text.
std::wstring CQuorClientManager::BuildNodeListText() const {
    std::wstring text;
    for (const auto& [name, protocol] : m_nodeMap)
        text += plat::FromUtf16(name) + L":" + std::to_wstring(protocol) + L",";
    return text;
}

// Runs until the queue is empty, so messages queued during a delivery are handed over in the same
// call. The length passed on leaves out the added zero.
void DeliverQueuedMessages(CQuorClientManager& client, IVNetDocument& document) {
    for (;;) {
        VNetQueuedMessage record = client.PopMessage();
        if (record.dataLength == -1) break;
        const VName sender(plat::FromUtf16(record.sender));
        if (!sender.IsValid() || sender.GetNet() != client.GetNetName()) continue;
        document.DeliverNodeMessage(sender.GetNode(), record.data.data(), static_cast<size_t>(record.dataLength));
    }
}

#include "vnet/ui/VNetSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/ui/CVNetDialogs.h"

namespace {

VNetSession* g_session = nullptr;
constexpr int kTickMs = 20;

void Say(const std::wstring& text) {
    std::printf("VNET: %s\n", plat::ToUtf8(text).c_str());
    std::fflush(stdout);
}

// In scripted runs each hand-over is told on standard output.
class TellingDocument : public IVNetDocument {
public:
    explicit TellingDocument(IVNetDocument& inner) : m_inner(inner) {}
    bool IsSimulating() const override { return m_inner.IsSimulating(); }
    bool IsSimulationPaused() const override { return m_inner.IsSimulationPaused(); }
    bool RunSimulation(bool freeRun) override { return m_inner.RunSimulation(freeRun); }
    void PauseSimulation() override { m_inner.PauseSimulation(); }
    void StopSimulation() override { m_inner.StopSimulation(); }
    bool DeliverNodeMessage(const std::wstring& name, const BYTE* data, size_t length) override {
        const bool taken = m_inner.DeliverNodeMessage(name, data, length);
        Say((taken ? L"delivered " : L"no component ") + name);
        return taken;
    }

private:
    IVNetDocument& m_inner;
};

}  // namespace

VNetSession& VNetSession::Start(wxWindow* owner) {
    if (!g_session) g_session = new VNetSession(owner);
    g_session->m_windows.SetOwner(owner);
    return *g_session;
}

VNetSession* VNetSession::Get() {
    return g_session;
}

void VNetSession::End() {
    delete g_session;
    g_session = nullptr;
}

VNetSession::VNetSession(wxWindow* owner) : m_queue(std::make_shared<VNetUiQueue>()), m_windows(owner) {
    m_queue->BindToCurrentThread();
    InstallVNetWakeHook(m_queue, [] {
        if (g_session) g_session->UpdateTick();
    });
    m_client = CQuorClientManager::CreateInstance(*m_queue, &m_windows);
    m_client->LoadServerSettings();
    if (const char* script = std::getenv("QV_VNET_SCRIPT"); script && *script) m_scriptPath = script;
    m_client->SetLogListener([this](const std::wstring& text) {
        if (m_logPane) m_logPane->AppendLog(text);
        if (m_scriptPath.empty()) return;
        std::wstring line = text;
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        Say(L"log " + line);
    });
    if (!m_scriptPath.empty()) {
        CVNetClientWindows::SetBoxAnswer([](const std::wstring& text, bool) {
            Say(L"box " + text);
            return true;
        });
        // No box of the program may wait for a user nobody is: each is told and answered.
        SetMessageBoxHook([](const std::wstring& text, UINT type, UINT) {
            Say(L"message " + text);
            return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
        });
    }
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &VNetSession::OnTick, this);
    UpdateTick();
}

VNetSession::~VNetSession() {
    m_timer.Stop();
    m_queue->SetWakeHook(nullptr);
    if (m_client) {
        m_client->SetLogListener(nullptr);
        m_client->SetDocument(nullptr);
        m_client->Shutdown();
    }
    CQuorClientManager::DestroyInstance();
    m_client = nullptr;
    if (!m_scriptPath.empty()) CVNetClientWindows::SetBoxAnswer(nullptr);
}

void VNetSession::SetDocument(IVNetDocument* document) {
    m_document = document;
    m_client->SetDocument(document);
}

void VNetSession::CreateNet() {
    m_client->CreateNet();
    UpdateTick();
}

void VNetSession::JoinNet() {
    m_client->JoinNet();
    UpdateTick();
}

void VNetSession::LeaveNet() {
    if (m_client->IsJoined()) m_client->LeaveNet();
    UpdateTick();
}

void VNetSession::UpdateTick() {
    const bool needed = IsScripted() || (m_client && m_client->IsJoined());
    if (needed && !m_timer.IsRunning())
        m_timer.Start(kTickMs);
    else if (!needed && m_timer.IsRunning())
        m_timer.Stop();
}

bool VNetSession::EditServerSettings() {
    CVNetOptionsDialog dialog;
    dialog.m_port = m_client->GetServerPort();
    dialog.m_address = m_client->GetServerAddress();
    if (dialog.DoModal() != IDOK) return false;
    m_client->SetServer(dialog.m_address, dialog.m_port);
    return true;
}

void VNetSession::DeliverMessages() {
    if (!m_document || !m_client->IsJoined()) return;
    if (!m_document->IsSimulating() || m_document->IsSimulationPaused()) return;
    if (m_scriptPath.empty()) {
        DeliverQueuedMessages(*m_client, *m_document);
    } else {
        TellingDocument telling(*m_document);
        DeliverQueuedMessages(*m_client, telling);
    }
}

void VNetSession::OnTick(wxTimerEvent&) {
    m_queue->RunPending();
    DeliverMessages();
    if (!m_scriptPath.empty()) ReadScript();
    UpdateTick();
}

void VNetSession::ReadScript() {
    std::ifstream in(m_scriptPath, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(m_scriptOffset));
    std::string line;
    // Only whole lines: a line still being written waits for its end.
    while (std::getline(in, line)) {
        if (in.eof()) break;
        m_scriptOffset += line.size() + 1;
        RunScriptLine(plat::FromUtf8(line));
    }
}

void VNetSession::RunScriptLine(const std::wstring& line) {
    std::wistringstream words(line);
    std::wstring command, a, b;
    words >> command >> a >> b;
    if (command == L"server") {
        m_client->SetServer(a, b);
    } else if (command == L"create" || command == L"join") {
        const VName name(a, b);
        m_windows.SetDialogAnswer([name](bool, const VName&, VName& chosen) {
            chosen = name;
            return true;
        });
        if (command == L"create")
            CreateNet();
        else
            JoinNet();
        m_windows.SetDialogAnswer(nullptr);
    } else if (command == L"leave") {
        LeaveNet();
    } else if (command == L"node") {
        LONG protocol = 0;
        if (m_document && m_document->SetNodeOnNet(a, true, protocol)) m_client->AddNode(a, protocol);
    } else if (command == L"command") {
        if (m_post) m_post(static_cast<UINT>(std::wcstoul(a.c_str(), nullptr, 10)));
    } else if (command == L"status") {
        const bool simulating = m_document && m_document->IsSimulating();
        Say(plat::Format(L"status document=%d joined=%d owner=%d connected=%d simulating=%d", m_document ? 1 : 0,
                         m_client->IsJoined() ? 1 : 0, m_client->IsNetOwner() ? 1 : 0, m_client->IsConnected() ? 1 : 0,
                         simulating ? 1 : 0));
    }
    Say(L"done " + line);
}

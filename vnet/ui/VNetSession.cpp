/*
 * Keeps one network session per process, tying together the client, its work queue, its dialog
 * windows and the log pane. Start must come before the commands, which pass to the client and then
 * call UpdateTick to match the timer to the joined state. End tears everything down.
 */
#include "vnet/ui/VNetSession.h"

#include "support/MessageBox.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/ui/CVNetDialogs.h"

namespace {

VNetSession* g_session = nullptr;
constexpr int kTickMs = 30000;

}  // namespace

// A later call creates nothing new, but makes the given window the owner of the dialogs.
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

// The queue is bound to the calling thread before the client receives it. g_session is still null
// during construction, so the wake hook does nothing until Start has stored the pointer.
VNetSession::VNetSession(wxWindow* owner) : m_queue(std::make_shared<VNetUiQueue>()), m_windows(owner) {
    m_queue->BindToCurrentThread();
    InstallVNetWakeHook(m_queue, [] {
        if (g_session) g_session->UpdateTick();
    });
    m_client = CQuorClientManager::CreateInstance(*m_queue, &m_windows);
    m_client->LoadServerSettings();
    m_client->SetLogListener([this](const std::wstring& text) {
        // The pane is held by weak reference, so log text is simply dropped once it has been
        // destroyed.
        if (m_logPane) m_logPane->AppendLog(text);
    });
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &VNetSession::OnTick, this);
    UpdateTick();
}

// The log listener captures this object, so it is removed, along with the hook and the document,
// before the client shuts down and is destroyed.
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

// A running timer is left alone: restarting it at each wake of the queue could postpone the
// keep-alive again and again.
void VNetSession::UpdateTick() {
    const bool needed = m_client && m_client->IsJoined();
    if (needed && !m_timer.IsRunning())
        m_timer.Start(kTickMs);
    else if (!needed && m_timer.IsRunning())
        m_timer.Stop();
}

bool VNetSession::EditServerSettings() {
    CVNetOptionsDialog dialog;
    dialog.m_port = m_client->GetServerPort();
    dialog.m_address = m_client->GetServerAddress();
    // Cancelling leaves the client's settings untouched, since the dialog edits its own members.
    if (dialog.DoModal() != IDOK) return false;
    m_client->SetServer(dialog.m_address, dialog.m_port);
    return true;
}

void VNetSession::OnTick(wxTimerEvent&) {
    m_queue->RunPending();
    m_client->KeepAlive();
    // The pending work may have ended the membership, so the timer is matched to the state again.
    UpdateTick();
}

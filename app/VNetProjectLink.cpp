/*
 * Two adapters join the project document and the network client. VNetProjectDocument passes the
 * client's requests on to the document and its components, while VNetFrameLink passes the
 * components' requests to the single client instance, which is looked up anew at each call and may
 * be absent.
 */
#include "app/VNetProjectLink.h"

#include <cstring>
#include <memory>

#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "vnet/client/CQuorClientManager.h"

bool VNetProjectDocument::IsSimulating() const {
    return m_document.IsSimulationRunning();
}

bool VNetProjectDocument::IsSimulationPaused() const {
    return m_document.IsSimulationPaused();
}

bool VNetProjectDocument::RunSimulation(bool freeRun) {
    m_document.RunSimulation(freeRun);
    // The result is the state after the request, so false means that the simulation is not running
    // now.
    return m_document.IsSimulationRunning();
}

void VNetProjectDocument::PauseSimulation() {
    m_document.PauseSimulation();
}

void VNetProjectDocument::StopSimulation() {
    m_document.StopSimulation();
}

bool VNetProjectDocument::DeliverNodeMessage(const std::wstring& componentName, const BYTE* data, size_t length) {
    BVComponent* component = m_document.FindComponent(componentName);
    if (!component) return false;
    // The component receives its own copy and owns it, so the caller's data need not outlive the
    // call. At least one byte is allocated, and an empty message skips the copy, so its data
    // pointer may be null.
    auto buffer = std::make_unique<BYTE[]>(length ? length : 1);
    if (length) std::memcpy(buffer.get(), data, length);
    component->WriteVNodeMessage(0, static_cast<LONG>(length), std::move(buffer));
    return true;
}

std::vector<std::wstring> VNetProjectDocument::ListNetNodes(bool onNet) {
    std::vector<std::wstring> names;
    for (int i = 0; i < m_document.GetComponentCount(); ++i) {
        BVComponent* component = m_document.GetComponentAt(i);
        // Only components with exactly one node are listed, which makes node 0 the whole answer;
        // others appear for neither value of onNet.
        if (component && component->GetVNodeCount() == 1 && component->IsNodeOnNet(0) == onNet)
            names.push_back(component->FormatName(1));
    }
    return names;
}

bool VNetProjectDocument::SetNodeOnNet(const std::wstring& componentName, bool on, LONG& protocol) {
    BVComponent* component = m_document.FindComponent(componentName);
    if (!component) return false;
    component->SetNodeOnNet(0, on);
    // The protocol is read after the switch, and stays untouched when the component is not found.
    protocol = component->GetVNodeProtocol(0);
    return true;
}

bool VNetFrameLink::IsNetJoined() {
    const CQuorClientManager* client = CQuorClientManager::GetInstance();
    return client && client->IsJoined();
}

void VNetFrameLink::SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) {
    CQuorClientManager* client = CQuorClientManager::GetInstance();
    // Outside a joined net the message is dropped without notice.
    if (!client || !client->IsJoined()) return;
    client->SendBusMessage(node, 1, protocol, static_cast<DWORD>(message.size()), message.data());
}

void VNetFrameLink::DeliverNetMessages(CBrevantoDoc& document) {
    CQuorClientManager* client = CQuorClientManager::GetInstance();
    if (!client || !client->IsJoined()) return;
    // The adapter lives only for this delivery, so it must not be kept by the client.
    VNetProjectDocument project(document);
    DeliverQueuedMessages(*client, project);
}

void VNetFrameLink::RemoveNetNode(const std::wstring& node) {
    if (CQuorClientManager* client = CQuorClientManager::GetInstance()) client->RemoveNode(node);
}

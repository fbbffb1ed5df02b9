#pragma once
// The project document as the network client sees it, and the frame's network role that
// the placed components use (joined or not, send a node's message, drop a node).
#include "document/BVDocumentFrame.h"
#include "vnet/client/IVNetDocument.h"

class CBrevantoDoc;

class VNetProjectDocument : public IVNetDocument {
public:
    explicit VNetProjectDocument(CBrevantoDoc& document) : m_document(document) {}
    bool IsSimulating() const override;
    bool IsSimulationPaused() const override;
    bool RunSimulation(bool freeRun) override;
    void PauseSimulation() override;
    void StopSimulation() override;
    bool DeliverNodeMessage(const std::wstring& componentName, const BYTE* data, size_t length) override;
    std::vector<std::wstring> ListNetNodes(bool onNet) override;
    bool SetNodeOnNet(const std::wstring& componentName, bool on, LONG& protocol) override;

private:
    CBrevantoDoc& m_document;
};

class VNetFrameLink : public BVNetworkLink {
public:
    bool IsNetJoined() override;
    void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) override;
    void RemoveNetNode(const std::wstring& node) override;
    void DeliverNetMessages(CBrevantoDoc& document) override;
};

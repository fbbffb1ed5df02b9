// Packets from a relay to a client that owns a joined net: the stream is cut into reads of
// sizes the input chooses, the client joins, dispatches and answers every message (its boxes
// say yes, its diagram loads nets, its document runs), and the received bus messages reach
// the document as the simulation's tick hands them over.
#include <cstdint>
#include <memory>
#include <vector>

#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/model/VNet.h"

namespace {

class RelayDiagram : public IVNetDiagram {
public:
    void ClearNet() override { m_net = std::make_unique<VNet>(); }
    bool UpdateMemberNodes(const std::wstring& instance, const std::wstring& nodes) override {
        return m_net->UpdateMemberNodes(instance, nodes);
    }
    bool AddMember(const std::wstring& instance) override {
        auto member = std::make_unique<VQVInstance>(instance);
        if (!m_net->AddMember(member.get())) return false;
        member.release();
        return true;
    }
    bool RemoveMember(const std::wstring& instance) override {
        std::unique_ptr<VQVInstance> member(m_net->RemoveMember(instance));
        return member != nullptr;
    }
    bool LoadNet(size_t length, const BYTE* bytes) override {
        auto net = std::make_unique<VNet>();
        try {
            net->SerializeBuffer(bytes, length);
        } catch (const plat::ArchiveException&) {
            return false;
        } catch (const plat::FileException&) {
            return false;
        }
        m_net = std::move(net);
        return true;
    }
    void SetTitle(const std::wstring&) override {}

private:
    std::unique_ptr<VNet> m_net = std::make_unique<VNet>();
};

class RelayHost : public IVNetClientHost {
public:
    bool ShowCreateJoinDialog(bool, const VName&, VName&) override { return false; }
    bool ShowMessageBox(const std::wstring&, bool, Icon) override { return true; }
    void ShowAlert(const std::wstring&, Icon) override {}
    IVNetDiagram* GetDiagramPane() override { return &diagram; }
    void ShowNetDiagramPane(bool) override {}
    RelayDiagram diagram;
};

class RelayDocument : public IVNetDocument {
public:
    bool IsSimulating() const override { return m_running; }
    bool IsSimulationPaused() const override { return m_paused; }
    bool RunSimulation(bool) override {
        m_running = true;
        m_paused = false;
        return true;
    }
    void PauseSimulation() override { m_paused = true; }
    void StopSimulation() override { m_running = m_paused = false; }
    bool DeliverNodeMessage(const std::wstring& name, const BYTE* data, size_t length) override {
        for (size_t i = 0; i < length; ++i) m_sum += data[i];
        return !name.empty();
    }

private:
    bool m_running = false, m_paused = false;
    unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    VNetUiQueue queue;
    RelayHost host;
    RelayDocument document;
    CQuorClientManager client(queue, &host);
    client.SetDocument(&document);
    // The owner of net "lab" as "alpha", as an accepted create makes it.
    const std::vector<BYTE> reply = vnet::TextBody(L"lab.alpha");
    client.OnCreateReply(static_cast<DWORD>(reply.size()), reply.data());
    client.AddNode(L"RS232(1)", 2);
    // The first byte chooses the read sizes the stream comes in (as the reader gathers them).
    const size_t step = size ? 1 + data[0] % 97 : 1;
    std::vector<BYTE> gathered;
    for (size_t at = size ? 1 : 0; at < size; at += step) {
        gathered.insert(gathered.end(), data + at, data + std::min(size, at + step));
        size_t used = 0;
        while (gathered.size() - used >= vnet::kPacketSize) {
            client.OnSocketData(gathered.data() + used, vnet::kPacketSize, nullptr);
            used += vnet::kPacketSize;
        }
        gathered.erase(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(used));
        // The owner's questions and the tick's hand-over, between reads.
        queue.RunPending();
        DeliverQueuedMessages(client, document);
    }
    queue.RunPending();
    DeliverQueuedMessages(client, document);
    client.ClearMessageQueue();
    return 0;
}

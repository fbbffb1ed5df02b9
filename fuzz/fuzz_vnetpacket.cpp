// Packets from a hostile server: the client's data handler joins and dispatches them.
#include <cstdint>
#include <vector>

#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    VNetUiQueue queue;
    CQuorClientManager client(queue, nullptr);
    std::vector<BYTE> packet(vnet::kPacketSize);
    for (size_t at = 0; at < size; at += vnet::kPacketSize) {
        std::fill(packet.begin(), packet.end(), 0);
        std::copy(data + at, data + std::min(size, at + vnet::kPacketSize), packet.begin());
        client.OnSocketData(packet.data(), packet.size(), nullptr);
    }
    while (client.PopMessage().dataLength != -1) {
    }
    vnet::BusRecord record;
    vnet::ParseBusRecord(data, size, record);
    return 0;
}

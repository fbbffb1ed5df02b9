// A net archive from another instance: read, stored again and edited.
#include <cstdint>

#include "vnet/model/VNet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    VNet net;
    try {
        net.SerializeBuffer(data, size);
    } catch (const plat::ArchiveException&) {
        return 0;
    } catch (const plat::FileException&) {
        return 0;
    }
    net.SerializeBuffer();
    std::wstring text;
    std::vector<VQVInstance*> members;
    net.GetAllMembers(text, members);
    for (VQVInstance* m : members) net.UpdateMemberNodes(m->GetName(), L"a:1,b:2");
    while (!net.Segments().empty()) net.RemoveSegment(net.Segments().front());
    net.Clear();
    return 0;
}

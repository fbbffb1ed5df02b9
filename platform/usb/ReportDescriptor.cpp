#include <map>
#include <vector>

#include "platform/usb/Hid.h"

namespace plat::usb {

namespace {

struct Globals {
    int usagePage = 0;
    int reportSize = 0;
    int reportCount = 0;
    int reportId = 0;
};

}  // namespace

HidCaps ParseReportDescriptor(const std::uint8_t* data, std::size_t size) {
    HidCaps caps;
    Globals g;
    std::vector<Globals> stack;
    // Bits per report id of each main-item kind: 0 input, 1 output, 2 feature.
    std::map<int, long> bits[3];
    bool topSeen = false;
    int localUsages = 0;
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t prefix = data[i++];
        if (prefix == 0xFE) {  // long item: size byte, tag byte, data
            if (i >= size) break;
            i += 2 + static_cast<std::size_t>(data[i]);
            continue;
        }
        std::size_t n = prefix & 3;
        if (n == 3) n = 4;
        if (i + n > size) break;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < n; ++k) value |= static_cast<std::uint32_t>(data[i + k]) << (8 * k);
        i += n;
        int type = (prefix >> 2) & 3;
        int tag = prefix >> 4;
        if (type == 1) {
            switch (tag) {
            case 0x0: g.usagePage = static_cast<int>(value); break;
            case 0x7: g.reportSize = static_cast<int>(value); break;
            case 0x8:
                g.reportId = static_cast<int>(value);
                caps.numberedReports = true;
                break;
            case 0x9: g.reportCount = static_cast<int>(value); break;
            case 0xA: stack.push_back(g); break;
            case 0xB:
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 2) {
            if (tag == 0x0 || tag == 0x1) ++localUsages;
        } else if (type == 0) {
            int kind = tag == 0x8 ? 0 : tag == 0x9 ? 1 : tag == 0xB ? 2 : -1;
            if (tag == 0xA) {
                if (!topSeen) caps.usagePage = g.usagePage;
                topSeen = true;
                ++caps.numberLinkCollectionNodes;
            } else if (kind >= 0) {
                bits[kind][g.reportId] += static_cast<long>(g.reportSize) * g.reportCount;
                bool constant = (value & 1) != 0;
                if (!constant) {
                    bool button = g.usagePage == 0x09 || g.reportSize == 1;
                    int* counts[3][3] = {
                        {&caps.numberInputButtonCaps, &caps.numberInputValueCaps, &caps.numberInputDataIndices},
                        {&caps.numberOutputButtonCaps, &caps.numberOutputValueCaps, &caps.numberOutputDataIndices},
                        {&caps.numberFeatureButtonCaps, &caps.numberFeatureValueCaps,
                         &caps.numberFeatureDataIndices}};
                    ++*counts[kind][button ? 0 : 1];
                    *counts[kind][2] += g.reportCount;
                }
            }
            localUsages = 0;
        }
    }
    int* lengths[3] = {&caps.inputReportByteLength, &caps.outputReportByteLength, &caps.featureReportByteLength};
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& [id, count] : bits[kind]) {
            int bytes = static_cast<int>((count + 7) / 8) + 1;  // the report id byte is counted
            if (bytes > *lengths[kind]) *lengths[kind] = bytes;
        }
    (void)localUsages;
    return caps;
}

}  // namespace plat::usb

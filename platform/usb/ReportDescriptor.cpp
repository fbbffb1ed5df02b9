/*
 * Walks the items of a HID report descriptor once and derives report lengths and capability counts
 * from them. Global items update a current state that push and pop items save and restore; each
 * input, output or feature item then adds its bits to the total of the current report id. After
 * the walk, the largest total of each kind becomes that kind's report length. Sums are bounded, so
 * extreme values in a descriptor cannot overflow them.
 */
#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "platform/usb/Hid.h"

namespace plat::usb {

namespace {

// The values that stay in force from one main item to the next until a global item changes them.
struct Globals {
    int usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    int reportId = 0;
};

// Sums of descriptor values: their items hold up to 32 bits each, so sums are kept in 64
// bits and stop at a bound.
void AddBounded(std::uint64_t& sum, std::uint64_t value, std::uint64_t bound) {
    // The value is cut to the bound before the addition, so the sum cannot wrap round.
    sum = std::min(bound, sum + std::min(value, bound));
}

void AddBounded(int& count, std::uint64_t value) {
    std::uint64_t sum = static_cast<std::uint64_t>(count);
    AddBounded(sum, value, INT_MAX);
    count = static_cast<int>(sum);
}

}  // namespace

HidCaps ParseReportDescriptor(const std::uint8_t* data, std::size_t size) {
    HidCaps caps;
    Globals g;
    std::vector<Globals> stack;
    // Bits per report id of each main-item kind: 0 input, 1 output, 2 feature.
    std::map<int, std::uint64_t> bits[3];
    bool topSeen = false;
    int localUsages = 0;
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t prefix = data[i++];
        if (prefix == 0xFE) {  // long item: size byte, tag byte, data
            if (i >= size) break;
            // Here i stands on the size byte: a size of 3 skips 5 bytes, the size and tag bytes
            // and the data.
            i += 2 + static_cast<std::size_t>(data[i]);
            continue;
        }
        std::size_t n = prefix & 3;
        // The two size bits stand for 0, 1, 2 or 4 data bytes.
        if (n == 3) n = 4;
        // An item cut off by the end of the data stops the walk; what was gathered so far still
        // counts.
        if (i + n > size) break;
        std::uint32_t value = 0;
        // Data is little-endian: the bytes 0x34 0x12 give 0x1234.
        for (std::size_t k = 0; k < n; ++k) value |= static_cast<std::uint32_t>(data[i + k]) << (8 * k);
        i += n;
        // Prefix 0x95, for example, splits into one data byte, type 1 and tag 9, the report count.
        int type = (prefix >> 2) & 3;
        int tag = prefix >> 4;
        if (type == 1) {
            switch (tag) {
                case 0x0:
                    g.usagePage = static_cast<int>(value);
                    break;
                case 0x7:
                    g.reportSize = value;
                    break;
                case 0x8:
                    g.reportId = static_cast<int>(value);
                    caps.numberedReports = true;
                    break;
                case 0x9:
                    g.reportCount = value;
                    break;
                case 0xA:
                    stack.push_back(g);
                    break;
                case 0xB:
                    // A pop without a matching push changes nothing.
                    if (!stack.empty()) {
                        g = stack.back();
                        stack.pop_back();
                    }
                    break;
                default:
                    break;
            }
        } else if (type == 2) {
            if (tag == 0x0 || tag == 0x1) ++localUsages;
        } else if (type == 0) {
            int kind = tag == 0x8 ? 0 : tag == 0x9 ? 1 : tag == 0xB ? 2 : -1;
            if (tag == 0xA) {
                // Only the first collection sets the usage page; later and nested ones just raise
                // the node count.
                if (!topSeen) caps.usagePage = g.usagePage;
                topSeen = true;
                AddBounded(caps.numberLinkCollectionNodes, 1);
            } else if (kind >= 0) {
                // Past the longest report nothing more can count: the bits stop there.
                constexpr std::uint64_t kMaxBits = std::uint64_t{kMaxReportByteLength} * 8;
                AddBounded(bits[kind][g.reportId], std::uint64_t{g.reportSize} * g.reportCount, kMaxBits);
                // Constant fields are padding: they lengthen the report above but are not counted
                // as capabilities.
                bool constant = (value & 1) != 0;
                if (!constant) {
                    bool button = g.usagePage == 0x09 || g.reportSize == 1;
                    int* counts[3][3] = {
                        {&caps.numberInputButtonCaps, &caps.numberInputValueCaps, &caps.numberInputDataIndices},
                        {&caps.numberOutputButtonCaps, &caps.numberOutputValueCaps, &caps.numberOutputDataIndices},
                        {&caps.numberFeatureButtonCaps, &caps.numberFeatureValueCaps, &caps.numberFeatureDataIndices}};
                    AddBounded(*counts[kind][button ? 0 : 1], 1);
                    AddBounded(*counts[kind][2], g.reportCount);
                }
            }
            localUsages = 0;
        }
    }
    // The longest report of a kind decides its length. Ids with 12 and 512 bits need 3 and 65
    // bytes, so the length is 65; a kind without items stays at 0.
    int* lengths[3] = {&caps.inputReportByteLength, &caps.outputReportByteLength, &caps.featureReportByteLength};
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& [id, count] : bits[kind]) {
            // The report id byte is counted.
            const int bytes = static_cast<int>(std::min<std::uint64_t>((count + 7) / 8 + 1, kMaxReportByteLength));
            if (bytes > *lengths[kind]) *lengths[kind] = bytes;
        }
    (void)localUsages;
    return caps;
}

}  // namespace plat::usb

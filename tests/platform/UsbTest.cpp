// The USB layer's own parts: capabilities from HID report descriptors, and the system back ends
// opened on a machine without the boards.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/usb/Hid.h"
#include "platform/usb/UsbPipe.h"
#include "platform/usb/UsbSysfs.h"

using namespace plat::usb;

namespace {

TEST(UsbHid, ReportDescriptorCapabilities) {
    // A vendor collection with 64-byte input and output reports, as the older boards have.
    const std::uint8_t vendor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x01, 0x29,
                                   0x40, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40,
                                   0x81, 0x02, 0x19, 0x01, 0x29, 0x40, 0x91, 0x02, 0xC0};
    HidCaps c = ParseReportDescriptor(vendor, sizeof vendor);
    EXPECT_EQ(c.usagePage, 0xFF00);
    EXPECT_EQ(c.inputReportByteLength, 65);
    EXPECT_EQ(c.outputReportByteLength, 65);
    EXPECT_EQ(c.featureReportByteLength, 0);
    EXPECT_EQ(c.numberLinkCollectionNodes, 1);
    EXPECT_EQ(c.numberInputValueCaps, 1);
    EXPECT_EQ(c.numberInputDataIndices, 64);
    EXPECT_EQ(c.numberOutputValueCaps, 1);
    EXPECT_EQ(c.numberInputButtonCaps, 0);
    EXPECT_FALSE(c.numberedReports);

    // Numbered reports, buttons, padding and a 3-byte output report.
    const std::uint8_t keys[] = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x02, 0x05, 0x07, 0x75,
                                 0x01, 0x95, 0x08, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x01,
                                 0x75, 0x08, 0x95, 0x03, 0x05, 0x08, 0x91, 0x02, 0xC0};
    c = ParseReportDescriptor(keys, sizeof keys);
    EXPECT_EQ(c.usagePage, 0x01);
    EXPECT_TRUE(c.numberedReports);
    EXPECT_EQ(c.inputReportByteLength, 3);
    EXPECT_EQ(c.outputReportByteLength, 4);
    EXPECT_EQ(c.numberInputButtonCaps, 1);
    EXPECT_EQ(c.numberInputValueCaps, 0);  // the padding byte is no cap
    EXPECT_EQ(c.numberOutputValueCaps, 1);

    // Cut short anywhere: never read past the end.
    for (size_t n = 0; n < sizeof vendor; ++n) ParseReportDescriptor(vendor, n);
    const std::uint8_t longItem[] = {0xFE, 0xFF, 0x00};
    EXPECT_EQ(ParseReportDescriptor(longItem, sizeof longItem).numberLinkCollectionNodes, 0);
}

TEST(UsbHid, ReportLengthsStopAtTheLongestReport) {
    // A vendor collection with one output item of the given 32-bit size and count, given
    // twice; the bits of both items add up.
    struct Case {
        std::uint32_t size, count;
        int length;
    } cases[] = {
        {8, 8191, 16383},                                // two items of 8191 bytes and the id byte
        {8, 8192, kMaxReportByteLength},                 // one byte more than a report carries
        {0xFFFFFFFF, 0xFFFFFFFF, kMaxReportByteLength},  // the product needs 64 bits
        {0x80000000, 2, kMaxReportByteLength},           // a size that is negative as an int
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x77};
        for (int k = 0; k < 4; ++k) d.push_back(static_cast<std::uint8_t>(c.size >> (8 * k)));
        d.push_back(0x97);
        for (int k = 0; k < 4; ++k) d.push_back(static_cast<std::uint8_t>(c.count >> (8 * k)));
        d.insert(d.end(), {0x91, 0x02, 0x91, 0x02, 0xC0});
        const HidCaps caps = ParseReportDescriptor(d.data(), d.size());
        EXPECT_EQ(caps.outputReportByteLength, c.length) << c.size << " x " << c.count;
        EXPECT_EQ(caps.numberOutputValueCaps, 2);
        EXPECT_GE(caps.numberOutputDataIndices, 0) << c.size << " x " << c.count;
        EXPECT_EQ(caps.numberOutputDataIndices, c.count >= 0x40000000 ? INT_MAX : static_cast<int>(2 * c.count));
    }
}

TEST(UsbHid, SystemBackEndsOpenWithoutBoards) {
    for (const HidDeviceInfo& d : SystemHidBackend().Enumerate()) EXPECT_FALSE(d.path.empty());
    EXPECT_EQ(SystemHidBackend().Open("/nonexistent/hidraw9"), nullptr);
    EXPECT_FALSE(SystemHidBackend().LastError().empty());
    EXPECT_EQ(SystemUsbPipeBackend().Count("vid_04d8&pid_0020"), 0);
    EXPECT_EQ(SystemUsbPipeBackend().Open("vid_04d8&pid_0020", 0), nullptr);
    EXPECT_EQ(SystemUsbPipeBackend().Count("not an id"), 0);
    EXPECT_TRUE(ListSysfsUsbDevices("/nonexistent").empty());
    EXPECT_TRUE(ListSysfsHidraw("/nonexistent").empty());
}

}  // namespace

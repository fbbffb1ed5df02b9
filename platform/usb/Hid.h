#pragma once
// HID devices as the programmer's older boards need them: find the present devices with their
// vendor and product ids, open one by its path, write output reports, read input reports with
// a time-out, and the device's report lengths and capability counts. The system back end is
// hidapi over hidraw; tests install their own back end at the same boundary.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat::usb {

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// What the platform's HID layer reports of a device's top-level collection. Report lengths
// count the report id byte.
struct HidCaps {
    int usagePage = 0;
    int inputReportByteLength = 0;
    int outputReportByteLength = 0;
    int featureReportByteLength = 0;
    int numberLinkCollectionNodes = 0;
    int numberInputButtonCaps = 0;
    int numberInputValueCaps = 0;
    int numberInputDataIndices = 0;
    int numberOutputButtonCaps = 0;
    int numberOutputValueCaps = 0;
    int numberOutputDataIndices = 0;
    int numberFeatureButtonCaps = 0;
    int numberFeatureValueCaps = 0;
    int numberFeatureDataIndices = 0;
    // Whether the device numbers its reports (a report id item is present).
    bool numberedReports = false;
};

// The longest report the kernel's HID layer carries (its buffer, the id byte included); a
// descriptor's report lengths are held to it, its counts to the largest int.
inline constexpr int kMaxReportByteLength = 16384;

// Capabilities from a HID report descriptor (the items of the first top-level collection
// and what follows it).
HidCaps ParseReportDescriptor(const std::uint8_t* data, std::size_t size);

class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Writes one output report, byte 0 the report id. Bytes written, or -1.
    virtual int Write(const std::uint8_t* report, std::size_t size) = 0;
    // Reads one input report into report, byte 0 the report id (0 for a device without
    // numbered reports). Bytes placed (id included), 0 when nothing came in time, -1 on failure.
    virtual int Read(std::uint8_t* report, std::size_t size, int timeoutMs) = 0;
    virtual HidCaps Caps() = 0;
    // The system's text for the last failure of this device.
    virtual std::string LastError() = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Null when the path cannot be opened for reading and writing.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
    // The system's text for the last failure of Enumerate or Open.
    virtual std::string LastError() = 0;
};

// hidapi over hidraw; report lengths come from the device's report descriptor in sysfs.
HidBackend& SystemHidBackend();

}  // namespace plat::usb

QV_PLATFORM_API_END

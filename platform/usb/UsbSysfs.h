#pragma once
// The USB devices and hidraw nodes the kernel lists in sysfs, read without changing anything.
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat::usb {

struct SysfsUsbDevice {
    std::string name;  // the sysfs name, "1-2" or "3-1.4"
    int vendorId = -1;
    int productId = -1;
    // The device's readable attributes (idVendor, product, busnum...) in name order.
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct SysfsHidrawNode {
    std::string name;    // "hidraw0"
    std::string device;  // the HID device it belongs to, "0003:04D8:0008.0001"
    int vendorId = -1;
    int productId = -1;
};

// sysRoot: "/sys" on a running system; tests pass a folder of their own.
std::vector<SysfsUsbDevice> ListSysfsUsbDevices(const std::string& sysRoot = "/sys");
std::vector<SysfsHidrawNode> ListSysfsHidraw(const std::string& sysRoot = "/sys");

}  // namespace plat::usb

QV_PLATFORM_API_END

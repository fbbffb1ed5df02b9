/*
 * Walks two sysfs folders and turns their entries into plain records, leaving out or keeping at
 * defaults what cannot be read instead of raising an error. Both listings start from a sorted
 * directory read, so the order repeats between calls. USB ids come from attribute files, while
 * hidraw ids are cut out of the name of the folder that the node's device link leads to.
 */
#include "platform/usb/UsbSysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace plat::usb {

namespace fs = std::filesystem;

namespace {

// The first line of a small attribute file; false when it cannot be read.
bool ReadAttribute(const fs::path& file, std::string& value) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file);
    if (!in) return false;
    std::getline(in, value);
    return !in.bad();
}

// Takes one to four hex digits without a prefix, so "04d8" gives 1240; anything else gives -1, the
// same value the records use for an unknown id.
int HexValue(const std::string& text) {
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (char c : text) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error-code forms keep a missing folder from throwing: the list is then empty, and a
    // failure midway keeps the entries read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<SysfsUsbDevice> ListSysfsUsbDevices(const std::string& sysRoot) {
    static const char* const kAttributes[] = {"busnum",  "devnum", "idProduct", "idVendor", "manufacturer",
                                              "product", "serial", "speed",     "version"};
    std::vector<SysfsUsbDevice> out;
    for (const fs::path& entry : Entries(fs::path(sysRoot) / "bus/usb/devices")) {
        std::string vid, pid;
        // Interface entries such as "1-2:1.0" share this folder but have no idVendor file, so this
        // test drops them.
        if (!ReadAttribute(entry / "idVendor", vid) || !ReadAttribute(entry / "idProduct", pid)) continue;
        SysfsUsbDevice device;
        device.name = entry.filename().string();
        device.vendorId = HexValue(vid);
        device.productId = HexValue(pid);
        for (const char* name : kAttributes) {
            std::string value;
            if (ReadAttribute(entry / name, value)) device.attributes.emplace_back(name, value);
        }
        out.push_back(std::move(device));
    }
    return out;
}

std::vector<SysfsHidrawNode> ListSysfsHidraw(const std::string& sysRoot) {
    std::vector<SysfsHidrawNode> out;
    for (const fs::path& entry : Entries(fs::path(sysRoot) / "class/hidraw")) {
        SysfsHidrawNode node;
        node.name = entry.filename().string();
        std::error_code ec;
        // Resolving the link matters because the last part of the unresolved path would just be
        // "device".
        fs::path device = fs::canonical(entry / "device", ec);
        if (!ec) node.device = device.filename().string();
        // "0003:04D8:0008.0001": bus, vendor, product, instance.
        if (node.device.size() >= 14 && node.device[4] == ':' && node.device[9] == ':') {
            node.vendorId = HexValue(node.device.substr(5, 4));
            node.productId = HexValue(node.device.substr(10, 4));
        }
        out.push_back(std::move(node));
    }
    return out;
}

}  // namespace plat::usb

// The system HID back end: hidapi's hidraw library, loaded at the first use.
#include <hidapi/hidapi.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/sys/LazyLibrary.h"
#include "platform/usb/Hid.h"

namespace plat::usb {

namespace {

// hidapi's functions; every one null when the library could not be loaded.
struct HidapiLibrary {
    decltype(&::hid_close) close = nullptr;
    decltype(&::hid_enumerate) enumerate = nullptr;
    decltype(&::hid_error) error = nullptr;
    decltype(&::hid_free_enumeration) free_enumeration = nullptr;
    decltype(&::hid_init) init = nullptr;
    decltype(&::hid_open_path) open_path = nullptr;
    decltype(&::hid_read_timeout) read_timeout = nullptr;
    decltype(&::hid_write) write = nullptr;
    bool ok = false;
};

// The table is filled once, at the first call, and later calls get the same one. The library
// object is static as well, so it stays in place as long as the pointers are in use.
const HidapiLibrary& Hidapi() {
    static const HidapiLibrary library = [] {
        HidapiLibrary l;
        static LazyLibrary so("libhidapi-hidraw.so.0");
        so.Bind(l.close, "hid_close");
        so.Bind(l.enumerate, "hid_enumerate");
        so.Bind(l.error, "hid_error");
        so.Bind(l.free_enumeration, "hid_free_enumeration");
        so.Bind(l.init, "hid_init");
        so.Bind(l.open_path, "hid_open_path");
        so.Bind(l.read_timeout, "hid_read_timeout");
        so.Bind(l.write, "hid_write");
        l.ok = so.Ok();
        return l;
    }();
    return library;
}

// Keeps printable ASCII and puts '?' for everything else, so a tab or an accented letter becomes
// '?'.
std::string Narrow(const wchar_t* text) {
    std::string out;
    if (!text) return "no error text";
    for (; *text; ++text) out += (*text >= 0x20 && *text < 0x7F) ? static_cast<char>(*text) : '?';
    return out;
}

// The report descriptor of a hidraw node ("/dev/hidraw3") from sysfs.
HidCaps CapsOfPath(const std::string& path) {
    // "/dev/hidraw3" becomes "hidraw3"; a path without a slash is taken whole as the node name.
    size_t slash = path.rfind('/');
    std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    // A file that cannot be opened gives no bytes, and the parser then returns zero lengths and no
    // numbered reports.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseReportDescriptor(bytes.data(), bytes.size());
}

// Owns the hidapi handle and closes it on destruction. The capabilities are read once at
// construction, since Read needs to know whether reports carry an id.
class SystemHidDevice : public HidDevice {
public:
    SystemHidDevice(hid_device* device, std::string path) : m_device(device), m_caps(CapsOfPath(path)) {}
    ~SystemHidDevice() override { Hidapi().close(m_device); }

    int Write(const std::uint8_t* report, std::size_t size) override { return Hidapi().write(m_device, report, size); }

    int Read(std::uint8_t* report, std::size_t size, int timeoutMs) override {
        // Without this check, size - 1 below would wrap round for an empty buffer.
        if (size == 0) return -1;
        // hidraw gives a report of a device without numbered reports without its id byte.
        std::uint8_t* into = m_caps.numberedReports ? report : report + 1;
        // One byte is held back for the id. For a 64-byte report and a 65-byte buffer, hidapi
        // fills bytes 1 to 64, byte 0 is set to 0 and the result is 65.
        std::size_t room = m_caps.numberedReports ? size : size - 1;
        int got = Hidapi().read_timeout(m_device, into, room, timeoutMs);
        // A time-out leaves here, before the id byte is added, so it stays 0 and is not taken for
        // a one-byte report.
        if (got <= 0) return got < 0 ? -1 : 0;
        if (!m_caps.numberedReports) {
            report[0] = 0;
            ++got;
        }
        return got;
    }

    HidCaps Caps() override { return m_caps; }
    std::string LastError() override { return Narrow(Hidapi().error(m_device)); }

private:
    hid_device* m_device;
    HidCaps m_caps;
};

class SystemHidBackendImpl : public HidBackend {
public:
    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> out;
        if (!Init()) return out;
        // Zero for both ids matches every vendor and product.
        hid_device_info* list = Hidapi().enumerate(0, 0);
        if (!list) m_error = Narrow(Hidapi().error(nullptr));
        // Paths are copied into strings here because the list is freed right after the loop.
        for (hid_device_info* d = list; d; d = d->next)
            out.push_back({d->path ? d->path : "", d->vendor_id, d->product_id});
        Hidapi().free_enumeration(list);
        return out;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path) override {
        if (!Init()) return nullptr;
        hid_device* device = Hidapi().open_path(path.c_str());
        if (!device) {
            // There is no device to ask, so the text comes from hidapi's global error, fetched
            // before another call can replace it.
            m_error = Narrow(Hidapi().error(nullptr));
            return nullptr;
        }
        m_error = "The operation completed successfully.";
        return std::make_unique<SystemHidDevice>(device, path);
    }

    std::string LastError() override { return m_error; }

private:
    bool Init() {
        // Initialisation is tried once and a failure is remembered. The library check comes first
        // because init is null when loading failed.
        std::call_once(m_once, [this] { m_ok = Hidapi().ok && Hidapi().init() == 0; });
        // The reason is set again on every failed call, so LastError tells it after each Enumerate
        // or Open.
        if (!m_ok) m_error = Hidapi().ok ? "hid_init failed" : "libhidapi-hidraw.so.0 could not be loaded";
        return m_ok;
    }

    std::once_flag m_once;
    bool m_ok = false;
    std::string m_error = "The operation completed successfully.";
};

}  // namespace

// The back end is created at the first call and shared by all callers.
HidBackend& SystemHidBackend() {
    static SystemHidBackendImpl backend;
    return backend;
}

}  // namespace plat::usb

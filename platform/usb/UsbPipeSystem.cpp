// The system pipe back end: libusb-1.0, loaded at the first use.
#include <libusb-1.0/libusb.h>

#include <cstdio>
#include <mutex>

#include "platform/sys/LazyLibrary.h"
#include "platform/usb/UsbPipe.h"

namespace plat::usb {

namespace {

// libusb's functions; every one null when the library could not be loaded.
struct LibusbLibrary {
    decltype(&::libusb_attach_kernel_driver) attach_kernel_driver = nullptr;
    decltype(&::libusb_bulk_transfer) bulk_transfer = nullptr;
    decltype(&::libusb_claim_interface) claim_interface = nullptr;
    decltype(&::libusb_close) close = nullptr;
    decltype(&::libusb_detach_kernel_driver) detach_kernel_driver = nullptr;
    decltype(&::libusb_exit) exit = nullptr;
    decltype(&::libusb_free_config_descriptor) free_config_descriptor = nullptr;
    decltype(&::libusb_free_device_list) free_device_list = nullptr;
    decltype(&::libusb_get_active_config_descriptor) get_active_config_descriptor = nullptr;
    decltype(&::libusb_get_device_descriptor) get_device_descriptor = nullptr;
    decltype(&::libusb_get_device_list) get_device_list = nullptr;
    decltype(&::libusb_init) init = nullptr;
    decltype(&::libusb_interrupt_transfer) interrupt_transfer = nullptr;
    decltype(&::libusb_kernel_driver_active) kernel_driver_active = nullptr;
    decltype(&::libusb_open) open = nullptr;
    decltype(&::libusb_release_interface) release_interface = nullptr;
    decltype(&::libusb_strerror) strerror = nullptr;
    bool ok = false;
};

// Fills the table once, at the first call; the static library object stays in place for as long as
// the pointers are used.
const LibusbLibrary& Libusb() {
    static const LibusbLibrary library = [] {
        LibusbLibrary l;
        static LazyLibrary so("libusb-1.0.so.0");
        so.Bind(l.attach_kernel_driver, "libusb_attach_kernel_driver");
        so.Bind(l.bulk_transfer, "libusb_bulk_transfer");
        so.Bind(l.claim_interface, "libusb_claim_interface");
        so.Bind(l.close, "libusb_close");
        so.Bind(l.detach_kernel_driver, "libusb_detach_kernel_driver");
        so.Bind(l.exit, "libusb_exit");
        so.Bind(l.free_config_descriptor, "libusb_free_config_descriptor");
        so.Bind(l.free_device_list, "libusb_free_device_list");
        so.Bind(l.get_active_config_descriptor, "libusb_get_active_config_descriptor");
        so.Bind(l.get_device_descriptor, "libusb_get_device_descriptor");
        so.Bind(l.get_device_list, "libusb_get_device_list");
        so.Bind(l.init, "libusb_init");
        so.Bind(l.interrupt_transfer, "libusb_interrupt_transfer");
        so.Bind(l.kernel_driver_active, "libusb_kernel_driver_active");
        so.Bind(l.open, "libusb_open");
        so.Bind(l.release_interface, "libusb_release_interface");
        so.Bind(l.strerror, "libusb_strerror");
        l.ok = so.Ok();
        return l;
    }();
    return library;
}

}  // namespace

// Accepts the fixed form in either case and sets the two ids only on success, so the caller's
// values survive a failure.
bool ParseDeviceIdText(const std::string& text, std::uint16_t& vendorId, std::uint16_t& productId) {
    unsigned vid = 0, pid = 0;
    int used = 0;
    if (text.size() != 17) return false;
    std::string lower;
    // Only ASCII letters are lowered, so the result does not depend on the locale.
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // The %n conversion is not counted in sscanf's result, hence 2. It stores how many characters
    // were read; fewer than 17 means a number ended early, as in "vid_04d8&pid_002x".
    if (std::sscanf(lower.c_str(), "vid_%4x&pid_%4x%n", &vid, &pid, &used) != 2 || used != 17) return false;
    vendorId = static_cast<std::uint16_t>(vid);
    productId = static_cast<std::uint16_t>(pid);
    return true;
}

std::string DeviceIdText(int vendorId, int productId) {
    char text[32];
    // The masks keep 16 bits each, so the text is always 17 characters long: 0x04D8 and 0x20 give
    // "vid_04d8&pid_0020".
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", vendorId & 0xFFFF, productId & 0xFFFF);
    return text;
}

namespace {

// Maps libusb's codes to the pipe library's numbers. A missing device and a missing entity both
// count as a board that is gone, and codes without a number of their own become the general error.
int ErrorNumber(int libusbError) {
    switch (libusbError) {
        case LIBUSB_SUCCESS:
            return kPipeOk;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return kPipeErrorInvalidHandle;
        case LIBUSB_ERROR_TIMEOUT:
            return kPipeErrorTimeout;
        default:
            return kPipeErrorGeneral;
    }
}

constexpr unsigned char kOutEndpoint = 0x01;
// Bit 7 of an endpoint address gives the direction, so this is endpoint 1 towards the PC.
constexpr unsigned char kInEndpoint = 0x81;

// Owns an open handle with interface 0 claimed, and gives both back when destroyed.
class SystemPipePair : public UsbPipePair {
public:
    SystemPipePair(libusb_device_handle* handle, bool outInterrupt, bool inInterrupt, bool reattach)
        : m_handle(handle), m_outInterrupt(outInterrupt), m_inInterrupt(inInterrupt), m_reattach(reattach) {}
    ~SystemPipePair() override {
        // The order matters: the kernel driver cannot be attached while the interface is claimed,
        // and both steps need the handle that is closed last.
        Libusb().release_interface(m_handle, 0);
        // Only a driver that was detached on opening is put back.
        if (m_reattach) Libusb().attach_kernel_driver(m_handle, 0);
        Libusb().close(m_handle);
    }

    PipeResult Write(const std::uint8_t* data, int size, int timeoutMs) override {
        // libusb takes a non-const buffer for both directions; an out transfer only reads from it.
        return Transfer(kOutEndpoint, const_cast<std::uint8_t*>(data), size, timeoutMs, m_outInterrupt);
    }
    PipeResult Read(std::uint8_t* data, int size, int timeoutMs) override {
        return Transfer(kInEndpoint, data, size, timeoutMs, m_inInterrupt);
    }

private:
    PipeResult Transfer(unsigned char endpoint, std::uint8_t* data, int size, int timeoutMs, bool interrupt) {
        int moved = 0;
        // The transfer call must suit the endpoint's type, which was found on opening. For libusb,
        // a time-out of 0 means no time limit.
        int rc =
            interrupt
                ? Libusb().interrupt_transfer(m_handle, endpoint, data, size, &moved, static_cast<unsigned>(timeoutMs))
                : Libusb().bulk_transfer(m_handle, endpoint, data, size, &moved, static_cast<unsigned>(timeoutMs));
        PipeResult result;
        // The count is passed on even after an error, because a transfer that times out may
        // already have moved some bytes.
        result.count = moved;
        result.error = ErrorNumber(rc);
        if (rc != LIBUSB_SUCCESS) result.text = Libusb().strerror(static_cast<libusb_error>(rc));
        return result;
    }

    libusb_device_handle* m_handle;
    bool m_outInterrupt, m_inInterrupt, m_reattach;
};

// Finds boards by their id text and opens them, all through one libusb context that is created at
// the first search.
class SystemPipeBackendImpl : public UsbPipeBackend {
public:
    ~SystemPipeBackendImpl() override {
        // libusb wants its devices closed before the context ends, so pipe pairs must be destroyed
        // before this object.
        if (m_context) Libusb().exit(m_context);
    }

    int Count(const std::string& deviceId) override {
        int count = 0;
        ForEachMatch(deviceId, [&](libusb_device*) {
            ++count;
            // Returning false keeps the search going, so every match is counted.
            return false;
        });
        return count;
    }

    std::unique_ptr<UsbPipePair> Open(const std::string& deviceId, int instance) override {
        std::unique_ptr<UsbPipePair> pair;
        int index = 0;
        ForEachMatch(deviceId, [&](libusb_device* device) {
            // The index counts matching boards only. For instance 1 the first match is passed over
            // and the second opened; an instance that is negative or too high yields null.
            if (index++ != instance) return false;
            pair = OpenDevice(device);
            // The search ends here even when opening failed, so no other board is opened in place
            // of the one asked for.
            return true;
        });
        return pair;
    }

private:
    bool Init() {
        std::call_once(m_once, [this] {
            // A null context records the failure, which is not tried again. The library check
            // comes first because init is null when loading failed.
            if (!Libusb().ok || Libusb().init(&m_context) != LIBUSB_SUCCESS) m_context = nullptr;
        });
        return m_context != nullptr;
    }

    template <typename F>
    void ForEachMatch(const std::string& deviceId, F&& f) {
        std::uint16_t vid = 0, pid = 0;
        // The text is checked first, so a malformed id returns before libusb is loaded.
        if (!ParseDeviceIdText(deviceId, vid, pid) || !Init()) return;
        libusb_device** list = nullptr;
        ssize_t n = Libusb().get_device_list(m_context, &list);
        // A failed listing gives a negative count, and the loop does not run.
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor desc{};
            if (Libusb().get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) continue;
            // The callback sees matching boards only, and its true result ends the search.
            if (desc.idVendor == vid && desc.idProduct == pid && f(list[i])) break;
        }
        // The 1 also drops the list's reference to each device. A board opened in the callback
        // stays valid because its handle holds a reference of its own.
        if (list) Libusb().free_device_list(list, 1);
    }

    // Reads the endpoint types, opens the device and claims interface 0; null when opening or
    // claiming fails.
    static std::unique_ptr<UsbPipePair> OpenDevice(libusb_device* device) {
        bool outInterrupt = false, inInterrupt = false;
        libusb_config_descriptor* config = nullptr;
        // Without a readable configuration both directions stay marked as bulk.
        if (Libusb().get_active_config_descriptor(device, &config) == LIBUSB_SUCCESS && config) {
            if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
                const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    // The low two bits of the attributes hold the transfer type: 3 is interrupt, 2
                    // is bulk.
                    bool interrupt = (alt.endpoint[e].bmAttributes & 3) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
                    if (alt.endpoint[e].bEndpointAddress == kOutEndpoint) outInterrupt = interrupt;
                    if (alt.endpoint[e].bEndpointAddress == kInEndpoint) inInterrupt = interrupt;
                }
            }
            Libusb().free_config_descriptor(config);
        }
        libusb_device_handle* handle = nullptr;
        if (Libusb().open(device, &handle) != LIBUSB_SUCCESS) return nullptr;
        bool reattach = false;
        // An interface cannot be claimed while a kernel driver holds it, so the driver is detached
        // first. The flag is set only when that worked, so that no driver is attached that was not
        // removed here.
        if (Libusb().kernel_driver_active(handle, 0) == 1) reattach = Libusb().detach_kernel_driver(handle, 0) == 0;
        if (Libusb().claim_interface(handle, 0) != LIBUSB_SUCCESS) {
            // Undoes the steps above, since no pipe pair exists yet whose destructor would do it.
            if (reattach) Libusb().attach_kernel_driver(handle, 0);
            Libusb().close(handle);
            return nullptr;
        }
        // From here on the pair owns the handle and the duty to put the driver back.
        return std::make_unique<SystemPipePair>(handle, outInterrupt, inInterrupt, reattach);
    }

    std::once_flag m_once;
    libusb_context* m_context = nullptr;
};

}  // namespace

// All callers share this one back end, and with it the libusb context.
UsbPipeBackend& SystemUsbPipeBackend() {
    static SystemPipeBackendImpl backend;
    return backend;
}

}  // namespace plat::usb

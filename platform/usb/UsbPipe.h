#pragma once
// Vendor-class USB boards reached through their endpoint-1 pipes, as the maker's pipe library
// offers them: count the boards with a device-id text "vid_xxxx&pid_yyyy", open the pipe pair
// of the board with an instance number, write and read with time-outs. The system back end is
// libusb-1.0; tests install their own back end at the same boundary.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat::usb {

// Error numbers as the pipe library reports them.
inline constexpr int kPipeOk = 0;
inline constexpr int kPipeErrorInvalidHandle = 6;  // the board is gone
inline constexpr int kPipeErrorGeneral = 31;
inline constexpr int kPipeErrorTimeout = 121;

// "vid_04d8&pid_0020" (either case) into its ids; false when the text is not of that form.
bool ParseDeviceIdText(const std::string& text, std::uint16_t& vendorId, std::uint16_t& productId);
// The text form with four lower-case hexadecimal digits each.
std::string DeviceIdText(int vendorId, int productId);

struct PipeResult {
    int error = kPipeOk;  // kPipeOk or an error number
    int count = 0;        // bytes moved
    std::string text;     // the system's text of the error
};

// The open out (PC to board) and in (board to PC) pipes of one board.
class UsbPipePair {
public:
    virtual ~UsbPipePair() = default;
    virtual PipeResult Write(const std::uint8_t* data, int size, int timeoutMs) = 0;
    // Reads one answer of at most size bytes.
    virtual PipeResult Read(std::uint8_t* data, int size, int timeoutMs) = 0;
};

class UsbPipeBackend {
public:
    virtual ~UsbPipeBackend() = default;
    // Boards present with that device-id text.
    virtual int Count(const std::string& deviceId) = 0;
    // The pipes of the instance-th such board (0 first); null when they cannot be opened.
    virtual std::unique_ptr<UsbPipePair> Open(const std::string& deviceId, int instance) = 0;
};

// libusb-1.0: endpoint 0x01 out and 0x81 in of interface 0, bulk or interrupt as the
// descriptors say; a kernel driver on the interface is detached while the pipes are open.
UsbPipeBackend& SystemUsbPipeBackend();

}  // namespace plat::usb

QV_PLATFORM_API_END

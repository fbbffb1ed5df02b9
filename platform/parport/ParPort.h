#pragma once
// A PC parallel port as the programmer's parallel-port boards need it: write the data
// register, read the raw status register. The system port is Linux ppdev: the port whose I/O
// base address is asked for is found through /proc/sys/dev/parport/*/base-addr and claimed on
// /dev/parportN.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class ParPort {
public:
    virtual ~ParPort() = default;
    virtual void WriteData(std::uint8_t value) = 0;
    // The status register as the hardware presents it (bit 7 inverted by the port itself).
    virtual std::uint8_t ReadStatus() = 0;
};

// The number N of the parport whose first base address is base, or -1.
int FindParPortNumber(int base, const std::string& procRoot = "/proc/sys/dev/parport");

// Opens and claims the ppdev port with that base address; null with the reason in error when
// there is none or it cannot be claimed.
std::unique_ptr<ParPort> OpenParPort(int base, std::string& error,
                                     const std::string& procRoot = "/proc/sys/dev/parport",
                                     const std::string& devRoot = "/dev");

}  // namespace plat

QV_PLATFORM_API_END

#pragma once
// The target chip as the variable set sees it: its ports and their names.
#include <string>

#include "targets/PortRef.h"

class BVPICDevice {
public:
    virtual ~BVPICDevice() = default;

    virtual int GetPortCount() const = 0;
    // The name of the referenced port from the chip's port list; empty when it has no bits.
    virtual std::wstring GetPortName(const PortRef& port) const = 0;
};

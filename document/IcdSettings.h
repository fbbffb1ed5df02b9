#pragma once
// The project's in-circuit debugging settings: breakpoint and stack slots the generated
// program reserves, the board's step delay, and the clock and data pins when they are not
// the chip's defaults (port, bit, port, bit).
#include <array>

#include "platform/types.h"

struct IcdSettings {
    LONG breakpoints = 8, stackSize = 8, delay = 50;
    bool customPins = false;
    std::array<LONG, 4> pins{1, 6, 1, 7};
    friend bool operator==(const IcdSettings&, const IcdSettings&) = default;
};

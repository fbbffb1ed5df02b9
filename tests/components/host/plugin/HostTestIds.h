#pragma once
// The class of the host's test control plug-in QV5_AVR_HostTest.so and the test-only
// identifiers of its general calls.
#include "platform/com/Com.h"

// {3C7A9E52-1B64-4D2F-8E0A-5F9B2C4D6E71}
inline constexpr CLSID CLSID_HostTestControl{
    0x3C7A9E52, 0x1B64, 0x4D2F, {0x8E, 0x0A, 0x5F, 0x9B, 0x2C, 0x4D, 0x6E, 0x71}};

// GeneralGet: the calls and notices the control received, one text each (array of String).
inline constexpr LONG kHostTestGetLog = 100;
// GeneralGet: the argument block of the last macro call (array of unsigned bytes).
inline constexpr LONG kHostTestGetLastBlock = 101;
// GeneralGet: "<caption> total=<n> sense=<0|1>".
inline constexpr LONG kHostTestGetState = 102;
// GeneralPut: a new width of the control in pixels (Long), without telling the panel's site.
inline constexpr LONG kHostTestPutWidth = 103;

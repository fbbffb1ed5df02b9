#pragma once
// Class ids of the test control plug-in QV5_AVR_Test.so and the test-only identifiers of its
// general calls.
#include "platform/com/Com.h"

// {5A1C0E21-7B3D-4C55-9A10-2F6B8E4D7C01}
inline constexpr CLSID CLSID_TestControl{0x5A1C0E21, 0x7B3D, 0x4C55, {0x9A, 0x10, 0x2F, 0x6B, 0x8E, 0x4D, 0x7C, 0x01}};
// A class the plug-in's factory does not make.
inline constexpr CLSID CLSID_TestUnknown{0x5A1C0E21, 0x7B3D, 0x4C55, {0x9A, 0x10, 0x2F, 0x6B, 0x8E, 0x4D, 0x7C, 0x02}};

// GeneralGet: the calls the control received, one text each, as an array of String.
inline constexpr LONG kTestGeneralGetCallLog = 100;
// GeneralGet: the instance number the host put, as text.
inline constexpr LONG kTestGeneralGetInstance = 101;

#pragma once
// Symbols of the platform layer seen outside its shared library. The library is built with
// hidden visibility, so one process (host and plug-ins) shares one copy of its state.
#define QV_PLATFORM_API __attribute__((visibility("default")))

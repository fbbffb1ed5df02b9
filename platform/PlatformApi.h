#pragma once
// Symbols of the platform layer seen outside its shared library. The library is built with
// hidden visibility, so one process (host and plug-ins) shares one copy of its state; a
// header exports what it declares between QV_PLATFORM_API_BEGIN and QV_PLATFORM_API_END,
// or marks single declarations with QV_PLATFORM_API.
#define QV_PLATFORM_API __attribute__((visibility("default")))
#define QV_PLATFORM_API_BEGIN _Pragma("GCC visibility push(default)")
#define QV_PLATFORM_API_END _Pragma("GCC visibility pop")

#pragma once
// Symbols of the support library seen outside its shared library (built with hidden
// visibility): what a header declares between QV_SUPPORT_API_BEGIN and QV_SUPPORT_API_END,
// or single declarations marked QV_SUPPORT_API.
#define QV_SUPPORT_API __attribute__((visibility("default")))
#define QV_SUPPORT_API_BEGIN _Pragma("GCC visibility push(default)")
#define QV_SUPPORT_API_END _Pragma("GCC visibility pop")

#pragma once
// Symbols of the framework's page kit seen outside its shared library (built with hidden
// visibility, linked by the host and by every control plug-in that has property pages).
#define QV_FRAMEWORK_UI_API __attribute__((visibility("default")))
#define QV_FRAMEWORK_UI_API_BEGIN _Pragma("GCC visibility push(default)")
#define QV_FRAMEWORK_UI_API_END _Pragma("GCC visibility pop")

#pragma once
// Symbols of the control framework seen outside its shared library (built with hidden
// visibility, shared by the host and every control plug-in).
#define QV_FRAMEWORK_API __attribute__((visibility("default")))

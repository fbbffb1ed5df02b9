#pragma once
// Symbols of the support library seen outside its shared library (built with hidden visibility).
#define QV_SUPPORT_API __attribute__((visibility("default")))

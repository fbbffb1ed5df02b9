#pragma once
// What a control's identity header declares in its namespace beside its class ids, shared by
// the control and its pages: the version and the string table.
#include <string>

#include "platform/com/Com.h"

// The control's version, and its string table: string number (string base + offset) to its
// text, "" for numbers without one.
#define QV_CONTROL_TEXTS(major, minor, revision)                                                          \
    inline constexpr int kVersionMajor = (major), kVersionMinor = (minor), kVersionRevision = (revision); \
    std::wstring StringTable(int id)

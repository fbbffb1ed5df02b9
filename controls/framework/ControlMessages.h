#pragma once
// The message boxes of the controls and their pages. They go to the sink the host installs
// (the host shows them, or in batch mode writes them to its log and answers at once), so a
// control never blocks a script or a test. Without a sink they go to the main program's
// message box, which itself logs in batch mode.
#include <functional>
#include <string>
#include <string_view>

#include "controls/framework/FrameworkApi.h"
#include "platform/types.h"

// text, type (MB_* button set and icon); returns the answer (IDOK ...).
using ControlMessageSink = std::function<int(const std::wstring& text, UINT type)>;

// Installs the sink (an empty one restores the default); returns the one before.
QV_FRAMEWORK_API ControlMessageSink SetControlMessageSink(ControlMessageSink sink);
QV_FRAMEWORK_API int ControlMessageBox(std::wstring_view text, UINT type = 0);

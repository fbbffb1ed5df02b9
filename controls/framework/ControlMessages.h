#pragma once
// The message boxes of the controls and their pages. They go to the sink the host installs
// (the host shows them, or in batch mode writes them to its log and answers at once), so a
// control never blocks a script or a test. Without a sink they go to the main program's
// message box, which itself logs in batch mode.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controls/framework/FrameworkApi.h"
#include "platform/types.h"

// text, type (MB_* button set and icon); returns the answer (IDOK ...).
using ControlMessageSink = std::function<int(const std::wstring& text, UINT type)>;

// Installs the sink (an empty one restores the default); returns the one before.
QV_FRAMEWORK_API ControlMessageSink SetControlMessageSink(ControlMessageSink sink);
QV_FRAMEWORK_API int ControlMessageBox(std::wstring_view text, UINT type = 0);

// The input box and the beep of the controls' faces go to sinks of the same kind (a test or a
// batch run answers them); without one the face shows its own (controls/framework/face).
// prompt, title, initial answer; the answer, none when the box was cancelled.
using ControlInputSink = std::function<std::optional<std::wstring>(
    const std::wstring& prompt, const std::wstring& title, const std::wstring& initial)>;
using ControlBeepSink = std::function<void()>;
QV_FRAMEWORK_API ControlInputSink SetControlInputSink(ControlInputSink sink);
QV_FRAMEWORK_API const ControlInputSink& CurrentControlInputSink();
QV_FRAMEWORK_API ControlBeepSink SetControlBeepSink(ControlBeepSink sink);
QV_FRAMEWORK_API const ControlBeepSink& CurrentControlBeepSink();

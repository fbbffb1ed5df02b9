#pragma once
// The input box and the beep of the controls' faces, beside ControlMessageBox: they go to the
// sinks the host or a test installs (controls/framework/ControlMessages.h), else to the window
// layer's own input box and bell. In batch mode without a sink the input box logs its prompt
// and answers as cancelled.
#include <string>

namespace face {

// The answer typed; the empty text when the box was cancelled.
std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& initial = {});
void Beep();

}  // namespace face

#pragma once
// Event pumping of the window tests of the application, with a bounded wait.
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <functional>

#include "common/TestSupport.h"

class wxWindow;

namespace apptest {

// Dispatches what is pending (for at most plat::ui's slice), then the queued events and an
// idle pass.
void PumpOnce();
// Pumps until the condition holds; false when it did not within the time.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = qvtest::kHangMs);
// The pixels of the screen in the rectangle (screen coordinates), as the display shows them.
wxImage GrabScreen(const wxRect& screen);
// Sends the numbered menu command to the frame as its menu would.
void ChooseCommand(wxWindow& frame, unsigned command);

}  // namespace apptest

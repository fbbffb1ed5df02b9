#pragma once
// Helpers of the window tests. They run under one virtual display; every wait is bounded, so a
// stuck dialog fails its test instead of hanging the run.
#include <wx/frame.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"

namespace uitest {

// Runs the event loop until the condition holds; false when it did not within the time.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = qvtest::kHangMs);
// Lets pending events, repaints and idle work run for a moment.
void Pump(int milliseconds = 50);

// Answer of a modal dialog that the watchdog had to end.
inline constexpr int kTimedOut = -999;
// Calls show (which runs a modal dialog and returns its result); while it runs, act is called
// every 20 ms inside the modal loop until it returns true. A dialog still open after timeoutMs
// is ended with kTimedOut (the time act itself takes is not counted).
int WithModal(const std::function<int()>& show, const std::function<bool()>& act, int timeoutMs = qvtest::kHangMs);
// The innermost modal dialog open now, or null.
wxWindow* OpenModalDialog();

// A shown frame at a fixed place, destroyed with the object.
class TestFrame {
public:
    explicit TestFrame(const wxSize& size = wxSize(600, 400), const wxPoint& pos = wxPoint(40, 40));
    ~TestFrame();
    wxFrame* operator->() const { return m_frame; }
    wxFrame* get() const { return m_frame; }

private:
    wxFrame* m_frame;
};

// Writes a zip archive of stored members (no compression).
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members);
std::vector<std::uint8_t> Bytes(const std::string& text);

}  // namespace uitest

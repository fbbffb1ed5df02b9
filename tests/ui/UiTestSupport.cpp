/*
 * Starts wxWidgets once for the test program and gives tests bounded ways to run events, drive
 * modal dialogs, show a frame and write small zip archives. An environment registered before main
 * creates the session and an active event loop, which the pump functions then serve by hand. A
 * modal dialog blocks its caller in a loop of its own, so WithModal works from a timer that ticks
 * inside that loop. The archive writer is independent of all this and builds its bytes in memory
 * first.
 */
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <zlib.h>

#include <fstream>

#include "platform/ui/EventPump.h"
#include "platform/ui/Gui.h"

namespace uitest {

namespace {

// Starts wxWidgets once for the whole test program, with an event loop for the tests to pump.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_session = new plat::ui::GuiSession;
        // A fatal failure here makes GoogleTest skip the tests, so none runs without a display.
        ASSERT_TRUE(m_session->IsOk()) << "wxWidgets did not start (no display?)";
        wxInitAllImageHandlers();
        // A failed wxWidgets assertion fails the test instead of opening a dialog.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
                // Reports the place of the assertion in its own source, not this handler. The
                // failure is not fatal, so the test runs on.
                ADD_FAILURE_AT(file.utf8_str(), line)
                    << "wxWidgets assertion " << cond.utf8_str() << " in " << func.utf8_str() << ": " << msg.utf8_str();
            });
        m_loop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(m_loop);
    }
    // Takes things down in reverse: windows first, then the loop, which must not be active when it
    // is deleted, and the session last.
    void TearDown() override {
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        // Destroy only marks a top-level window for deletion; the idle pass deletes it, while
        // wxWidgets is still running.
        if (wxTheApp) wxTheApp->ProcessIdle();
        wxEventLoopBase::SetActive(nullptr);
        delete m_loop;
        delete m_session;
    }

private:
    plat::ui::GuiSession* m_session = nullptr;
    wxGUIEventLoop* m_loop = nullptr;
};

// The variable exists for its initialiser, which registers the environment during static
// initialisation. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Posted events come before idle work, since idle work is where destroyed top-level windows are
// really deleted.
void PumpOnce() {
    plat::ui::DispatchPending();
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Each tick calls act until it returns true, then only watches the time. The ticks must go on
// after that, because act may be finished while the dialog is still open.
class ModalDriver : public wxTimer {
public:
    ModalDriver(const std::function<bool()>& act, int timeoutMs) : m_act(act), m_timeout(timeoutMs) {}
    void Notify() override {
        if (!m_done) {
            // The time act takes (it may wait for something itself) is not the dialog's.
            m_watch.Pause();
            m_done = m_act();
            m_watch.Resume();
        }
        if (m_watch.Time() > m_timeout) {
            // Dialogs can be nested. One that was ended is no longer modal, so the next search
            // finds another until none is left.
            m_timedOut = true;
            while (wxWindow* dialog = OpenModalDialog()) static_cast<wxDialog*>(dialog)->EndModal(kTimedOut);
            Stop();
        }
    }
    bool TimedOut() const { return m_timedOut; }

private:
    std::function<bool()> m_act;
    int m_timeout;
    wxStopWatch m_watch;
    bool m_done = false;
    bool m_timedOut = false;
};

}  // namespace

// The condition is tested before the time, so one that already holds succeeds without pumping, and
// the effect of the last round still counts.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs) return false;
        PumpOnce();
        wxMilliSleep(5);
    }
    return true;
}

void Pump(int milliseconds) {
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        PumpOnce();
        wxMilliSleep(5);
    }
}

// wxWidgets appends top-level windows as they are created, so the last match is the dialog opened
// latest.
wxWindow* OpenModalDialog() {
    wxWindow* found = nullptr;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog && dialog->IsModal()) found = dialog;
    }
    return found;
}

int WithModal(const std::function<int()>& show, const std::function<bool()>& act, int timeoutMs) {
    ModalDriver driver(act, timeoutMs);
    // Started before show, which does not return until the dialog has closed.
    driver.Start(20);
    const int result = show();
    driver.Stop();
    EXPECT_FALSE(driver.TimedOut()) << "a modal dialog had to be ended by the watchdog";
    return result;
}

TestFrame::TestFrame(const wxSize& size, const wxPoint& pos)
    : m_frame(new wxFrame(nullptr, wxID_ANY, "test", pos, size)) {
    m_frame->Show();
    m_frame->Raise();
    PumpUntil([this] { return m_frame->IsShownOnScreen(); }, 2000);
    Pump(30);
}

TestFrame::~TestFrame() {
    // Destruction is deferred to idle time; the short pump carries it out before the next test
    // opens its windows.
    m_frame->Destroy();
    Pump(10);
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

namespace {

// Low byte first, as zip requires: through Put32, 0x04034b50 becomes 50 4b 03 04.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, unsigned long v) {
    Put16(out, static_cast<unsigned>(v & 0xFFFF));
    Put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> directory;
    for (const auto& [name, data] : members) {
        const unsigned long crc = crc32(0, data.data(), static_cast<uInt>(data.size()));
        // Taken before the local header is written, because the directory must point at that
        // header. With a 5-letter name and 3 bytes of data, the next member starts at 30 + 5 + 3 =
        // 38.
        const unsigned long offset = out.size();
        // Both headers share their middle fields in the same order; the central one adds a version
        // in front and the fields from comment length to offset behind.
        auto header = [&](std::vector<std::uint8_t>& to, bool central) {
            Put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central) Put16(to, 20);
            Put16(to, 20);
            Put16(to, 0);  // flags
            Put16(to, 0);  // stored
            Put16(to, 0);
            Put16(to, 0x21);  // time and date
            Put32(to, crc);
            // Compressed and uncompressed size are equal because members are stored as they are.
            Put32(to, data.size());
            Put32(to, data.size());
            Put16(to, static_cast<unsigned>(name.size()));
            Put16(to, 0);
            if (central) {
                Put16(to, 0);
                Put16(to, 0);
                Put16(to, 0);
                Put32(to, 0);
                Put32(to, offset);
            }
            to.insert(to.end(), name.begin(), name.end());
        };
        header(out, false);
        out.insert(out.end(), data.begin(), data.end());
        header(directory, true);
    }
    // Must be read before the directory is appended, as the end record needs the place where it
    // starts.
    const unsigned long directoryOffset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(members.size()));
    Put16(out, static_cast<unsigned>(members.size()));
    Put32(out, directory.size());
    Put32(out, directoryOffset);
    Put16(out, 0);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace uitest

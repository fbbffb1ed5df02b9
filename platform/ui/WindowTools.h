#pragma once
// Small window idioms: timers by number, mouse capture that notices its loss, idle work,
// window placement and controls that take a placeholder's place.
#include <wx/gdicmn.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

class wxEvtHandler;
class wxIdleEvent;
class wxMenu;
class wxTimer;
class wxTopLevelWindow;
class wxWindow;

namespace plat::ui {

// Window style bits of the platform, as controls created in code are given them.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;

// Numbered timers of one window: SetTimer starts (or restarts) timer id, every period the
// callback gets the id, KillTimer stops it. A timer may be killed from its own callback.
class QV_PLATFORM_API WindowTimers {
public:
    explicit WindowTimers(std::function<void(UINT id)> onTimer);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    bool SetTimer(UINT id, UINT milliseconds);
    bool KillTimer(UINT id);
    bool IsRunning(UINT id) const;

private:
    class Timer;
    std::function<void(UINT)> m_onTimer;
    std::map<UINT, std::unique_ptr<Timer>> m_timers;
};

// The mouse capture of one window. Capture and Release pair up however often they are called;
// when the system takes the capture away, the window's capture ends and onLost runs.
class QV_PLATFORM_API MouseCapture {
public:
    MouseCapture(wxWindow& window, std::function<void()> onLost = {});
    ~MouseCapture();
    MouseCapture(const MouseCapture&) = delete;
    MouseCapture& operator=(const MouseCapture&) = delete;

    void Capture();
    void Release();
    bool IsCaptured() const { return m_captured; }

private:
    wxWindow& m_window;
    std::function<void()> m_onLost;
    bool m_captured = false;
};

// Idle work: handlers run in the order added whenever the application has nothing else to do;
// count is the number of idle passes since the last pass on which no handler asked for more.
// A handler returns true when it has more to do.
class QV_PLATFORM_API IdleWork {
public:
    using Handler = std::function<bool(long count)>;
    int Add(Handler handler);
    void Remove(int token);
    // One idle pass; true when a handler wants another.
    bool Run();
    // Runs the passes on the idle events of that handler (the application object).
    void Attach(wxEvtHandler& handler);

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_next = 1;
    long m_count = 0;
};

// A top-level pop-up menu with the items of the given one (a submenu of a loaded menu bar,
// say): ids, texts, help, kinds, check and enable states, submenus copied in depth. Only a
// top-level menu may be popped up, and its commands go to the window that pops it up.
QV_PLATFORM_API wxMenu* CopyMenu(const wxMenu& source);

// Window placement: the show state and the normal (restored) rectangle of a top-level window.
inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;

struct WindowPlacement {
    UINT showCmd = SW_SHOWNORMAL;
    wxRect normalPosition;
};

QV_PLATFORM_API WindowPlacement GetWindowPlacement(const wxTopLevelWindow& window);
// Restores it; a rectangle that lies off every display is moved onto the nearest one's work area.
QV_PLATFORM_API void SetWindowPlacement(wxTopLevelWindow& window, const WindowPlacement& placement);
// The rectangle moved (and, when larger, shrunk) into the work area of the display nearest to it.
QV_PLATFORM_API wxRect KeepOnScreen(const wxRect& rect);
// Centres a window over its owner (over the owner's display when it has none).
QV_PLATFORM_API void CenterOverOwner(wxWindow& window, wxWindow* owner);

// The placeholder's rectangle in its parent's client coordinates.
QV_PLATFORM_API wxRect PlaceholderRect(const wxWindow& placeholder);
// The control takes the placeholder's place in the tab order (right after it) and the
// placeholder is hidden.
QV_PLATFORM_API void TakePlaceholderPlace(wxWindow& control, wxWindow& placeholder);

}  // namespace plat::ui

#pragma once
// The trackers' modal mouse loop on a window: the window captures the mouse, a nested event
// loop runs, and an event filter takes the pointer's moves and the left button's release
// (kept inside the clip rectangle) for the tracker, Escape and the right button as a cancel,
// drops other keys and lets every other event through. The window is repainted after each
// step so that its paint handler shows the tracker's feedback.
#include <wx/event.h>
#include <wx/window.h>

#include "components/host/CPanelTrackerLoop.h"

class wxGUIEventLoop;

class CPanelTrackerWndLoop : public CPanelTrackerLoop, public wxEventFilter {
public:
    explicit CPanelTrackerWndLoop(wxWindow* window) : m_window(window) {}
    ~CPanelTrackerWndLoop() override;

    PanelTrackEnd Run(CPanelTrackSteps& steps, const RECT& clip) override;
    bool IsCaptureHeld() const override;
    RECT GetClientRect() const override;

    int FilterEvent(wxEvent& event) override;

private:
    void End(PanelTrackEnd end);
    POINT ClientPoint(const wxMouseEvent& event) const;

    wxWindow* m_window;
    CPanelTrackSteps* m_steps = nullptr;
    RECT m_clip{};
    wxGUIEventLoop* m_loop = nullptr;
    PanelTrackEnd m_end = PanelTrackEnd::finished;
    bool m_running = false;
};

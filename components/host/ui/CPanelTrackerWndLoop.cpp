/*
 * Runs a tracker's drag as one blocking call. Run takes the mouse, registers itself as a global
 * event filter and stays in a nested event loop, while FilterEvent sees events before their
 * windows do and turns them into tracker steps or an end. End stores the outcome that Run returns
 * once the loop is left. m_running and m_steps are set only for that time, and outside it the
 * filter lets events pass.
 */
#include "components/host/ui/CPanelTrackerWndLoop.h"

#include <wx/evtloop.h>
#include <wx/scrolwin.h>

namespace {

// Where the window's client area starts on a panel that scrolls under it.
wxPoint ScrolledOrigin(wxWindow* window) {
    // wxScrollHelper is a mixin beside wxWindow, so the cast is null for a window that does not
    // scroll. Scrolled down by 40 pixels, the origin is (0, 40).
    auto* scrolled = dynamic_cast<wxScrollHelper*>(window);
    return scrolled ? scrolled->CalcUnscrolledPosition(wxPoint(0, 0)) : wxPoint(0, 0);
}

}  // namespace

CPanelTrackerWndLoop::~CPanelTrackerWndLoop() {
    // wx keeps a plain pointer to the filter, which must not outlive this object.
    if (m_running) wxEvtHandler::RemoveFilter(this);
}

bool CPanelTrackerWndLoop::IsCaptureHeld() const {
    wxWindow* holder = wxWindow::GetCapture();
    // The window's own capture does not count, so Run may start with the mouse already taken.
    return holder && holder != m_window;
}

RECT CPanelTrackerWndLoop::GetClientRect() const {
    const wxSize size = m_window->GetClientSize();
    const wxPoint at = ScrolledOrigin(m_window);
    return RECT{at.x, at.y, at.x + size.x, at.y + size.y};
}

PanelTrackEnd CPanelTrackerWndLoop::Run(CPanelTrackSteps& steps, const RECT& clip) {
    // Checked before anything is stored, so a nested call leaves the running drag's steps and clip
    // alone.
    if (IsCaptureHeld() || m_running) return PanelTrackEnd::notStarted;
    m_steps = &steps;
    m_clip = paneltrack::IsEmpty(clip) ? GetClientRect() : clip;
    m_end = PanelTrackEnd::finished;
    if (!m_window->HasCapture()) m_window->CaptureMouse();
    wxEvtHandler::AddFilter(this);
    m_running = true;
    wxGUIEventLoop loop;
    m_loop = &loop;
    loop.Run();
    m_loop = nullptr;
    m_running = false;
    wxEvtHandler::RemoveFilter(this);
    // After a lost capture there is nothing to release, and wx asserts on releasing a mouse that
    // is not held.
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    m_steps = nullptr;
    m_window->Refresh();
    return m_end;
}

void CPanelTrackerWndLoop::End(PanelTrackEnd end) {
    m_end = end;
    if (m_loop && m_loop->IsRunning()) m_loop->Exit();
}

POINT CPanelTrackerWndLoop::ClientPoint(const wxMouseEvent& event) const {
    wxPoint p = event.GetPosition();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Another window's event carries that window's coordinates; they go through the screen to
    // m_window's.
    if (source && source != m_window) p = m_window->ScreenToClient(source->ClientToScreen(p));
    p += ScrolledOrigin(m_window);
    // The pointer as signed 16-bit client coordinates.
    return POINT{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
}

int CPanelTrackerWndLoop::FilterEvent(wxEvent& event) {
    if (!m_running || !m_steps) return Event_Skip;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION || type == wxEVT_LEFT_UP) {
        const bool final = type == wxEVT_LEFT_UP;
        // The release is a step too: the tracker gets the last point, marked final, before the
        // loop ends.
        m_steps->OnPointer(paneltrack::Clamp(ClientPoint(static_cast<wxMouseEvent&>(event)), m_clip), final);
        m_window->Refresh();
        m_window->Update();
        if (final) End(PanelTrackEnd::finished);
        return Event_Processed;
    }
    if (type == wxEVT_RIGHT_DOWN) {
        End(PanelTrackEnd::cancelled);
        return Event_Processed;
    }
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
        if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) End(PanelTrackEnd::cancelled);
        return Event_Processed;
    }
    if (type == wxEVT_KEY_UP || type == wxEVT_CHAR) return Event_Processed;
    // wx expects a window that captures the mouse to handle its loss; other windows' notices pass
    // on.
    if (type == wxEVT_MOUSE_CAPTURE_LOST && event.GetEventObject() == m_window) {
        End(PanelTrackEnd::captureLost);
        return Event_Processed;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_UP) return Event_Processed;
    return Event_Skip;
}

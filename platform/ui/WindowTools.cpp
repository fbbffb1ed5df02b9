/*
 * Wraps wxWidgets timers, mouse capture, idle events, window placement and menu copying in small
 * helpers. The three classes hold their own state and turn wx events into callbacks: a timer tick,
 * a lost capture and an idle event each reach a stored function. The placement functions rest on
 * KeepOnScreen, which picks a display and fits a rectangle into its work area; restoring a
 * placement and centring a window both pass through it.
 */
#include "platform/ui/WindowTools.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>

namespace plat::ui {

// Forwards each tick to the owner's callback with its id. The owner's map holds the timer, so the
// reference to the owner stays valid as long as the timer exists.
class WindowTimers::Timer : public wxTimer {
public:
    Timer(WindowTimers& owner, UINT id) : m_owner(owner), m_id(id) {}
    void Notify() override {
        // The callback may kill this timer: keep a copy of what is needed.
        const auto callback = m_owner.m_onTimer;
        const UINT id = m_id;
        if (callback) callback(id);
    }

private:
    WindowTimers& m_owner;
    UINT m_id;
};

WindowTimers::WindowTimers(std::function<void(UINT)> onTimer) : m_onTimer(std::move(onTimer)) {}

WindowTimers::~WindowTimers() {
    for (auto& [id, timer] : m_timers) timer->Stop();
}

bool WindowTimers::SetTimer(UINT id, UINT milliseconds) {
    // A new id gets an empty slot that is filled below; a known id reuses its timer object, and
    // starting that again replaces the period.
    auto& timer = m_timers[id];
    if (!timer) timer = std::make_unique<Timer>(*this, id);
    // A period of 0 is raised to 1 ms.
    return timer->Start(static_cast<int>(std::max<UINT>(milliseconds, 1)));
}

bool WindowTimers::KillTimer(UINT id) {
    const auto it = m_timers.find(id);
    // An id that was never set and a timer already stopped give the same answer, false.
    if (it == m_timers.end() || !it->second->IsRunning()) return false;
    // Stopped, not destroyed: this may run inside the timer's own Notify.
    it->second->Stop();
    return true;
}

bool WindowTimers::IsRunning(UINT id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->IsRunning();
}

MouseCapture::MouseCapture(wxWindow& window, std::function<void()> onLost)
    : m_window(window), m_onLost(std::move(onLost)) {
    // wxWidgets expects a window that captures the mouse to handle this event.
    m_window.Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The system has released it already: only our state is left to end.
        m_captured = false;
        if (m_onLost) m_onLost();
    });
}

MouseCapture::~MouseCapture() {
    if (m_captured && m_window.HasCapture()) m_window.ReleaseMouse();
}

void MouseCapture::Capture() {
    if (m_captured) return;
    m_window.CaptureMouse();
    m_captured = true;
}

void MouseCapture::Release() {
    if (!m_captured) return;
    m_captured = false;
    // The window may have lost the capture meanwhile, and wxWidgets allows ReleaseMouse only on
    // the window that holds it.
    if (m_window.HasCapture()) m_window.ReleaseMouse();
}

int IdleWork::Add(Handler handler) {
    // Tokens count up from 1 and are not handed out again after a removal.
    m_handlers.emplace_back(m_next, std::move(handler));
    return m_next++;
}

void IdleWork::Remove(int token) {
    std::erase_if(m_handlers, [token](const auto& entry) { return entry.first == token; });
}

bool IdleWork::Run() {
    bool more = false;
    // A handler may add or remove handlers: run over a copy.
    const auto handlers = m_handlers;
    // The handler stands left of the || so that it runs even when an earlier one has asked for
    // more. A handler removed during the pass still runs in it; one added waits for the next pass.
    for (const auto& [token, handler] : handlers) more = handler(m_count) || more;
    // While work remains, successive passes see 0, 1, 2; a pass on which no handler wants more
    // sets the count back to 0.
    m_count = more ? m_count + 1 : 0;
    return more;
}

void IdleWork::Attach(wxEvtHandler& handler) {
    handler.Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        if (Run()) event.RequestMore();
        // Skipping lets other idle handlers see the event too.
        event.Skip();
    });
}

WindowPlacement GetWindowPlacement(const wxTopLevelWindow& window) {
    WindowPlacement placement;
    // Visibility is tested first, so a hidden window reports SW_HIDE even if it is also minimized
    // or maximized.
    placement.showCmd = !window.IsShown()      ? SW_HIDE
                        : window.IsIconized()  ? SW_SHOWMINIMIZED
                        : window.IsMaximized() ? SW_SHOWMAXIMIZED
                                               : SW_SHOWNORMAL;
    placement.normalPosition = window.GetRect();
    return placement;
}

wxRect KeepOnScreen(const wxRect& rect) {
    // The display the rectangle overlaps most, else the one nearest its centre.
    int index = wxNOT_FOUND;
    int best = 0;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect overlap = wxDisplay(i).GetGeometry().Intersect(rect);
        const int area = overlap.IsEmpty() ? 0 : overlap.width * overlap.height;
        // The strict comparison ignores displays without overlap and keeps the lower index on a
        // tie.
        if (area > best) {
            best = area;
            index = static_cast<int>(i);
        }
    }
    if (index == wxNOT_FOUND)
        index = wxDisplay::GetFromPoint(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    // A centre outside all displays leaves no index, and the first display is used.
    if (index == wxNOT_FOUND) index = 0;
    if (static_cast<unsigned>(index) >= wxDisplay::GetCount()) return rect;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    wxRect r = rect;
    // Shrinking comes before moving: std::clamp needs its lower bound not above its upper one.
    // With a work area from 0 to 1919 and a width of 800, x may be at most 1920 - 800 = 1120.
    r.width = std::min(r.width, area.width);
    r.height = std::min(r.height, area.height);
    r.x = std::clamp(r.x, area.x, area.GetRight() + 1 - r.width);
    r.y = std::clamp(r.y, area.y, area.GetBottom() + 1 - r.height);
    return r;
}

void SetWindowPlacement(wxTopLevelWindow& window, const WindowPlacement& placement) {
    // An empty rectangle leaves the window's size and position as they are.
    if (!placement.normalPosition.IsEmpty()) window.SetSize(KeepOnScreen(placement.normalPosition));
    switch (placement.showCmd) {
        case SW_HIDE:
            window.Hide();
            break;
        case SW_SHOWMINIMIZED:
            window.Show();
            window.Iconize(true);
            break;
        case SW_SHOWMAXIMIZED:
            window.Show();
            window.Maximize(true);
            break;
        default:
            window.Show();
            break;
    }
}

void CenterOverOwner(wxWindow& window, wxWindow* owner) {
    const wxSize size = window.GetSize();
    wxRect over;
    if (owner && owner->IsShown()) {
        over = owner->GetScreenRect();
    } else {
        const int index = wxDisplay::GetFromWindow(&window);
        over = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    }
    // A window larger than its owner gets a negative offset, which may put it off the display
    // until KeepOnScreen corrects it. Only the corner is used below, so the window keeps its size.
    const wxRect target(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2, size.x, size.y);
    window.Move(KeepOnScreen(target).GetTopLeft());
}

wxRect PlaceholderRect(const wxWindow& placeholder) {
    return placeholder.GetRect();
}

void TakePlaceholderPlace(wxWindow& control, wxWindow& placeholder) {
    // wxWidgets orders siblings only, so both windows must have the same parent.
    control.MoveAfterInTabOrder(&placeholder);
    placeholder.Hide();
}

// Calls itself for submenus; each copied submenu then belongs to the menu it is appended to, while
// the top-level copy is left to the caller.
wxMenu* CopyMenu(const wxMenu& source) {
    auto* menu = new wxMenu;
    for (const wxMenuItem* item : source.GetMenuItems()) {
        if (item->IsSeparator()) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* copy = nullptr;
        if (const wxMenu* sub = item->GetSubMenu())
            copy = menu->AppendSubMenu(CopyMenu(*sub), item->GetItemLabel(), item->GetHelp());
        else
            copy = menu->Append(item->GetId(), item->GetItemLabel(), item->GetHelp(), item->GetKind());
        // wxWidgets allows Check only on checkable items.
        if (item->IsCheckable()) copy->Check(item->IsChecked());
        copy->Enable(item->IsEnabled());
    }
    return menu;
}

}  // namespace plat::ui

#include "support/ui/DesktopAlert.h"

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/ui/MessageDialog.h"
#include "platform/ui/WindowTools.h"

wxDEFINE_EVENT(EVT_DESKTOP_ALERT_CLOSED, wxCommandEvent);

namespace {

// The one open alert; cleared by itself when the window object goes.
wxWeakRef<KtDesktopAlertWnd> g_alert;

constexpr int kAnimationSteps = 10;
constexpr int kWidth = 300;

wxString ArtOf(UINT icon) {
    using plat::ui::MessageIcon;
    switch (icon) {
        case IDI_HAND:
            return MessageIconArt(MessageIcon::Error);
        case IDI_QUESTION:
            return MessageIconArt(MessageIcon::Question);
        case IDI_EXCLAMATION:
            return MessageIconArt(MessageIcon::Warning);
        default:
            return MessageIconArt(MessageIcon::Information);
    }
}

bool IsLive(const KtDesktopAlertWnd* alert) {
    return alert && !alert->IsBeingDeleted();
}

}  // namespace

// Every press of a mouse button in the program's windows passes here first, as the capture
// brings every click to the alert on the platform. A press outside the alert closes it and then
// goes on to the window it was meant for (native controls included).
class KtDesktopAlertWnd::ClickFilter : public wxEventFilter {
public:
    explicit ClickFilter(KtDesktopAlertWnd& alert) : m_alert(alert) { wxEvtHandler::AddFilter(this); }
    ~ClickFilter() override { wxEvtHandler::RemoveFilter(this); }

    // Switched off when the alert closes; deleted with the alert, outside any filtering.
    void Disable() { m_active = false; }

    int FilterEvent(wxEvent& event) override {
        if (!m_active) return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN) return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!window || m_alert.Contains(window)) return Event_Skip;
        m_alert.OnOutsideClick(window);
        return Event_Skip;
    }

private:
    KtDesktopAlertWnd& m_alert;
    bool m_active = true;
};

KtDesktopAlertWnd::KtDesktopAlertWnd() : m_animationTimer(this), m_closeTimer(this) {}

KtDesktopAlertWnd::~KtDesktopAlertWnd() {
    delete m_filter;
}

int KtDesktopAlertWnd::CaptionHeight() const {
    return m_smallCaption ? 7 : 18;
}

wxRect KtDesktopAlertWnd::GetCloseButtonRect() const {
    const int h = CaptionHeight();
    const int side = std::max(5, h - 4);
    return wxRect(GetClientSize().x - side - 3, (h - side) / 2, side, side);
}

bool KtDesktopAlertWnd::Create(wxWindow* owner, UINT icon, const wxString& text) {
    m_owner = owner;
    m_text = text;
    if (!wxFrame::Create(owner, wxID_ANY, "Message", wxDefaultPosition, wxDefaultSize,
                         wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE |
                             (owner ? wxFRAME_FLOAT_ON_PARENT : 0)))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(CaptionHeight());
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap bitmap = wxArtProvider::GetBitmap(ArtOf(icon), wxART_MESSAGE_BOX);
    body->Add(new wxStaticBitmap(this, wxID_ANY, bitmap), 0, wxALL, 8);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    // The body is painted in the tooltip colour: the text takes the colour that goes with it,
    // not the theme's window text (dark on a dark tooltip colour is unreadable).
    label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    label->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    label->Wrap(kWidth - bitmap.GetWidth() - 32);
    body->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    top->Add(body, 1, wxEXPAND);
    SetSizer(top);
    top->SetMinSize(wxSize(kWidth, -1));
    Fit();
    SetIcon(wxArtProvider::GetIcon(ArtOf(icon), wxART_FRAME_ICON));
    SetTitle("Message");

    Bind(wxEVT_PAINT, &KtDesktopAlertWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &KtDesktopAlertWnd::OnLeftDown, this);
    Bind(wxEVT_MOTION, &KtDesktopAlertWnd::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &KtDesktopAlertWnd::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    Bind(wxEVT_CLOSE_WINDOW, &KtDesktopAlertWnd::OnClose, this);
    Bind(wxEVT_TIMER, &KtDesktopAlertWnd::OnTimer, this);
    // Activation is not the alert's business: it never takes the focus from the program.
    Bind(wxEVT_ACTIVATE, [](wxActivateEvent&) {});

    plat::ui::CenterOverOwner(*this, owner);
    m_finalRect = GetRect();
    m_filter = new ClickFilter(*this);

    int type = m_animation == SYSTEM_DEFAULT_ANIMATION ? FADE : m_animation;
    m_animation = type;
    m_step = type == NO_ANIMATION ? kAnimationSteps : 0;
    if (m_step < kAnimationSteps) {
        if (type == FADE) SetTransparent(0);
        if (type == SLIDE) Move(m_finalRect.x, m_finalRect.y + m_finalRect.height);
        if (type == UNFOLD) SetSize(m_finalRect.x, m_finalRect.y, m_finalRect.width, 1);
        m_animationTimer.Start(static_cast<int>(std::max<UINT>(m_speed, 1)));
    } else {
        if (m_alpha != 255) SetTransparent(m_alpha);
        if (m_autoClose) m_closeTimer.StartOnce(static_cast<int>(m_autoClose));
    }
    ShowWithoutActivating();
    m_fullyShown = m_step >= kAnimationSteps;
    return true;
}

void KtDesktopAlertWnd::SetAutoCloseTime(UINT milliseconds) {
    m_autoClose = milliseconds;
    if (!m_closeTimer.IsRunning()) return;
    m_closeTimer.Stop();
    if (m_autoClose) m_closeTimer.StartOnce(static_cast<int>(m_autoClose));
}

bool KtDesktopAlertWnd::Contains(const wxWindow* window) const {
    for (; window; window = window->GetParent())
        if (window == this) return true;
    return false;
}

void KtDesktopAlertWnd::OnTimer(wxTimerEvent& event) {
    if (&event.GetTimer() == &m_closeTimer) {
        Close(true);
        return;
    }
    ++m_step;
    const double f = std::min(1.0, static_cast<double>(m_step) / kAnimationSteps);
    if (m_animation == FADE) SetTransparent(static_cast<wxByte>(m_alpha * f));
    if (m_animation == SLIDE) Move(m_finalRect.x, m_finalRect.y + static_cast<int>(m_finalRect.height * (1 - f)));
    if (m_animation == UNFOLD)
        SetSize(m_finalRect.x, m_finalRect.y, m_finalRect.width, std::max(1, static_cast<int>(m_finalRect.height * f)));
    if (m_step >= kAnimationSteps) {
        m_animationTimer.Stop();
        SetSize(m_finalRect);
        if (m_alpha != 255 || m_animation == FADE) SetTransparent(m_alpha);
        if (m_autoClose) m_closeTimer.StartOnce(static_cast<int>(m_autoClose));
        m_fullyShown = true;
    }
}

void KtDesktopAlertWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    dc.Clear();
    const wxRect caption(0, 0, client.x, CaptionHeight());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION)));
    dc.DrawRectangle(caption);
    const wxRect close = GetCloseButtonRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT), 1));
    dc.DrawLine(close.GetTopLeft(), close.GetBottomRight() + wxPoint(1, 1));
    dc.DrawLine(close.GetTopRight() + wxPoint(1, 0), close.GetBottomLeft() + wxPoint(0, 1));
}

void KtDesktopAlertWnd::OnLeftDown(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    if (GetCloseButtonRect().Inflate(2).Contains(p)) {
        Close(true);
        return;
    }
    // The user drags the alert by any part of it.
    m_dragging = true;
    m_dragOffset = p;
    CaptureMouse();
}

void KtDesktopAlertWnd::OnMotion(wxMouseEvent& event) {
    if (m_dragging && event.LeftIsDown()) Move(ClientToScreen(event.GetPosition()) - m_dragOffset);
}

void KtDesktopAlertWnd::OnLeftUp(wxMouseEvent&) {
    if (!m_dragging) return;
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
}

void KtDesktopAlertWnd::OnOutsideClick(wxWindow*) {
    if (m_closing) return;
    Close(true);
    if (g_alert.get() == this) g_alert.Release();
}

void KtDesktopAlertWnd::OnClose(wxCloseEvent&) {
    if (m_closing) return;
    m_closing = true;
    m_animationTimer.Stop();
    m_closeTimer.Stop();
    // This may run inside the filter's own call: it is only switched off here.
    if (m_filter) m_filter->Disable();
    if (HasCapture()) ReleaseMouse();
    Hide();
    if (wxWindow* owner = m_owner.get()) {
        wxCommandEvent closed(EVT_DESKTOP_ALERT_CLOSED);
        closed.SetEventObject(this);
        owner->GetEventHandler()->ProcessEvent(closed);
    }
    Destroy();
}

KtDesktopAlertWnd* ShowDesktopAlert(wxWindow* parent, const wxString& text, int animationType, UINT animationSpeed,
                                    BYTE transparency, bool smallCaption, bool autoClose, int seconds, UINT icon) {
    CloseDesktopAlert();
    auto* alert = new KtDesktopAlertWnd;
    g_alert = alert;
    alert->SetAnimationType(animationType);
    if (animationSpeed >= 1 && animationSpeed <= 200) alert->SetAnimationSpeed(std::max<UINT>(animationSpeed, 2));
    alert->SetTransparency(transparency);
    alert->SetSmallCaption(smallCaption);
    alert->SetAutoCloseTime(autoClose && seconds > 0 ? static_cast<UINT>(seconds) * 1000u : 0u);
    if (!alert->Create(parent, icon, text)) {
        g_alert.Release();
        delete alert;
        return nullptr;
    }
    return alert;
}

bool CloseDesktopAlert() {
    KtDesktopAlertWnd* alert = g_alert.get();
    if (!IsLive(alert)) return false;
    alert->Close(true);
    g_alert.Release();
    return true;
}

void ClearDesktopAlert() {
    g_alert.Release();
}

KtDesktopAlertWnd* GetDesktopAlert() {
    KtDesktopAlertWnd* alert = g_alert.get();
    return IsLive(alert) ? alert : nullptr;
}

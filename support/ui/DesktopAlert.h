#pragma once
// Desktop alerts: short notices in a pop-up window instead of a message box. At most one is
// open; a click anywhere in the program's windows outside it closes it and still reaches the
// window that was clicked.
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <string>

#include "platform/types.h"
#include "support/SupportApi.h"

// Animation types of pop-up windows (the framework's numbers).
enum DesktopAlertAnimation : int {
    NO_ANIMATION = 0,
    UNFOLD = 1,
    SLIDE = 2,
    FADE = 3,
    SYSTEM_DEFAULT_ANIMATION = 4,
};

// System icons by the platform's identifiers (loaded without a module).
inline constexpr UINT IDI_APPLICATION = 32512;
inline constexpr UINT IDI_HAND = 32513;
inline constexpr UINT IDI_QUESTION = 32514;
inline constexpr UINT IDI_EXCLAMATION = 32515;
inline constexpr UINT IDI_ASTERISK = 32516;
inline constexpr UINT IDI_ERROR = IDI_HAND;
inline constexpr UINT IDI_WARNING = IDI_EXCLAMATION;
inline constexpr UINT IDI_INFORMATION = IDI_ASTERISK;

// Sent to the alert's owner when the alert closes (by any path: a click outside, its close
// button, its time-out, CloseDesktopAlert); the owner calls ClearDesktopAlert.
QV_SUPPORT_API wxDECLARE_EVENT(EVT_DESKTOP_ALERT_CLOSED, wxCommandEvent);

class QV_SUPPORT_API KtDesktopAlertWnd : public wxFrame {
public:
    static constexpr UINT kDefaultSpeed = 30;

    KtDesktopAlertWnd();
    ~KtDesktopAlertWnd() override;

    void SetAnimationType(int type) { m_animation = type; }
    int GetAnimationType() const { return m_animation; }
    // Milliseconds per animation step.
    void SetAnimationSpeed(UINT speed) { m_speed = speed; }
    UINT GetAnimationSpeed() const { return m_speed; }
    void SetTransparency(BYTE alpha) { m_alpha = alpha; }
    BYTE GetTransparency() const { return m_alpha; }
    void SetSmallCaption(bool small) { m_smallCaption = small; }
    bool HasSmallCaption() const { return m_smallCaption; }
    // 0: never closes by itself. A shown alert's running count starts again from the new time.
    void SetAutoCloseTime(UINT milliseconds);
    UINT GetAutoCloseTime() const { return m_autoClose; }

    // Creates and shows the window: the icon and text, owned by the owner, at the default place.
    bool Create(wxWindow* owner, UINT icon, const wxString& text);
    const wxString& GetText() const { return m_text; }
    // Whether the window is this alert or lies inside it.
    bool Contains(const wxWindow* window) const;
    // The close button's rectangle in client coordinates.
    wxRect GetCloseButtonRect() const;
    // The alert stands in full: its animation has ended (at once without one).
    bool IsFullyShown() const { return m_fullyShown; }

private:
    class ClickFilter;
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnOutsideClick(wxWindow* clicked);
    int CaptionHeight() const;

    int m_animation = NO_ANIMATION;
    UINT m_speed = kDefaultSpeed;
    BYTE m_alpha = 255;
    bool m_smallCaption = false;
    UINT m_autoClose = 0;
    wxString m_text;
    wxWeakRef<wxWindow> m_owner;
    wxTimer m_animationTimer;
    wxTimer m_closeTimer;
    int m_step = 0;
    wxRect m_finalRect;
    bool m_dragging = false;
    wxPoint m_dragOffset;
    ClickFilter* m_filter = nullptr;
    bool m_closing = false;
    bool m_fullyShown = false;
};

QV_SUPPORT_API KtDesktopAlertWnd* ShowDesktopAlert(wxWindow* parent, const wxString& text, int animationType,
                                                   UINT animationSpeed, BYTE transparency, bool smallCaption,
                                                   bool autoClose, int seconds, UINT icon);
QV_SUPPORT_API bool CloseDesktopAlert();
QV_SUPPORT_API void ClearDesktopAlert();
// The open alert, or null.
QV_SUPPORT_API KtDesktopAlertWnd* GetDesktopAlert();

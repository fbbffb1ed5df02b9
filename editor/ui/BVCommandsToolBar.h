#pragma once
// The icon toolbar: fourteen 24 x 24 buttons, one per icon kind, from which icons are
// dragged into flowcharts. A press on a button starts a drag; the toolbar posts the drag
// messages (IconDrag.h) to its target, the main frame; a release outside the toolbar drops
// the icon, a release over it creates nothing.
#include <wx/bitmap.h>
#include <wx/panel.h>

#include <array>

#include "platform/types.h"

class BVCommandsToolBar : public wxPanel {
public:
    static constexpr int kButtonCount = 14;
    static constexpr int kButtonSize = 24;
    // The buttons' commands in order.
    static const std::array<UINT, kButtonCount>& Commands();
    // The drag cursor resource of a command; 0 for a command without one.
    static UINT DragCursorOf(UINT command);

    BVCommandsToolBar() = default;
    // False when the window cannot be made.
    bool Create(wxWindow* parent, wxEvtHandler* target = nullptr);
    void SetTarget(wxEvtHandler* target) { m_target = target; }
    // The button at a client point, or -1.
    int ButtonAt(wxPoint client) const;
    wxRect GetButtonRect(int index) const;
    bool IsMenuButton(int index) const { return false; }
    UINT GetHeldCommand() const { return m_held; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void Post(int message, long wParam, long lParam);
    wxEvtHandler* Target();

    UINT m_held = 0;
    wxEvtHandler* m_target = nullptr;
    wxBitmap m_strip;
};

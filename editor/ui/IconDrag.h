#pragma once
// The icon drag messages between a drag source (the icon toolbar, the explorer's macro
// nodes), the main frame and the flowchart views. They keep the numbers of the posted
// window messages: 1144 a drag starts, 1134 the drag's screen point (int: non-zero while it
// goes on, 0 at its end), 1124 a drop (int: the icon's command, extra: its parameter). The
// point is packed as signed 16-bit x in the low and y in the high half.
#include <wx/event.h>

#include "platform/types.h"

class CBrevantoView;
class FlowViewList;
class BVProject;

inline constexpr int kMsgDropIcon = 1124;      // WM_USER + 100
inline constexpr int kMsgDragPosition = 1134;  // WM_USER + 110
inline constexpr int kMsgDragStarted = 1144;   // WM_USER + 120

wxDECLARE_EVENT(QV_EVT_ICON_DRAG, wxCommandEvent);

long PackScreenPoint(int x, int y);
void UnpackScreenPoint(long packed, int& x, int& y);
// Posts one message to the window (the main frame).
void PostIconDragMessage(wxEvtHandler& target, int message, long wParam, long lParam);

// The main frame's half: keeps the last drag point and calls the view under it.
class IconDragRouter {
public:
    explicit IconDragRouter(FlowViewList& views) : m_views(views) {}
    // Handles the messages that reach the frame.
    void Attach(wxEvtHandler& frame);
    void Handle(int message, long wParam, long lParam);
    wxPoint GetLastPoint() const { return m_last; }

private:
    FlowViewList& m_views;
    wxPoint m_last{0, 0};
};

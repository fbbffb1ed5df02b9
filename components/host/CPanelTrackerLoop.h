#pragma once
// The modal mouse loop the panel trackers run while the user drags, seen from the trackers:
// they say what each pointer position means, the loop (a window's mouse capture, or a
// scripted input in a test) feeds them positions until the drag ends. Rectangle helpers of
// the trackers live here too.
#include <algorithm>

#include "platform/types.h"

// How a drag ended.
enum class PanelTrackEnd {
    finished,     // the left button went up (the last position was given as final)
    cancelled,    // Escape or the right button
    captureLost,  // another window took the mouse
    notStarted,   // the mouse was captured elsewhere
};

class CPanelTrackSteps {
public:
    virtual ~CPanelTrackSteps() = default;
    // The pointer in client coordinates, kept inside the loop's clip rectangle; final for
    // the position at which the left button went up.
    virtual void OnPointer(POINT point, bool final) = 0;
};

class CPanelTrackerLoop {
public:
    virtual ~CPanelTrackerLoop() = default;
    // Runs until the drag ends. clip (client coordinates, right and bottom exclusive) bounds
    // the pointer; an empty clip means the window's client area.
    virtual PanelTrackEnd Run(CPanelTrackSteps& steps, const RECT& clip) = 0;
    // Whether some window holds the mouse capture already.
    virtual bool IsCaptureHeld() const { return false; }
    // The window's client rectangle.
    virtual RECT GetClientRect() const = 0;
};

namespace paneltrack {

inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}
// Left and top inclusive, right and bottom exclusive.
inline bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline RECT Inflate(RECT r, LONG dx, LONG dy) {
    return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{} : r;
}
// A point kept inside a clip rectangle (right and bottom exclusive); an empty clip keeps it.
inline POINT Clamp(POINT p, const RECT& clip) {
    if (IsEmpty(clip)) return p;
    return POINT{std::clamp(p.x, clip.left, clip.right - 1), std::clamp(p.y, clip.top, clip.bottom - 1)};
}

}  // namespace paneltrack

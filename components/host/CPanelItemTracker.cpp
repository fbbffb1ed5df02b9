/*
 * Finds handles and cursors for a tracked rectangle and turns a drag into a new rectangle.
 * TrackRect hands a RectSteps object to the tracker loop; at each pointer position it computes a
 * candidate from the starting rectangle, snaps it if asked and publishes it as the feedback frame.
 * m_rect changes only after the loop has ended with an accepted move, and OnRectChanged then flags
 * the item. Item drags and the rubber band share this path and differ in snapping. The caller sets
 * m_rect and m_item before a drag.
 */
#include "components/host/CPanelItemTracker.h"

#include "components/host/CPanelItem.h"
#include "components/host/PanelOwnerWnd.h"
#include "platform/gfx/GdiObjects.h"

using namespace paneltrack;

CPanelItemTracker::CPanelItemTracker(CPanelOwnerWnd* pane, UINT style, int handleSize)
    : m_nStyle(style), m_nHandleSize(handleSize), m_pane(pane) {}

// Bits 0 to 3 are the corners, 0x50 is top and bottom (4 and 6), 0xA0 is right and left (5 and 7).
// A side pair needs more than three handle sizes: with size 6, a width of 18 shows no top handle
// and 19 does.
UINT CPanelItemTracker::GetHandleMask() const {
    if (!(m_nStyle & (resizeInside | resizeOutside))) return 0;
    const RECT r = Normalised(m_rect);
    UINT mask = 0x0F;
    // The side handles only where the side leaves room between the corners.
    if (r.Width() - m_nHandleSize > 2 * m_nHandleSize) mask |= 0x50;
    if (r.Height() - m_nHandleSize > 2 * m_nHandleSize) mask |= 0xA0;
    return mask;
}

// With size 6 and a rectangle from 0 to 50 across, the left and right handles start at 0 and 44
// inside, or at -6 and 50 outside; the middle ones start at 22 in both styles. The middle hit and
// unknown numbers give an empty rectangle.
RECT CPanelItemTracker::GetHandleRect(int handle) const {
    const RECT r = Normalised(m_rect);
    const LONG s = m_nHandleSize;
    const bool outside = (m_nStyle & resizeOutside) != 0;
    const LONG leftX = outside ? r.left - s : r.left;
    const LONG rightX = outside ? r.right : r.right - s;
    const LONG midX = r.left + (r.Width() - s) / 2;
    const LONG topY = outside ? r.top - s : r.top;
    const LONG bottomY = outside ? r.bottom : r.bottom - s;
    const LONG midY = r.top + (r.Height() - s) / 2;
    LONG x = 0, y = 0;
    switch (handle) {
        case hitTopLeft:
            x = leftX, y = topY;
            break;
        case hitTopRight:
            x = rightX, y = topY;
            break;
        case hitBottomRight:
            x = rightX, y = bottomY;
            break;
        case hitBottomLeft:
            x = leftX, y = bottomY;
            break;
        case hitTop:
            x = midX, y = topY;
            break;
        case hitRight:
            x = rightX, y = midY;
            break;
        case hitBottom:
            x = midX, y = bottomY;
            break;
        case hitLeft:
            x = leftX, y = midY;
            break;
        default:
            return RECT{};
    }
    return RECT{x, y, x + s, y + s};
}

RECT CPanelItemTracker::GetTrueRect() const {
    const RECT r = Normalised(m_rect);
    return (m_nStyle & resizeOutside) ? Inflate(r, m_nHandleSize, m_nHandleSize) : r;
}

// On a small rectangle the handles overlap, and the lowest number wins, so corners come before
// sides and top left before all.
int CPanelItemTracker::HitTestHandles(POINT point) const {
    if (!Contains(GetTrueRect(), point)) return hitNothing;
    const UINT mask = GetHandleMask();
    for (int h = 0; h < 8; ++h)
        if ((mask & (1u << h)) && Contains(GetHandleRect(h), point)) return h;
    return hitMiddle;
}

int CPanelItemTracker::HitTest(POINT point) const {
    if (!Contains(GetTrueRect(), point)) return hitNothing;
    return (m_nStyle & (resizeInside | resizeOutside)) ? HitTestHandles(point) : hitMiddle;
}

// The result is a handle number from 0 to 7, 8 for a move, or -1. A tracker without an item is
// treated like one whose item cannot be sized.
int CPanelItemTracker::CursorAt(POINT point) const {
    if (m_item && m_item->IsSizable()) return HitTest(point);
    // An item that cannot be sized is only moved: any part of it gives the four-way cursor.
    if (HitTestHandles(point) == hitNothing) return -1;
    // Outside the rectangle but still inside the true one means the ring of outside handles, which
    // has its own cursor, 9, when the border is hatched.
    const bool outside = !Contains(Normalised(m_rect), point);
    return outside && (m_nStyle & hatchedBorder) ? 9 : 8;
}

void CPanelItemTracker::Draw(plat::DC& dc) const {
    const int saved = dc.SaveDC();
    // The rectangle is in plain pixels, so mapping and origin are reset for the drawing; RestoreDC
    // puts the caller's settings back.
    dc.SetMapMode(plat::MM_TEXT);
    dc.SetViewportOrg(0, 0);
    // One pixel larger, so that the frame runs around the item and not over its edge.
    const RECT r = Inflate(Normalised(m_rect), 1, 1);
    if (m_nStyle & (solidLine | dottedLine)) {
        plat::Pen pen((m_nStyle & dottedLine) ? plat::PS_DOT : plat::PS_SOLID, 1, RGB(0, 0, 0));
        dc.SelectObject(&pen);
        dc.SelectObject(&plat::Brush::NullBrush());
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
    }
    const UINT mask = GetHandleMask();
    for (int h = 0; h < 8; ++h) {
        if (!(mask & (1u << h))) continue;
        const RECT handle = GetHandleRect(h);
        // A white square with a smaller black one on top leaves a white rim, which keeps the
        // handle visible on dark and light backgrounds.
        dc.FillSolidRect(handle, RGB(255, 255, 255));
        dc.FillSolidRect(Inflate(handle, -1, -1), RGB(0, 0, 0));
    }
    dc.RestoreDC(saved);
}

RECT CPanelItemTracker::SnapRect(int handle, const RECT& rect) const {
    if (!m_pane || !m_pane->IsSnapToGrid()) return rect;
    const SIZE grid = m_pane->GetGridSize();
    const LONG gx = grid.cx, gy = grid.cy;
    // The grid steps are divisors below, so zero or negative steps leave the rectangle as it is.
    if (gx <= 0 || gy <= 0) return rect;
    RECT r = rect;
    // The size is cut to whole cells first, then one corner is put on the grid and the other
    // follows from the size. With a grid of 10, (13, 27, 58, 71) becomes (10, 20, 50, 60) for a
    // move, but (10, 30, 50, 70) for the top left handle. Division rounds towards zero, so -13
    // goes to -10 and a width below one cell becomes 0.
    const LONG width = gx * ((rect.right - rect.left) / gx);
    const LONG height = gy * ((rect.bottom - rect.top) / gy);
    switch (handle) {
        case hitBottomRight:
        case hitRight:
        case hitBottom:
        case hitMiddle:
            r.left = gx * (rect.left / gx);
            r.top = gy * (rect.top / gy);
            r.right = r.left + width;
            r.bottom = r.top + height;
            break;
        // These handles drag the left or top side, so the right and bottom edges are the anchor.
        default:
            r.right = gx * (rect.right / gx);
            r.bottom = gy * (rect.bottom / gy);
            r.left = r.right - width;
            r.top = r.bottom - height;
            break;
    }
    return r;
}

// Marks the item as soon as snapping shifts the rectangle, during the drag and before
// OnRectChanged is reached.
void CPanelItemTracker::AdjustTrackedRect(int handle, RECT& rect) {
    const RECT snapped = SnapRect(handle, rect);
    if (!(snapped == rect) && m_item) m_item->SetModified(true);
    rect = snapped;
}

// Expects m_rect to hold the new rectangle already; old is what it was before the drag.
void CPanelItemTracker::OnRectChanged(const RECT& old) {
    if (!(m_rect == old) && m_item && m_item->IsSizable()) m_item->SetModified(true);
}

void CPanelItemTracker::DrawFrame(const RECT& rect, bool erase) {
    if (erase) return;  // the window repaints; the frame list is the whole feedback
    m_frames.push_back(SnapRect(hitMiddle, rect));
}

namespace {

// The state of one drag. It refers to the tracker, so the tracker must outlive it.
class RectSteps : public CPanelTrackSteps {
public:
    RectSteps(CPanelItemTracker& tracker, int handle, POINT from, bool allowInvert, bool snap)
        : m_tracker(tracker),
          m_handle(handle),
          m_from(from),
          m_allowInvert(allowInvert),
          m_snap(snap),
          m_start(tracker.m_rect),
          m_rect(tracker.m_rect) {}

    void OnPointer(POINT q, bool) override {
        const LONG dx = q.x - m_from.x, dy = q.y - m_from.y;
        // Starts again from the original rectangle each time, so clamping and snapping of earlier
        // steps do not add up.
        RECT r = m_start;
        const int h = m_handle;
        // Handle 8, the middle, moves all four sides by the same amount and so keeps the size;
        // handle 5 moves the right side only.
        const bool left = h == 0 || h == 3 || h == 7 || h == 8;
        const bool right = h == 1 || h == 2 || h == 5 || h == 8;
        const bool top = h == 0 || h == 1 || h == 4 || h == 8;
        const bool bottom = h == 2 || h == 3 || h == 6 || h == 8;
        if (left) r.left += dx;
        if (right) r.right += dx;
        if (top) r.top += dy;
        if (bottom) r.bottom += dy;
        if (!m_allowInvert && h != 8) {
            // The dragged side stops one pixel before the opposite one.
            if (left && r.left >= r.right) r.left = r.right - 1;
            if (right && r.right <= r.left) r.right = r.left + 1;
            if (top && r.top >= r.bottom) r.top = r.bottom - 1;
            if (bottom && r.bottom <= r.top) r.bottom = r.top + 1;
        }
        if (m_snap) m_tracker.AdjustTrackedRect(h, r);
        // DrawFrame appends to the list, so it is emptied first to leave a single frame.
        m_tracker.ClearFeedback();
        if (m_snap)
            m_tracker.DrawFrame(r, false);
        else
            m_tracker.ShowFrame(Normalised(r));
        m_rect = r;
        // Once set it stays set, so dragging away and back to the start still counts as a move.
        m_moved = m_moved || !(r == m_start);
    }

    CPanelItemTracker& m_tracker;
    int m_handle;
    POINT m_from;
    bool m_allowInvert, m_snap;
    RECT m_start, m_rect;
    bool m_moved = false;
};

}  // namespace

bool CPanelItemTracker::TrackRect(CPanelTrackerLoop& loop, int handle, POINT point, bool allowInvert, bool snap) {
    if (handle < 0 || handle > 8) return false;
    RectSteps steps(*this, handle, point, allowInvert, snap);
    const PanelTrackEnd end = loop.Run(steps, RECT{});
    ClearFeedback();
    // On these ends m_rect has not been touched, so there is nothing to undo.
    if (end == PanelTrackEnd::notStarted || end == PanelTrackEnd::cancelled || !steps.m_moved) return false;
    const RECT old = m_rect;
    // When sides may cross, the result can be inside out and is put in order here.
    m_rect = allowInvert ? Normalised(steps.m_rect) : steps.m_rect;
    if (snap) OnRectChanged(old);
    return true;
}

bool CPanelItemTracker::TrackHandle(CPanelTrackerLoop& loop, int handle, POINT point, bool allowInvert) {
    m_bAllowInvert = allowInvert;
    return TrackRect(loop, handle, point, allowInvert, true);
}

bool CPanelItemTracker::TrackRubberBand(CPanelTrackerLoop& loop, POINT point, bool allowInvert) {
    // The band starts with no size, and its bottom right corner follows the pointer. With
    // inversion allowed, a drag from (100, 100) to (60, 70) ends as (60, 70, 100, 100).
    m_rect = RECT{point.x, point.y, point.x, point.y};
    const bool drawn = TrackRect(loop, hitBottomRight, point, allowInvert, false);
    if (!drawn) m_rect = RECT{};
    return drawn;
}

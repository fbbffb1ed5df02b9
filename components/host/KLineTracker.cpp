/*
 * Tracks a straight segment with a handle at each end: it finds what lies under a point, paints
 * the handles and runs a drag. Track limits where the pointer may go, then hands a LineSteps
 * object to the loop, which feeds it pointer positions. LineSteps changes the tracker's own end
 * points through references, so accepted positions take effect during the drag and a cancelled
 * drag must put the saved ones back. The line last drawn is kept apart from the end points as
 * feedback for painting.
 */
#include "components/host/KLineTracker.h"

#include <cmath>

#include "platform/gfx/GdiObjects.h"

using namespace paneltrack;

void KLineTracker::SetPoints(POINT start, POINT end) {
    m_start = start;
    m_end = end;
}

void KLineTracker::GetPoints(POINT& start, POINT& end) const {
    start = m_start;
    end = m_end;
}

bool KLineTracker::IsWithinBounds(POINT start, POINT end) const {
    if (IsEmpty(m_bound)) return true;
    return Contains(m_bound, start) && Contains(m_bound, end);
}

// The rectangle is centred by integer division: with the default size 8, the point (10, 10) gives
// 6 to 14 both ways. An odd size puts the extra pixel on the right and bottom.
RECT KLineTracker::GetHandleRect(int which) const {
    const POINT p = which == 0 ? m_start : m_end;
    const LONG left = p.x - m_handleWidth / 2;
    const LONG top = p.y - m_handleHeight / 2;
    return RECT{left, top, left + m_handleWidth, top + m_handleHeight};
}

int KLineTracker::HitTest(LONG x, LONG y) const {
    const POINT p{x, y};
    // Handles win over the line, and the start wins where both handles overlap.
    if (Contains(GetHandleRect(0), p)) return hitStart;
    if (Contains(GetHandleRect(1), p)) return hitEnd;
    const RECT box = Normalised(RECT{m_start.x, m_start.y, m_end.x, m_end.y});
    // The bounding box widened one way at a time, so a flat line still has a band.
    const RECT wide = Inflate(box, m_tolerance, 0);
    const RECT tall = Inflate(box, 0, m_tolerance);
    auto inside = [&](const RECT& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; };
    if (!inside(wide) && !inside(tall)) return hitNothing;
    const double dx = double(m_end.x) - m_start.x, dy = double(m_end.y) - m_start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Both ends coincide, so there is no direction to measure along and the divisions below would
    // be by zero.
    if (length <= 0) return hitNothing;
    // Projects the point on the segment, then takes its signed perpendicular distance. For a line
    // from (0, 0) to (100, 0) and the point (50, 5), along is 50 and the distance 5, within the
    // default tolerance of 8, so the line is hit.
    const double along = ((x - m_start.x) * dx + (y - m_start.y) * dy) / length;
    if (along < 0 || along > length) return hitNothing;
    const double distance = ((y - m_start.y) * dx - (x - m_start.x) * dy) / length;
    return distance >= -m_tolerance && distance <= m_tolerance ? hitLine : hitNothing;
}

// Table indices differ from hit codes: the end handle is hit code 2 but index 1.
int KLineTracker::CursorForHit(int hit) {
    switch (hit) {
        case hitStart:
            return 0;
        case hitEnd:
            return 1;
        case hitLine:
            return 8;
        default:
            return -1;
    }
}

void KLineTracker::Draw(plat::DC& dc) const {
    const int saved = dc.SaveDC();
    for (int i = 0; i < 2; ++i) {
        const RECT r = GetHandleRect(i);
        dc.FillSolidRect(r, RGB(0, 0, 0));
        // Filling again one pixel smaller on each side leaves the black as a one-pixel frame.
        dc.FillSolidRect(Inflate(r, -1, -1), m_handleColour);
    }
    dc.RestoreDC(saved);
}

// Records the line without painting; an override that paints should still call this, or
// GetLastDrawn goes stale.
void KLineTracker::DrawTrackerLine(POINT start, POINT end) {
    m_lastStart = start;
    m_lastEnd = end;
}

namespace {

// Holds references to the tracker's end points, so it must not outlive the Track call that makes
// it.
class LineSteps : public CPanelTrackSteps {
public:
    LineSteps(KLineTracker& tracker, POINT& start, POINT& end, POINT from, int hit)
        : m_tracker(tracker),
          m_start(start),
          m_end(end),
          m_from(from),
          m_hit(hit),
          m_savedStart(start),
          m_savedEnd(end) {}

    void OnPointer(POINT q, bool) override {
        POINT start = m_start, end = m_end;
        if (m_hit == KLineTracker::hitStart) {
            start = q;
            m_tracker.AdjustPoint(start);
        } else if (m_hit == KLineTracker::hitEnd) {
            end = q;
            m_tracker.AdjustPoint(end);
        } else {
            // Measured from the grab point and the saved ends, not from the previous step, so
            // snapping does not add up. With a line (10, 10)-(50, 30) moved by (7, 3), raw is (17,
            // 13); if AdjustPoint makes that (20, 10), the end becomes (60, 30).
            const LONG dx = q.x - m_from.x, dy = q.y - m_from.y;
            const POINT raw{m_savedStart.x + dx, m_savedStart.y + dy};
            start = raw;
            m_tracker.AdjustPoint(start);
            // The end follows the snapped start, so the line keeps its length and direction.
            end = POINT{m_savedEnd.x + dx + (start.x - raw.x), m_savedEnd.y + dy + (start.y - raw.y)};
        }
        if (!(start == m_start && end == m_end)) m_tracker.DrawTrackerLine(start, end);
        // A position that snaps outside the bound is not taken; the end points stay at the last
        // accepted one.
        if (m_tracker.IsWithinBounds(start, end)) {
            m_start = start;
            m_end = end;
        }
    }
    void Restore() {
        m_start = m_savedStart;
        m_end = m_savedEnd;
    }

private:
    KLineTracker& m_tracker;
    POINT& m_start;
    POINT& m_end;
    POINT m_from;
    int m_hit;
    POINT m_savedStart, m_savedEnd;
};

}  // namespace

bool KLineTracker::Track(CPanelTrackerLoop& loop, LONG x, LONG y, int hit) {
    if (hit != hitStart && hit != hitEnd && hit != hitLine) return false;
    if (!IsWithinBounds()) return false;
    RECT clip = loop.GetClientRect();
    if (!IsEmpty(m_bound)) {
        if (hit == hitLine) {
            // Neither end may leave the bound.
            const RECT a = Normalised(Offset(m_bound, x - m_start.x, y - m_start.y));
            // Each offset bound holds the pointer positions that keep one end inside. For a bound
            // of 0 to 100, ends at x 20 and 60 and a grab at 30, they are 10 to 110 and -30 to 70,
            // so the pointer is held to 10 to 70.
            const RECT b = Normalised(Offset(m_bound, x - m_end.x, y - m_end.y));
            clip = Intersect(Intersect(m_bound, a), b);
        } else {
            clip = m_bound;
        }
    }
    if (IsEmpty(clip) || loop.IsCaptureHeld()) return false;
    LineSteps steps(*this, m_start, m_end, POINT{x, y}, hit);
    // Feedback starts from the current line, so a window painting before the first move does not
    // show the previous drag.
    m_lastStart = m_start;
    m_lastEnd = m_end;
    m_tracking = true;
    const PanelTrackEnd end = loop.Run(steps, clip);
    m_tracking = false;
    if (end == PanelTrackEnd::notStarted) return false;
    if (end == PanelTrackEnd::cancelled) {
        steps.Restore();
        return false;
    }
    return true;
}

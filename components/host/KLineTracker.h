#pragma once
// A tracker for a straight segment: two end-point handles, a hit test along the segment,
// the cursor to show over it and a drag of either end or of the whole line within a bound
// rectangle. The drag's pointer comes from a CPanelTrackerLoop; the tracker keeps the line
// it last drew as the feedback the window paints.
#include "components/host/CPanelTrackerLoop.h"
#include "platform/gfx/DC.h"

struct tagKLinePos {
    LONG startX = 0, startY = 0, endX = 0, endY = 0;
    bool operator==(const tagKLinePos&) const = default;
};

class KLineTracker {
public:
    enum Hit { hitNothing = -1, hitStart = 0, hitEnd = 2, hitLine = 8 };

    KLineTracker() = default;
    virtual ~KLineTracker() = default;

    void SetPoints(POINT start, POINT end);
    void GetPoints(POINT& start, POINT& end) const;
    // The bound is empty, or both points lie in it (left and top inclusive).
    bool IsWithinBounds(POINT start, POINT end) const;
    bool IsWithinBounds() const { return IsWithinBounds(m_start, m_end); }
    // 0 the start handle, 1 the end handle.
    RECT GetHandleRect(int which) const;
    int HitTest(LONG x, LONG y) const;
    int HitTestHandles(LONG x, LONG y) const { return HitTest(x, y); }
    // The index in the tracker cursor table for a hit code; -1 none.
    static int CursorForHit(int hit);
    // The two handles: a black frame filled with the handle colour.
    void Draw(plat::DC& dc) const;

    virtual void DrawTrackerLine(POINT start, POINT end);
    virtual void AdjustPoint(POINT& point) {}

    // Drags the start (0), the end (2) or the whole line (8) from (x, y); true when the drag
    // ended normally (also when the capture was lost), false when cancelled or not started.
    bool Track(CPanelTrackerLoop& loop, LONG x, LONG y, int hit);
    bool TrackAt(CPanelTrackerLoop& loop, LONG x, LONG y) { return Track(loop, x, y, HitTest(x, y)); }

    // The feedback of a drag in progress.
    bool IsTracking() const { return m_tracking; }
    void GetLastDrawn(POINT& start, POINT& end) const {
        start = m_lastStart;
        end = m_lastEnd;
    }

    LONG m_lineWidth = 1;
    LONG m_handleWidth = 8;
    LONG m_handleHeight = 8;
    COLORREF m_handleColour = 0xFFFFFF;
    LONG m_tolerance = 8;
    RECT m_bound{};

protected:
    POINT m_start{};
    POINT m_end{};

private:
    POINT m_lastStart{};
    POINT m_lastEnd{};
    bool m_tracking = false;
};

/*
 * Lets one selection share two base trackers, each of which holds the geometry of a single item:
 * m_rect for rectangles, the two points for lines. Drawing, cursor lookup and hit tests walk the
 * selection in order, load the item at hand into the matching base and call it, then make the
 * bases describe the current item again. Track begins with a hit test and either drags one handle
 * or hands over to TrackMove, which shifts saved copies of the positions and writes them to the
 * items after the drag. The item pointers are borrowed; nothing here deletes them.
 */
#include "components/host/CMultiPanelTracker.h"

#include <algorithm>

#include "components/host/CPanelItem.h"
#include "components/host/CPanelLine.h"

using namespace paneltrack;

namespace {

tagKLinePos LineOf(const CPanelLine& line) {
    return tagKLinePos{line.GetStart().x, line.GetStart().y, line.GetEnd().x, line.GetEnd().y};
}

}  // namespace

CMultiPanelTracker::CMultiPanelTracker(CPanelOwnerWnd* pane)
    : CPanelItemTracker(pane, solidLine | resizeOutside, 5), CPanelLineTracker(pane, 5) {}

void CMultiPanelTracker::Clear() {
    m_selection.clear();
    m_rect = RECT{};
    SetPoints(POINT{}, POINT{});
    m_item = nullptr;
    m_line = nullptr;
    m_mode = modeNone;
}

// An item that is already selected keeps its place in the order and just becomes the current one.
void CMultiPanelTracker::Add(CPanelItem* item) {
    if (!item) return;
    if (!Contains(item)) m_selection.push_back(item);
    SetCurrentItem(item);
}

bool CMultiPanelTracker::Remove(CPanelItem* item) {
    auto it = std::find(m_selection.begin(), m_selection.end(), item);
    if (it == m_selection.end()) return false;
    m_selection.erase(it);
    if (GetCurrentItem() == item) {
        m_item = nullptr;
        m_line = nullptr;
        m_mode = modeNone;
    }
    return true;
}

bool CMultiPanelTracker::Contains(const CPanelItem* item) const {
    return std::find(m_selection.begin(), m_selection.end(), item) != m_selection.end();
}

// The pointer of the other kind keeps its old value, so m_mode, not a null test, tells which of
// m_line and m_item is current. Whether the item belongs to the selection is not checked here.
bool CMultiPanelTracker::SetCurrentItem(CPanelItem* item) {
    if (CPanelLine::IsPanelLine(item)) {
        m_line = CPanelLine::FromItem(item);
        m_mode = modeLine;
        LoadCurrent();
        return true;
    }
    m_item = item;
    m_mode = item ? modeRect : modeNone;
    LoadCurrent();
    return false;
}

CPanelItem* CMultiPanelTracker::GetCurrentItem() const {
    if (m_mode == modeLine) return m_line;
    if (m_mode == modeRect) return m_item;
    return nullptr;
}

// Must run after any loop that used m_rect or the points as working space; otherwise the base
// trackers would go on describing the last item visited.
void CMultiPanelTracker::LoadCurrent() {
    if (m_mode == modeLine && m_line) SetPoints(m_line->GetStart(), m_line->GetEnd());
    if (m_mode == modeRect && m_item) m_rect = m_item->GetRect();
}

void CMultiPanelTracker::Draw(plat::DC& dc) {
    for (CPanelItem* item : m_selection) {
        if (CPanelLine* line = CPanelLine::FromItem(item)) {
            SetPoints(line->GetStart(), line->GetEnd());
            KLineTracker::Draw(dc);
        } else {
            m_rect = item->GetRect();
            CPanelItemTracker::Draw(dc);
        }
    }
    LoadCurrent();
}

int CMultiPanelTracker::CursorAt(POINT point) {
    int cursor = -1;
    // The loop below lends m_item to the base tracker, so it is kept here and put back: asking for
    // a cursor does not change the current item.
    CPanelItem* const current = m_item;
    for (CPanelItem* item : m_selection) {
        if (CPanelLine* line = CPanelLine::FromItem(item)) {
            SetPoints(line->GetStart(), line->GetEnd());
            cursor = KLineTracker::CursorForHit(KLineTracker::HitTest(point.x, point.y));
        } else {
            m_item = item;
            m_rect = item->GetRect();
            cursor = CPanelItemTracker::CursorAt(point);
        }
        if (cursor >= 0) break;
    }
    m_item = current;
    LoadCurrent();
    return cursor;
}

// On a hit the item becomes current, which also loads its geometry. The handlesOnly flag matters
// for rectangles alone; a line goes through the same test either way.
int CMultiPanelTracker::HitSelected(LONG x, LONG y, bool handlesOnly) {
    for (CPanelItem* item : m_selection) {
        int hit = -1;
        if (CPanelLine* line = CPanelLine::FromItem(item)) {
            SetPoints(line->GetStart(), line->GetEnd());
            hit = KLineTracker::HitTest(x, y);
        } else {
            m_rect = item->GetRect();
            hit =
                handlesOnly ? CPanelItemTracker::HitTestHandles(POINT{x, y}) : CPanelItemTracker::HitTest(POINT{x, y});
        }
        if (hit != -1) {
            SetCurrentItem(item);
            return hit;
        }
    }
    LoadCurrent();
    return -1;
}

int CMultiPanelTracker::HitTest(LONG x, LONG y) {
    return HitSelected(x, y, false);
}
int CMultiPanelTracker::HitTestHandles(LONG x, LONG y) {
    return HitSelected(x, y, true);
}

bool CMultiPanelTracker::Track(CPanelTrackerLoop& loop, LONG x, LONG y, bool allowInvert) {
    if (m_selection.empty()) return false;
    const int hit = HitTestHandles(x, y);
    if (hit < 0) return false;
    if (hit == hitMiddle) return TrackMove(loop, x, y);
    // A handle: only the item under it stays selected.
    CPanelItem* current = GetCurrentItem();
    // The hit test above has just made the item under the pointer current. The selection shrinks
    // before the drag starts, so it stays at this one item even when the drag is cancelled.
    m_selection.assign(1, current);
    if (m_mode == modeLine && m_line) {
        const tagKLinePos before = LineOf(*m_line);
        SetPoints(m_line->GetStart(), m_line->GetEnd());
        if (!TrackAt(loop, x, y)) return false;
        m_line->SetStart(m_start);
        m_line->SetEnd(m_end);
        if (!(LineOf(*m_line) == before)) m_line->SetModified(true);
        return true;
    }
    if (m_mode == modeRect && m_item) {
        m_rect = m_item->GetRect();
        if (!TrackHandle(loop, hit, POINT{x, y}, allowInvert)) return false;
        m_item->SetRect(m_rect);
        return true;
    }
    return false;
}

// Rectangles and lines go into separate lists, each in selection order. For a selection of
// rectangle A, line B, rectangle C the lists are {A, C} and {B}.
void CMultiPanelTracker::CapturePositions() {
    m_savedRects.clear();
    m_savedLines.clear();
    for (CPanelItem* item : m_selection) {
        if (CPanelLine* line = CPanelLine::FromItem(item))
            m_savedLines.push_back(LineOf(*line));
        else
            m_savedRects.push_back(item->GetRect());
    }
}

// Walks the selection with one index per list, which pairs the entries correctly as long as the
// selection has not changed since CapturePositions. An item whose position is unchanged is skipped
// and so not marked as modified.
void CMultiPanelTracker::ApplyPositions() {
    size_t r = 0, l = 0;
    for (CPanelItem* item : m_selection) {
        if (CPanelLine* line = CPanelLine::FromItem(item)) {
            if (l >= m_savedLines.size()) continue;
            const tagKLinePos& pos = m_savedLines[l++];
            if (pos == LineOf(*line)) continue;
            line->SetStart(POINT{pos.startX, pos.startY});
            line->SetEnd(POINT{pos.endX, pos.endY});
            line->SetModified(true);
        } else {
            if (r >= m_savedRects.size()) continue;
            const RECT& rect = m_savedRects[r++];
            if (rect == item->GetRect()) continue;
            item->SetRect(rect);
            item->SetModified(true);
        }
    }
    m_savedRects.clear();
    m_savedLines.clear();
    LoadCurrent();
}

// Stays outside the unnamed namespace because the tracker's friend declaration names the global
// class.
class MoveSteps : public CPanelTrackSteps {
public:
    MoveSteps(CMultiPanelTracker& tracker, POINT from) : m_t(tracker), m_last(from) {}

    void OnPointer(POINT q, bool final) override {
        const LONG dx = q.x - m_last.x, dy = q.y - m_last.y;
        m_t.ClearFeedback();
        m_t.m_lineFeedback.clear();
        // The saved copies accumulate the steps: from x = 10, pointers at 13 and 15 give dx = 3
        // and then 2, taking a left edge from 100 to 103 to 105. Snapping waits for the final
        // step, so rounding does not build up on the way.
        for (RECT& saved : m_t.m_savedRects) {
            RECT r = Offset(saved, dx, dy);
            const bool changed = !(r == saved);
            // The final step does not count as movement for a rectangle, so a plain click on
            // rectangles is dropped by TrackMove and does not snap them.
            if (changed && !final) moved = true;
            if (final) r = m_t.SnapRect(CPanelItemTracker::hitMiddle, r);
            saved = r;
            if (!final) m_t.DrawFrame(r, false);
        }
        for (tagKLinePos& saved : m_t.m_savedLines) {
            saved = tagKLinePos{saved.startX + dx, saved.startY + dy, saved.endX + dx, saved.endY + dy};
            m_t.m_lineFeedback.push_back(saved);
            moved = true;
        }
        m_last = q;
    }

    bool moved = false;

private:
    CMultiPanelTracker& m_t;
    POINT m_last;
};

bool CMultiPanelTracker::TrackMove(CPanelTrackerLoop& loop, LONG x, LONG y) {
    if (loop.IsCaptureHeld()) return false;
    CapturePositions();
    MoveSteps steps(*this, POINT{x, y});
    m_moving = true;
    // While this runs the steps change the saved copies and the feedback; the items themselves
    // keep their positions until ApplyPositions.
    const PanelTrackEnd end = loop.Run(steps, RECT{});
    m_moving = false;
    ClearFeedback();
    m_lineFeedback.clear();
    // A cancelled move leaves every item where it was.
    if (end == PanelTrackEnd::cancelled || end == PanelTrackEnd::notStarted || !steps.moved) {
        m_savedRects.clear();
        m_savedLines.clear();
        LoadCurrent();
        return false;
    }
    ApplyPositions();
    return true;
}

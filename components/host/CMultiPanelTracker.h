#pragma once
// The panel's selection: any number of items in the order they were selected, one of them
// current (a line for the line tracker, any other item for the rectangle tracker). It draws
// the frames and handles of every selected item, picks the cursor, and drags: a handle
// resizes the current item alone, the middle moves the whole selection.
#include <vector>

#include "components/host/CPanelItemTracker.h"
#include "components/host/CPanelLineTracker.h"

class CMultiPanelTracker : public CPanelItemTracker, public CPanelLineTracker {
public:
    enum Mode { modeNone = 0, modeLine = 1, modeRect = 2 };

    // Style 17 (solid frame, handles outside), handles of 5 pixels for both trackers.
    explicit CMultiPanelTracker(CPanelOwnerWnd* pane);

    void Clear();
    void Add(CPanelItem* item);
    bool Remove(CPanelItem* item);
    bool Contains(const CPanelItem* item) const;
    int GetCount() const { return static_cast<int>(m_selection.size()); }
    const std::vector<CPanelItem*>& GetSelection() const { return m_selection; }
    // True for a line.
    bool SetCurrentItem(CPanelItem* item);
    CPanelItem* GetCurrentItem() const;
    int GetMode() const { return m_mode; }

    void Draw(plat::DC& dc);
    // The tracker cursor index for the point over the selection; -1 when none applies.
    int CursorAt(POINT point);
    // The first selected item the point hits becomes current; its hit code, or -1.
    int HitTest(LONG x, LONG y);
    int HitTestHandles(LONG x, LONG y);
    // A drag from (x, y): the middle moves the selection, a handle resizes the item under it.
    bool Track(CPanelTrackerLoop& loop, LONG x, LONG y, bool allowInvert);
    bool TrackMove(CPanelTrackerLoop& loop, LONG x, LONG y);

    void CapturePositions();
    void ApplyPositions();

    // The frames and lines a drag in progress shows.
    bool IsMoving() const { return m_moving; }
    const std::vector<tagKLinePos>& GetLineFeedback() const { return m_lineFeedback; }
    // The line of a handle drag in progress (the line tracker's), when one runs.
    bool IsLineTracking() const { return KLineTracker::IsTracking(); }

private:
    int HitSelected(LONG x, LONG y, bool handlesOnly);
    void LoadCurrent();

    friend class MoveSteps;
    std::vector<CPanelItem*> m_selection;
    std::vector<RECT> m_savedRects;
    std::vector<tagKLinePos> m_savedLines;
    std::vector<tagKLinePos> m_lineFeedback;
    int m_mode = modeNone;
    bool m_moving = false;
};

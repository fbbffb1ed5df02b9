#pragma once
// The rectangle tracker of the panel's items: the frame and its eight handles, the hit test
// of the handles, the cursor over them, and a drag of a handle (or of the middle, a move)
// with the panel's grid snapping and the item's modified flag. The rubber band of the pane
// is the same tracker without snapping.
#include <vector>

#include "components/host/CPanelTrackerLoop.h"
#include "platform/gfx/DC.h"

class CPanelItem;
class CPanelOwnerWnd;

class CPanelItemTracker {
public:
    enum Style : UINT {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum Hit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CPanelItemTracker(CPanelOwnerWnd* pane, UINT style, int handleSize);
    virtual ~CPanelItemTracker() = default;

    // The handles the rectangle's size allows (bit n for handle n).
    UINT GetHandleMask() const;
    RECT GetHandleRect(int handle) const;
    // The rectangle with its outside handles, when the style puts them outside.
    RECT GetTrueRect() const;
    // -1 outside, a handle, or 8 inside the rectangle.
    int HitTest(POINT point) const;
    // The handles first, then the rest of the true rectangle counts as the middle.
    int HitTestHandles(POINT point) const;
    // The index in the tracker cursor table for the point; -1 when no cursor is set.
    int CursorAt(POINT point) const;
    // The frame (solid or dotted) and the handles.
    void Draw(plat::DC& dc) const;

    // Shows the frame the drag has reached (snapped as a move when the pane snaps).
    virtual void DrawFrame(const RECT& rect, bool erase);
    virtual void AdjustTrackedRect(int handle, RECT& rect);
    virtual void OnRectChanged(const RECT& old);

    // Drags a handle of m_rect from the point; true when the rectangle was changed.
    bool TrackHandle(CPanelTrackerLoop& loop, int handle, POINT point, bool allowInvert);
    // A rubber band from the point (no snapping); true when a band was drawn. m_rect then
    // holds the normalised band.
    bool TrackRubberBand(CPanelTrackerLoop& loop, POINT point, bool allowInvert);

    // The frames a drag in progress shows.
    const std::vector<RECT>& GetFeedbackFrames() const { return m_frames; }
    void ClearFeedback() { m_frames.clear(); }
    void ShowFrame(const RECT& rect) { m_frames.assign(1, rect); }

    // Snaps a rectangle to the pane's grid the way a handle drag does (no flags changed);
    // returns the rectangle unchanged when the pane does not snap.
    RECT SnapRect(int handle, const RECT& rect) const;

    RECT m_rect{};
    UINT m_nStyle;
    int m_nHandleSize;
    bool m_bAllowInvert = false;
    CPanelItem* m_item = nullptr;
    CPanelOwnerWnd* m_pane;

protected:
    std::vector<RECT> m_frames;

private:
    bool TrackRect(CPanelTrackerLoop& loop, int handle, POINT point, bool allowInvert, bool snap);
};

/*
 * Keeps the end points of a dragged line on the panel's grid, and reloads the handles from the
 * line item when its modified flag is set.
 */
#include "components/host/CPanelLineTracker.h"

#include "components/host/CPanelLine.h"
#include "components/host/PanelOwnerWnd.h"

CPanelLineTracker::CPanelLineTracker(CPanelOwnerWnd* pane, int handleSize) : m_linePane(pane) {
    m_handleWidth = handleSize;
    m_handleHeight = handleSize;
}

void CPanelLineTracker::AdjustPoint(POINT& point) {
    if (!m_linePane || !m_linePane->IsSnapToGrid()) return;
    const SIZE grid = m_linePane->GetGridSize();
    if (grid.cx <= 0 || grid.cy <= 0) return;
    // Integer division drops the remainder: with a grid of 10, 37 becomes 30.
    point.x = grid.cx * (point.x / grid.cx);
    point.y = grid.cy * (point.y / grid.cy);
}

void CPanelLineTracker::Draw(plat::DC& dc) {
    if (m_line && m_line->IsModified()) {
        SetPoints(m_line->GetStart(), m_line->GetEnd());
        m_line->SetModified(false);
    }
    KLineTracker::Draw(dc);
}

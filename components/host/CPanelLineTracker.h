#pragma once
// The line tracker of the panel: end points snap to the panel's grid, and the handles follow
// the line item after it changed.
#include "components/host/KLineTracker.h"

class CPanelLine;
class CPanelOwnerWnd;

class CPanelLineTracker : public KLineTracker {
public:
    CPanelLineTracker(CPanelOwnerWnd* pane, int handleSize);

    void AdjustPoint(POINT& point) override;
    void Draw(plat::DC& dc);

    CPanelLine* m_line = nullptr;
    CPanelOwnerWnd* m_linePane;
};

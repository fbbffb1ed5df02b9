#pragma once
// A straight line from a start to an end point, placed by its points: its position is the
// start point, and its hit and rectangle tests follow the segment. The base rectangle is
// not kept in step with the points.
#include "components/host/CPanelItem.h"
#include "components/host/PanelGdi.h"

enum PanelLinePropertyId : DWORD {
    kPropLineStartGroup = 541,
    kPropLineStartX = 543,
    kPropLineStartY = 544,
    kPropLineEndGroup = 545,
    kPropLineEndX = 547,
    kPropLineEndY = 548,
    kPropLineGroup = 540,
    kPropLinePenGroup = 549,
    kPropLineWidth = 550,
    kPropLineColour = 552,
};

class CPanelLine : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelLine)
public:
    CPanelLine();
    explicit CPanelLine(CPanelOwnerWnd* owner);
    CPanelLine(const CPanelLine& source);
    ~CPanelLine() override;

    void Serialize(plat::Archive& ar) override;
    POINT GetPosition() const override;
    POINT SetPosition(POINT point) override;
    COLORREF GetColour(int number) const override;
    COLORREF SetColour(int number, COLORREF colour) override;
    // 1 when the segment crosses the rectangle, else 0 (never 2).
    int IntersectsRect(const RECT& rect) const override;
    bool HitTest(POINT point) const override;
    bool OnPropertyChanged(DWORD id) override;
    bool Draw(plat::DC& dc) override;
    void BuildProperties() override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    POINT GetStart() const { return m_start; }
    POINT SetStart(POINT point);
    POINT GetEnd() const { return m_end; }
    POINT SetEnd(POINT point);
    LONG GetWidth() const { return m_pen.lopnWidth.x; }
    LONG SetWidth(LONG width);
    COLORREF GetColour() const { return m_pen.lopnColor; }
    COLORREF SetColour(COLORREF colour);
    LOGPEN GetPen() const { return m_pen; }
    LOGPEN SetPen(const LOGPEN& pen);

    static bool IsPanelLine(const plat::Object* object);
    static CPanelLine* FromItem(plat::Object* object);

private:
    CPanelProperty* m_pStartGroup = nullptr;
    CPanelProperty* m_pStartXProperty = nullptr;
    CPanelProperty* m_pStartYProperty = nullptr;
    CPanelProperty* m_pEndGroup = nullptr;
    CPanelProperty* m_pEndXProperty = nullptr;
    CPanelProperty* m_pEndYProperty = nullptr;
    CPanelProperty* m_pLineGroup = nullptr;
    CPanelProperty* m_pPenGroup = nullptr;
    CPanelProperty* m_pWidthProperty = nullptr;
    CPanelColorProperty* m_pColourProperty = nullptr;

    POINT m_start{100, 100};
    POINT m_end{100, 200};
    LOGPEN m_pen;
};

/*
 * Declares a panel item whose look rests on three values: a kind, one LOGPEN and one LOGBRUSH. The
 * getters for line and fill take their answers from the pen and brush, and the matching setters
 * change one part and keep the others. The entry pointers are a second view of the same values for
 * editing, filled in by BuildProperties and read back by OnPropertyChanged.
 */
#pragma once
// A filled outline shape (circle, square, ellipse, rectangle, rounded rectangle or square)
// inside the item's rectangle. The kind is held and stored as its language text.
#include "components/host/CPanelItem.h"
#include "components/host/PanelGdi.h"

// Several of these ids also serve as the number of the entry's caption, as in
// PanelText(kPropShapeKind). Changing one therefore changes the text shown as well as the id that
// OnPropertyChanged receives.
enum PanelShapePropertyId : DWORD {
    kPropShapeGroup = 514,
    kPropShapeKind = 526,
    kPropShapeLineGroup = 528,
    kPropShapeLineStyle = 529,
    kPropShapeLineWidth = 531,
    kPropShapeLineColour = 533,
    kPropShapeFillGroup = 535,
    kPropShapeFillStyle = 536,
    kPropShapeFillColour = 538,
};

// Shape kinds, line and fill styles: language texts.
constexpr UINT kTextShapeCircle = 515;
constexpr UINT kTextShapeSquare = 516;
constexpr UINT kTextShapeEllipse = 517;
constexpr UINT kTextShapeRectangle = 518;
constexpr UINT kTextShapeRoundRect = 519;
constexpr UINT kTextShapeRoundSquare = 520;
constexpr UINT kTextLineNone = 521;
constexpr UINT kTextLineSolid = 522;
constexpr UINT kTextLineDashed = 523;
constexpr UINT kTextFillNone = 524;
constexpr UINT kTextFillSolid = 525;

class CPanelShape : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelShape)
public:
    CPanelShape();
    CPanelShape(CPanelOwnerWnd* owner, POINT position, int width, int height);
    CPanelShape(const CPanelShape& source);
    ~CPanelShape() override;

    void Serialize(plat::Archive& ar) override;
    // Any number is accepted: odd selects the line colour, even the fill colour.
    COLORREF GetColour(int number) const override;
    COLORREF SetColour(int number, COLORREF colour) override;
    bool OnPropertyChanged(DWORD id) override;
    bool Draw(plat::DC& dc) override;
    void BuildProperties() override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    // Setters return the old value; with update the entry shows the new value.
    const std::wstring& GetShapeKind() const { return m_kind; }
    std::wstring SetShapeKind(const std::wstring& kind, bool update);
    std::wstring GetLineStyleText() const;
    std::wstring SetLineStyleText(const std::wstring& text, bool update);
    LONG GetLineWidth() const { return m_pen.lopnWidth.x; }
    LONG SetLineWidth(LONG width, bool update);
    COLORREF GetLineColour() const { return m_pen.lopnColor; }
    COLORREF SetLineColour(COLORREF colour, bool update);
    std::wstring GetFillStyleText() const;
    std::wstring SetFillStyleText(const std::wstring& text, bool update);
    COLORREF GetFillColour() const { return m_brush.lbColor; }
    COLORREF SetFillColour(COLORREF colour, bool update);
    LOGBRUSH GetBrush() const { return m_brush; }
    // SetBrush and SetPen have no update flag and leave the entries as they are.
    LOGBRUSH SetBrush(const LOGBRUSH& brush);
    LOGPEN GetPen() const { return m_pen; }
    LOGPEN SetPen(const LOGPEN& pen);

private:
    // These pointers do not own the entries. They are null until BuildProperties runs and are
    // replaced each time it does.
    CPanelProperty* m_pShapeGroup = nullptr;
    CPanelProperty* m_pKindProperty = nullptr;
    CPanelProperty* m_pLineGroup = nullptr;
    CPanelProperty* m_pLineStyleProperty = nullptr;
    CPanelProperty* m_pLineWidthProperty = nullptr;
    CPanelColorProperty* m_pLineColourProperty = nullptr;
    CPanelProperty* m_pFillGroup = nullptr;
    CPanelColorProperty* m_pFillColourProperty = nullptr;
    CPanelProperty* m_pFillStyleProperty = nullptr;

    std::wstring m_kind;
    LOGPEN m_pen;
    LOGBRUSH m_brush;
};

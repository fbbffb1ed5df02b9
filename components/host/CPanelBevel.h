#pragma once
// A three-dimensional frame or separator line drawn with a dark and a light pen around or
// along the item's rectangle. The style is held and stored as its language text.
#include "components/host/CPanelItem.h"
#include "components/host/PanelGdi.h"

enum PanelBevelPropertyId : DWORD {
    kPropBevelGroup = 489,
    kPropBevelStyle = 495,
    kPropBevelColour1Group = 496,
    kPropBevelColour1 = 497,
    kPropBevelColour2Group = 498,
    kPropBevelColour2 = 499,
};

// The bevel styles: language texts.
constexpr UINT kTextBevelSunken = 490;
constexpr UINT kTextBevelRaised = 491;
constexpr UINT kTextBevelFrame = 492;
constexpr UINT kTextBevelTopEdge = 493;
constexpr UINT kTextBevelLeftEdge = 494;

class CPanelBevel : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelBevel)
public:
    CPanelBevel();
    CPanelBevel(CPanelOwnerWnd* owner, POINT position, int width, int height);
    CPanelBevel(const CPanelBevel& source);
    ~CPanelBevel() override;

    void Serialize(plat::Archive& ar) override;
    // Odd numbers: the first (dark) colour; even numbers: the second.
    COLORREF GetColour(int number) const override;
    COLORREF SetColour(int number, COLORREF colour) override;
    bool OnPropertyChanged(DWORD id) override;
    bool Draw(plat::DC& dc) override;
    void BuildProperties() override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    const std::wstring& GetStyle() const { return m_style; }
    std::wstring SetStyle(const std::wstring& style);
    COLORREF GetColour1() const { return m_pen1.lopnColor; }
    COLORREF SetColour1(COLORREF colour);
    COLORREF GetColour2() const { return m_pen2.lopnColor; }
    COLORREF SetColour2(COLORREF colour);
    LOGPEN GetPen1() const { return m_pen1; }
    LOGPEN SetPen1(const LOGPEN& pen);
    LOGPEN GetPen2() const { return m_pen2; }
    LOGPEN SetPen2(const LOGPEN& pen);

private:
    CPanelProperty* m_pBevelGroup = nullptr;
    CPanelProperty* m_pStyleProperty = nullptr;
    CPanelProperty* m_pColour1Group = nullptr;
    CPanelColorProperty* m_pColour1Property = nullptr;
    CPanelProperty* m_pColour2Group = nullptr;
    CPanelColorProperty* m_pColour2Property = nullptr;

    std::wstring m_style;
    LOGPEN m_pen1;
    LOGPEN m_pen2;
};

#pragma once
// One line of text in a font and colour with a transparent background. The item's size
// always follows its text; dragging its frame bigger or smaller scales the font.
#include "components/host/CPanelItem.h"
#include "components/host/PanelGdi.h"

enum PanelTextPropertyId : DWORD {
    kPropFontGroup = 484,
    kPropFont = 485,
    kPropTextColour = 487,
};

// The stem of new text items' names.
constexpr UINT kTextTextStem = 483;

// The font a new text item has: the platform's default GUI font.
LOGFONT DefaultGuiLogFont();

class CPanelText : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelText)
public:
    CPanelText();
    CPanelText(CPanelOwnerWnd* owner, POINT position);
    CPanelText(const CPanelText& source);
    ~CPanelText() override;

    void Serialize(plat::Archive& ar) override;
    // Measures the new text (when the owner window exists) and fits the item to it.
    std::wstring SetText(const std::wstring& text) override;
    // A move, or a scaling of the font when the size changes by a grid step or more.
    RECT SetRect(const RECT& rect) override;
    // Any number means the text colour.
    COLORREF GetColour(int number) const override;
    COLORREF SetColour(int number, COLORREF colour) override;
    bool OnPropertyChanged(DWORD id) override;
    bool Draw(plat::DC& dc) override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    COLORREF GetTextColour() const { return m_colour; }
    COLORREF SetTextColour(COLORREF colour);
    const LOGFONT& GetFont() const { return m_font; }
    // Makes the font again and fits the item to its text; the font entry is left as it is.
    LOGFONT SetFont(const LOGFONT& font);
    void BuildFontProperty(const LOGFONT& font, COLORREF colour);

private:
    void FitToText(const std::wstring& text);

    CPanelProperty* m_pFontGroup = nullptr;
    CPanelFontProperty* m_pFontProperty = nullptr;
    CPanelColorProperty* m_pColourProperty = nullptr;

    LOGFONT m_font;
    COLORREF m_colour = RGB(0, 0, 0);
};

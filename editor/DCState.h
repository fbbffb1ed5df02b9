#pragma once
// Selects a pen, brush or font into a device context for one element or painter step and
// puts back what the DC had when it ends, on every path out.
#include <cstdint>
#include <memory>

#include "platform/gfx/DC.h"

class SkinImage;

class DCState {
public:
    explicit DCState(plat::DC* dc) : m_dc(dc) {}
    ~DCState();
    DCState(const DCState&) = delete;
    DCState& operator=(const DCState&) = delete;

    // A solid pen, or a null pen (width 0) for colour -1.
    void SelectPen(int width, std::int32_t colour);
    // Colour -1 selects the null brush; pattern 1 diagonal cross hatch, 2 forward diagonal,
    // 3 backward diagonal, anything else solid.
    void SelectBrush(std::int32_t colour, int pattern);
    void SelectPatternBrush(const SkinImage& image);
    // Takes the font; sets the background mode and text alignment with it.
    void SetFont(std::unique_ptr<plat::Font> font, int bkMode, UINT align);

private:
    void UseBrush(std::unique_ptr<plat::Brush> brush);

    enum : int { kPen = 1, kBrush = 2, kFont = 4 };
    plat::DC* m_dc;
    int m_selected = 0;
    std::unique_ptr<plat::Brush> m_brush;
    std::unique_ptr<plat::Pen> m_pen;
    std::unique_ptr<plat::Font> m_font;
    const plat::Font* m_oldFont = nullptr;
    const plat::Brush* m_oldBrush = nullptr;
    const plat::Pen* m_oldPen = nullptr;
    int m_oldBkMode = 0;
    UINT m_oldAlign = 0;
};

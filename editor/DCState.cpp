#include "editor/DCState.h"

#include "editor/SkinBitmap.h"

DCState::~DCState() {
    if (!m_dc) return;
    if (m_selected & kFont) {
        m_dc->SelectObject(m_oldFont);
        m_dc->SetBkMode(m_oldBkMode);
        m_dc->SetTextAlign(m_oldAlign);
    }
    if (m_selected & kPen) m_dc->SelectObject(m_oldPen);
    if (m_selected & kBrush) m_dc->SelectObject(m_oldBrush);
}

void DCState::SelectPen(int width, std::int32_t colour) {
    if (!m_dc) return;
    auto pen = colour == -1
                   ? std::make_unique<plat::Pen>(plat::PS_NULL, 0, 0)
                   : std::make_unique<plat::Pen>(plat::PS_SOLID, width, static_cast<COLORREF>(colour) & 0xFFFFFF);
    const plat::Pen* old = m_dc->SelectObject(pen.get());
    if (!(m_selected & kPen)) {
        m_oldPen = old;
        m_selected |= kPen;
    }
    m_pen = std::move(pen);  // the earlier one is no longer selected
}

void DCState::UseBrush(std::unique_ptr<plat::Brush> brush) {
    const plat::Brush* old = m_dc->SelectObject(brush ? brush.get() : &plat::Brush::NullBrush());
    if (!(m_selected & kBrush)) {
        m_oldBrush = old;
        m_selected |= kBrush;
    }
    m_brush = std::move(brush);
}

void DCState::SelectBrush(std::int32_t colour, int pattern) {
    if (!m_dc) return;
    if (colour == -1) {
        UseBrush(nullptr);
        return;
    }
    const COLORREF c = static_cast<COLORREF>(colour) & 0xFFFFFF;
    switch (pattern) {
        case 1:
            UseBrush(std::make_unique<plat::Brush>(plat::Brush::Hatched(plat::HS_DIAGCROSS, c)));
            break;
        case 2:
            UseBrush(std::make_unique<plat::Brush>(plat::Brush::Hatched(plat::HS_FDIAGONAL, c)));
            break;
        case 3:
            UseBrush(std::make_unique<plat::Brush>(plat::Brush::Hatched(plat::HS_BDIAGONAL, c)));
            break;
        default:
            UseBrush(std::make_unique<plat::Brush>(plat::Brush::Solid(c)));
            break;
    }
}

void DCState::SelectPatternBrush(const SkinImage& image) {
    if (!m_dc) return;
    UseBrush(std::make_unique<plat::Brush>(plat::Brush::Pattern(image.SharedPixels())));
}

void DCState::SetFont(std::unique_ptr<plat::Font> font, int bkMode, UINT align) {
    if (!m_dc || !font) return;
    const plat::Font* old = m_dc->SelectObject(font.get());
    const int oldMode = m_dc->SetBkMode(bkMode);
    const UINT oldAlign = m_dc->SetTextAlign(align);
    if (!(m_selected & kFont)) {
        m_oldFont = old;
        m_oldBkMode = oldMode;
        m_oldAlign = oldAlign;
        m_selected |= kFont;
    }
    m_font = std::move(font);
}

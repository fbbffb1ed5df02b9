#include "editor/RenderCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/DCState.h"
#include "editor/Render.h"
#include "platform/gfx/DC.h"
#include "platform/text/Text.h"
#include "support/XMLTag.h"

namespace {

constexpr double kPi = 3.14159265;

// The alignment read as (value and 3) modulo 3.
int Align(std::int64_t v) {
    return static_cast<int>((v & 3) % 3);
}

LONG L32(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::int64_t RenderCommands::Trunc(double v) {
    return skin::Trunc(v);
}

double RenderCommands::Num(const wchar_t* attribute) {
    return m_r.GetAttributeNumber(m_e, attribute);
}

double RenderCommands::NumOr(const wchar_t* attribute, double def) {
    return m_r.GetAttributeNumberOr(m_e, attribute, def);
}

POINT RenderCommands::Map(std::int64_t x, std::int64_t y) const {
    return m_r.Map(x, y, m_origin);
}

SkinBitmap& RenderCommands::NamedBitmap(std::int32_t& mask, std::int32_t& fore) {
    const std::wstring name = m_r.GetAttributeValue(m_e, L"name", Render::Value()).text;
    const std::wstring file = m_r.GetAttributeValue(m_e, L"file", Render::Value()).text;
    mask = skin::ColourArg(NumOr(L"mask", -1));
    fore = skin::ColourArg(NumOr(L"fore", -1));
    return m_r.GetBitmap(name, file, static_cast<COLORREF>(mask), true);
}

RECT RenderCommands::AlignedBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const int xalign = Align(Int(L"xalign")), yalign = Align(Int(L"yalign"));
    const std::int64_t sx = (x1 - x0) * xalign / 2, sy = (y1 - y0) * yalign / 2;
    const POINT a = Map(x0 - sx, y0 - sy), b = Map(x1 - sx, y1 - sy);
    return RECT{a.x, a.y, b.x, b.y};
}

void RenderCommands::Draw(SkinElement kind) {
    const int flags = m_r.DrawFlags();
    const bool shapes = flags & Render::kShapes, bitmaps = flags & Render::kBitmaps;
    switch (kind) {
        case SkinElement::kRectangle:
            if (shapes) Rectangle();
            break;
        case SkinElement::kRoundRect:
            if (shapes) RoundRect();
            break;
        case SkinElement::kEllipse:
            if (shapes) Ellipse();
            break;
        case SkinElement::kArc:
            if (shapes) Arc();
            break;
        case SkinElement::kLine:
            if (shapes) Line();
            break;
        case SkinElement::kLines:
            if (shapes) Lines();
            break;
        case SkinElement::kSine:
            if (shapes) Sine();
            break;
        case SkinElement::kBezier:
            if (shapes) Bezier();
            break;
        case SkinElement::kStar:
            if (shapes) Star();
            break;
        case SkinElement::kText:
            if (flags & Render::kText) Text();
            break;
        case SkinElement::kStyled:
            Styled();
            break;
        case SkinElement::kAnchor:
            if (flags & Render::kAnchors) AnchorMark();
            break;
        case SkinElement::kBitmap:
            if (bitmaps) Bitmap();
            break;
        case SkinElement::kIcon:
            if (bitmaps) Icon();
            break;
        case SkinElement::kTile:
            if (bitmaps) Tile();
            break;
        default:
            break;
    }
}

void RenderCommands::Rectangle() {
    const POINT a = Map(Int(L"x0"), Int(L"y0")), b = Map(Int(L"x1"), Int(L"y1"));
    m_r.CurrentDC()->Rectangle(a.x, a.y, b.x, b.y);
}

void RenderCommands::RoundRect() {
    const POINT a = Map(Int(L"x0"), Int(L"y0")), b = Map(Int(L"x1"), Int(L"y1"));
    m_r.CurrentDC()->RoundRect(a.x, a.y, b.x, b.y, L32(Int(L"xr")), L32(Int(L"yr")));
}

void RenderCommands::Ellipse() {
    const POINT a = Map(Int(L"x0"), Int(L"y0")), b = Map(Int(L"x1"), Int(L"y1"));
    m_r.CurrentDC()->Ellipse(a.x, a.y, b.x, b.y);
}

void RenderCommands::Arc() {
    const POINT a = Map(Int(L"bx0"), Int(L"by0")), b = Map(Int(L"bx1"), Int(L"by1"));
    const std::int64_t x1 = Int(L"x1"), y1 = Int(L"y1");
    const POINT s = Map(Int(L"x0"), Int(L"y0")), e = Map(x1, y1);
    m_r.SetCurrentPoint(x1, y1);
    m_r.CurrentDC()->Arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
}

bool RenderCommands::StartPoint(std::int64_t& x, std::int64_t& y) {
    bool given = false;
    auto coordinate = [&](const wchar_t* name, std::int64_t current) {
        if (const XMLAttribute* a = m_e->FindAttribute(name)) {
            given = true;
            return Trunc(m_r.EvaluateText(a->value, m_e).number);
        }
        Render::Value value;
        int flags = 0;
        if (m_r.LookupVariable(name, m_e, 0, flags, value)) {
            given = true;
            return Trunc(value.number);
        }
        return current;
    };
    x = coordinate(L"x0", m_r.CurrentX());
    y = coordinate(L"y0", m_r.CurrentY());
    if (given) {
        m_r.SetCurrentPoint(x, y);
        const POINT p = Map(x, y);
        m_r.CurrentDC()->MoveTo(p.x, p.y);
    }
    return given;
}

void RenderCommands::Line() {
    std::int64_t x0, y0;
    StartPoint(x0, y0);
    const std::int64_t x1 = IntOr(L"x1", static_cast<double>(m_r.CurrentX()));
    const std::int64_t y1 = IntOr(L"y1", static_cast<double>(m_r.CurrentY()));
    m_r.SetCurrentPoint(x1, y1);
    const POINT p = Map(x1, y1);
    m_r.CurrentDC()->LineTo(p.x, p.y);
}

void RenderCommands::Lines() {
    const double x0 = NumOr(L"x0", static_cast<double>(m_r.CurrentX()));
    const double y0 = NumOr(L"y0", static_cast<double>(m_r.CurrentY()));
    const double x1 = Num(L"x1"), y1 = Num(L"y1");
    const double x0i = Num(L"x0i"), y0i = Num(L"y0i"), x1i = Num(L"x1i"), y1i = Num(L"y1i");
    const std::int64_t count = IntOr(L"count", 1);
    m_r.SetCurrentPoint(Trunc(x1 + static_cast<double>(count) * x1i), Trunc(y1 + static_cast<double>(count) * y1i));
    plat::DC* dc = m_r.CurrentDC();
    for (std::int64_t i = 0; i < count; ++i) {
        if (!m_r.SpendWork(Render::kPrimitiveCost)) return;
        const double k = static_cast<double>(i);
        const POINT a = Map(Trunc(x0 + k * x0i), Trunc(y0 + k * y0i));
        const POINT b = Map(Trunc(x1 + k * x1i), Trunc(y1 + k * y1i));
        dc->MoveTo(a.x, a.y);
        dc->LineTo(b.x, b.y);
    }
}

void RenderCommands::Sine() {
    std::int64_t x0, y0;
    StartPoint(x0, y0);
    const std::int64_t x1 = IntOr(L"x1", static_cast<double>(m_r.CurrentX()));
    const std::int64_t y1 = IntOr(L"y1", static_cast<double>(m_r.CurrentY()));
    m_r.SetCurrentPoint(x1, y1);
    const POINT p0 = Map(x0, y0), p1 = Map(x1, y1);
    std::int64_t waves = Int(L"waves");
    double size = Num(L"size");
    if (waves == 0) waves = 1;
    if (waves < 0) {
        waves = -waves;
        size = -size;
    }
    const double dx = (static_cast<double>(p1.x) - p0.x) / static_cast<double>(waves);
    const double dy = (static_cast<double>(p1.y) - p0.y) / static_cast<double>(waves);
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len >= 1)) return;
    plat::DC* dc = m_r.CurrentDC();
    std::int64_t qx = p0.x, qy = p0.y;
    for (std::int64_t i = 1; i <= waves; ++i) {
        if (!m_r.SpendWork(Render::kPrimitiveCost)) return;
        const std::int64_t px = Trunc(p0.x + static_cast<double>(i) * dx),
                           py = Trunc(p0.y + static_cast<double>(i) * dy);
        const std::int64_t ox = Trunc(size * dy / len), oy = Trunc(size * dx / len);
        const POINT c1{L32((2 * qx + px) / 3 + ox), L32((2 * qy + py) / 3 + oy)};
        const POINT c2{L32((qx + 2 * px) / 3 + ox), L32((qy + 2 * py) / 3 + oy)};
        dc->PolyBezierTo({c1, c2, POINT{L32(px), L32(py)}});
        size = -size;
        qx = px;
        qy = py;
    }
}

void RenderCommands::Bezier() {
    std::int64_t x0, y0;
    StartPoint(x0, y0);
    std::int64_t pts[6];
    static const wchar_t* const kNames[] = {L"x1", L"y1", L"x2", L"y2", L"x3", L"y3"};
    for (int i = 0; i < 6; ++i)
        pts[i] = IntOr(kNames[i], static_cast<double>(i % 2 == 0 ? m_r.CurrentX() : m_r.CurrentY()));
    m_r.SetCurrentPoint(pts[4], pts[5]);
    m_r.CurrentDC()->PolyBezierTo({Map(pts[0], pts[1]), Map(pts[2], pts[3]), Map(pts[4], pts[5])});
}

void RenderCommands::Star() {
    const std::int64_t x0 = Int(L"x0"), y0 = Int(L"y0"), x1 = Int(L"x1"), y1 = Int(L"y1");
    const std::int64_t n = std::clamp<std::int64_t>(IntOr(L"points", 6), 2, 20);
    const double s = Num(L"size");
    const std::int64_t angle = Int(L"angle");
    const std::int64_t rx = (x1 - x0) / 2, ry = (y0 - y1) / 2;
    const std::int64_t cx = (x1 + x0) / 2, cy = (y0 + y1) / 2;
    const double sx = rx >= 0 ? s : -s, sy = ry >= 0 ? s : -s;
    plat::DC* dc = m_r.CurrentDC();
    for (std::int64_t i = 0; i <= 2 * n; ++i) {
        const double phi =
            static_cast<double>(i) * kPi / static_cast<double>(n) + static_cast<double>(angle) * kPi / 180;
        const double k = (i % 2) ? 1 : 0;
        const POINT p = Map(Trunc(std::sin(phi) * (static_cast<double>(rx) - k * sx) + static_cast<double>(cx)),
                            Trunc(std::cos(phi) * (static_cast<double>(ry) - k * sy) + static_cast<double>(cy)));
        if (i == 0)
            dc->MoveTo(p.x, p.y);
        else
            dc->LineTo(p.x, p.y);
    }
}

void RenderCommands::AnchorMark() {
    const std::int64_t x = Int(L"x"), y = Int(L"y");
    const POINT a = Map(x - 8, y - 8), b = Map(x + 8, y + 8);
    m_r.CurrentDC()->Ellipse(a.x, a.y, b.x, b.y);
}

void RenderCommands::WordWrap(std::wstring& text, std::int64_t width, plat::DC& dc, Render& render) {
    if (dc.GetTextExtent(text).cx < width) return;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find(L'\n', lineStart);
        const std::size_t contentEnd = lineEnd == std::wstring::npos ? text.size() : lineEnd;
        std::size_t s = lineStart;
        std::size_t p = std::wstring::npos;
        for (std::size_t a = lineStart;; ++a) {
            const bool atEnd = a >= contentEnd;
            if (!atEnd && text[a] != L' ') continue;
            if (p != std::wstring::npos) {
                if (!render.SpendWork(static_cast<std::int64_t>(a - s) + 1)) return;
                if (dc.GetTextExtent(std::wstring_view(text).substr(s, a - s)).cx >= width) {
                    text[p] = L'\n';
                    s = p + 1;
                }
            }
            p = a;
            if (atEnd) break;
        }
        if (lineEnd == std::wstring::npos) break;
        lineStart = lineEnd + 1;
    }
}

void RenderCommands::Text() {
    plat::DC* dc = m_r.CurrentDC();
    std::int64_t x0 = Int(L"x0"), y0 = Int(L"y0");
    bool boundX = m_e->FindAttribute(L"x1") != nullptr;
    bool boundY = m_e->FindAttribute(L"y1") != nullptr;
    std::int64_t x1 = boundX ? Int(L"x1") : x0;
    std::int64_t y1 = boundY ? Int(L"y1") : y0;
    const UINT clipFormat = boundX ? plat::DT_WORD_ELLIPSIS : plat::DT_NOCLIP;
    if (NumOr(L"bound", 1) == 0) boundX = boundY = false;
    const int xalign = Align(Int(L"xalign")), yalign = Align(Int(L"yalign"));

    std::wstring text = m_r.GetAttributeValue(m_e, L"string", Render::Value()).text;
    for (const wchar_t* tag : {L"[b]", L"[/b]", L"[i]", L"[/i]", L"[u]", L"[/u]"}) plat::Replace(text, tag, L"");
    if (boundX && Num(L"wrap") != 0) WordWrap(text, x1 - x0, *dc, m_r);

    const std::int64_t lineHeight = m_r.GetLineHeight();
    const std::int64_t limit = lineHeight ? std::llabs((y1 - y0) / lineHeight) : 0;
    std::int64_t kept = 0;
    std::size_t cut = std::wstring::npos;
    for (std::size_t start = 0;;) {
        if (boundY && kept > limit) {
            cut = start == 0 ? 0 : start - 1;
            break;
        }
        if (!m_r.SpendWork(Render::kPrimitiveCost)) return;
        const std::size_t end = text.find(L'\n', start);
        ++kept;
        if (!boundX) {
            const std::int64_t w =
                dc->GetTextExtent(std::wstring_view(text).substr(
                                      start, end == std::wstring::npos ? std::wstring::npos : end - start + 1))
                    .cx;
            if (w >= x1 - x0) x1 = x0 + w;
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    if (boundY) {
        if (cut != std::wstring::npos) text.resize(cut);
        if (yalign == 1) {
            if (y0 < y1) {
                const std::int64_t t = (y1 - kept * lineHeight - y0) / 2;
                if (0 < t && t < y1 - y0) y0 += t;
            } else {
                const std::int64_t t = (kept * lineHeight - y0 + y1) / 2;
                if (y1 - y0 < t && t < 0) y0 += t;
            }
        }
    } else {
        y1 = y0 - kept * lineHeight;
    }
    if (!boundX) {
        const std::int64_t shift = (x1 - x0) * xalign / 2;
        x0 -= shift;
        x1 -= shift;
    }
    if (!boundY) {
        const std::int64_t shift = -(y1 - y0) * yalign / 2;
        y0 += shift;
        y1 += shift;
    }
    const POINT a = Map(x0, y0), b = Map(x1, y1);
    RECT box{a.x, a.y, b.x, b.y};
    static const UINT kHorizontal[] = {plat::DT_LEFT, plat::DT_CENTER, plat::DT_RIGHT};
    const UINT format = kHorizontal[xalign] | (yalign == 2 ? plat::DT_BOTTOM : plat::DT_TOP) | clipFormat |
                        plat::DT_EXPANDTABS | plat::DT_NOPREFIX;
    dc->DrawText(text, box, format);
}

void RenderCommands::Styled() {
    const std::wstring name = m_r.GetAttributeValue(m_e, L"name", Render::Value()).text;
    TextBlock* block = m_r.FindStyledText(name);
    if (!block) return;
    const POINT p = Map(Int(L"x0"), Int(L"y0"));
    block->Draw(*m_r.CurrentDC(), p.x, p.y, 0, -1);
}

void RenderCommands::Bitmap() {
    std::int32_t mask, fore;
    SkinBitmap& bitmap = NamedBitmap(mask, fore);
    std::int64_t x0 = Int(L"x0"), y0 = Int(L"y0");
    std::int64_t x1 = IntOr(L"x1", static_cast<double>(x0 + bitmap.Width()));
    std::int64_t y1 = IntOr(L"y1", static_cast<double>(y0 - bitmap.Height()));
    if (NumOr(L"flipx", 0) != 0) std::swap(x0, x1);
    if (NumOr(L"flipy", 0) != 0) std::swap(y0, y1);
    DrawSkinBitmap(*m_r.CurrentDC(), AlignedBox(x0, y0, x1, y1), bitmap, RECT{0, 0, bitmap.Width(), bitmap.Height()},
                   fore, mask, m_r.GetColour(3));
}

void RenderCommands::Icon() {
    const std::int64_t index = Int(L"index");
    std::int32_t mask, fore;
    SkinBitmap& bitmap = NamedBitmap(mask, fore);
    const std::int64_t side = bitmap.Height();
    const std::int64_t x0 = Int(L"x0"), y0 = Int(L"y0");
    const std::int64_t x1 = IntOr(L"x1", static_cast<double>(x0 + side));
    const std::int64_t y1 = IntOr(L"y1", static_cast<double>(y0 - side));
    const RECT cell{L32(index * side), 0, L32((index + 1) * side), L32(side)};
    // A strip cell is never tinted.
    DrawSkinBitmap(*m_r.CurrentDC(), AlignedBox(x0, y0, x1, y1), bitmap, cell, -1, mask, m_r.GetColour(3));
}

void RenderCommands::Tile() {
    std::int32_t mask, fore;
    SkinBitmap& bitmap = NamedBitmap(mask, fore);
    const std::int64_t width = bitmap.Width(), height = bitmap.Height();
    const std::int64_t x0 = Int(L"x0"), y0 = Int(L"y0");
    const std::int64_t x1 = IntOr(L"x1", static_cast<double>(x0 + width));
    const std::int64_t y1 = IntOr(L"y1", static_cast<double>(y0 - height));
    const std::int64_t stepX = width + Int(L"xpad"), stepY = height + Int(L"ypad");
    if (stepX == 0 || stepY == 0) return;
    plat::DC* dc = m_r.CurrentDC();
    const POINT a = Map(x0, y0), b = Map(x1, y1);
    const RECT box{a.x, a.y, b.x, b.y};
    const RECT clip = dc->GetClipBox();
    const std::int64_t left = std::max(box.left, clip.left), right = std::min(box.right, clip.right);
    const std::int64_t top = std::min(box.top, clip.top), bottom = std::max(box.bottom, clip.bottom);
    // Cells lie on a grid of the steps in logical coordinates.
    const std::int64_t firstX = left - left % stepX, firstY = top - top % stepY;
    for (std::int64_t y = firstY; y > bottom; y -= std::llabs(stepY)) {
        for (std::int64_t x = firstX; x < right; x += std::llabs(stepX)) {
            if (!m_r.SpendWork(Render::kPrimitiveCost)) return;
            const std::int64_t cl = std::max<std::int64_t>(x, box.left),
                               cr = std::min<std::int64_t>(x + width, box.right);
            const std::int64_t ct = std::min<std::int64_t>(y, box.top),
                               cb = std::max<std::int64_t>(y - height, box.bottom);
            if (cl >= cr || ct <= cb) continue;
            const RECT source{L32(cl - x), L32(y - ct), L32(cr - x), L32(y - cb)};
            DrawSkinBitmap(*dc, RECT{L32(cl), L32(ct), L32(cr), L32(cb)}, bitmap, source, fore, mask, m_r.GetColour(3));
        }
    }
}

void RenderCommands::SelectBlockBrush(DCState& state) {
    std::int32_t mask, fore;
    SkinBitmap& bitmap = NamedBitmap(mask, fore);
    std::int64_t x0 = 0, y0 = 0, x1 = bitmap.Width(), y1 = bitmap.Height();
    if (NumOr(L"flipx", 0) != 0) std::swap(x0, x1);
    if (NumOr(L"flipy", 0) != 0) std::swap(y0, y1);
    const POINT a = Map(x0, y0), b = Map(x1, y1);
    const SkinBitmap::Variant variant = bitmap.SelectVariant(RECT{a.x, a.y, b.x, b.y}, fore, mask, m_r.GetColour(3));
    if (variant.image) state.SelectPatternBrush(*variant.image);
}

#include "platform/gfx/DC.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/TextEngine.h"

namespace plat {
namespace {

LONG Clamp32(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Logical length to device pixels along one axis, truncated, absolute.
std::int64_t ScaleLength(std::int64_t length, LONG viewport, LONG window) {
    const std::int64_t v = length * viewport / window;
    return v < 0 ? -v : v;
}

// Splits text into lines at CR LF, LF or CR.
std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::wstring WithoutBreaks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\r' && c != L'\n') out += c;
    return out;
}

std::wstring ExpandTabs(const std::wstring& line, bool expand) {
    if (line.find(L'\t') == std::wstring::npos) return line;
    std::wstring out;
    for (wchar_t c : line) {
        if (c != L'\t') {
            out += c;
        } else if (expand) {
            do out += L' ';
            while (out.size() % 8 != 0);
        } else {
            out += L' ';
        }
    }
    return out;
}

// "&&" becomes "&", "&x" becomes x marked for underlining (the last such mark wins).
std::wstring StripPrefix(const std::wstring& line, int& underline) {
    std::wstring out;
    underline = -1;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'&') {
            if (i + 1 >= line.size()) break;
            ++i;
            if (line[i] != L'&') underline = static_cast<int>(out.size());
        }
        out += line[i];
    }
    return out;
}

}  // namespace

DC::DC(std::unique_ptr<Device> device) : m_device(std::move(device)) {
    m_state.pen = &Pen::BlackPen();
    m_state.brush = &Brush::WhiteBrush();
    m_state.font = &Font::DefaultFont();
}

DC::~DC() = default;

// --- Mapping ----------------------------------------------------------------------------

int DC::SetMapMode(int mode) {
    const int old = m_state.mapMode;
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC) return 0;
    m_state.mapMode = mode;
    if (mode == MM_TEXT) {
        m_state.windowExt = {1, 1};
        m_state.viewportExt = {1, 1};
    }
    Changed(Device::Change::kMapping);
    return old;
}

SIZE DC::SetWindowExt(int cx, int cy) {
    const SIZE old = m_state.windowExt;
    if (m_state.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0) {
        m_state.windowExt = {cx, cy};
        Changed(Device::Change::kMapping);
    }
    return old;
}

SIZE DC::SetViewportExt(int cx, int cy) {
    const SIZE old = m_state.viewportExt;
    if (m_state.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0) {
        m_state.viewportExt = {cx, cy};
        Changed(Device::Change::kMapping);
    }
    return old;
}

POINT DC::SetWindowOrg(int x, int y) {
    const POINT old = m_state.windowOrg;
    m_state.windowOrg = {x, y};
    Changed(Device::Change::kMapping);
    return old;
}

POINT DC::SetViewportOrg(int x, int y) {
    const POINT old = m_state.viewportOrg;
    m_state.viewportOrg = {x, y};
    Changed(Device::Change::kMapping);
    return old;
}

POINT DC::LPtoDP(POINT p) const {
    const State& s = m_state;
    const std::int64_t dx = static_cast<std::int64_t>(p.x) - s.windowOrg.x;
    const std::int64_t dy = static_cast<std::int64_t>(p.y) - s.windowOrg.y;
    return {Clamp32(dx * s.viewportExt.cx / s.windowExt.cx + s.viewportOrg.x),
            Clamp32(dy * s.viewportExt.cy / s.windowExt.cy + s.viewportOrg.y)};
}

POINT DC::DPtoLP(POINT p) const {
    const State& s = m_state;
    const std::int64_t dx = static_cast<std::int64_t>(p.x) - s.viewportOrg.x;
    const std::int64_t dy = static_cast<std::int64_t>(p.y) - s.viewportOrg.y;
    return {Clamp32(dx * s.windowExt.cx / s.viewportExt.cx + s.windowOrg.x),
            Clamp32(dy * s.windowExt.cy / s.viewportExt.cy + s.windowOrg.y)};
}

RECT DC::LPtoDP(RECT r) const {
    const POINT a = LPtoDP(POINT{r.left, r.top});
    const POINT b = LPtoDP(POINT{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

RECT DC::DPtoLP(RECT r) const {
    const POINT a = DPtoLP(POINT{r.left, r.top});
    const POINT b = DPtoLP(POINT{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

int DC::ScaleX(int logical) const {
    return Clamp32(ScaleLength(logical, m_state.viewportExt.cx, m_state.windowExt.cx));
}

int DC::ScaleY(int logical) const {
    return Clamp32(ScaleLength(logical, m_state.viewportExt.cy, m_state.windowExt.cy));
}

RECT DC::DeviceBox(int left, int top, int right, int bottom) const {
    return Normalised(LPtoDP(RECT{left, top, right, bottom}));
}

// --- Objects ----------------------------------------------------------------------------

const Pen* DC::SelectObject(const Pen* pen) {
    const Pen* old = m_state.pen;
    if (pen) {
        m_state.pen = pen;
        Changed(Device::Change::kPen);
    }
    return old;
}

const Brush* DC::SelectObject(const Brush* brush) {
    const Brush* old = m_state.brush;
    if (brush) {
        m_state.brush = brush;
        Changed(Device::Change::kBrush);
    }
    return old;
}

const Font* DC::SelectObject(const Font* font) {
    const Font* old = m_state.font;
    if (font) {
        m_state.font = font;
        Changed(Device::Change::kFont);
    }
    return old;
}

int DC::DevicePenWidth() const {
    const Pen& pen = *m_state.pen;
    if (pen.IsNull()) return 0;
    if (pen.Width() == 0) return 1;
    return std::clamp(ScaleX(pen.Width()), 1, 10000);
}

GlyphEdges GlyphEdgesFor(BYTE quality) {
    switch (quality) {
        case NONANTIALIASED_QUALITY:
            return GlyphEdges::Sharp;
        case CLEARTYPE_QUALITY:
        case CLEARTYPE_NATURAL_QUALITY:
            return GlyphEdges::Subpixel;
        default:  // the default, draft, proof and antialiased qualities
            return GlyphEdges::Grey;
    }
}

const DeviceFont& DC::GetDeviceFont() const {
    if (m_deviceFontValid) return m_deviceFont;
    const LogFont& lf = m_state.font->GetLogFont();
    DeviceFont& font = m_deviceFont;
    font.family = Font::FamilyFor(lf.lfFaceName);
    // A positive height is the cell (ascent + descent), about 1.164 em for DejaVu.
    std::int64_t em = lf.lfHeight == 0  ? 16
                      : lf.lfHeight < 0 ? -static_cast<std::int64_t>(lf.lfHeight)
                                        : static_cast<std::int64_t>(lf.lfHeight) * 1000 / 1164;
    font.pixelHeight = static_cast<int>(
        std::clamp<std::int64_t>(ScaleLength(em, m_state.viewportExt.cy, m_state.windowExt.cy), 1, 4096));
    font.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    font.italic = lf.lfItalic != 0;
    font.underline = lf.lfUnderline != 0;
    font.strikeOut = lf.lfStrikeOut != 0;
    font.edges = GlyphEdgesFor(lf.lfQuality);
    m_deviceFontValid = true;
    return font;
}

COLORREF DC::SetTextColor(COLORREF c) {
    const COLORREF old = m_state.textColour;
    m_state.textColour = c & 0xFFFFFF;
    Changed(Device::Change::kTextColour);
    return old;
}

COLORREF DC::SetBkColor(COLORREF c) {
    const COLORREF old = m_state.bkColour;
    m_state.bkColour = c & 0xFFFFFF;
    Changed(Device::Change::kBkColour);
    return old;
}

int DC::SetBkMode(int mode) {
    const int old = m_state.bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE) {
        m_state.bkMode = mode;
        Changed(Device::Change::kBkMode);
    }
    return old;
}

UINT DC::SetTextAlign(UINT align) {
    const UINT old = m_state.textAlign;
    m_state.textAlign = align;
    Changed(Device::Change::kTextAlign);
    return old;
}

int DC::SetArcDirection(int direction) {
    const int old = m_state.arcDirection;
    if (direction == AD_CLOCKWISE || direction == AD_COUNTERCLOCKWISE) m_state.arcDirection = direction;
    return old;
}

int DC::SetPolyFillMode(int mode) {
    const int old = m_state.polyFillMode;
    if (mode == ALTERNATE || mode == WINDING) m_state.polyFillMode = mode;
    return old;
}

int DC::SaveDC() {
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool DC::RestoreDC(int level) {
    const int count = static_cast<int>(m_saved.size());
    const int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count) return false;
    m_state = m_saved[target - 1];
    m_saved.resize(target - 1);
    for (Device::Change c : {Device::Change::kMapping, Device::Change::kPen, Device::Change::kBrush,
                             Device::Change::kFont, Device::Change::kClip})
        Changed(c);
    return true;
}

// --- Clipping ---------------------------------------------------------------------------

RECT DC::GetDeviceClip() const {
    return m_state.hasClip ? m_state.clip : m_device->Bounds();
}

RECT DC::GetClipBox() const {
    return DPtoLP(GetDeviceClip());
}

void DC::IntersectClipRect(RECT logical) {
    m_state.clip = Intersect(GetDeviceClip(), Normalised(LPtoDP(logical)));
    m_state.hasClip = true;
    Changed(Device::Change::kClip);
}

void DC::SelectClipRect(const RECT* logical) {
    if (logical) {
        m_state.clip = Intersect(m_device->Bounds(), Normalised(LPtoDP(*logical)));
        m_state.hasClip = true;
    } else {
        m_state.hasClip = false;
    }
    Changed(Device::Change::kClip);
}

// --- Lines and shapes -------------------------------------------------------------------

POINT DC::MoveTo(int x, int y) {
    const POINT old = m_state.position;
    m_state.position = {x, y};
    return old;
}

void DC::LineTo(int x, int y) {
    m_device->Line(*this, LPtoDP(m_state.position), LPtoDP(POINT{x, y}));
    m_state.position = {x, y};
}

void DC::Polyline(const std::vector<POINT>& points) {
    if (points.size() < 2) return;
    std::vector<POINT> mapped;
    mapped.reserve(points.size());
    for (const POINT& p : points) mapped.push_back(LPtoDP(p));
    m_device->Polyline(*this, mapped);
}

void DC::PolyBezierTo(const std::vector<POINT>& points) {
    const std::size_t n = points.size() / 3 * 3;
    if (n == 0) return;
    std::vector<POINT> mapped;
    mapped.reserve(n);
    for (std::size_t i = 0; i < n; ++i) mapped.push_back(LPtoDP(points[i]));
    m_device->Bezier(*this, LPtoDP(m_state.position), mapped);
    m_state.position = points[n - 1];
}

void DC::PolyBezier(const std::vector<POINT>& points) {
    if (points.size() < 4) return;
    const std::size_t n = (points.size() - 1) / 3 * 3;
    std::vector<POINT> mapped;
    mapped.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) mapped.push_back(LPtoDP(points[i]));
    m_device->Bezier(*this, LPtoDP(points[0]), mapped);
}

void DC::Polygon(const std::vector<POINT>& points) {
    if (points.size() < 2) return;
    std::vector<POINT> mapped;
    mapped.reserve(points.size());
    for (const POINT& p : points) mapped.push_back(LPtoDP(p));
    m_device->Polygon(*this, mapped);
}

void DC::Rectangle(int left, int top, int right, int bottom) {
    m_device->Rectangle(*this, DeviceBox(left, top, right, bottom));
}

void DC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    m_device->RoundRect(*this, DeviceBox(left, top, right, bottom), ScaleX(ellipseWidth), ScaleY(ellipseHeight));
}

void DC::Ellipse(int left, int top, int right, int bottom) {
    m_device->Ellipse(*this, DeviceBox(left, top, right, bottom));
}

void DC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    // The direction is what the user sees: counter-clockwise on the screen by default,
    // whichever way the mapping turns the axes.
    m_device->Arc(*this, DeviceBox(left, top, right, bottom), LPtoDP(POINT{xStart, yStart}), LPtoDP(POINT{xEnd, yEnd}),
                  m_state.arcDirection == AD_CLOCKWISE);
}

void DC::FillRect(const RECT& r, const Brush& brush) {
    m_device->FillRect(*this, Normalised(LPtoDP(r)), brush);
}

void DC::FillSolidRect(const RECT& r, COLORREF colour) {
    const Brush brush = Brush::Solid(colour);
    FillRect(r, brush);
}

void DC::SetPixel(int x, int y, COLORREF colour) {
    m_device->SetPixel(*this, LPtoDP(POINT{x, y}), colour & 0xFFFFFF);
}

bool DC::BeginPath() {
    if (m_inPath) m_device->AbortPath(*this);
    m_inPath = true;
    m_device->BeginPath(*this);
    return true;
}

bool DC::CloseFigure() {
    if (!m_inPath) return false;
    m_device->CloseFigure(*this);
    return true;
}

bool DC::EndPath() {
    if (!m_inPath) return false;
    m_inPath = false;
    m_device->EndPath(*this);
    return true;
}

bool DC::AbortPath() {
    m_inPath = false;
    m_device->AbortPath(*this);
    return true;
}

bool DC::StrokeAndFillPath() {
    if (m_inPath) return false;
    m_device->DrawPath(*this, true, true);
    return true;
}

bool DC::StrokePath() {
    if (m_inPath) return false;
    m_device->DrawPath(*this, true, false);
    return true;
}

bool DC::FillPath() {
    if (m_inPath) return false;
    m_device->DrawPath(*this, false, true);
    return true;
}

// --- Text -------------------------------------------------------------------------------

SIZE DC::GetTextExtent(std::wstring_view text) const {
    const DeviceFont& font = GetDeviceFont();
    const text_engine::Metrics m = text_engine::FontMetrics(font);
    const int width = text_engine::TextWidth(font, WithoutBreaks(text));
    const State& s = m_state;
    return {MulDiv(width, std::abs(s.windowExt.cx), std::abs(s.viewportExt.cx)),
            MulDiv(m.ascent + m.descent, std::abs(s.windowExt.cy), std::abs(s.viewportExt.cy))};
}

TextMetric DC::GetTextMetrics() const {
    const DeviceFont& font = GetDeviceFont();
    const text_engine::Metrics m = text_engine::FontMetrics(font);
    const State& s = m_state;
    auto ly = [&](int v) { return MulDiv(v, std::abs(s.windowExt.cy), std::abs(s.viewportExt.cy)); };
    auto lx = [&](int v) { return MulDiv(v, std::abs(s.windowExt.cx), std::abs(s.viewportExt.cx)); };
    TextMetric tm;
    tm.tmAscent = ly(m.ascent);
    tm.tmDescent = ly(m.descent);
    tm.tmHeight = ly(m.ascent + m.descent);
    tm.tmAveCharWidth = lx(m.averageWidth);
    tm.tmMaxCharWidth = lx(m.maxWidth);
    tm.tmWeight = font.weight;
    tm.tmPitchAndFamily = m.fixedPitch ? 0 : TMPF_FIXED_PITCH;
    return tm;
}

void DC::TextOut(int x, int y, std::wstring_view text) {
    const DeviceFont& font = GetDeviceFont();
    const text_engine::Metrics m = text_engine::FontMetrics(font);
    const UINT align = m_state.textAlign;
    const POINT at = (align & TA_UPDATECP) ? m_state.position : POINT{x, y};
    const POINT p = LPtoDP(at);
    DeviceTextLine line;
    line.text = std::wstring(text);
    line.width = text_engine::TextWidth(font, line.text);
    std::int64_t left = p.x, top = p.y;
    if ((align & TA_CENTER) == TA_CENTER)
        left -= line.width / 2;
    else if (align & TA_RIGHT)
        left -= line.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= m.ascent;
    else if (align & TA_BOTTOM)
        top -= m.ascent + m.descent;
    line.topLeft = {Clamp32(left), Clamp32(top)};
    line.escapement = m_state.font->GetLogFont().lfEscapement % 3600;
    line.origin = p;
    const RECT box{line.topLeft.x, line.topLeft.y, Clamp32(left + line.width), Clamp32(top + m.ascent + m.descent)};
    m_device->BeginText(*this, text, box, 0xFFFFFFFF);
    m_device->TextLine(*this, line, nullptr);
    if (align & TA_UPDATECP) {
        const SIZE extent = GetTextExtent(text);
        const int direction = m_state.viewportExt.cx / m_state.windowExt.cx < 0 ? -1 : 1;
        m_state.position.x = Clamp32(static_cast<std::int64_t>(m_state.position.x) + direction * extent.cx);
    }
}

int DC::DrawText(std::wstring_view text, RECT& rect, UINT format) {
    const DeviceFont& font = GetDeviceFont();
    const text_engine::Metrics m = text_engine::FontMetrics(font);
    const int lineHeight = m.ascent + m.descent;
    RECT box = Normalised(LPtoDP(rect));
    const std::int64_t width = static_cast<std::int64_t>(box.right) - box.left;

    std::vector<std::wstring> source;
    if (format & DT_SINGLELINE)
        source.push_back(WithoutBreaks(text));
    else
        source = SplitLines(text);

    std::vector<DeviceTextLine> lines;
    for (std::wstring& raw : source) {
        std::wstring line = ExpandTabs(raw, (format & DT_EXPANDTABS) != 0);
        int underline = -1;
        if (!(format & DT_NOPREFIX)) line = StripPrefix(line, underline);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            // Greedy breaks at spaces; a word wider than the box stays whole on its line.
            std::size_t start = 0;
            while (start <= line.size()) {
                std::size_t end = line.size();
                if (text_engine::TextWidth(font, line.substr(start)) > width) {
                    std::size_t lastFit = std::wstring::npos;
                    for (std::size_t i = start; i < line.size(); ++i) {
                        if (line[i] != L' ') continue;
                        if (text_engine::TextWidth(font, line.substr(start, i - start)) <= width)
                            lastFit = i;
                        else
                            break;
                    }
                    if (lastFit == std::wstring::npos) lastFit = line.find(L' ', start);
                    if (lastFit != std::wstring::npos) end = lastFit;
                }
                DeviceTextLine l;
                l.text = line.substr(start, end - start);
                l.underlineIndex = (underline >= static_cast<int>(start) && underline < static_cast<int>(end))
                                       ? underline - static_cast<int>(start)
                                       : -1;
                lines.push_back(std::move(l));
                if (end >= line.size()) break;
                start = end + 1;
            }
        } else {
            DeviceTextLine l;
            l.text = std::move(line);
            l.underlineIndex = underline;
            lines.push_back(std::move(l));
        }
    }
    for (DeviceTextLine& l : lines) {
        l.width = text_engine::TextWidth(font, l.text);
        if ((format & (DT_WORD_ELLIPSIS | DT_END_ELLIPSIS)) && l.width > width) {
            std::wstring cut = l.text;
            while (!cut.empty() && text_engine::TextWidth(font, cut + L"...") > width) cut.pop_back();
            l.text = cut + L"...";
            l.width = text_engine::TextWidth(font, l.text);
            if (l.underlineIndex >= static_cast<int>(cut.size())) l.underlineIndex = -1;
        }
    }

    const std::int64_t height = static_cast<std::int64_t>(lineHeight) * static_cast<std::int64_t>(lines.size());
    const State& s = m_state;
    const int logicalHeight = MulDiv(Clamp32(height), std::abs(s.windowExt.cy), std::abs(s.viewportExt.cy));
    if (format & DT_CALCRECT) {
        int maxWidth = 0;
        for (const DeviceTextLine& l : lines) maxWidth = std::max(maxWidth, l.width);
        // The corner opposite (left, top) moves; the box keeps its logical orientation.
        const POINT origin = LPtoDP(POINT{rect.left, rect.top});
        const int dirX = (s.viewportExt.cx < 0) != (s.windowExt.cx < 0) ? -1 : 1;
        const int dirY = (s.viewportExt.cy < 0) != (s.windowExt.cy < 0) ? -1 : 1;
        const POINT far = DPtoLP(
            POINT{Clamp32(origin.x + static_cast<std::int64_t>(maxWidth) * dirX), Clamp32(origin.y + height * dirY)});
        rect.right = far.x;
        rect.bottom = far.y;
        return logicalHeight;
    }

    std::int64_t top = box.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            top = static_cast<std::int64_t>(box.bottom) - lineHeight;
        else if (format & DT_VCENTER)
            top = box.top + (static_cast<std::int64_t>(box.bottom) - box.top - lineHeight) / 2;
    }
    m_device->BeginText(*this, text, box, format);
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &box;
    for (DeviceTextLine& l : lines) {
        std::int64_t left = box.left;
        if (format & DT_CENTER)
            left = box.left + (width - l.width) / 2;
        else if (format & DT_RIGHT)
            left = static_cast<std::int64_t>(box.right) - l.width;
        l.topLeft = {Clamp32(left), Clamp32(top)};
        if (!l.text.empty()) m_device->TextLine(*this, l, clip);
        top += lineHeight;
    }
    return logicalHeight;
}

// --- Bitmap copies ----------------------------------------------------------------------

bool DC::Copy(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
              Device::CopyMode mode, COLORREF key, BLENDFUNCTION blend) {
    const Bitmap* bitmap = src.SelectedBitmap();
    if (!bitmap || bitmap->IsNull()) return false;
    const POINT d0 = LPtoDP(POINT{x, y});
    const POINT d1 =
        LPtoDP(POINT{Clamp32(static_cast<std::int64_t>(x) + width), Clamp32(static_cast<std::int64_t>(y) + height)});
    const POINT s0 = src.LPtoDP(POINT{xSrc, ySrc});
    const POINT s1 = src.LPtoDP(
        POINT{Clamp32(static_cast<std::int64_t>(xSrc) + wSrc), Clamp32(static_cast<std::int64_t>(ySrc) + hSrc)});
    const SIZE dstExtent{Clamp32(static_cast<std::int64_t>(d1.x) - d0.x),
                         Clamp32(static_cast<std::int64_t>(d1.y) - d0.y)};
    const SIZE srcExtent{Clamp32(static_cast<std::int64_t>(s1.x) - s0.x),
                         Clamp32(static_cast<std::int64_t>(s1.y) - s0.y)};
    if (dstExtent.cx == 0 || dstExtent.cy == 0 || srcExtent.cx == 0 || srcExtent.cy == 0) return false;
    m_device->Copy(*this, d0, dstExtent, *bitmap, s0, srcExtent, mode, PixelFromColour(key & 0xFFFFFF), blend);
    return true;
}

bool DC::BitBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, DWORD rop) {
    return Copy(x, y, width, height, src, xSrc, ySrc, width, height, Device::CopyMode::kCopy, 0, {});
}

bool DC::StretchBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                    DWORD rop) {
    return Copy(x, y, width, height, src, xSrc, ySrc, wSrc, hSrc, Device::CopyMode::kCopy, 0, {});
}

bool DC::TransparentBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                        COLORREF key) {
    return Copy(x, y, width, height, src, xSrc, ySrc, wSrc, hSrc, Device::CopyMode::kKeyed, key, {});
}

bool DC::AlphaBlend(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                    BLENDFUNCTION blend) {
    return Copy(x, y, width, height, src, xSrc, ySrc, wSrc, hSrc, Device::CopyMode::kAlpha, 0, blend);
}

}  // namespace plat

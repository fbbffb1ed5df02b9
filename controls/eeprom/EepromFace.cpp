/*
 * Lays out, paints and hit-tests the grid of addresses and values. The setters store texts and
 * scroll state for a later Paint and ask for no repaint themselves. Drawing and hit-testing take
 * their rectangles from the same helpers, so a click finds the row drawn there. Where boxes
 * overlap, the order in Paint decides what shows.
 */
#include "controls/eeprom/EepromFace.h"

#include <algorithm>

namespace eeprom {

namespace {

constexpr COLORREF kBoxBack = 0x000000;
constexpr COLORREF kBoxText = RGB(0, 192, 0);
constexpr COLORREF kGreyText = RGB(96, 96, 96);
constexpr COLORREF kFaceBack = RGB(240, 240, 240);

// Rows step by 240 twips but are 285 high, so a box reaches 45 twips into the next: row 0 spans
// 240 to 525 and row 1 starts at 480.
RECT LocationBox(int row) {
    return face::TwipsRect(0, 240 + 240 * row, 1095, 285);
}
RECT ValueBox(int row) {
    return face::TwipsRect(1080, 240 + 240 * row, 1095, 285);
}
RECT Offset(const RECT& r, POINT origin) {
    return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

}  // namespace

Face::Face() : m_font(plat::Font::CreatePointFont(82, L"Courier New")) {
    m_locationCaption.box = face::TwipsRect(0, 0, 1335, 255);
    m_locationCaption.caption = L" Location";
    m_valueCaption.box = face::TwipsRect(1080, 0, 1095, 255);
    m_valueCaption.caption = L" Value";
    m_chipLine.box = face::TwipsRect(120, 2280, 2535, 255);
    m_sizeLine.box = face::TwipsRect(0, 2280, 2415, 255);
    m_scroll.box = face::TwipsRect(2160, 240, 255, 1960);
    m_scroll.page = kRows;
}

SIZE Face::Extent() {
    const RECT corner = face::TwipsRect(2350, 2305, 150, 195);
    return SIZE{corner.right, corner.bottom};
}

// A row outside 0 to 7 throws std::out_of_range before either text changes.
void Face::SetRow(int row, const std::wstring& location, const std::wstring& value) {
    m_location.at(static_cast<size_t>(row)) = location;
    m_value.at(static_cast<size_t>(row)) = value;
}

void Face::SetLines(const std::wstring& size, const std::wstring& chip) {
    m_sizeLine.caption = size;
    m_chipLine.caption = chip;
}

void Face::SetFirstAddress(int address) {
    m_scroll.position = address;
    m_scroll.Clamp();
}

void Face::SetScrollMaximum(int maximum) {
    m_scroll.maximum = maximum;
    m_scroll.Clamp();
}

// Draws in the font the caller has selected; the text colour and background mode are put back for
// whatever is drawn next.
void Face::DrawBox(plat::DC& dc, POINT origin, const RECT& box, const std::wstring& text) const {
    RECT r = Offset(box, origin);
    dc.FillSolidRect(r, kBoxBack);
    r.left += 2;
    const COLORREF colourBefore = dc.SetTextColor(m_enabled ? kBoxText : kGreyText);
    const int modeBefore = dc.SetBkMode(plat::TRANSPARENT);
    dc.DrawText(text, r, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    dc.SetBkMode(modeBefore);
    dc.SetTextColor(colourBefore);
}

void Face::Paint(plat::DC& dc, POINT origin) const {
    if (!m_visible) return;
    const SIZE size = Extent();
    dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, kFaceBack);
    m_locationCaption.Draw(dc, origin);
    m_valueCaption.Draw(dc, origin);
    const plat::Font* fontBefore = dc.SelectObject(&m_font);
    for (int i = 0; i < kRows; ++i) {
        DrawBox(dc, origin, LocationBox(i), m_location[static_cast<size_t>(i)]);
        DrawBox(dc, origin, ValueBox(i), m_value[static_cast<size_t>(i)]);
    }
    dc.SelectObject(fontBefore);
    m_scroll.Draw(dc, origin);
    m_chipLine.Draw(dc, origin);
    // The size line spans 0 to 2415 twips and the chip line starts at 120, so the chip text
    // beneath is wiped first. The box ends at 2535 twips, past the face's 2500, hence the cut at
    // the lower edge.
    RECT sizeBack = Offset(m_sizeLine.box, origin);
    sizeBack.bottom = std::min<LONG>(sizeBack.bottom, origin.y + size.cy);
    dc.FillSolidRect(sizeBack, kFaceBack);
    m_sizeLine.Draw(dc, origin);
}

bool Face::ScrollAt(POINT p) {
    if (!m_visible || !m_enabled) return false;
    return m_scroll.MouseDown(p);
}

int Face::ValueRowAt(POINT p) const {
    if (!m_visible || !m_enabled) return -1;
    // The boxes overlap by their borders: the lower row is drawn over the upper one.
    for (int i = kRows - 1; i >= 0; --i)
        if (face::Contains(ValueBox(i), p)) return i;
    return -1;
}

// The middle lies about 142 twips below the row's top, short of the next row at 240, so ValueRowAt
// answers with the same row.
POINT Face::ValueBoxMiddle(int row) {
    const RECT r = ValueBox(row);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace eeprom

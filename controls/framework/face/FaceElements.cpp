/*
 * Draws the elements of a control's face and reacts to mouse presses on them. Boxes are kept in
 * the control's own pixels: drawing adds the origin, while hit tests compare with the box as it
 * stands. A text box wraps its text at each draw and from that sets its scroll bar's page and
 * maximum, so a press on the bar works with the figures of the last draw. Pens, brushes and fonts
 * selected for drawing are replaced by the earlier ones before a function returns.
 */
#include "controls/framework/face/FaceElements.h"

#include <algorithm>
#include <map>

namespace face {

namespace {

constexpr LONG kTwipsPerPixel = 15;
constexpr COLORREF kButtonFace = 0xC0C0C0;
constexpr COLORREF kShadow = 0x808080;

RECT Offset(const RECT& r, POINT origin) {
    return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

void Raised(plat::DC& dc, const RECT& r) {
    dc.FillSolidRect(r, kButtonFace);
    plat::Pen light(plat::PS_SOLID, 1, 0xFFFFFF), dark(plat::PS_SOLID, 1, kShadow);
    const plat::Pen* before = dc.SelectObject(&light);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    // The current position outlasts the change of pen, so the dark edge starts at the upper right
    // corner, where the light one ended.
    dc.SelectObject(&dark);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.left, r.bottom - 1);
    // Both pens are locals, so the earlier pen must be back in the context before they are
    // destroyed.
    dc.SelectObject(before);
}

void Arrow(plat::DC& dc, const RECT& r, bool up) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A box 16 pixels wide gives d = 4, an arrow 8 wide and 4 high.
    const int d = std::max<int>(2, (r.right - r.left) / 4);
    plat::Brush black = plat::Brush::Solid(0);
    const plat::Brush* brush = dc.SelectObject(&black);
    const plat::Pen* pen = dc.SelectObject(&plat::Pen::BlackPen());
    if (up)
        dc.Polygon({{cx - d, cy + d / 2}, {cx + d, cy + d / 2}, {cx, cy - d / 2}});
    else
        dc.Polygon({{cx - d, cy - d / 2}, {cx + d, cy - d / 2}, {cx, cy + d / 2}});
    dc.SelectObject(pen);
    dc.SelectObject(brush);
}

}  // namespace

RECT TwipsRect(LONG left, LONG top, LONG width, LONG height) {
    // Edges are converted, not the width, so boxes that touch in twips still touch in pixels. Left
    // 10 and width 20 run from 0 to 2, where the width alone would give 1.
    return RECT{left / kTwipsPerPixel, top / kTwipsPerPixel, (left + width) / kTwipsPerPixel,
                (top + height) / kTwipsPerPixel};
}

bool Contains(const RECT& r, POINT p) {
    // The right and bottom edges lie outside, so a point on the border of two adjoining boxes hits
    // just one.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Label::Draw(plat::DC& dc, POINT origin) const {
    RECT r = Offset(box, origin);
    const COLORREF colourBefore = dc.SetTextColor(colour);
    const int modeBefore = dc.SetBkMode(plat::TRANSPARENT);
    dc.DrawText(caption, r, (centred ? plat::DT_CENTER : plat::DT_LEFT) | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    dc.SetBkMode(modeBefore);
    dc.SetTextColor(colourBefore);
}

void ScrollBar::Clamp() {
    // The maximum is raised to 0 first because std::clamp needs its upper bound not below the
    // lower; a text shorter than its box arrives here with a negative maximum.
    maximum = std::max(0, maximum);
    position = std::clamp(position, 0, maximum);
}

void ScrollBar::Draw(plat::DC& dc, POINT origin) const {
    const RECT r = Offset(box, origin);
    const int w = r.right - r.left;
    dc.FillSolidRect(r, 0xE0E0E0);
    const RECT up{r.left, r.top, r.right, r.top + w}, down{r.left, r.bottom - w, r.right, r.bottom};
    Raised(dc, up);
    Arrow(dc, up, true);
    Raised(dc, down);
    Arrow(dc, down, false);
    const int track = std::max(0, static_cast<int>(r.bottom - r.top) - 2 * w);
    // With nothing to scroll no thumb is drawn, which also keeps the division by maximum below
    // from dividing by zero.
    if (maximum <= 0 || track <= 0) return;
    const int lines = maximum + page;
    // The thumb's share of the track is the page's share of the lines. Track 100, page 5 and
    // maximum 15 give 100 * 5 / 20 = 25; at position 15 it starts at 75 and ends with the track.
    const int thumb = std::max(w / 2, track * page / lines);
    const int top = static_cast<int>(r.top) + w + (track - thumb) * position / maximum;
    Raised(dc, RECT{r.left, top, r.right, top + thumb});
}

bool ScrollBar::MouseDown(POINT p) {
    if (!Contains(box, p)) return false;
    const int w = box.right - box.left;
    const int before = position;
    if (p.y < box.top + w)
        --position;
    else if (p.y >= box.bottom - w)
        ++position;
    else if (maximum > 0) {
        const int track = std::max(1, static_cast<int>(box.bottom - box.top) - 2 * w);
        // Apart from rounding and the minimum thumb height this is where Draw puts the thumb:
        // track 100, page 5, maximum 15 and position 6 give 30 both ways. A press at or below that
        // point pages forward.
        const int thumbAt = box.top + w + track * position / (maximum + page);
        position += p.y < thumbAt ? -page : page;
    }
    // A step past either end is undone here, so a press at the limit reports no change.
    Clamp();
    return position != before;
}

TextBox::TextBox(RECT frame, COLORREF backColour, COLORREF foreColour, int pointTenths, std::wstring faceName)
    : box(frame), back(backColour), fore(foreColour), font(plat::Font::CreatePointFont(pointTenths, faceName)) {
    const int bar = 16;
    scroll.box = RECT{box.right - bar, box.top, box.right, box.bottom};
}

RECT TextBox::TextArea() const {
    return RECT{box.left + 2, box.top + 1, scroll.box.left - 1, box.bottom - 1};
}

std::vector<std::wstring> TextBox::Lines(const plat::DC& dc) const {
    const RECT area = TextArea();
    const int width = std::max<int>(1, area.right - area.left);
    // Each distinct character is measured once per call, as the text is walked character by
    // character.
    std::map<wchar_t, int> widths;
    // Starting with one line keeps lines.back() valid and makes an empty text one empty line.
    std::vector<std::wstring> lines(1);
    int used = 0;
    for (wchar_t ch : m_text) {
        if (ch == L'\n') {
            lines.emplace_back();
            used = 0;
            continue;
        }
        if (ch == L'\r') continue;
        auto found = widths.find(ch);
        if (found == widths.end()) found = widths.emplace(ch, dc.GetTextExtent(std::wstring(1, ch)).cx).first;
        // Lines break between characters, not at words: at width 50, the third character of width
        // 20 starts a new line. A character wider than the box still goes on an empty line, so no
        // blank lines arise before it.
        if (used + found->second > width && !lines.back().empty()) {
            lines.emplace_back();
            used = 0;
        }
        lines.back() += ch;
        used += found->second;
    }
    return lines;
}

void TextBox::Draw(plat::DC& dc, POINT origin) {
    const RECT r = Offset(box, origin);
    dc.FillSolidRect(r, back);
    // The font must be selected before Lines and GetTextMetrics, which measure with the context's
    // current font.
    const plat::Font* fontBefore = dc.SelectObject(&font);
    const std::vector<std::wstring> lines = Lines(dc);
    const RECT area = TextArea();
    const int lineHeight = std::max<int>(1, dc.GetTextMetrics().tmHeight);
    scroll.page = std::max(1, static_cast<int>(area.bottom - area.top) / lineHeight);
    scroll.maximum = static_cast<int>(lines.size()) - scroll.page;
    // ScrollToEnd only sets a flag because the last position is known only now, after wrapping.
    if (m_toEnd) scroll.position = scroll.maximum;
    m_toEnd = false;
    // Must come before the drawing loop: it pulls the position back after the text has shrunk and
    // keeps it from being negative when cast to size_t.
    scroll.Clamp();
    const COLORREF colourBefore = dc.SetTextColor(fore);
    const int modeBefore = dc.SetBkMode(plat::TRANSPARENT);
    int y = area.top + origin.y;
    for (size_t i = static_cast<size_t>(scroll.position);
         i < lines.size() && i < static_cast<size_t>(scroll.position + scroll.page); ++i) {
        RECT line{area.left + origin.x, y, area.right + origin.x, y + lineHeight};
        dc.DrawText(lines[i], line, plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        y += lineHeight;
    }
    dc.SetBkMode(modeBefore);
    dc.SetTextColor(colourBefore);
    dc.SelectObject(fontBefore);
    scroll.Draw(dc, origin);
}

void PictureButton::Draw(plat::DC& dc, POINT origin) const {
    const RECT r = Offset(box, origin);
    Raised(dc, r);
    if (picture) picture(dc, RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4});
}

bool PictureButton::MouseDown(POINT p) const {
    if (!Contains(box, p)) return false;
    // A hit returns true even when no action is set.
    if (action) action();
    return true;
}

void DrawCross(plat::DC& dc, const RECT& r) {
    // A COLORREF holds red in its low byte, so 0x0000C0 is a dark red.
    plat::Pen red(plat::PS_SOLID, 3, 0x0000C0);
    const plat::Pen* before = dc.SelectObject(&red);
    dc.MoveTo(r.left + 2, r.top + 2);
    dc.LineTo(r.right - 2, r.bottom - 2);
    dc.MoveTo(r.right - 2, r.top + 2);
    dc.LineTo(r.left + 2, r.bottom - 2);
    dc.SelectObject(before);
}

void DrawPlus(plat::DC& dc, const RECT& r) {
    plat::Pen green(plat::PS_SOLID, 3, 0x008000);
    const plat::Pen* before = dc.SelectObject(&green);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    dc.MoveTo(cx, r.top + 2);
    dc.LineTo(cx, r.bottom - 2);
    dc.MoveTo(r.left + 2, cy);
    dc.LineTo(r.right - 2, cy);
    dc.SelectObject(before);
}

}  // namespace face

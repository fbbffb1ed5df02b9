/*
 * Does the arithmetic and the drawing behind the PWM control's face. Register values become a
 * period and a duty, and the target's device file yields the prescaler entries. Waveform and
 * DisabledGraph only collect lines and texts in twips in a Graph; DrawGraph then turns these into
 * pixels on the device context. No results are kept between calls, so the caller passes the
 * current values each time.
 */
#include "controls/pwm/PwmLogic.h"

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/profile/Profile.h"

namespace pwm {

float PeriodMicroseconds(std::int16_t pr2, std::int16_t divider, float clockPeriod, std::int16_t prescaler) {
    // Computed as a LONG so that the product can be checked before it is used. Register 255 with
    // divider 4 gives 1024; at 19660800 Hz and prescaler 1 that is about 52.08 microseconds.
    const LONG n = (static_cast<LONG>(pr2) + 1) * divider;
    // Holds the count to 16 signed bits: with register 255 a divider of 127 gives 32512 and
    // passes, while 128 gives 32768 and raises the error.
    if (n < -32768 || n > 32767) plat::ComIssueError(CTL_E_OVERFLOW);
    return static_cast<float>(static_cast<double>(static_cast<float>(n)) * clockPeriod * static_cast<float>(prescaler) *
                              1000000.0);
}

std::int16_t DutyPercent(std::int16_t duty, std::int16_t pr2) {
    // A duty of 128 with register 255 gives 128 / 256, so 50. The result passes 100 when the duty
    // exceeds the register + 1; Waveform deals with that.
    return vb::CInt(static_cast<double>(duty) / (static_cast<double>(pr2) + 1.0) * 100.0);
}

std::int16_t TenBitDuty(BYTE high, BYTE low) {
    // Keeps the upper eight of the ten bits: high 2 and low 128 give 2 * 64 + 32 = 160, and the
    // largest result is 3 * 64 + 63 = 255.
    return static_cast<std::int16_t>((high & 3) * 64 + low / 4);
}

std::array<std::wstring, kPrescalerSlots> PrescalerList(const std::wstring& deviceFile) {
    static const std::wstring prefix = L"#define KT_PWM_PSCA";
    std::array<std::wstring, kPrescalerSlots> list;
    size_t taken = 0;
    for (int k = 1;; ++k) {
        const std::wstring line =
            plat::ReadProfileString(deviceFile, L"Defines", L"Define" + std::to_wstring(k), L"", 255);
        // The keys are numbered without gaps, so the first missing or empty one ends the list.
        if (line.empty()) break;
        if (line.compare(0, prefix.size(), prefix) != 0 || taken >= list.size()) continue;
        // Slots fill in the order of the matches, not by key number, and keep just the text after
        // the prefix.
        list[taken++] = line.substr(prefix.size());
    }
    return list;
}

std::wstring PeriodText(float microseconds) {
    if (microseconds < 1000) return L"Period =  " + vb::Format(microseconds, L"00.00 us");
    return L"Period =  " + vb::Format(microseconds / 1000.0, L"00.00 ms");
}

std::wstring DutyText(std::int16_t percent) {
    return L"Dutycycle =  " + vb::Format(percent, L"0") + L" %";
}

namespace {

void Frame(Graph& g) {
    const LONG r = g.width - 50, b = g.height - 50;
    g.lines.push_back({50, 50, r, 50, false});
    g.lines.push_back({r, 50, r, b, false});
    g.lines.push_back({r, b, 50, b, false});
    g.lines.push_back({50, b, 50, 50, false});
}

void Arrow(Graph& g, LONG from, LONG to, LONG y) {
    g.lines.push_back({from, y, to, y, false});
    g.lines.push_back({to, y, to - 55, y - 55, false});
    g.lines.push_back({to, y, to - 55, y + 55, false});
    g.lines.push_back({from, y, from + 55, y - 55, false});
    g.lines.push_back({from, y, from + 55, y + 55, false});
}

}  // namespace

Graph DisabledGraph(const std::wstring& text) {
    Graph g;
    g.texts.push_back({g.width / 4, g.height / 2 - 300, text});
    Frame(g);
    return g;
}

// A period is always drawn 1800 twips wide; its real length appears only in the text. At 25
// percent, w is 450: the first pulse runs from 300 to 750 and the next begins at 2100.
Graph Waveform(std::int16_t duty, std::int16_t pr2, float periodMicroseconds) {
    Graph g;
    const LONG W = g.width, H = g.height, high = 400, low = H - 400;
    Frame(g);
    std::int16_t d = DutyPercent(duty, pr2);
    float w = static_cast<float>(d) * 1800.0f / 100.0f;
    float x0 = 40;
    for (LONG x = 300; x <= W - 50; x += 1800) {
        // Cuts the last pulse at the frame's right edge.
        if (x + w > W - 50) w = static_cast<float>(W - 50 - x);
        // 0 and 100 percent have no edges and are drawn as one flat line after the loop.
        if (w != 0 && d < 100) {
            const LONG fall = static_cast<LONG>(x + w);
            g.lines.push_back({x, high, x, low, true});
            // x0 is where the previous pulse ended, so this joins it to the new rising edge along
            // the low level.
            g.lines.push_back({static_cast<LONG>(x0), low, x, low, true});
            if (x + w < W - 52) g.lines.push_back({fall, high, fall, low, true});
            g.lines.push_back({x, high, fall, high, true});
            x0 = static_cast<float>(x) + w;
        }
    }
    if (d >= 100) g.lines.push_back({40, high, W - 52, high, true});
    if (d == 0) g.lines.push_back({40, low, W - 52, low, true});
    g.texts.push_back({300, 70, PeriodText(periodMicroseconds)});
    // Capped only after the flat high line is chosen, so the text never shows more than 100.
    if (d > 100) d = 100;
    g.texts.push_back({300, H - 240, DutyText(d)});
    Arrow(g, 300, 2100, 300);
    if (d == 100) return g;
    // At 1 or 2 percent the pulse is at most 36 twips wide, too narrow for arrow heads of 55.
    if (d > 2) Arrow(g, 300, 300 + d * 1800 / 100, H - 300);
    g.lines.push_back({static_cast<LONG>(x0), low, W - 50, low, true});
    return g;
}

void DrawGraph(plat::DC& dc, const Graph& g, POINT origin) {
    auto px = [](LONG twips) { return static_cast<int>(twips / 15); };
    dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + px(g.width), origin.y + px(g.height)}, RGB(0, 192, 0));
    plat::Pen yellow(plat::PS_SOLID, 1, RGB(255, 255, 0)), white(plat::PS_SOLID, 1, RGB(255, 255, 255));
    const plat::Pen* before = dc.SelectObject(&white);
    for (const Graph::Line& l : g.lines) {
        dc.SelectObject(l.yellow ? &yellow : &white);
        dc.MoveTo(origin.x + px(l.x1), origin.y + px(l.y1));
        dc.LineTo(origin.x + px(l.x2), origin.y + px(l.y2));
        // The end point too, as the graph's lines include it.
        dc.SetPixel(origin.x + px(l.x2), origin.y + px(l.y2), l.yellow ? RGB(255, 255, 0) : RGB(255, 255, 255));
    }
    // The local pens, like the font below, must be deselected before they are destroyed on return.
    dc.SelectObject(before);
    plat::LogFont lf;
    lf.lfFaceName = L"Sans";
    lf.lfHeight = -11;
    const plat::Font font(lf);
    const plat::Font* oldFont = dc.SelectObject(&font);
    const COLORREF oldColour = dc.SetTextColor(RGB(255, 255, 255));
    const int oldMode = dc.SetBkMode(plat::TRANSPARENT);
    for (const Graph::Text& t : g.texts) dc.TextOut(origin.x + px(t.x), origin.y + px(t.y), t.text);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
}

}  // namespace pwm

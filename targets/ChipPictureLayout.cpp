/*
 * Computes the chip picture once, in the constructor: the body is sized from the pin count and the
 * label widths, then Place lays the pins counter-clockwise from the top left. Extent and HitTest
 * work from the same body rectangle later. HitTest does not search the stored boxes but steps a
 * box of its own along the sides, so a changed pin pitch or first offset must be changed in both.
 */
#include "targets/ChipPictureLayout.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"

namespace chippicture {

namespace {

// The right and bottom edges are outside, so boxes that touch never both claim a point.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void OffsetRect(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

}  // namespace

// Any side count but 4 is treated as 2, and a negative pin count as 0.
Layout::Layout(int sides, int pinCount, std::function<int(int pin)> widthOf)
    : m_sides(sides == 4 ? 4 : 2), m_pins(std::max(0, pinCount)), m_widthOf(std::move(widthOf)) {
    const int n = m_pins;
    if (m_sides == 2) {
        m_body.left = Widest(1, n / 2) + 24;
        m_body.top = 32;
        m_body.right = m_body.left + 64;
        // Leaves 8 free above the first pin and below the last: 8 pins give 104, a height of 72
        // for 4 rows of 16 plus 8.
        m_body.bottom = 8 * n + 40;
    } else {
        m_body.left = Widest(1, n / 4) + 24;
        m_body.top = Widest(3 * n / 4 + 1, n) + 24;
        // With 44 pins a side is 200 long: 16 free, 11 pins at a pitch of 16, and 16 free after
        // the last 8-wide box.
        const int s = 8 * (n / 2) + 24;
        m_body.right = m_body.left + s;
        m_body.bottom = m_body.top + s;
    }
    Place();
}

// An empty range (first above last) or a missing callback gives 0.
int Layout::Widest(int first, int last) const {
    int widest = 0;
    for (int pin = first; pin <= last; ++pin) widest = std::max(widest, m_widthOf ? m_widthOf(pin) : 0);
    return widest;
}

RECT Layout::Extent() const {
    const int n = m_pins;
    RECT r{0, 0, 0, 0};
    if (m_sides == 2) {
        r.right = m_body.right + Widest(n / 2 + 1, n) + 24;
        // The top margin is 32, so this is the body's bottom plus 8: 104 - 32 + 40 = 112 for 8
        // pins.
        r.bottom = m_body.bottom - m_body.top + 40;
    } else {
        r.right = m_body.right + Widest(n / 2 + 1, 3 * n / 4) + 24;
        r.bottom = m_body.bottom + Widest(n / 4 + 1, n / 2) + 24;
    }
    return r;
}

void Layout::Place() {
    const int n = m_pins;
    const RECT& b = m_body;
    const int s = m_sides;
    // The number and label points are offsets from the box's top left corner.
    auto add = [&](int pin, Side side, int x, int y, POINT number, UINT numberAlign, POINT label, UINT labelAlign,
                   bool turned) {
        PinPlace p;
        p.pin = pin;
        p.side = side;
        p.box = {x, y, x + 8, y + 8};
        p.number = {x + number.x, y + number.y};
        p.label = {x + label.x, y + label.y};
        p.numberAlign = numberAlign;
        p.labelAlign = labelAlign;
        p.turned = turned;
        m_places.push_back(p);
    };
    const int leftLast = s == 4 ? n / 4 : n / 2;
    // The first box starts 8 below the top edge with two sides and 16 below it with four.
    for (int pin = 1, y = b.top + 4 * s; pin <= leftLast; ++pin, y += 16)
        add(pin, Side::Left, b.left - 8, y, {12, -2}, plat::TA_LEFT, {-8, -2}, plat::TA_RIGHT, false);
    if (s == 4)
        for (int pin = n / 4 + 1, x = b.left + 16; pin <= n / 2; ++pin, x += 16)
            add(pin, Side::Bottom, x, b.bottom, {4, -16}, plat::TA_CENTER, {-2, 16}, plat::TA_RIGHT, true);
    const int rightLast = s == 4 ? 3 * n / 4 : n;
    // This side runs upward; the extra 8 is the box height, so the gap to the corner equals the
    // one on the left.
    for (int pin = n / 2 + 1, y = b.bottom - 4 * s - 8; pin <= rightLast; ++pin, y -= 16)
        add(pin, Side::Right, b.right, y, {-4, -2}, plat::TA_RIGHT, {16, -2}, plat::TA_LEFT, false);
    if (s == 4)
        for (int pin = 3 * n / 4 + 1, x = b.right - 24; pin <= n; ++pin, x -= 16)
            add(pin, Side::Top, x, b.top - 8, {4, 12}, plat::TA_CENTER, {-2, -8}, plat::TA_LEFT, true);
}

int Layout::HitTest(int x, int y) const {
    const int n = m_pins;
    const RECT& b = m_body;
    if (m_sides == 2) {
        RECT box{b.left - 8, b.top + 8, b.left + 1, b.top + 16};
        for (int pin = 1; pin <= n / 2; ++pin) {
            if (Inside(box, x, y)) return pin;
            // No step after the last left pin: the right side starts in the row where the box
            // stops.
            if (pin < n / 2) OffsetRect(&box, 0, 16);
        }
        if (n / 2 < 1) box = {b.left - 8, b.top + 8 - 16, b.left + 1, b.top};
        // 64 for the body, 8 for the box, less 1: the hit box now runs from one pixel inside the
        // right edge to 8 outside it, the mirror of the left one.
        OffsetRect(&box, 71, 0);
        for (int pin = n / 2 + 1; pin <= n; ++pin) {
            if (Inside(box, x, y)) return pin;
            OffsetRect(&box, 0, -16);
        }
        return 0;
    }
    RECT box{b.left - 8, b.top + 16, b.left, b.top + 24};
    for (int pin = 1; pin <= n / 4; ++pin) {
        if (Inside(box, x, y)) return pin;
        if (pin < n / 4) OffsetRect(&box, 0, 16);
    }
    // Right comes before bottom here because it continues in the row the left side ended in.
    OffsetRect(&box, b.right - b.left + 8, 0);
    for (int pin = n / 2 + 1; pin <= 3 * n / 4; ++pin) {
        if (Inside(box, x, y)) return pin;
        OffsetRect(&box, 0, -16);
    }
    box = {b.left + 16, b.bottom, b.left + 24, b.bottom + 8};
    for (int pin = n / 4 + 1; pin <= n / 2; ++pin) {
        if (Inside(box, x, y)) return pin;
        if (pin < n / 2) OffsetRect(&box, 16, 0);
    }
    // Keeps the column of the last bottom pin, where the top side begins before running back to
    // the left.
    box = {box.left, b.top - 8, box.right, b.top};
    for (int pin = 3 * n / 4 + 1; pin <= n; ++pin) {
        if (Inside(box, x, y)) return pin;
        OffsetRect(&box, -16, 0);
    }
    return 0;
}

}  // namespace chippicture

/*
 * Keeps the simulated display memory and turns each macro into changes of memory, cursor, shift,
 * pins and cycle count. Characters pass through Store, which writes at the cursor, marks the cell
 * and moves on; then RawSend sets the six pins and adds the time. Clear and Begin are built on
 * Command, which is itself a RawSend. The layout chosen by SetGeometry decides how Cursor, Scroll
 * and ClearLine address the 80 cells, and PlaceOf must agree with them when the memory is painted.
 */
#include "controls/lcddisplay/LcdScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"

namespace lcd {

namespace {

// Also returned for a sum below the 32-bit range, not only for one above it.
constexpr LONG kSaturated = std::numeric_limits<LONG>::max();

}  // namespace

std::optional<Geometry> GeometryOf(LONG code) {
    // In each entry rows times rowLength is 80, so the lines together use the whole memory. Code 1
    // gives 16 visible columns out of rows of 40.
    static constexpr Geometry kSizes[] = {{16, 1, 80}, {16, 2, 40}, {20, 2, 40}, {20, 4, 20}, {40, 2, 40}, {16, 4, 20},
                                          {8, 1, 80},  {8, 2, 40},  {8, 4, 20},  {20, 1, 80}, {40, 1, 80}};
    if (code < 0 || code > 10) return std::nullopt;
    return kSizes[code];
}

std::optional<TextCell> TextCellOf(LONG size) {
    switch (size) {
        case 10:
            return TextCell{8, 11, 8, false};
        case 15:
            return TextCell{10, 14, 12, false};
        case 20:
            return TextCell{15, 20, 15, true};
        case 25:
            return TextCell{18, 25, 20, true};
        case 30:
            return TextCell{20, 28, 22, true};
        default:
            return std::nullopt;
    }
}

std::optional<COLORREF> ColourOf(LONG code) {
    static constexpr COLORREF kColours[] = {RGB(192, 192, 192), RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),
                                            RGB(255, 128, 0),   RGB(255, 255, 0), RGB(0, 192, 0),     RGB(0, 0, 255)};
    if (code < 0 || code > 7) return std::nullopt;
    return kColours[code];
}

Place PlaceOf(int index, int rowLength) {
    if (rowLength >= 80) return {0, index};
    if (rowLength == 40) return {index / 40, index % 40};
    // Four lines: memory blocks of 20 hold screen rows 0, 2, 1, 3.
    static constexpr int kRowOfBlock[] = {0, 2, 1, 3};
    // Index 45 lies in block 2, so it is row 1, column 5, the same cell Cursor reaches with x 5
    // and y 1.
    return {kRowOfBlock[(index / 20) % 4], index % 20};
}

int ScreenColumn(int shift, int column, int rowLength) {
    return (shift + column) % rowLength;
}

LONG AddCycles(LONG cycles, std::int64_t more) {
    // Adding in 64 bits lets the overflow be seen: 2147483640 + 8 exceeds the range and gives
    // 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(cycles) + more;
    if (sum > kSaturated || sum < std::numeric_limits<LONG>::min()) return kSaturated;
    return static_cast<LONG>(sum);
}

LONG AddClockTerm(LONG cycles, double term) {
    // The sum is rounded, not the term alone: 0.5 + 1 rounds to 2, while 0.5 by itself would round
    // to 0.
    const double value = vb::RoundHalfEven(term + static_cast<double>(cycles));
    // Written as a negation so that a NaN saturates as well.
    if (!(value <= kSaturated) || value < std::numeric_limits<LONG>::min()) return kSaturated;
    return static_cast<LONG>(value);
}

Screen::Screen() {
    dirty.fill(true);
}

void Screen::SetGeometry(LONG code) {
    if (const auto g = GeometryOf(code)) m_geometry = *g;
}

void Screen::Start() {
    cursor = 0;
    text.fill(0);
    dirty.fill(true);
}

void Screen::Store(int code) {
    // Precondition: the cursor is within 0 to 79, which the callers check. A bad code fails before
    // memory or cursor change.
    if (code < 0 || code > 255) plat::ComIssueError(CTL_E_OVERFLOW);
    const size_t at = static_cast<size_t>(cursor);
    // Writing the same code again marks nothing, but the cursor still advances, from 79 back to 0.
    if (text[at] != code) {
        text[at] = static_cast<BYTE>(code);
        dirty[at] = true;
        redraw = true;
    }
    cursor = static_cast<std::int16_t>(cursor + 1 == kCells ? 0 : cursor + 1);
}

bool Screen::RawSend(int in, int mask, LONG& cycles) {
    cycles = AddClockTerm(AddCycles(cycles, 52), clock / 4.0 * 5 / 1000);
    // Only the low four bits of the input reach the pins. 'A' (65) with mask 16 gives 1 | 16 = 17,
    // so pins 0 and 4 go high.
    int b = (in & 15) | mask;
    if (b < 0 || b > 255) b = 0;
    for (bool& pin : pins) {
        pin = (b & 1) != 0;
        b >>= 1;
    }
    return true;
}

bool Screen::Command(int in, LONG& cycles) {
    // Display memory is untouched by any command value; Clear empties it itself.
    cycles = AddCycles(cycles, 7);
    return RawSend(in, 0, cycles);
}

// The clear command's own cycles plus its 2 ms wait (not multiplied by them).
bool Screen::Clear(LONG& cycles) {
    cursor = 0;
    shift = 0;
    text.fill(0);
    dirty.fill(true);
    // Counted from 0 so the command's share can be added separately. With a clock of 4000000 it is
    // 7 + 52 + 5000 = 5059, and Clear adds 18 + 5059 + 4000 = 9077.
    LONG command = 0;
    Command(2, command);
    cycles = AddClockTerm(AddCycles(AddCycles(cycles, 18), command), clock / 4.0 * 2 / 1000 * 2);
    redraw = true;
    return true;
}

bool Screen::Begin(LONG& cycles) {
    LONG command = 0, clear = 0;
    Command(12, command);
    Clear(clear);
    cycles = AddClockTerm(AddCycles(cycles, 33), clock / 4.0 * 2 / 1000);
    // The command runs once but counts five times; the 64-bit product cannot overflow before
    // AddCycles limits it.
    cycles = AddCycles(AddCycles(cycles, 5 * static_cast<std::int64_t>(command)), clear);
    return true;
}

bool Screen::PrintAscii(int code, LONG& cycles) {
    if (code < 0 || code > 255) plat::ComIssueError(CTL_E_OVERFLOW);
    // With the cursor outside the memory nothing is stored, yet the pins are still driven and the
    // cycles counted.
    if (cursor >= 0 && cursor < kCells) Store(code);
    cycles = AddCycles(cycles, 8);
    return RawSend(code, 16, cycles);
}

bool Screen::PrintString(const std::vector<BYTE>& codes, LONG& cycles) {
    size_t n = 0;
    while (n < codes.size() && codes[n] != 0) ++n;
    // Checked before the first Store, so a block without a closing 0 leaves the display unchanged.
    if (n == codes.size()) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
    bool drove = false;
    if (cursor >= 0 && cursor < kCells) {
        for (size_t i = 0; i < n; ++i) {
            const int code = codes[i];
            Store(code);
            drove = RawSend(code, 16, cycles);
        }
    }
    cycles = AddCycles(cycles, 8);
    return drove;
}

bool Screen::PrintNumber(std::int16_t value, LONG& cycles) {
    bool drove = false;
    // The minus sign takes a cell of its own: -12 stores three characters.
    for (wchar_t c : std::to_wstring(value)) {
        if (cursor < 0 || cursor >= kCells) continue;
        Store(static_cast<int>(c));
        cycles = AddCycles(cycles, 8);
        drove = RawSend(static_cast<int>(c), 16, cycles);
    }
    return drove;
}

bool Screen::Cursor(int x, int y, LONG& cycles) {
    if (x < 0) x = 0;
    int at = x;
    if (m_geometry.rows == 2) {
        at = y == 0 ? x : x + 40;
    } else if (m_geometry.rows == 4) {
        at = y == 0 ? x : y == 1 ? x + 40 : y == 2 ? x + 20 : x + 60;
    }
    if (at >= kCells) at %= kCells;
    cursor = static_cast<std::int16_t>(at);
    LONG own = 0;
    // The command is sent for its pins; its cycles stay in own, and the caller's count grows by
    // 24.
    Command(at, own);
    cycles = AddCycles(cycles, 24);
    return true;
}

void Screen::Scroll(int direction, int positions) {
    const int length = m_geometry.rowLength;
    if (direction == 0 || direction == 'L' || direction == 'l') {
        // A left scroll by 1 from shift 0 gives -1, then 39 in rows of 40, so column 0 moves to
        // column 39.
        int s = shift - positions;
        while (s < 0) s += length;
        shift = static_cast<std::int16_t>(s);
    } else if (direction == 1 || direction == 'R' || direction == 'r') {
        shift = static_cast<std::int16_t>((shift + positions) % length);
    } else {
        return;
    }
    dirty.fill(true);
    redraw = true;
}

void Screen::ClearLine(int line) {
    static constexpr int kStarts[] = {0, 40, 20, 60};
    // The starts match the block order in PlaceOf; an unknown line clears from 0.
    const int start = line >= 0 && line <= 3 ? kStarts[line] : 0;
    const int end = std::min(kCells, start + kCells / m_geometry.rows);
    for (int i = start; i < end; ++i) {
        text[static_cast<size_t>(i)] = ' ';
        dirty[static_cast<size_t>(i)] = true;
    }
    cursor = static_cast<std::int16_t>(start);
}

}  // namespace lcd

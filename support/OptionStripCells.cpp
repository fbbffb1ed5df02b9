#include "support/OptionStripCells.h"

#include <algorithm>
#include <cstdlib>

void OptionStripCells::SetRange(int first, int last, int labelInterval, WORD initialState) {
    const int count = std::abs(last - first);
    std::vector<WORD> cells(static_cast<size_t>(count), initialState);
    // A number's index in a range: its distance from the range's first number.
    auto indexOf = [](int number, int from, int to) {
        const int index = to >= from ? number - from : from - number;
        return index >= 0 && index < std::abs(to - from) ? index : -1;
    };
    for (int i = 0; i < count; ++i) {
        const int number = last >= first ? first + i : first - i;
        const int old = indexOf(number, m_first, m_last);
        if (old >= 0 && old < GetCount()) cells[static_cast<size_t>(i)] = m_cells[static_cast<size_t>(old)];
    }
    m_cells = std::move(cells);
    m_first = first;
    m_last = last;
    m_labelInterval = std::abs(labelInterval);
}

void OptionStripCells::SetCellFlags(WORD mask, DWORD bits) {
    for (int i = 0; i < GetCount(); ++i) {
        const bool set = i < 32 && (bits >> i) & 1u;
        m_cells[static_cast<size_t>(i)] = static_cast<WORD>(set ? m_cells[i] | mask : m_cells[i] & ~mask);
    }
}

DWORD OptionStripCells::GetCellBits(WORD mask) const {
    DWORD bits = 0;
    for (int i = 0; i < std::min(GetCount(), 32); ++i)
        if (m_cells[static_cast<size_t>(i)] & mask) bits |= 1u << i;
    return bits;
}

OptionCellRect OptionStripCells::GetCellRect(int position, int width, int height, int labelWidth,
                                             int labelHeight) const {
    OptionCellRect r;
    const int count = GetCount();
    if (count == 0) return r;
    const bool labels = m_labelInterval != 0;
    if (width >= height) {
        const int pitch = width / count;
        const int x = width * position / count;
        int side = pitch;
        const int room = height - (labels ? labelHeight : 0);
        if (side > room) side = room;
        r = {x, height - side, x + side, height};
    } else {
        const int pitch = height / count;
        const int y = height * position / count;
        int side = pitch;
        const int room = width - (labels ? labelWidth : 0);
        if (side > room) side = room;
        r = {0, y, side, y + side};
    }
    // Larger cells shrink to the largest check box, keeping their left and bottom edges.
    if (r.Width() > kMaxCellSide || r.Height() > kMaxCellSide) {
        r.right = r.left + kMaxCellSide;
        r.top = r.bottom - kMaxCellSide;
    }
    return r;
}

int OptionStripCells::HitTest(int x, int y, int width, int height, int labelWidth, int labelHeight) const {
    const int count = GetCount();
    if (count == 0 || width <= 0 || height <= 0) return -1;
    const int position = width < height ? y * count / height : x * count / width;
    if (position < 0 || position >= count) return -1;
    if (!GetCellRect(position, width, height, labelWidth, labelHeight).Contains(x, y)) return -1;
    return IndexAt(position);
}

void OptionStripCells::Press(int cell) {
    m_pressState = cell >= 0 && cell < GetCount() ? m_cells[static_cast<size_t>(cell)] : 0;
    m_lastCell = -1;
    m_tracking = true;
}

void OptionStripCells::Move(int cell, bool ctrl) {
    if (!m_tracking) {
        m_lastCell = -1;
        return;
    }
    if (cell != m_lastCell && IsClickable(cell)) {
        WORD& state = m_cells[static_cast<size_t>(cell)];
        // With Ctrl every crossed cell takes the opposite of the first cell's state.
        const bool on = ctrl ? !(m_pressState & kOn) : !(state & kOn);
        state = static_cast<WORD>(on ? state | kOn : state & ~kOn);
    }
    m_lastCell = cell;
}

void OptionStripCells::Release(int cell) {
    if (m_tracking && cell != m_lastCell && IsClickable(cell)) m_cells[static_cast<size_t>(cell)] ^= kOn;
    EndTracking();
}

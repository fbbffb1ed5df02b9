#pragma once
// The cells of an option strip without its window: one state word per cell (bit 0 on, bit 1
// clickable), their numbering, their geometry in a client area of a given size, and the
// toggling by click and drag.
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

struct OptionCellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class QV_SUPPORT_API OptionStripCells {
public:
    static constexpr WORD kOn = 1;
    static constexpr WORD kClickable = 2;
    static constexpr int kMaxCellSide = 14;

    // Cells numbered first, first +- 1, ... toward last (excluded); the states of numbers in both
    // ranges are kept, new cells get initialState.
    void SetRange(int first, int last, int labelInterval, WORD initialState);
    void SetReversed(bool reversed) { m_reversed = reversed; }
    bool IsReversed() const { return m_reversed; }
    // Bit i of bits sets (1) or clears (0) the mask bits of cell i; cells after the 32nd lose them.
    void SetCellFlags(WORD mask, DWORD bits);
    DWORD GetCellBits(WORD mask) const;

    int GetCount() const { return static_cast<int>(m_cells.size()); }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetLabelInterval() const { return m_labelInterval; }
    WORD GetState(int index) const { return m_cells[index]; }
    void SetState(int index, WORD state) { m_cells[index] = state; }
    // The number shown for a cell.
    int GetCellNumber(int index) const { return m_last >= m_first ? m_first + index : m_first - index; }
    // Whether the cell's label is drawn.
    bool HasLabel(int index) const { return m_labelInterval != 0 && index % m_labelInterval == 0; }
    // The cell index shown at display position p.
    int IndexAt(int position) const { return m_reversed ? GetCount() - 1 - position : position; }

    // Geometry in a client area width x height with a label box of labelWidth x labelHeight.
    OptionCellRect GetCellRect(int position, int width, int height, int labelWidth, int labelHeight) const;
    // The cell index under a client point, -1 when none.
    int HitTest(int x, int y, int width, int height, int labelWidth, int labelHeight) const;

    // The mouse: press, move and release over a cell index (-1 none), with Ctrl on moves.
    void Press(int cell);
    void Move(int cell, bool ctrl);
    void Release(int cell);
    void EndTracking() {
        m_tracking = false;
        m_lastCell = -1;
    }
    bool IsTracking() const { return m_tracking; }

private:
    bool IsClickable(int cell) const { return cell >= 0 && cell < GetCount() && (m_cells[cell] & kClickable); }

    std::vector<WORD> m_cells;
    int m_first = 0;
    int m_last = 0;
    int m_labelInterval = 1;
    bool m_reversed = false;
    int m_lastCell = -1;
    WORD m_pressState = 0;
    bool m_tracking = false;
};

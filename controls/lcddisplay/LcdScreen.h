#pragma once
// The character display as the simulation keeps it: 80 bytes of display memory, the cursor,
// the display shift and a dirty flag per cell, the six pins the macros drive, and the
// macros' routines with their cycle estimates. Layout tables: display size code to columns,
// rows and row length; text size to cell size and font; colour codes to colours.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace lcd {

inline constexpr int kCells = 80;
inline constexpr int kPins = 6;

struct Geometry {
    int columns, rows, rowLength;
};
// The size codes 0 to 10; none for another code.
std::optional<Geometry> GeometryOf(LONG sizeCode);

struct TextCell {
    int width, height, points;
    bool bold;
};
// The text sizes 10, 15, 20, 25 and 30; none for another.
std::optional<TextCell> TextCellOf(LONG textSize);

// The colour codes 0 to 7; none for another.
std::optional<COLORREF> ColourOf(LONG code);

// Screen row and buffer column of a memory index in a layout of that row length.
struct Place {
    int row, column;
};
Place PlaceOf(int index, int rowLength);
// The screen column of a buffer column under the display shift (the remainder keeps the
// sign of the dividend).
int ScreenColumn(int shift, int column, int rowLength);

// pCycles as the routines sum it: 32-bit, and 2147483647 once a sum or a rounding overflows.
LONG AddCycles(LONG cycles, std::int64_t more);
// A clock term (worked in double precision, rounded half to even) plus the count.
LONG AddClockTerm(LONG cycles, double term);

class Screen {
public:
    Screen();

    // The layout in force: a size code outside the table keeps the one before.
    void SetGeometry(LONG sizeCode);
    const Geometry& Layout() const { return m_geometry; }

    // A run's start: empty memory, cursor 0, every cell dirty (the shift stays).
    void Start();

    // The macros' routines. Each adds its cycles to `cycles` (an overflow saturates) and
    // says whether it drove the six pins.
    bool RawSend(int in, int mask, LONG& cycles);
    bool Command(int in, LONG& cycles);
    bool Clear(LONG& cycles);
    bool Begin(LONG& cycles);
    bool PrintAscii(int code, LONG& cycles);
    // The codes before the first 0 (a block without one fails the call).
    bool PrintString(const std::vector<BYTE>& codes, LONG& cycles);
    bool PrintNumber(std::int16_t value, LONG& cycles);
    // A negative x counts as 0.
    bool Cursor(int x, int y, LONG& cycles);
    void Scroll(int direction, int positions);
    // Spaces over the line's cells (up to index 79), the cursor at its start.
    void ClearLine(int line);

    LONG clock = 0;
    int versionMajor = 0;
    std::array<BYTE, kCells> text{};
    std::int16_t cursor = 0, shift = 0;
    std::array<bool, kCells> dirty{};
    std::array<bool, kPins> pins{};
    bool redraw = true;

private:
    void Store(int code);
    Geometry m_geometry{16, 2, 40};
};

}  // namespace lcd

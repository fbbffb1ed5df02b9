#pragma once
// The graphical display as the simulation keeps it: one colour code a pixel (red 3 bits,
// green 3, blue 2), the panel size of each board, the 5-column font and the drawing the
// component macros do (text at four scales, numbers, points, lines and boxes), and the
// font as the C initialiser blocks of the generated program.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace glcd {

inline constexpr int kWidth = 641, kHeight = 481;
inline constexpr int kBoards = 7;
inline constexpr BYTE kBlank = 37;  // an unpowered screen
inline constexpr int kMaxText = 64;

// The built-in font: 95 lines of ten hexadecimal digits, character codes 32 to 126.
const std::wstring& DefaultFont();

// Highest column and row of the board's panel (none for another board).
bool BoardSize(int board, int& maxX, int& maxY);
// Boards 4 and 5 take each coordinate as a high and a low byte.
bool WideCoordinates(int board);

// The screen colour of a code.
COLORREF ColourOfCode(int code);
// The code of red and green levels 0..7 and a blue level 0..3 (higher levels clamped).
int CodeOfLevels(int red, int green, int blue);

// The eight C initialiser blocks of a font text (codes 32-43, 44-55, ..., 116-126), one
// glyph line each: only pairs of hexadecimal digits reach the C; anything else, and pairs
// missing from a short text, become 00.
std::array<std::wstring, 8> FontToC(const std::wstring& font);
// True when the text has two hexadecimal digits.
bool IsHexPair(const std::wstring& text);

class Pixels {
public:
    Pixels();

    // Loads the glyphs of a font text; false when a pair did not read as a byte.
    bool LoadGlyphs(const std::wstring& font);
    void SetBoard(int board);
    int MaxX() const { return m_maxX; }
    int MaxY() const { return m_maxY; }

    void Blank();
    void Clear();
    void Set(int x, int y, int colour);
    BYTE At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * kWidth + x]; }
    // One character cell of 6w x 8h pixels; x moves on by its width.
    void DrawChar(int code, int& x, int y, int scale, int transparent);
    // At most 64 characters; codes outside 32..126 draw as spaces.
    void DrawText(const std::vector<int>& codes, int x, int y, int scale, int transparent);
    void Line(int x1, int y1, int x2, int y2);
    // Edges only, filled, or edges around a cleared inside.
    void Box(int x1, int y1, int x2, int y2, bool outline, bool fill);

    int fore = 0, back = 0;

private:
    std::vector<BYTE> m_pixels;
    std::array<std::array<BYTE, 5>, 95> m_glyphs{};
    int m_maxX = 0, m_maxY = 0;
};

}  // namespace glcd

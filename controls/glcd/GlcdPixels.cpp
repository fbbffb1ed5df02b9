/*
 * Keeps a simulated display as one byte per pixel and draws text, lines and boxes into it; it also
 * writes a font as C source. SetBoard sets the panel limits and LoadGlyphs fills the glyph table,
 * and both must come before text is drawn. The drawing methods take their colours from fore and
 * back and end in Set, which drops whatever falls outside the panel. The font text is read by
 * position, both for the glyph table and for the C blocks.
 */
#include "controls/glcd/GlcdPixels.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "controls/framework/VbRuntime.h"

namespace glcd {

namespace {

// Returns -1 for a character that is no hexadecimal digit, which the callers use as their test.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// Rounded to the nearest whole number, a half to the even one.
int RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    return static_cast<int>(vb::RoundHalfEven(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

}  // namespace

// The order of the lines is the only link to the character codes: code 65 is read from line index
// 33. A line added or removed in the middle would shift every glyph after it.
const std::wstring& DefaultFont() {
    static const std::wstring font =
        L"0000000000\r\n"
        L"00065F0600\r\n"
        L"0703000703\r\n"
        L"247E247E24\r\n"
        L"242B6A1200\r\n"
        L"6313086463\r\n"
        L"3649562050\r\n"
        L"0007030000\r\n"
        L"003E410000\r\n"
        L"00413E0000\r\n"
        L"083E1C3E08\r\n"
        L"08083E0808\r\n"
        L"00E0600000\r\n"
        L"0808080808\r\n"
        L"0060600000\r\n"
        L"2010080402\r\n"
        L"3E5149453E\r\n"
        L"00427F4000\r\n"
        L"6251494946\r\n"
        L"2249494936\r\n"
        L"1814127F10\r\n"
        L"2F49494931\r\n"
        L"3C4A494930\r\n"
        L"0171090503\r\n"
        L"3649494936\r\n"
        L"064949291E\r\n"
        L"006C6C0000\r\n"
        L"00EC6C0000\r\n"
        L"0814224100\r\n"
        L"2424242424\r\n"
        L"0041221408\r\n"
        L"0201590906\r\n"
        L"3E415D551E\r\n"
        L"7E0909097E\r\n"
        L"7F49494936\r\n"
        L"3E41414122\r\n"
        L"7F4141413E\r\n"
        L"7F49494941\r\n"
        L"7F09090901\r\n"
        L"3E4149497A\r\n"
        L"7F0808087F\r\n"
        L"00417F4100\r\n"
        L"304040403F\r\n"
        L"7F08142241\r\n"
        L"7F40404040\r\n"
        L"7F0204027F\r\n"
        L"7F0204087F\r\n"
        L"3E4141413E\r\n"
        L"7F09090906\r\n"
        L"3E4151215E\r\n"
        L"7F09091966\r\n"
        L"2649494932\r\n"
        L"01017F0101\r\n"
        L"3F4040403F\r\n"
        L"1F2040201F\r\n"
        L"3F403C403F\r\n"
        L"6314081463\r\n"
        L"0708700807\r\n"
        L"7149454300\r\n"
        L"007F414100\r\n"
        L"0204081020\r\n"
        L"0041417F00\r\n"
        L"0402010204\r\n"
        L"8080808080\r\n"
        L"0003070000\r\n"
        L"2054545478\r\n"
        L"7F44444438\r\n"
        L"3844444428\r\n"
        L"384444447F\r\n"
        L"3854545418\r\n"
        L"087E090900\r\n"
        L"18A4A4A47C\r\n"
        L"7F04047800\r\n"
        L"00007D0000\r\n"
        L"4080847D00\r\n"
        L"7F10284400\r\n"
        L"00007F4000\r\n"
        L"7C04180478\r\n"
        L"7C04047800\r\n"
        L"3844444438\r\n"
        L"FC44444438\r\n"
        L"38444444FC\r\n"
        L"4478440408\r\n"
        L"0854545420\r\n"
        L"043E442400\r\n"
        L"3C40207C00\r\n"
        L"1C2040201C\r\n"
        L"3C6030603C\r\n"
        L"6C10106C00\r\n"
        L"9CA0603C00\r\n"
        L"6454544C00\r\n"
        L"083E414100\r\n"
        L"00007F0000\r\n"
        L"0041413E08\r\n"
        L"0201020100\r\n";
    return font;
}

bool BoardSize(int board, int& maxX, int& maxY) {
    // These are highest coordinates, not counts, so 640 means 641 columns. An entry must not
    // exceed 640 by 480, the last column and row of the pixel buffer.
    static constexpr int kSizes[kBoards][2] = {{129, 129}, {127, 127}, {131, 175}, {128, 128},
                                               {240, 320}, {640, 480}, {176, 220}};
    // The outputs are left untouched for an unknown board.
    if (board < 0 || board >= kBoards) return false;
    maxX = kSizes[board][0];
    maxY = kSizes[board][1];
    return true;
}

bool WideCoordinates(int board) {
    // These are the boards with a coordinate above 255 (320 and 640), which one byte can't hold;
    // the other panels end at 220 or below.
    return board == 4 || board == 5;
}

COLORREF ColourOfCode(int code) {
    // The bits are RRRGGGBB. Code 37 is 001 001 01, so each level is 1 and the colour is RGB(36,
    // 36, 85); the top levels 7, 7 and 3 all reach 255.
    const int red = (code >> 5) & 7, green = (code >> 2) & 7, blue = code & 3;
    return RGB(static_cast<BYTE>(vb::RoundHalfEven(red * 36.4)), static_cast<BYTE>(vb::RoundHalfEven(green * 36.4)),
               static_cast<BYTE>(blue * 85));
}

int CodeOfLevels(int red, int green, int blue) {
    // Packs the levels the way ColourOfCode unpacks them: 9, 1, 1 is limited to 7, 1, 1 and gives
    // 224 + 4 + 1 = 229. Only the upper end is limited, so levels must not be negative.
    return std::min(red, 7) * 32 + std::min(green, 7) * 4 + std::min(blue, 3);
}

bool IsHexPair(const std::wstring& text) {
    return text.size() == 2 && HexDigit(text[0]) >= 0 && HexDigit(text[1]) >= 0;
}

std::array<std::wstring, 8> FontToC(const std::wstring& font) {
    std::array<std::wstring, 8> blocks;
    size_t at = 0;
    int code = 32;
    for (int b = 0; b < 8; ++b) {
        std::wstring& text = blocks[static_cast<size_t>(b)];
        text = L"{\n";
        // Seven blocks of 12 and one of 11 make the 95 glyphs; code runs on across the blocks.
        const int glyphs = b < 7 ? 12 : 11;
        for (int g = 0; g < glyphs; ++g, ++code) {
            text += L"    ";
            for (int e = 0; e < 5; ++e) {
                // The position moves on even past the end of a short text, and substr would throw
                // there, hence the test.
                std::wstring pair = at < font.size() ? font.substr(at, 2) : std::wstring();
                at += 2;
                text += L"0x" + (IsHexPair(pair) ? pair : std::wstring(L"00"));
                text += e == 4 && g == glyphs - 1 ? L"   " : L" , ";
            }
            while (at < font.size() && (font[at] == L'\r' || font[at] == L'\n')) ++at;
            // A backslash at the end of a // comment would join the next line to it in C and
            // swallow that glyph, so it is written as a word.
            const std::wstring shown = code == 32   ? L"<space>"
                                       : code == 92 ? L"<backslash>"
                                                    : std::wstring(1, static_cast<wchar_t>(code));
            text += L"      // " + std::to_wstring(code) + L" = " + shown + L"\n";
        }
        text += L"};";
    }
    return blocks;
}

// The buffer has room for the largest panel from the start, so changing the board never
// reallocates it and the row stride stays kWidth. Until SetBoard runs both limits are 0, and only
// pixel (0, 0) can be set.
Pixels::Pixels() : m_pixels(static_cast<size_t>(kWidth) * kHeight, 0) {}

bool Pixels::LoadGlyphs(const std::wstring& font) {
    bool ok = true;
    size_t at = 0;
    for (auto& glyph : m_glyphs) {
        for (BYTE& column : glyph) {
            const std::wstring pair = at < font.size() ? font.substr(at, 2) : std::wstring();
            at += 2;
            // The leading hexadecimal digits, blanks among them skipped.
            int value = 0;
            // " F" reads as 15 and "4G" as 4; a pair without digits gives 0. Two digits at most
            // keep the value within a byte.
            for (wchar_t c : pair) {
                if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') continue;
                const int d = HexDigit(c);
                if (d < 0) break;
                value = value * 16 + d;
            }
            column = static_cast<BYTE>(value);
        }
        while (at < font.size() && (font[at] == L'\r' || font[at] == L'\n')) ++at;
    }
    return ok;
}

void Pixels::SetBoard(int board) {
    // An unknown board keeps the previous limits. The pixels are not cleared here.
    BoardSize(board, m_maxX, m_maxY);
}

void Pixels::Blank() {
    // The limits are inclusive. Blank writes the fixed unpowered code, while Clear uses the
    // current back colour.
    for (int y = 0; y <= m_maxY; ++y)
        for (int x = 0; x <= m_maxX; ++x) Set(x, y, kBlank);
}

void Pixels::Clear() {
    for (int y = 0; y <= m_maxY; ++y)
        for (int x = 0; x <= m_maxX; ++x) Set(x, y, back);
}

void Pixels::Set(int x, int y, int colour) {
    // All drawing is clipped here, so callers may pass coordinates that lie partly or wholly off
    // the panel.
    if (x < 0 || y < 0 || x > m_maxX || y > m_maxY) return;
    m_pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<BYTE>(colour);
}

void Pixels::DrawChar(int code, int& x, int y, int scale, int transparent) {
    // Scale 1 doubles the width, 2 doubles both, 3 doubles the height; any other value draws at
    // single size.
    const int w = scale == 1 || scale == 2 ? 2 : 1, h = scale == 2 || scale == 3 ? 2 : 1;
    // The clamp keeps the index within 0 to 94.
    const auto& glyph = m_glyphs[static_cast<size_t>(std::clamp(code, 32, 126) - 32)];
    int xo = 0;
    for (BYTE column : glyph) {
        for (int r = 0; r < w; ++r, ++xo) {
            int yo = 0;
            for (int k = 0; k < 8; ++k) {
                for (int s = 0; s < h; ++s, ++yo) {
                    // Bit 0 is the top row of the column. With transparent set, clear bits leave
                    // the pixels beneath as they are.
                    if (column & (1 << k))
                        Set(x + xo, y + yo, fore);
                    else if (transparent == 0)
                        Set(x + xo, y + yo, back);
                }
            }
        }
    }
    // Moves past the five glyph columns; the loop then adds the gap column, so scale 2 advances 12
    // pixels. x also moves over the gap in transparent mode, where nothing is painted.
    x += 5 * w;
    for (int r = 0; r < w; ++r, ++x)
        if (transparent == 0)
            for (int row = 0; row < 8 * h; ++row) Set(x, y + row, back);
}

void Pixels::DrawText(const std::vector<int>& codes, int x, int y, int scale, int transparent) {
    const size_t n = std::min<size_t>(codes.size(), kMaxText);
    for (size_t i = 0; i < n; ++i) {
        // Done before DrawChar, whose clamp would turn a code above 126 into the glyph of 126
        // instead of a space.
        const int code = codes[i] < 32 || codes[i] > 126 ? 32 : codes[i];
        DrawChar(code, x, y, scale, transparent);
    }
}

void Pixels::Line(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    // Steps along the longer axis so that the line has no gaps. In this branch dy can't be 0,
    // because its magnitude exceeds that of dx.
    if (std::abs(dx) < std::abs(dy)) {
        const int s = y1 <= y2 ? 1 : -1;
        for (int y = y1;; y += s) {
            Set(x1 + RoundedQuotient(static_cast<std::int64_t>(y - y1) * dx, dy), y, fore);
            if (y == y2) break;
        }
    } else {
        const int s = x1 <= x2 ? 1 : -1;
        for (int x = x1;; x += s) {
            // From (0, 0) to (4, 2) the rows are 0, 0, 1, 2, 2, as the halves 0.5 and 1.5 round to
            // even. dx is 0 here only when both ends are the same point.
            Set(x, dx == 0 ? y1 : y1 + RoundedQuotient(static_cast<std::int64_t>(x - x1) * dy, dx), fore);
            if (x == x2) break;
        }
    }
}

void Pixels::Box(int x1, int y1, int x2, int y2, bool outline, bool fill) {
    // Outline takes precedence over fill and leaves the inside untouched.
    if (outline) {
        for (int x = x1; x <= x2; ++x) {
            Set(x, y1, fore);
            Set(x, y2, fore);
        }
        for (int y = y1; y <= y2; ++y) {
            Set(x1, y, fore);
            Set(x2, y, fore);
        }
        return;
    }
    // The corners must be in ascending order: with x1 above x2 or y1 above y2 nothing is drawn
    // here.
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) Set(x, y, fill || x == x1 || x == x2 || y == y1 || y == y2 ? fore : back);
}

}  // namespace glcd

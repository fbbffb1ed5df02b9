#pragma once
// The drawing objects a device context selects: pens, brushes, fonts and 32-bit bitmaps.
// A DC only borrows a selected object: the caller keeps it alive while it is selected.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/gfx/Gdi.h"
#include "platform/types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace plat {

class QV_PLATFORM_API Pen {
public:
    // style: PS_* with optional join/cap bits; width in logical units (0: one device pixel).
    Pen(int style, int width, COLORREF colour) : m_style(style), m_width(width < 0 ? 0 : width), m_colour(colour) {}
    int Style() const { return m_style; }
    int Kind() const { return m_style & PS_STYLE_MASK; }
    int Width() const { return m_width; }
    COLORREF Colour() const { return m_colour & 0xFFFFFF; }
    bool IsNull() const { return Kind() == PS_NULL; }

    static const Pen& BlackPen();
    static const Pen& WhitePen();
    static const Pen& NullPen();

private:
    int m_style;
    int m_width;
    COLORREF m_colour;
};

class Bitmap;

class QV_PLATFORM_API Brush {
public:
    static Brush Solid(COLORREF colour) { return Brush(BS_SOLID, colour, 0, nullptr); }
    static Brush Hatched(int hatch, COLORREF colour) { return Brush(BS_HATCHED, colour, hatch, nullptr); }
    // The bitmap is shared with the brush and repeated from the device origin.
    static Brush Pattern(std::shared_ptr<const Bitmap> bitmap) { return Brush(BS_PATTERN, 0, 0, std::move(bitmap)); }
    static Brush Null() { return Brush(BS_NULL, 0, 0, nullptr); }

    static const Brush& WhiteBrush();
    static const Brush& BlackBrush();
    static const Brush& NullBrush();

    int Style() const { return m_style; }
    COLORREF Colour() const { return m_colour & 0xFFFFFF; }
    int Hatch() const { return m_hatch; }
    const Bitmap* PatternBitmap() const { return m_pattern.get(); }
    bool IsNull() const { return m_style == BS_NULL; }

private:
    Brush(int style, COLORREF colour, int hatch, std::shared_ptr<const Bitmap> pattern)
        : m_style(style), m_colour(colour), m_hatch(hatch), m_pattern(std::move(pattern)) {}
    int m_style;
    COLORREF m_colour;
    int m_hatch;
    std::shared_ptr<const Bitmap> m_pattern;
};

class QV_PLATFORM_API Font {
public:
    explicit Font(const LogFont& lf) : m_lf(lf) {}
    // A font of pointTenths tenths of a point at the screen resolution: its height is
    // -MulDiv(pointTenths, 96, 720) logical units.
    static Font CreatePointFont(int pointTenths, const std::wstring& face);
    const LogFont& GetLogFont() const { return m_lf; }

    // The font of a fresh device context.
    static const Font& DefaultFont();

    // The family the layer really draws with: DejaVu Sans, Sans Mono or Serif, chosen from
    // the face name, so that measurements are the same on every machine.
    static std::string FamilyFor(const std::wstring& face);

private:
    LogFont m_lf;
};

// A 32-bit top-down bitmap, pixels stored blue in the lowest byte (0xAARRGGBB as an
// integer). With an alpha channel the colours are premultiplied by the alpha; without one
// the top byte carries no meaning.
class QV_PLATFORM_API Bitmap {
public:
    static constexpr int kMaxSide = 32767;
    static constexpr std::size_t kMaxPixels = std::size_t{64} << 20;

    // A bitmap of every pixel 0 (black, transparent); an empty one for sizes out of range.
    Bitmap(int width, int height, bool alpha = false);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Decodes a PNG file; null when it cannot be read or is too large.
    static std::unique_ptr<Bitmap> LoadFile(const std::string& path);

    bool IsNull() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool HasAlpha() const { return m_alpha; }
    void SetHasAlpha(bool alpha);

    std::uint32_t* Bits() { return m_pixels.data(); }
    const std::uint32_t* Bits() const { return m_pixels.data(); }
    std::uint32_t Pixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, std::uint32_t value) { m_pixels[static_cast<std::size_t>(y) * m_width + x] = value; }
    void Fill(std::uint32_t value);

    bool SavePng(const std::string& path) const;

    // The cairo surface over the pixels (made on first use); call MarkDirty after writing
    // the pixels directly while a surface exists, Flush before reading them.
    cairo_surface_t* Surface() const;
    void MarkDirty() const;
    void Flush() const;

private:
    int m_width = 0;
    int m_height = 0;
    bool m_alpha = false;
    std::vector<std::uint32_t> m_pixels;
    mutable cairo_surface_t* m_surface = nullptr;
};

// Colour reference (red lowest) to pixel order (blue lowest) and back: the red and blue
// bytes swap.
constexpr std::uint32_t PixelFromColour(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColourFromPixel(std::uint32_t p) {
    return PixelFromColour(p & 0xFFFFFF);
}

}  // namespace plat

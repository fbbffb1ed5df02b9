/*
 * Implements the stock pens, brushes and default font, the choice of font family, and the 32-bit
 * bitmap with its cairo view. Stock objects are function-local statics, built on first use and
 * kept until exit, so the references handed out can stay selected. A bitmap owns its pixel vector,
 * and the cairo surface made on demand points straight into it. Code that mixes direct pixel
 * access with cairo drawing therefore flushes before and marks dirty after. Loading a PNG checks
 * the header, decodes through cairo, then copies the rows into a new bitmap.
 */
#include "platform/gfx/GdiObjects.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "platform/text/Text.h"

namespace plat {

LONG MulDiv(LONG a, LONG b, LONG c) {
    // A zero divisor and a result too big for 32 bits both give -1, which a caller cannot tell
    // from a true quotient of -1.
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Division truncates towards zero, so the sign for rounding comes from the operands, as q may
    // be 0. For -1 * 1 / 2, q is 0 and r is -1; 2 >= 2 holds and the signs differ, giving -1.
    std::int64_t q = product / c;
    const std::int64_t r = product % c;
    // Round half away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<std::int64_t>(c) : c)) q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<LONG>(q);
}

const Pen& Pen::BlackPen() {
    static const Pen pen(PS_SOLID, 0, 0);
    return pen;
}
const Pen& Pen::WhitePen() {
    static const Pen pen(PS_SOLID, 0, 0xFFFFFF);
    return pen;
}
const Pen& Pen::NullPen() {
    static const Pen pen(PS_NULL, 0, 0);
    return pen;
}

const Brush& Brush::WhiteBrush() {
    static const Brush brush = Solid(0xFFFFFF);
    return brush;
}
const Brush& Brush::BlackBrush() {
    static const Brush brush = Solid(0);
    return brush;
}
const Brush& Brush::NullBrush() {
    static const Brush brush = Null();
    return brush;
}

Font Font::CreatePointFont(int pointTenths, const std::wstring& face) {
    LogFont lf;
    // 720 is 72 points per inch times ten. 100 tenths give 9600 / 720 = 13.33, so the height is
    // -13; the minus sign asks for character height, not cell height.
    lf.lfHeight = -MulDiv(pointTenths, kLogPixelsY, 720);
    lf.lfFaceName = face;
    return Font(lf);
}

const Font& Font::DefaultFont() {
    static const Font font = [] {
        LogFont lf;
        lf.lfHeight = -11;
        lf.lfFaceName = L"DejaVu Sans";
        return Font(lf);
    }();
    return font;
}

std::string Font::FamilyFor(const std::wstring& face) {
    // Matching is by lower-case substring, with the monospaced names tried first.
    const std::wstring lower = MakeLower(face);
    static const wchar_t* const kMono[] = {L"courier",        L"mono",     L"consolas",
                                           L"lucida console", L"fixedsys", L"terminal"};
    for (const wchar_t* m : kMono)
        if (lower.find(m) != std::wstring::npos) return "DejaVu Sans Mono";
    // A name such as "MS Sans Serif" contains "serif" too, so the test for "sans" sends it on to
    // the default family.
    static const wchar_t* const kSerif[] = {L"times", L"serif", L"georgia", L"garamond", L"roman"};
    for (const wchar_t* s : kSerif)
        if (lower.find(s) != std::wstring::npos && lower.find(L"sans") == std::wstring::npos) return "DejaVu Serif";
    return "DejaVu Sans";
}

Bitmap::Bitmap(int width, int height, bool alpha) : m_alpha(alpha) {
    // Refused sizes leave the width at 0, which is what IsNull tests. 10000 x 10000 passes the
    // side limit but exceeds the 67,108,864 pixels allowed.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height, 0u);
}

Bitmap::~Bitmap() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

void Bitmap::SetHasAlpha(bool alpha) {
    if (alpha == m_alpha) return;
    // A surface's format is fixed when it is created, so the old one is dropped and Surface()
    // makes another on demand. The pixel values are not converted.
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    m_alpha = alpha;
}

void Bitmap::Fill(std::uint32_t value) {
    // Pending cairo drawing must land first, or it could appear on top of the fill.
    Flush();
    std::fill(m_pixels.begin(), m_pixels.end(), value);
    MarkDirty();
}

// Returns null for an empty bitmap. The bitmap keeps ownership of the surface, and the vector is
// never resized after construction, so the pointer given to cairo stays valid.
cairo_surface_t* Bitmap::Surface() const {
    if (!m_surface && !IsNull()) {
        m_surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(m_pixels.data())),
            m_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, m_width, m_height, m_width * 4);
    }
    return m_surface;
}

void Bitmap::MarkDirty() const {
    if (m_surface) cairo_surface_mark_dirty(m_surface);
}

void Bitmap::Flush() const {
    if (m_surface) cairo_surface_flush(m_surface);
}

namespace {
// Reads the PNG header first, so that a file claiming a huge picture is refused before the
// decoder allocates for it.
bool PngSizeAcceptable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[24] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the chunk length 4, so "IHDR" sits at offset 12, followed by
    // big-endian width and height at 16 and 20.
    if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [](const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    const std::uint64_t w = be32(head + 16), h = be32(head + 20);
    return w > 0 && h > 0 && w <= Bitmap::kMaxSide && h <= Bitmap::kMaxSide && w * h <= Bitmap::kMaxPixels;
}
}  // namespace

std::unique_ptr<Bitmap> Bitmap::LoadFile(const std::string& path) {
    if (!PngSizeAcceptable(path)) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns an error surface rather than null, so the status is checked and the
    // surface still destroyed.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const bool alpha = cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32;
    auto bitmap = std::make_unique<Bitmap>(width, height, alpha);
    // Other cairo formats do not hold the 0xAARRGGBB words that the row copy expects.
    if (bitmap->IsNull() || (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 &&
                             cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        // Rows are copied one by one because cairo's stride may be wider than the pixels.
        std::memcpy(bitmap->Bits() + static_cast<std::size_t>(y) * width, data + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
        // RGB24 leaves the top byte undefined; filling it makes the pixels opaque should alpha be
        // switched on later.
        if (!alpha)
            for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, bitmap->Pixel(x, y) | 0xFF000000u);
    }
    cairo_surface_destroy(image);
    return bitmap;
}

bool Bitmap::SavePng(const std::string& path) const {
    if (IsNull()) return false;
    Flush();
    return cairo_surface_write_to_png(Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace plat

#include "editor/SkinBitmap.h"

#include <algorithm>
#include <cstring>

using plat::Bitmap;
using plat::PixelFromColour;

namespace {

bool TopByte(std::int32_t colour) {
    return (static_cast<std::uint32_t>(colour) >> 24) != 0;
}
std::uint32_t Low24(std::int32_t colour) {
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}
int Sign(int v) {
    return v < 0 ? -1 : 1;
}

}  // namespace

SkinImage::SkinImage(int width, int height, bool alpha)
    : m_bitmap(std::make_shared<Bitmap>(width, height, alpha)), m_dc(std::make_unique<plat::BitmapDC>(m_bitmap)) {}

SkinBitmap::SkinBitmap(std::wstring name, const Bitmap& image, int flipX, int flipY)
    : m_name(std::move(name)), m_width(image.Width()), m_height(image.Height()) {
    auto base = std::make_unique<SkinImage>(m_width, m_height, false);
    image.Flush();
    if (!image.IsNull() && !base->Pixels().IsNull()) {
        std::memcpy(base->Pixels().Bits(), image.Bits(), static_cast<std::size_t>(m_width) * m_height * 4);
        base->Pixels().MarkDirty();
    }
    m_variants.emplace(Key{Sign(m_width * (flipX < 0 ? -1 : 1)), Sign(m_height * (flipY < 0 ? -1 : 1)), -1, -1},
                       std::move(base));
}

SkinBitmap::SkinBitmap(std::wstring name, int width, int height, COLORREF colour) : m_name(std::move(name)) {
    width = std::clamp(width, -4095, 4095);
    height = std::clamp(height, -32766, 32766);
    m_width = std::max(1, std::abs(width));
    m_height = std::max(1, std::abs(height));
    auto base = std::make_unique<SkinImage>(m_width, m_height, false);
    base->Pixels().Fill(0xFF000000u | PixelFromColour(colour & 0xFFFFFF));
    m_variants.emplace(Key{Sign(width), Sign(height), -1, -1}, std::move(base));
}

void TintSkinImage(Bitmap& image, COLORREF tint, std::int32_t key, COLORREF background) {
    image.Flush();
    const bool keyed = key != -1;
    const std::uint32_t keyPixel = PixelFromColour(Low24(key));
    const std::uint32_t t = PixelFromColour(tint & 0xFFFFFF), b = PixelFromColour(background & 0xFFFFFF);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t p = image.Pixel(x, y);
            if (keyed && (p & 0xFFFFFF) == keyPixel) continue;
            const std::int64_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
            const std::int64_t g = (77 * blue + 151 * green + 28 * red) / 256;
            const std::int64_t r = 255 - g;
            std::uint32_t out = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::int64_t tc = (t >> shift) & 0xFF, bc = (b >> shift) & 0xFF;
                const std::int64_t v =
                    (r * r * r * (255 - bc) + 3 * r * r * g * tc + r * g * g * (3 * tc + 96) + g * g * g * bc) /
                    (255 * 255 * 255);
                out |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)) << shift;
            }
            if (keyed && (out & 0xFFFFFF) == keyPixel) out ^= 1;
            image.SetPixel(x, y, out);
        }
    }
    image.MarkDirty();
}

SkinImage* SkinBitmap::MakeAlphaVariant(const Key& from, const SkinImage& source, std::int32_t mask) {
    auto image = std::make_unique<SkinImage>(m_width, m_height, true);
    source.Pixels().Flush();
    const std::uint32_t keyPixel = PixelFromColour(Low24(mask));
    const std::uint32_t a = 255 - (static_cast<std::uint32_t>(mask) >> 24);
    Bitmap& out = image->Pixels();
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const std::uint32_t p = source.Pixels().Pixel(x, y);
            if ((p & 0xFFFFFF) == keyPixel) {
                out.SetPixel(x, y, 0);
                continue;
            }
            std::uint32_t v = a << 24;
            for (int shift = 0; shift < 24; shift += 8) v |= (((p >> shift) & 0xFF) * a / 255) << shift;
            out.SetPixel(x, y, v);
        }
    }
    out.MarkDirty();
    SkinImage* raw = image.get();
    m_variants[Key{from.x, from.y, from.tint, mask}] = std::move(image);
    return raw;
}

SkinBitmap::Variant SkinBitmap::SelectVariant(const RECT& dest, std::int32_t tint, std::int32_t mask,
                                              COLORREF background) {
    Variant result;
    result.sx = dest.right < dest.left ? -1 : 1;
    result.sy = static_cast<std::int64_t>(dest.bottom) - dest.top < 0 ? -1 : 1;
    const std::int32_t maskKey = TopByte(mask) ? mask : -1;

    SkinImage* found = nullptr;
    Key foundKey{};
    if (auto it = m_variants.find(Key{result.sx, result.sy, tint, maskKey}); it != m_variants.end()) {
        found = it->second.get();
        foundKey = it->first;
    } else {
        const SkinImage* source = nullptr;
        Key sourceKey{};
        for (const auto& [key, image] : m_variants) {
            if (key.mask != -1) continue;
            if (Sign(key.x) == result.sx && Sign(key.y) == result.sy && key.tint == tint) {
                found = image.get();
                foundKey = key;
                break;
            }
            if (key.tint == -1) {
                source = image.get();
                sourceKey = key;
            } else if (tint != -1 && !source) {
                source = image.get();
                sourceKey = key;
            }
        }
        if (!found && source) {
            auto image = std::make_unique<SkinImage>(m_width, m_height, false);
            plat::BitmapDC& dc = image->GetDC();
            const COLORREF edge = mask == -1 ? 0xFFFFFF : Low24(mask);
            dc.FillSolidRect(RECT{0, 0, m_width, 1}, edge);
            dc.FillSolidRect(RECT{0, 0, 1, m_height}, edge);
            const bool mirrorX = Sign(sourceKey.x) != result.sx, mirrorY = Sign(sourceKey.y) != result.sy;
            dc.StretchBlt(mirrorX ? m_width - 1 : 0, mirrorY ? m_height - 1 : 0, mirrorX ? -m_width : m_width,
                          mirrorY ? -m_height : m_height, source->GetDC(), 0, 0, m_width, m_height);
            if (tint != -1) TintSkinImage(image->Pixels(), static_cast<COLORREF>(tint), mask, background);
            foundKey = Key{result.sx, result.sy, tint, -1};
            found = image.get();
            m_variants[foundKey] = std::move(image);
        }
    }
    if (!found) {
        result.image = nullptr;
        return result;
    }
    result.tint = tint;
    if (mask == -1 || !TopByte(mask)) {
        result.mask = -1;
        result.image = found;
        return result;
    }
    result.mask = mask;
    if (foundKey.mask == mask) {
        result.image = found;
        return result;
    }
    const Key alphaKey{foundKey.x, foundKey.y, foundKey.tint, mask};
    if (auto it = m_variants.find(alphaKey); it != m_variants.end())
        result.image = it->second.get();
    else
        result.image = MakeAlphaVariant(foundKey, *found, mask);
    return result;
}

void DrawSkinBitmap(plat::DC& dc, const RECT& dest, SkinBitmap& bitmap, RECT source, std::int32_t tint,
                    std::int32_t mask, COLORREF background) {
    SkinBitmap::Variant variant = bitmap.SelectVariant(dest, tint, mask, background);
    if (!variant.image) return;
    std::int64_t x = dest.left, y = dest.top;
    std::int64_t w = static_cast<std::int64_t>(dest.right) - dest.left;
    std::int64_t h = static_cast<std::int64_t>(dest.bottom) - dest.top;
    // One device pixel in logical units (the mirrored variant is drawn from the far edge).
    const POINT p0 = dc.DPtoLP(POINT{0, 0}), p1 = dc.DPtoLP(POINT{1, 1});
    const std::int64_t pixelX = static_cast<std::int64_t>(p1.x) - p0.x, pixelY = static_cast<std::int64_t>(p1.y) - p0.y;
    const int width = bitmap.Width(), height = bitmap.Height();
    if (w < 0) {
        x = dest.right - pixelX;
        w = -w;
        source = RECT{width - source.right, source.top, width - source.left, source.bottom};
    }
    if (h < 0) {
        y = dest.bottom + pixelY;
        h = -h;
        source = RECT{source.left, height - source.bottom, source.right, height - source.top};
    }
    // Colour keying only works near the origin; far away an alpha variant is drawn instead.
    const bool far = x < -65535 || x > 65535 || y < -65535 || y > 65535;
    if (far && mask != -1 && (static_cast<std::uint32_t>(mask) >> 24) == 0) {
        mask = static_cast<std::int32_t>(static_cast<std::uint32_t>(mask) | 0x01000000u);
        variant = bitmap.SelectVariant(dest, tint, mask, background);
        if (!variant.image) return;
    }
    if (w >= 32768 || h >= 32768) {
        if (w >= h) {
            h = h * 0x7F00 / w;
            w = 0x7F00;
        } else {
            w = w * 0x7F00 / h;
            h = 0x7F00;
        }
    }
    const int xi = static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
    const int yi = static_cast<int>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    const int sw = source.right - source.left, sh = source.bottom - source.top;
    const plat::BitmapDC& src = variant.image->GetDC();
    if (mask == -1) {
        dc.StretchBlt(xi, yi, static_cast<int>(w), static_cast<int>(h), src, source.left, source.top, sw, sh);
    } else if ((static_cast<std::uint32_t>(mask) >> 24) != 0) {
        plat::BLENDFUNCTION blend;
        blend.AlphaFormat = variant.image->HasAlpha() ? plat::AC_SRC_ALPHA : 0;
        dc.AlphaBlend(xi, yi, static_cast<int>(w), static_cast<int>(h), src, source.left, source.top, sw, sh, blend);
    } else {
        dc.TransparentBlt(xi, yi, static_cast<int>(w), static_cast<int>(h), src, source.left, source.top, sw, sh,
                          Low24(mask));
    }
}

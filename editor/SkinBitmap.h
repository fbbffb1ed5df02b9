#pragma once
// Bitmaps of the skins: each named bitmap keeps a cache of variants (mirrored, tinted,
// keyed to premultiplied alpha), each made once and kept with its memory DC selected.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/gfx/CairoDC.h"
#include "platform/types.h"

// A 32-bit image with a memory DC selected for its whole life.
class SkinImage {
public:
    SkinImage(int width, int height, bool alpha);
    int Width() const { return m_bitmap->Width(); }
    int Height() const { return m_bitmap->Height(); }
    bool HasAlpha() const { return m_bitmap->HasAlpha(); }
    plat::Bitmap& Pixels() { return *m_bitmap; }
    const plat::Bitmap& Pixels() const { return *m_bitmap; }
    std::shared_ptr<plat::Bitmap> SharedPixels() const { return m_bitmap; }
    plat::BitmapDC& GetDC() { return *m_dc; }
    const plat::BitmapDC& GetDC() const { return *m_dc; }

private:
    std::shared_ptr<plat::Bitmap> m_bitmap;
    std::unique_ptr<plat::BitmapDC> m_dc;
};

class SkinBitmap {
public:
    struct Key {
        std::int32_t x, y, tint, mask;
        bool operator<(const Key& o) const { return std::tie(x, y, tint, mask) < std::tie(o.x, o.y, o.tint, o.mask); }
        bool operator==(const Key& o) const = default;
    };
    struct Variant {
        int sx = 1, sy = 1;
        std::int32_t tint = -1, mask = -1;
        SkinImage* image = nullptr;
    };

    // From an image: the base variant is a copy of its pixels (flips only record how the
    // stored pixels are oriented).
    SkinBitmap(std::wstring name, const plat::Bitmap& image, int flipX, int flipY);
    // A plain bitmap of one colour (width held to +-4095, height to +-32766).
    SkinBitmap(std::wstring name, int width, int height, COLORREF colour);

    const std::wstring& Name() const { return m_name; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The variant for a mapped destination rectangle.
    Variant SelectVariant(const RECT& dest, std::int32_t tint, std::int32_t mask, COLORREF background);
    std::size_t VariantCount() const { return m_variants.size(); }
    const std::map<Key, std::unique_ptr<SkinImage>>& Variants() const { return m_variants; }

private:
    SkinImage* MakeAlphaVariant(const Key& from, const SkinImage& source, std::int32_t mask);

    std::wstring m_name;
    int m_width = 0;
    int m_height = 0;
    std::map<Key, std::unique_ptr<SkinImage>> m_variants;
};

// Tints the image in place (grey levels mapped onto a curve from the background through the
// tint); pixels of the key colour are left alone and never produced. key -1: no key.
void TintSkinImage(plat::Bitmap& image, COLORREF tint, std::int32_t key, COLORREF background);

// Draws the source rectangle of the bitmap into the mapped destination rectangle.
void DrawSkinBitmap(plat::DC& dc, const RECT& dest, SkinBitmap& bitmap, RECT source, std::int32_t tint,
                    std::int32_t mask, COLORREF background);

/*
 * Builds the picture that a bitmap copy puts on the device: an ARGB bitmap of just the visible
 * part of the destination, and the device point where it belongs. Both extents become pixel spans,
 * the destination is clipped, and each remaining pixel is mapped back to one source pixel without
 * smoothing. The copy mode then settles its colour and alpha. The result is written only on
 * success.
 */
#include "platform/gfx/PixelCopy.h"

#include <algorithm>
#include <cstdint>

namespace plat {
namespace {

// The pixels an extent covers from its origin: [first, first + count). A negative extent
// covers from origin + extent + 1 up to the origin, as the platform's mirrored copies do.
struct Span {
    std::int64_t first;
    std::int64_t count;
};
// Origin 10 with extent -4 gives first 7 and count 4, pixels 7 to 10. The 64-bit sums cannot
// overflow.
Span Cover(std::int64_t origin, std::int64_t extent) {
    return extent >= 0 ? Span{origin, extent} : Span{origin + extent + 1, -extent};
}

}  // namespace

bool MakePixelCopy(POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin, SIZE srcExtent,
                   Device::CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend, RECT visible,
                   PixelCopyResult& result) {
    // Zero extents must stop here, since the spans' counts are divisors below.
    if (dstExtent.cx == 0 || dstExtent.cy == 0 || srcExtent.cx == 0 || srcExtent.cy == 0 || src.IsNull()) return false;
    const Span dx = Cover(dstOrigin.x, dstExtent.cx), dy = Cover(dstOrigin.y, dstExtent.cy);
    const Span sx = Cover(srcOrigin.x, srcExtent.cx), sy = Cover(srcOrigin.y, srcExtent.cy);
    // Two negative extents cancel out, so only differing signs mirror.
    const bool mirrorX = (dstExtent.cx < 0) != (srcExtent.cx < 0);
    const bool mirrorY = (dstExtent.cy < 0) != (srcExtent.cy < 0);
    // Only the loop bounds are clipped; offsets still count from the full span, so clipping does
    // not shift the sampling.
    const std::int64_t x0 = std::max<std::int64_t>(dx.first, visible.left);
    const std::int64_t x1 = std::min<std::int64_t>(dx.first + dx.count, visible.right);
    const std::int64_t y0 = std::max<std::int64_t>(dy.first, visible.top);
    const std::int64_t y1 = std::min<std::int64_t>(dy.first + dy.count, visible.bottom);
    if (x1 <= x0 || y1 <= y0) return false;
    auto out = std::make_unique<Bitmap>(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), true);
    if (out->IsNull()) return false;
    src.Flush();
    const bool srcAlpha = src.HasAlpha();
    const std::uint32_t constant = blend.SourceConstantAlpha;
    const bool useAlpha = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    for (std::int64_t y = y0; y < y1; ++y) {
        std::int64_t j = (y - dy.first) * sy.count / dy.count;
        if (mirrorY) j = sy.count - 1 - j;
        const std::int64_t syy = sy.first + j;
        for (std::int64_t x = x0; x < x1; ++x) {
            // Stretching 2 source pixels over 4 picks 0, 0, 1, 1, or 1, 1, 0, 0 when mirrored.
            std::int64_t i = (x - dx.first) * sx.count / dx.count;
            if (mirrorX) i = sx.count - 1 - i;
            const std::int64_t sxx = sx.first + i;
            std::uint32_t value = 0;
            // Pixels outside the source stay 0, fully transparent.
            if (sxx >= 0 && syy >= 0 && sxx < src.Width() && syy < src.Height()) {
                std::uint32_t p = src.Pixel(static_cast<int>(sxx), static_cast<int>(syy));
                if (!srcAlpha) p |= 0xFF000000u;
                switch (mode) {
                    case Device::CopyMode::kCopy:
                        value = p;
                        break;
                    case Device::CopyMode::kKeyed:
                        // The key is compared without the top byte and in pixel order, not as a
                        // colour reference.
                        value = (p & 0xFFFFFF) == (keyPixel & 0xFFFFFF) ? 0u : (p | 0xFF000000u);
                        break;
                    case Device::CopyMode::kAlpha: {
                        if (!useAlpha) p |= 0xFF000000u;
                        if (constant != 255) {
                            std::uint32_t scaled = 0;
                            // All four bytes are scaled, alpha included, to keep the colours
                            // premultiplied: 0xFF804020 with constant 128 becomes 0x80402010.
                            for (int shift = 0; shift < 32; shift += 8)
                                scaled |= (((p >> shift) & 0xFF) * constant / 255) << shift;
                            p = scaled;
                        }
                        value = p;
                        break;
                    }
                }
            }
            out->SetPixel(static_cast<int>(x - x0), static_cast<int>(y - y0), value);
        }
    }
    out->MarkDirty();
    result.bitmap = std::move(out);
    result.at = {static_cast<LONG>(x0), static_cast<LONG>(y0)};
    return true;
}

}  // namespace plat

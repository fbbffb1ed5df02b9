#pragma once
// The pixel work of the bitmap copies, done in software so that every back end gives the
// same pixels: stretching with nearest-pixel sampling, mirroring for extents of differing
// signs, colour keying and premultiplied alpha.
#include <memory>

#include "platform/gfx/DC.h"

namespace plat {

struct PixelCopyResult {
    // Premultiplied ARGB pixels ready to be composed at `at` (device pixels).
    std::unique_ptr<Bitmap> bitmap;
    POINT at;
};

// Builds the visible part (within `visible`) of the copy; false when nothing shows.
bool MakePixelCopy(POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin, SIZE srcExtent,
                   Device::CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend, RECT visible,
                   PixelCopyResult& result);

}  // namespace plat

#pragma once
// The analogue-input control's built-in pictures, drawn with the drawing layer: 0-3 knob
// foregrounds (the pointer straight up), 4-7 knob scales, 8-11 slider thumbs, 12-15
// slider scales, one per style. The program folder holds them as PNG files made from
// these drawings at build time; the control draws them itself when a file is missing.
#include <memory>

#include "platform/gfx/GdiObjects.h"

namespace adc {

inline constexpr int kPictureCount = 16;

// The picture's natural size in pixels.
SIZE PictureSize(int picture);
// A new 32-bit picture with alpha (null for a number outside 0 to 15).
std::unique_ptr<plat::Bitmap> DrawPicture(int picture);

// The picture turned clockwise by whole degrees about its centre, same size, transparent
// where nothing lands.
std::shared_ptr<plat::Bitmap> RotateBitmap(const plat::Bitmap& source, int degrees);

}  // namespace adc

#pragma once
// Puts a finished off-screen picture into a window being painted, in one copy.
#include "platform/PlatformApi.h"

class wxPaintDC;
class wxWindow;

namespace plat {
class Bitmap;
}

namespace plat::ui {

// Draws picture at the window's top left; call from the window's paint handler with its
// paint context.
QV_PLATFORM_API void PaintPicture(wxWindow& window, wxPaintDC& target, const plat::Bitmap& picture);

}  // namespace plat::ui

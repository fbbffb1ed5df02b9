#pragma once
// Double-buffered painting of a window: the window's paint handler draws into an off-screen
// picture of its client size, which then reaches the window in one copy.
#include <functional>

#include "platform/PlatformApi.h"
#include "platform/types.h"

class wxWindow;

namespace plat {
class DC;
}

namespace plat::ui {

// Call from the window's paint handler. draw gets a DC over the picture (device pixels from
// the client's top left) and the client size; nothing is drawn for an empty client area.
QV_PLATFORM_API void PaintBuffered(wxWindow& window, const std::function<void(plat::DC& dc, SIZE client)>& draw);

}  // namespace plat::ui

#pragma once
// Text measurement and drawing on Pango, shared by every back end so that a recording
// measures exactly as a picture does. One engine per thread (Pango is not thread-safe);
// fonts, metrics and recent widths are cached.
#include <string_view>

#include "platform/gfx/DC.h"

typedef struct _cairo cairo_t;

namespace plat::text_engine {

struct Metrics {
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    bool fixedPitch = false;
};

Metrics FontMetrics(const DeviceFont& font);
// Width in device pixels of one line (line breaks are not passed here).
int TextWidth(const DeviceFont& font, std::wstring_view text);
// Draws one line with its layout box's top-left corner at (x, y) in the context's space.
void DrawLine(cairo_t* cr, const DeviceFont& font, double x, double y, std::wstring_view text, int underlineIndex,
              COLORREF colour);

}  // namespace plat::text_engine

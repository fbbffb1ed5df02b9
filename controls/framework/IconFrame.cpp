#include "controls/framework/IconFrame.h"

namespace {

struct TwipRect {
    LONG left, top, width, height;
};

// Bars 0 to 3: 50 wide, 200 high; 4 to 7: 200 wide, 50 high; in the order top left, bottom
// left, top right, bottom right.
constexpr TwipRect kCornerBars[IconFrame::kCorners] = {
    {0, 0, 50, 200}, {0, 360, 50, 200}, {510, 0, 50, 200}, {510, 360, 50, 200},
    {0, 0, 200, 50}, {0, 510, 200, 50}, {360, 0, 200, 50}, {360, 510, 200, 50},
};

}  // namespace

IconFrame::IconFrame(const std::wstring& picturePath) {
    if (FAILED(m_picture.Load(picturePath))) m_picture.Destroy();
}

RECT IconFrame::Corner(int i) {
    const TwipRect& b = kCornerBars[i];
    return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
}

SIZE IconFrame::Extent() {
    return SIZE{TwipsToPixels(kSide), TwipsToPixels(kSide)};
}

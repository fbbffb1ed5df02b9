#pragma once
// The analogue-input control's geometry and readings, kept apart from the class so that
// the property page and the tests share one rule for each.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace adc {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kLabelTwips = 20 * kTwipsPerPixel;

struct Sizes {
    int type = 0;  // 0 knob, else slider
    int sizeX = 50, sizeY = 50, slideX = 20, slideY = 20;
    bool showValue = false, showLabel = false;
};

// The control's layout in twips and pixels.
struct Layout {
    int widthPx = 0, heightTwips = 0;
    int texts = 0;
    int trackLength = 0, trackTop = 0;  // twips (slider)
    int HeightPx() const;
};
Layout ComputeLayout(const Sizes& s);

// The slider thumb's centre in twips for a value.
int ThumbCentre(const Layout& layout, int value);
// The value a press sets: on a knob at (x, y) pixels from its centre; on a slider at the
// height y (pixels in the control).
int KnobValueAt(double dx, double dy);
int SliderValueAt(const Layout& layout, int yPixels);

// The readings of the macros for the simulated value v, the converter's bits and mask.
std::int32_t ReadAsByte(double v, std::int32_t mask);
std::int32_t ReadAsInt(double v, std::int32_t bits, std::int32_t mask);
float ReadAsVoltage(double v, int vrefVolts);
std::wstring ReadAsString(double v, int vrefVolts);

}  // namespace adc

/*
 * Turns the control's sizes into a layout, a press into a value, and a simulated value into what
 * the read macros give. ComputeLayout comes first for a slider: ThumbCentre and SliderValueAt both
 * work from its track fields and are each other's inverse, apart from rounding and clamping. The
 * knob needs no layout, just the angle of the press. ReadAsByte and ReadAsInt go through Sample's
 * 16-bit scale, while ReadAsVoltage and ReadAsString work from the reference voltage.
 */
#include "controls/adc/AdcGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/framework/VbRuntime.h"

namespace adc {

using vb::RoundHalfEven;

int Layout::HeightPx() const {
    return static_cast<int>(RoundHalfEven(heightTwips / static_cast<double>(kTwipsPerPixel)));
}

Layout ComputeLayout(const Sizes& s) {
    Layout l;
    double heightPx;
    if (s.type == 0) {
        l.widthPx = s.sizeX;
        heightPx = s.sizeX;
    } else {
        l.widthPx = std::max(s.sizeX, s.slideX);
        // The thumb's centre runs along a track of 60% of sizeY, so half a thumb can reach past
        // each end: sizeY 50 with slideY 30 needs 0.6 * 50 + 30 = 60 pixels.
        heightPx = 0.4 * s.sizeY >= s.slideY ? s.sizeY : 0.6 * s.sizeY + s.slideY;
    }
    l.texts = (s.showValue ? 1 : 0) + (s.showLabel ? 1 : 0);
    if (l.texts) l.widthPx = std::max(l.widthPx, 40);
    l.heightTwips = static_cast<int>(RoundHalfEven(heightPx * kTwipsPerPixel)) + l.texts * kLabelTwips;
    l.trackLength = static_cast<int>(RoundHalfEven(kTwipsPerPixel * s.sizeY * 6 / 10.0));
    const int area = l.heightTwips - l.texts * kLabelTwips;
    // Centres the track in the picture area without the label lines: 750 twips and a track of 450
    // give 375 - 225 = 150.
    l.trackTop = static_cast<int>(RoundHalfEven(RoundHalfEven(area / 2.0) - l.trackLength / 2.0));
    return l;
}

int ThumbCentre(const Layout& layout, int value) {
    return static_cast<int>(RoundHalfEven((100 - value) * layout.trackLength / 100.0 + layout.trackTop));
}

int KnobValueAt(double dx, double dy) {
    double theta;
    if (dx == 0) {
        // Angles run clockwise from the right because y grows downwards; dx == 0 is kept away from
        // the division below.
        theta = dy < 0 ? 270 : dy > 0 ? 90 : 0;
    } else {
        theta = std::atan(dy / dx) * 180 / 3.141592653589;
        if (dx < 0) theta += 180;
        if (theta < 0) theta += 360;
    }
    double d;
    // The scale starts at 120 degrees and spans 300, three to a step: straight up is 270, so 150 /
    // 3 = 50. The gap at the bottom snaps to 0 on its left half and to 100 on its right.
    if (theta >= 120)
        d = RoundHalfEven(theta - 120);
    else if (theta >= 90)
        d = 0;
    else if (theta > 60)
        d = 300;
    else
        d = RoundHalfEven(theta + 240);
    return static_cast<int>(RoundHalfEven(d / 3));
}

int SliderValueAt(const Layout& layout, int yPixels) {
    if (layout.trackLength <= 0) return -1;  // no track to slide on
    const int y = std::clamp(yPixels * kTwipsPerPixel - layout.trackTop, 0, layout.trackLength);
    return static_cast<int>(RoundHalfEven(100 - 100.0 * y / layout.trackLength));
}

namespace {
double Sample(double v) {
    // Full scale is 65535, and the fraction is cut off: 50 gives 32767.5 and so 32767.
    return vb::Int(RoundHalfEven(v) * 65535 / 100);
}
}  // namespace

std::int32_t ReadAsByte(double v, std::int32_t mask) {
    const std::int64_t s = static_cast<std::int64_t>(Sample(v));
    return static_cast<std::int32_t>((s & mask) / 256);
}

std::int32_t ReadAsInt(double v, std::int32_t bits, std::int32_t mask) {
    const std::int64_t s = static_cast<std::int64_t>(Sample(v));
    // Shifts the masked sample down to the converter's width: 32767 with mask 0xFFC0 is 32704, and
    // 10 bits divide it by 64, giving 511.
    const double value = RoundHalfEven(static_cast<double>(s & mask) / std::pow(2.0, 16 - bits));
    // A converter of more than 15 bits gives values beyond an Integer: the reading stops at
    // the Integer's largest value.
    return static_cast<std::int32_t>(std::min(value, 32767.0));
}

float ReadAsVoltage(double v, int vrefVolts) {
    return static_cast<float>(vrefVolts * v / 10000);
}

std::wstring ReadAsString(double v, int vrefVolts) {
    // The reference counts hundredths of a volt, so c does too: 500 at value 50 gives 250, written
    // as 2.50.
    const double c = RoundHalfEven(vb::Int(vrefVolts * v) / 100);
    std::wstring t = vb::CStr(c);
    if (t.size() == 1) return L"0.0" + t;
    if (t.size() == 2) return L"0." + t;
    return t.substr(0, t.size() - 2) + L"." + t.substr(t.size() - 2);
}

}  // namespace adc
